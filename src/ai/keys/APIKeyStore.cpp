// Key pools and the Ollama Cloud address over the preferences file.
#include "keys/APIKeyStore.h"

#include "core/Settings.h"

#include <algorithm>

namespace zepla::ai {

// Any kind other than ollama maps to "groq". The string is part of each pool's settings key, so
// changing it leaves stored pools unread.
QString rawValue(APIProviderKind kind) {
    return kind == APIProviderKind::ollama ? QStringLiteral("ollama") : QStringLiteral("groq");
}

namespace APIKeyStore {

namespace {

// The Ollama key's older single-key entry, which allKeys copies into an empty Ollama pool.
const QString kLegacyOllamaKey = QStringLiteral("quibrane.ollamaAPIKey");
const QString kCustomURLKey = QStringLiteral("zepla.customAPIURL");

QString poolDefaultsKey(APIProviderKind kind) {
    // For ollama this gives "zepla.ollamaAPIKeyPool".
    return QStringLiteral("zepla.") + rawValue(kind) + QStringLiteral("APIKeyPool");
}

// The INI file cannot tell a one-element list from a plain string, so a string is a pool of one key.
QStringList readPool(const QSettings& settings, APIProviderKind kind) {
    const QVariant value = settings.value(poolDefaultsKey(kind));
    // A plain string turns into a one-element list. Any other stored type, including an invalid
    // value for a missing entry, yields an empty pool.
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList || type == QMetaType::QString)
        return value.toStringList();
    return {};
}

// Spaces of every kind (line breaks and tabs too) and the format characters that take no room, such as the
// zero-width space and the byte order mark.
bool isBlank(char32_t c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format;
}

void writePool(QSettings& settings, APIProviderKind kind, const QStringList& pool) {
    settings.setValue(poolDefaultsKey(kind), pool);
}

QStringList allKeys(QSettings& settings, APIProviderKind kind) {
    QStringList pool = readPool(settings, kind);
    // Only Ollama falls back to the older entry, and only while its pool is empty.
    if (kind == APIProviderKind::groq || !pool.isEmpty())
        return pool;
    const QVariant legacy = settings.value(kLegacyOllamaKey);
    // Only a non-empty string is taken over. It is written into the pool at once so that later
    // saves append after it, and the older entry itself is left in place.
    if (legacy.metaType().id() == QMetaType::QString && !legacy.toString().isEmpty()) {
        pool = {legacy.toString()};
        writePool(settings, kind, pool);
    }
    return pool;
}

} // namespace

QStringList allKeys(APIProviderKind kind) {
    return allKeys(*platform::userSettings(), kind);
}

void save(const QString& key, APIProviderKind kind) {
    const auto settings = platform::userSettings();
    QStringList pool = allKeys(*settings, kind);
    // An identical string is not added twice. Order is kept, so the first key stays the one load
    // returns.
    if (!pool.contains(key))
        pool.append(key);
    writePool(*settings, kind, pool);
}

QString cleaned(const QString& typed) {
    const QList<uint> points = typed.toUcs4();
    qsizetype start = 0;
    qsizetype end = points.size();
    // This works on code points rather than UTF-16 units, so a character outside the Basic
    // Multilingual Plane is judged whole. Only the two ends are trimmed: " ab\t" gives "ab", but
    // "a b" keeps its inner space.
    while (start < end && isBlank(points[start]))
        ++start;
    while (end > start && isBlank(points[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()) + start, end - start);
}

bool holdsInvisibleCharacter(const QString& key) {
    const QList<uint> points = key.toUcs4();
    // Unlike cleaned, this checks every position and also counts control characters.
    return std::any_of(points.cbegin(), points.cend(),
                       [](char32_t c) { return isBlank(c) || QChar::category(c) == QChar::Other_Control; });
}

std::optional<QString> load(APIProviderKind kind) {
    const QStringList pool = allKeys(kind);
    if (pool.isEmpty())
        return std::nullopt;
    // The first key in the pool is the oldest one.
    return pool.first();
}

void clear(APIProviderKind kind) {
    const auto settings = platform::userSettings();
    settings->remove(poolDefaultsKey(kind));
    if (kind == APIProviderKind::ollama)
        settings->remove(kLegacyOllamaKey);
}

QString loadURL() {
    const QVariant stored = platform::userSettings()->value(kCustomURLKey);
    // Only a missing entry falls back to the default; a stored empty string is returned as it is.
    return stored.isValid() ? stored.toString() : defaultOllamaURL();
}

void saveURL(const QString& url) {
    platform::userSettings()->setValue(kCustomURLKey, url);
}

QString defaultOllamaURL() {
    return QStringLiteral("https://ollama.com/v1/chat/completions");
}

} // namespace APIKeyStore

} // namespace zepla::ai
