// The registry of the math fonts named by MathFont: loads each font file and math table on first demand,
// registers the font with the application's font database, and caches fonts of every size asked for.
#include "fonts/BundleManager.h"

#include "fonts/MathFontResources.h"
#include "fonts/MathTableVersion.h"
#include "fonts/PropertyList.h"

#include <QFontDatabase>

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace zepla::math {

namespace {

// The text as a quoted literal: inside double quotes, with quotes, backslashes and control characters
// escaped.
QString quotedDebugForm(const QString& text) {
    // Wraps the text in double quotes and escapes character by character, so a"b becomes "a\"b"
    // and a newline becomes \n.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            quoted += QStringLiteral("\\\"");
            break;
        case '\\':
            quoted += QStringLiteral("\\\\");
            break;
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        case '\0':
            quoted += QStringLiteral("\\0");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                quoted += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                quoted += c;
        }
    }
    return quoted + QLatin1Char('"');
}

// Writes the quoted line as UTF-8 to standard output and flushes it at once, so it is not held in
// the stream's buffer.
void writeDebugLine(const QString& line) {
    const QByteArray bytes = (quotedDebugForm(line) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// On Linux the thread id equals the process id only on the process's first thread; every other
// thread is labelled "global".
QString threadLabel() {
    return gettid() == getpid() ? QStringLiteral("main") : QStringLiteral("global");
}

} // namespace

// Indexed by the enumerator's value, so the names must stay in FontError's declaration order.
QString BundleManager::errorName(FontError error) {
    static constexpr const char* kNames[] = {"invalidFontFile", "fontPathNotFound", "initFontError",
                                             "registerFailed", "invalidMathTable"};
    return QLatin1String(kNames[static_cast<int>(error)]);
}

std::size_t BundleManager::CTFontSizePairHash::operator()(const CTFontSizePair& pair) const noexcept {
    // Minus zero equals zero, so both must land on one hash.
    const double size = pair.size == 0 ? 0.0 : pair.size;
    // Combines the font's hash and the size's hash with a multiplier of 31.
    return std::hash<MathFont>()(pair.font) * 31 + std::hash<double>()(size);
}

BundleManager& BundleManager::manager() {
    // Created on the first call and never deleted, so the destructor does not run for the shared
    // instance.
    static BundleManager* const shared = new BundleManager();
    return *shared;
}

BundleManager::BundleManager(const QString& fontFolder) : m_fontFolder(fontFolder) {}

// Sized fonts are dropped first, then the application fonts are removed from Qt's database, and
// only then are the faces released.
BundleManager::~BundleManager() {
    ctFonts.clear();
    for (int id : m_applicationFontIds)
        QFontDatabase::removeApplicationFont(id);
    cgFonts.clear();
}

QString BundleManager::fontFolder() const {
    // Only a null folder selects mathFontFolder(); an empty but non-null folder is used as it is.
    return m_fontFolder.isNull() ? mathFontFolder() : m_fontFolder;
}

// Maps an unreadable file to invalidFontFile and any other load error to initFontError. The face
// is stored in cgFonts before the database call, so it stays cached even when registration then
// fails.
std::optional<BundleManager::FontError> BundleManager::registerCGFont(MathFont mathFont) {
    const QString path = mathFontFile(fontFolder(), mathFont.rawValue());
    if (path.isEmpty())
        return FontError::fontPathNotFound;
    const FontFace::Loaded loaded = FontFace::fromFile(path);
    if (!loaded)
        return loaded.error() == FontFace::LoadError::unreadableFile ? FontError::invalidFontFile
                                                                     : FontError::initFontError;
    const std::shared_ptr<const FontFace>& face = loaded.value();
    cgFonts[mathFont] = face;
    // Qt returns a negative id on failure; the ids kept here are used to remove the fonts in the
    // destructor.
    const int id = QFontDatabase::addApplicationFontFromData(face->data());
    if (id < 0)
        return FontError::registerFailed;
    m_applicationFontIds.push_back(id);
    writeDebugLine(QStringLiteral("mathFonts bundle resource: ") + mathFont.rawValue() +
                   QStringLiteral(", font: ") + face->fullName() + QStringLiteral(", ps: ") +
                   face->postScriptName() + QStringLiteral(" registered on ") + threadLabel() +
                   QLatin1Char('.'));
    return std::nullopt;
}

std::optional<BundleManager::FontError> BundleManager::registerMathTable(MathFont mathFont) {
    const QString path = mathTableFile(fontFolder(), mathFont.rawValue());
    if (path.isEmpty())
        return FontError::fontPathNotFound;
    const PropertyListResult table = readPropertyList(path);
    // A file that cannot be read and a table whose version check fails give the same error.
    if (!table || mathTableVersionError(table.value()))
        return FontError::invalidMathTable;
    rawMathTables[mathFont] = table.value();
    writeDebugLine(QStringLiteral("mathFonts bundle resource: ") + mathFont.rawValue() +
                   QStringLiteral(".plist registered on ") + threadLabel() + QLatin1Char('.'));
    return std::nullopt;
}

// Runs with the write lock held. An entry in cgFonts marks the font as done, and the math table is
// tried only after the font file has succeeded.
std::optional<BundleManager::FontError> BundleManager::registerLocked(MathFont mathFont) {
    if (cgFonts.contains(mathFont))
        return std::nullopt;
    std::optional<FontError> error = registerCGFont(mathFont);
    if (!error)
        error = registerMathTable(mathFont);
    const MathFont fallback = MathFont::latinModernFont;
    // Only a missing file for a font other than Latin Modern falls back; every other error is
    // returned unchanged. The recursive call ends at once, because the fallback is the font it
    // exempts.
    if (error != FontError::fontPathNotFound || mathFont == fallback)
        return error;
    // A font this installation lacks is drawn with the default font rather than stopping the program.
    if (auto fallbackError = registerLocked(fallback))
        return fallbackError;
    warnMathFontReplaced(mathFont.rawValue());
    // The requested name now shares the fallback's face and table, so later lookups of it hit the
    // cache without reading any file.
    cgFonts[mathFont] = cgFonts[fallback];
    rawMathTables[mathFont] = rawMathTables[fallback];
    return std::nullopt;
}

std::optional<BundleManager::FontError> BundleManager::registerFont(MathFont mathFont) {
    {
        // A quick check under a shared lock. registerLocked checks again under the exclusive lock,
        // because another thread may have registered the font between the two locks.
        std::shared_lock reading(m_cacheLock);
        if (cgFonts.contains(mathFont))
            return std::nullopt;
    }
    std::unique_lock writing(m_cacheLock);
    return registerLocked(mathFont);
}

void BundleManager::onDemandRegistration(MathFont mathFont) {
    // Any registration error stops the program, with a message that names the font and the error.
    if (auto error = registerFont(mathFont))
        stopOnDamagedResource(
            QStringLiteral("MTMathFonts:onDemandRegistration(mathFont:) ondemand loading failed, "
                           "mathFont ") +
            mathFont.rawValue() + QStringLiteral(", reason ") + errorName(*error));
}

std::shared_ptr<const FontFace> BundleManager::obtainCGFont(MathFont font) {
    onDemandRegistration(font);
    // Registration has just succeeded, so the face is looked up under a shared lock only.
    std::shared_lock reading(m_cacheLock);
    const auto found = cgFonts.find(font);
    if (found == cgFonts.end())
        stopOnDamagedResource(QStringLiteral("obtainCGFont(font:) unable to locate CGFont ") +
                              font.fontName());
    return found->second;
}

std::shared_ptr<const SizedFont> BundleManager::obtainCTFont(MathFont font, double size) {
    onDemandRegistration(font);
    const CTFontSizePair key{font, size};
    std::shared_ptr<const FontFace> face;
    {
        // The shared lock is released before the exclusive one is taken, because a
        // std::shared_mutex cannot be upgraded and holding both would deadlock.
        std::shared_lock reading(m_cacheLock);
        if (const auto found = ctFonts.find(key); found != ctFonts.end())
            return found->second;
        const auto registered = cgFonts.find(font);
        if (registered == cgFonts.end())
            stopOnDamagedResource(QStringLiteral("obtainCTFont(font:withSize:) unable to locate CGFont ") +
                                  font.fontName() + QStringLiteral(" to create CTFont"));
        face = registered->second;
    }
    std::unique_lock writing(m_cacheLock);
    // Two threads can both miss the cache above; the null check means only the first creates the
    // sized font and the second returns it.
    auto& sized = ctFonts[key];
    if (!sized)
        sized = std::make_shared<const SizedFont>(face, size);
    return sized;
}

QVariantMap BundleManager::obtainRawMathTable(MathFont font) {
    onDemandRegistration(font);
    std::shared_lock reading(m_cacheLock);
    const auto found = rawMathTables.find(font);
    if (found == rawMathTables.end())
        stopOnDamagedResource(QStringLiteral("obtainRawMathTable(font:) unable to locate mathTable: ") +
                              font.rawValue() + QStringLiteral(".plist"));
    // Returns the table map by value.
    return found->second;
}

} // namespace zepla::math
