#include "ReplacementFont.h"

#include "pdf/FontSubset.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <hb.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace zepla::annotations {

namespace {

using platform::GenericFamily;

// Only whole OpenType and TrueType programs: their glyphs can be looked up by character, subset and embedded
// again. Bare CFF and Type 1 programs name their glyphs through the page's encoding instead.
bool isSfnt(const QByteArray& program) {
    return program.startsWith(QByteArray("\x00\x01\x00\x00", 4)) || program.startsWith("true") ||
           program.startsWith("OTTO");
}

template <class T, void (*Destroy)(T*)> struct Deleter {
    void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, Deleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, Deleter<hb_face_t, hb_face_destroy>>;

// Whether the program's own character map is one of characters: a Unicode subtable (platform 0, or
// Windows' Unicode encodings 1 and 10). LibreOffice's subsets carry only a Macintosh (1, 0) table of the
// page's byte codes in order of first use; read as characters it turns every word into other glyphs.
bool mapsUnicode(const QByteArray& program) {
    const Blob blob(hb_blob_create(program.constData(), unsigned(program.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr));
    const Face face(hb_face_create(blob.get(), 0));
    const Blob table(hb_face_reference_table(face.get(), hb_tag_from_string("cmap", 4)));
    unsigned int length = 0;
    const auto* data = reinterpret_cast<const uchar*>(hb_blob_get_data(table.get(), &length));
    const auto read16 = [&](unsigned int at) {
        return at + 2 <= length ? (data[at] << 8) | data[at + 1] : -1;
    };
    const int count = read16(2);
    for (int i = 0; i < count; ++i) {
        const int platform = read16(4 + 8 * unsigned(i));
        const int encoding = read16(6 + 8 * unsigned(i));
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            return true;
    }
    return false;
}

// Whether the program has a glyph with a shape for every character of the text that shows: a text layer's
// program (OCR Page's) maps every character but draws none, its text being invisible.
bool showsText(const QByteArray& program, const QString& text) {
    const QRawFont font(program, 12);
    if (!font.isValid())
        return false;
    QString visible;
    for (char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        if (!font.supportsCharacter(c))
            return false;
        visible += QString::fromUcs4(&c, 1);
    }
    const QList<quint32> glyphs = font.glyphIndexesForString(visible);
    return pdf::drawsEveryGlyph(program, std::vector<quint32>(glyphs.begin(), glyphs.end()));
}

// A name table in Windows Unicode: the PostScript and full name `name`, and a family of its own that no font
// name of a page can ask for (page names have no parentheses), so that the program, once the editor has
// loaded it, never stands in for an installed family.
QByteArray nameTable(const QByteArray& name) {
    const std::pair<quint16, QByteArray> names[] = {
        {1, name + " (page)"}, {2, "Regular"}, {4, name}, {6, name}};
    const quint16 count = std::size(names);
    QByteArray records;
    QByteArray strings;
    const auto put16 = [](QByteArray& out, quint16 v) {
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    };
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (char c : text)
            put16(utf16, quint16(uchar(c)));
        for (quint16 v :
             {quint16(3), quint16(1), quint16(0x409), id, quint16(utf16.size()), quint16(strings.size())})
            put16(records, v);
        strings += utf16;
    }
    QByteArray table;
    for (quint16 v : {quint16(0), count, quint16(6 + 12 * count)})
        put16(table, v);
    return table + records + strings;
}

// The program with its name tables saying `name`: the subset a file embeds carries it as its PostScript
// name, and the editor finds it by a family of its own.
QByteArray renamed(const QByteArray& program, const QByteArray& name) {
    const Blob blob(hb_blob_create(program.constData(), unsigned(program.size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr));
    const Face face(hb_face_create(blob.get(), 0));
    const Face built(hb_face_builder_create());
    const hb_tag_t nameTag = hb_tag_from_string("name", 4);
    unsigned int count = hb_face_get_table_tags(face.get(), 0, nullptr, nullptr);
    std::vector<hb_tag_t> tags(count);
    hb_face_get_table_tags(face.get(), 0, &count, tags.data());
    for (hb_tag_t tag : tags) {
        if (tag != nameTag)
            hb_face_builder_add_table(built.get(), tag, Blob(hb_face_reference_table(face.get(), tag)).get());
    }
    const QByteArray names = nameTable(name);
    hb_face_builder_add_table(built.get(), nameTag,
                              Blob(hb_blob_create(names.constData(), unsigned(names.size()),
                                                  HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr))
                                  .get());
    const Blob result(hb_face_reference_blob(built.get()));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(result.get(), &length);
    return length > 0 ? QByteArray(data, qsizetype(length)) : program;
}

// The program in a file of its own, for as long as the process runs: the layout and the subsetter read fonts
// from files.
QString programFile(const QByteArray& program) {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zepla-page-fonts-XXXXXX"));
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(
        QString::fromLatin1(QCryptographicHash::hash(program, QCryptographicHash::Sha1).toHex()));
    if (QFile::exists(path))
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(program) != program.size())
        return {};
    return path;
}

QString untagged(const QString& name) {
    static const QRegularExpression tag(QStringLiteral("^[A-Z]{6}\\+"));
    return QString(name).remove(tag);
}

// A name as PDF can carry it: printable ASCII without delimiters, and something more than punctuation.
QByteArray nameToken(const QString& name) {
    QByteArray token = name.toLatin1();
    token.removeIf([](char c) { return c <= ' ' || c > '~' || QByteArray("()<>[]{}/%#").contains(c); });
    return std::any_of(token.begin(), token.end(), [](char c) { return std::isalnum(uchar(c)); })
               ? token
               : QByteArray();
}

struct NameParts {
    QString family;
    QString style; // lower case; empty where the name has none
};

// Whether a part of a font name after a separator tells a style ("Bold", "BoldItalic", "BoldMT") rather than
// more of the family ("DejaVu-Serif", "Source-Sans").
bool isStyle(const QString& part) {
    static const QRegularExpression words(
        QStringLiteral(
            "^(?:regular|normal|book|roman|medium|light|thin|bold|semibold|demibold|demi|extrabold|"
            "ultrabold|black|heavy|italic|oblique|slanted|it|condensed|narrow|mt|psmt)+$"),
        QRegularExpression::CaseInsensitiveOption);
    return words.match(part).hasMatch();
}

// A font name's family and style, without its subset tag and the "MT"/"PSMT" endings of Monotype's
// PostScript names: "Roboto-BoldItalic" → Roboto and "bolditalic", "Arial,Bold" → Arial and "bold",
// "ArialMT" → Arial, "TimesNewRomanPS-BoldMT" → TimesNewRoman and "bold", "DejaVu-Serif" → "DejaVu Serif"
// (WeasyPrint writes the family's words apart), and the style run on without a separator, as LibreOffice
// writes Type 1 names: "NimbusRomanRegular" → NimbusRoman and "regular". fontconfig compares family names
// without spaces, so "TimesNewRoman" finds what "Times New Roman" finds, its metric aliases included.
NameParts nameParts(const QString& name) {
    static const QRegularExpression separator(QStringLiteral("[-,]"));
    const QStringList parts = name.section(QLatin1Char('+'), -1).split(separator, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    qsizetype familyParts = 1;
    while (familyParts < parts.size() && !isStyle(parts[familyParts]))
        ++familyParts;
    NameParts result{parts.mid(0, familyParts).join(QLatin1Char(' ')),
                     parts.mid(familyParts).join(QString()).toLower()};
    static const QRegularExpression joined(QStringLiteral(
        "^(.+?)((?:Regular|Bold|Italic|Oblique|Medium|Light|Semibold|SemiBold|Black|Heavy)+)$"));
    if (const QRegularExpressionMatch m = joined.match(result.family); result.style.isEmpty() && m.hasMatch())
        result = {m.captured(1), m.captured(2).toLower()};
    const bool monotype = result.style.endsWith(QLatin1String("mt"));
    static const QRegularExpression ending(QStringLiteral("(PSMT|MT)$"));
    if (result.family.contains(ending))
        result.family.remove(ending);
    else if (monotype && result.family.endsWith(QLatin1String("PS")))
        result.family.chop(2);
    if (monotype)
        result.style.chop(2);
    return result;
}

// TeX's Computer Modern and the faces grown from it (European Modern, cm-super, CM Unicode, Latin Modern),
// by their names: "CMR10", "CMBX12", "CMSSBX10", "ECRM1000", "SFTT1200", "CMUSerif-Bold",
// "LMRoman10-Italic". Set again in Latin Modern, which is Computer Modern with every accented letter.
std::optional<FaceRequest> texRequest(const QString& name) {
    static const QRegularExpression metafont(QStringLiteral("^(CM|EC|TC|SF)([A-Z]{1,6})(\\d{1,4})$"));
    static const QRegularExpression modern(QStringLiteral("^(CMU|LM)([A-Za-z]*?)\\d*(-(.*))?$"));
    FaceRequest r;
    if (const auto m = metafont.match(name); m.hasMatch()) {
        const QString shape = m.captured(2); // R, BX, TI, SL, SS, SSBX, TT, MI, B, ...
        r.generic = shape.startsWith(QLatin1String("SS"))   ? GenericFamily::sans
                    : shape.startsWith(QLatin1String("TT")) ? GenericFamily::mono
                                                            : GenericFamily::serif;
        r.bold = shape.contains(QLatin1String("BX")) || shape == QLatin1String("B") ||
                 shape.contains(QLatin1String("DC"));
        r.italic = shape.contains(QLatin1String("TI")) || shape.contains(QLatin1String("SL")) ||
                   shape.contains(QLatin1String("MI")) || shape.endsWith(QLatin1String("IT")) ||
                   shape.endsWith(QLatin1String("I"));
    } else if (const auto m = modern.match(name); m.hasMatch()) {
        const QString family = m.captured(2).toLower();
        const QString style = m.captured(4).toLower();
        r.generic = family.contains(QLatin1String("sans")) ? GenericFamily::sans
                    : family.contains(QLatin1String("mono")) || family.contains(QLatin1String("typewriter"))
                        ? GenericFamily::mono
                        : GenericFamily::serif;
        r.bold = style.contains(QLatin1String("bold")) || style.contains(QLatin1String("demi"));
        r.italic = style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique")) ||
                   family.contains(QLatin1String("slant"));
    } else {
        return std::nullopt;
    }
    static const char* const latinModern[] = {"Latin Modern Roman", "Latin Modern Sans", "Latin Modern Mono"};
    r.family = QString::fromLatin1(latinModern[int(r.generic)]);
    return r;
}

// The generic kind a family's name tells, where it tells one.
std::optional<GenericFamily> kindByName(const QString& family) {
    struct Hint {
        const char* part;
        GenericFamily family;
    };
    // Names say more than flags, which many files leave unset. Sans before serif: "Sans Serif" is sans.
    static constexpr Hint hints[] = {
        {"mono", GenericFamily::mono},       {"courier", GenericFamily::mono},
        {"typewriter", GenericFamily::mono}, {"consol", GenericFamily::mono},
        {"code", GenericFamily::mono},       {"sans", GenericFamily::sans},
        {"helvetica", GenericFamily::sans},  {"arial", GenericFamily::sans},
        {"verdana", GenericFamily::sans},    {"calibri", GenericFamily::sans},
        {"gothic", GenericFamily::sans},     {"grotesk", GenericFamily::sans},
        {"serif", GenericFamily::serif},     {"times", GenericFamily::serif},
        {"roman", GenericFamily::serif},     {"georgia", GenericFamily::serif},
        {"garamond", GenericFamily::serif},  {"cambria", GenericFamily::serif},
        {"palatino", GenericFamily::serif},  {"minion", GenericFamily::serif},
        {"book", GenericFamily::serif},
    };
    const QString name = family.toLower();
    for (const Hint& hint : hints) {
        if (name.contains(QLatin1String(hint.part)))
            return hint.family;
    }
    return std::nullopt;
}

// Whether a face's stems end in serifs, told by its outlines: the foot of "l", "i" and "I" against the stem
// at half the letter's height; a serif foot is half as wide again as the stem, a sans one is the stem. Most
// of the letters the face has decide, since a sans face may mark one of them (Noto Sans gives its "I"
// serifs, to tell it from "l"). None where the face has none of the three. Used where the name tells no kind
// and the descriptor may not: Ghostscript never sets the serif flag, so Utopia or Charter read as sans.
std::optional<GenericFamily> kindByOutlines(const QRawFont& face) {
    if (!face.isValid())
        return std::nullopt;
    int letters = 0;
    int serifed = 0;
    for (const QChar letter : QStringLiteral("liI")) {
        const QList<quint32> glyph = face.glyphIndexesForString(QString(letter));
        if (glyph.isEmpty() || glyph.front() == 0)
            continue;
        const QPainterPath outline = face.pathForGlyph(glyph.front());
        const QRectF box = outline.boundingRect();
        if (box.height() <= 0 || box.width() <= 0)
            continue;
        // The outline's width in a thin band at a height over its foot, in parts of its height.
        const auto widthAt = [&](qreal height) {
            QPainterPath band;
            band.addRect(QRectF(box.left() - 1, box.bottom() - box.height() * (height + 0.025),
                                box.width() + 2, box.height() * 0.05));
            return outline.intersected(band).boundingRect().width();
        };
        const qreal stemWidth = widthAt(0.5);
        if (stemWidth <= 0)
            continue;
        ++letters;
        serifed += widthAt(0.035) > stemWidth * 1.5 ? 1 : 0;
    }
    if (letters == 0)
        return std::nullopt;
    return serifed * 2 > letters ? GenericFamily::serif : GenericFamily::sans;
}

// Bitmap glyphs come from TeX, and TeX's text face is Computer Modern: Latin Modern Roman, in the style
// whose letters are as wide as the font's (bold Computer Modern runs wider, italic narrower).
FaceRequest bitmapTeXRequest(const pdf::PageFont& font) {
    FaceRequest best{QStringLiteral("Latin Modern Roman"), GenericFamily::serif, font.bold, font.italic};
    qreal bestMiss = std::numeric_limits<qreal>::max();
    for (const bool bold : {false, true}) {
        for (const bool italic : {false, true}) {
            const QRawFont face(platform::closestFontFile(best.family, best.generic, bold, italic), 1000);
            if (!face.isValid() || font.letterWidths.empty())
                continue;
            qreal miss = 0;
            for (const auto& [letter, width] : font.letterWidths) {
                const QList<quint32> glyph = face.glyphIndexesForString(QString::fromUcs4(&letter, 1));
                const qreal advance =
                    face.advancesForGlyphIndexes(glyph, QRawFont::UseDesignMetrics).value(0).x() / 1000;
                miss += std::abs(advance - width);
            }
            if (miss < bestMiss) {
                bestMiss = miss;
                best.bold = bold;
                best.italic = italic;
            }
        }
    }
    return best;
}

} // namespace

QString familyOfFontName(const QString& name) {
    return nameParts(name).family;
}

FaceRequest closestFaceRequest(const pdf::PageFont& font) {
    const QString name = untagged(font.name);
    if (std::optional<FaceRequest> tex = texRequest(name))
        return *tex;
    if (font.bitmap)
        return bitmapTeXRequest(font);
    // Descriptor flags: 1 fixed pitch, 2 serif, 64 italic, bit 19 force bold.
    const std::optional<pdf::PageFont::Descriptor>& d = font.descriptor;
    FaceRequest r;
    const QString family = familyOfFontName(name);
    const QString installed = platform::installedFamily(family);
    r.family = installed.isEmpty() ? family : installed;
    // The kind: by the name, else fixed pitch by the flags, else serif or sans by the page program's own
    // outlines, else by the flags.
    const bool fixedPitch = d ? (d->flags & 1) != 0 : font.monospaced;
    if (std::optional<GenericFamily> kind = kindByName(r.family))
        r.generic = *kind;
    else if (fixedPitch)
        r.generic = GenericFamily::mono;
    else if (std::optional<GenericFamily> drawn = kindByOutlines(QRawFont(font.program, 100)))
        r.generic = *drawn;
    else
        r.generic = (d ? (d->flags & 2) != 0 : font.serif) ? GenericFamily::serif : GenericFamily::sans;
    const QString style = nameParts(name).style;
    static const QRegularExpression boldStyle(QStringLiteral("bold|black|heavy|demi|semibold"));
    static const QRegularExpression italicStyle(QStringLiteral("italic|oblique|slant|ital\\b|it$"));
    r.bold =
        style.contains(boldStyle) || (d && (d->weight >= 600 || (d->flags & (1 << 18)))) || (!d && font.bold);
    r.italic =
        style.contains(italicStyle) || (d && ((d->flags & 64) || d->italicAngle != 0)) || (!d && font.italic);
    return r;
}

QString replacementFontFile(const pdf::PageFont& font, const QString& text) {
    if (isSfnt(font.program) && mapsUnicode(font.program) && showsText(font.program, text)) {
        QByteArray name = nameToken(untagged(font.name));
        if (name.isEmpty())
            name = "PageFont";
        if (QString file = programFile(renamed(font.program, name)); !file.isEmpty())
            return file;
    }
    const FaceRequest r = closestFaceRequest(font);
    return platform::closestFontFile(r.family, r.generic, r.bold, r.italic);
}

} // namespace zepla::annotations
