#include "FontFiles.h"

#include <fontconfig/fontconfig.h>

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <optional>
#include <vector>

namespace zepla::platform {

namespace {

// Whether a face can be embedded in a PDF file as what it is: TrueType and OpenType programs, with TrueType
// or CFF outlines, are; Type 1 programs (TeX's and URW's ".pfb" and ".t1" files) are not, since new text is
// set as glyph indices of a CID font, which a Type 1 program cannot be.
bool embeddable(FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
        return false;
    const QByteArray name(reinterpret_cast<const char*>(format));
    return name == "TrueType" || name == "CFF";
}

// Whether a face is fixed-pitch, as fontconfig tells: faces that do not say are not. fontconfig's ranking
// passes over what a face does not say, so a proportional face can rank among the fixed-pitch ones.
bool fixedPitch(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
}

// Prepares a pattern as fontconfig prepares one for matching: outline faces, its rules, its defaults.
void substitute(FcPattern* pattern) {
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
}

// A family name as fontconfig compares them: without spaces, in any case.
QByteArray familyKey(const FcChar8* name) {
    QByteArray key = QByteArray(reinterpret_cast<const char*>(name)).toLower();
    key.removeIf([](char c) { return c == ' '; });
    return key;
}

// The families a prepared pattern asks for, in its order; with `named`, only those before the first generic
// kind its rules add: the family asked for and the faces its aliases name ("Arial": Helvetica, Nimbus Sans,
// Liberation Sans, ...).
std::vector<QByteArray> askedFamilies(FcPattern* pattern, bool named) {
    static const char* const generics[] = {"serif",   "sans-serif", "sans",      "monospace", "mono",
                                           "cursive", "fantasy",    "system-ui", "emoji",     "math"};
    std::vector<QByteArray> families;
    FcChar8* family = nullptr;
    for (int n = 0; FcPatternGetString(pattern, FC_FAMILY, n, &family) == FcResultMatch; ++n) {
        const QByteArray key = familyKey(family);
        if (named && std::find(std::begin(generics), std::end(generics), key) != std::end(generics))
            break;
        families.push_back(key);
    }
    return families;
}

bool hasFamilyAmong(FcPattern* font, const std::vector<QByteArray>& families) {
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n) {
        if (std::find(families.begin(), families.end(), familyKey(name)) != families.end())
            return true;
    }
    return false;
}

// The file of the face fontconfig ranks first for a prepared pattern among those that can be embedded and
// that `accept` takes, fixed-pitch where the pattern asks for that and some such face is (one fontconfig
// finds fixed-pitch, or one the pattern's rules name, as they name Noto Sans Mono, whose few wide glyphs
// hide its pitch from fontconfig); empty when there is none. fontconfig's own rules decide the order, so a
// face that cannot be embedded is passed over for the next closest one.
template <class Accept> QString bestFile(FcPattern* pattern, Accept accept) {
    int spacing = FC_PROPORTIONAL;
    const bool wantsFixedPitch =
        FcPatternGetInteger(pattern, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
    const std::vector<QByteArray> asked = askedFamilies(pattern, false);
    FcResult result = FcResultNoMatch;
    QString file;
    QString proportional; // the first fit but for its pitch
    if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont && file.isEmpty(); ++i) {
            FcPattern* font = sorted->fonts[i];
            FcBool outline = FcFalse;
            FcChar8* path = nullptr;
            if (!accept(font) || !embeddable(font) ||
                FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch)
                continue;
            const QString found = QString::fromUtf8(reinterpret_cast<const char*>(path));
            if (!wantsFixedPitch || fixedPitch(font) || hasFamilyAmong(font, asked))
                file = found;
            else if (proportional.isEmpty())
                proportional = found;
        }
        FcFontSetDestroy(sorted);
    }
    return file.isEmpty() ? proportional : file;
}

// The file fontconfig picks for a pattern (which this takes), with the character when one is given.
QString matchFile(FcPattern* pattern, std::optional<char32_t> character = std::nullopt) {
    substitute(pattern);
    const QString file = bestFile(pattern, [&](FcPattern* font) {
        FcCharSet* covered = nullptr;
        return !character || (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) == FcResultMatch &&
                              FcCharSetHasChar(covered, *character));
    });
    FcPatternDestroy(pattern);
    return file;
}

} // namespace

QString fontFileFor(const QString& family, int weight) {
    static QMutex mutex;
    static QHash<QPair<QString, int>, QString> cache;
    const QMutexLocker lock(&mutex);
    const auto key = qMakePair(family, weight);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    const QString file = matchFile(pattern);
    cache.insert(key, file);
    return file;
}

QString closestFontFile(const QString& family, GenericFamily generic, bool bold, bool italic) {
    static QMutex mutex;
    static QHash<QString, QString> cache;
    const QMutexLocker lock(&mutex);
    const QString key = family + QLatin1Char('/') + QString::number(int(generic)) +
                        QLatin1Char(bold ? 'b' : '-') + QLatin1Char(italic ? 'i' : '-');
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    static const char* const genericNames[] = {"serif", "sans-serif", "monospace"};
    const auto request = [&](const char* name) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        if (generic == GenericFamily::mono)
            FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
        return pattern;
    };
    // The family itself or a face fontconfig's rules give for it (its metric-compatible faces); else the
    // generic kind.
    QString file;
    if (!family.isEmpty()) {
        FcPattern* pattern = request(family.toUtf8().constData());
        substitute(pattern);
        const std::vector<QByteArray> families = askedFamilies(pattern, true);
        file = bestFile(pattern, [&](FcPattern* font) { return hasFamilyAmong(font, families); });
        FcPatternDestroy(pattern);
    }
    if (file.isEmpty())
        file = matchFile(request(genericNames[int(generic)]));
    cache.insert(key, file);
    return file;
}

namespace {

QString comparable(QString name) {
    name = name.toLower();
    name.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    for (const char* ending : {"psmt", "mt"}) {
        if (name.endsWith(QLatin1String(ending)) && name.size() > 4) {
            name.chop(qsizetype(qstrlen(ending)));
            break;
        }
    }
    return name;
}

// Every installed outline family by its comparable name.
QHash<QString, QString> installedFamilies() {
    QHash<QString, QString> families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char*>(family));
                families.insert(comparable(name), name);
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return families;
}

} // namespace

QString installedFamily(const QString& name) {
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static const QHash<QString, QString> families = installedFamilies();
    const QString key = comparable(name);
    return key.isEmpty() ? QString() : families.value(key);
}

QString fontFileCovering(char32_t character) {
    static QMutex mutex;
    static QHash<char32_t, QString> cache;
    const QMutexLocker lock(&mutex);
    if (const auto found = cache.constFind(character); found != cache.cend())
        return *found;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    const QString file = matchFile(pattern, character);
    cache.insert(character, file);
    return file;
}

} // namespace zepla::platform
