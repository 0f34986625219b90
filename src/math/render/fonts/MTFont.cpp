// The font object the math engine works with: a font file, its sized font and its math table at that size.
#include "fonts/MTFont.h"

#include "fonts/MathFontResources.h"
#include "fonts/PropertyList.h"

namespace zepla::math {

// Builds the sized font before the math table, so the table is made from a font that already holds
// its sized copy and its face. The raw table is kept so that copyWithSize can build a new math
// table at another size.
std::shared_ptr<MTFont> MTFont::make(std::shared_ptr<const FontFace> face, qreal size,
                                     const QVariantMap& table) {
    if (!face)
        stopOnDamagedResource(QStringLiteral("A math font without a font file has no sized copies"));
    auto font = std::make_shared<MTFont>();
    font->m_ctFont = std::make_shared<const SizedFont>(face, size);
    font->m_defaultCGFont = std::move(face);
    font->m_rawMathTable = table;
    font->m_mathTable = std::make_unique<MTFontMathTable>(font, table);
    return font;
}

// If either the font file or its table file is missing, the font is replaced by the default one,
// with a warning. For the default name itself, the loss goes to stopOnDamagedResource.
std::shared_ptr<MTFont> MTFont::fontWithName(const QString& name, qreal size) {
    const QString folder = fontBundle();
    const QString fontPath = mathFontFile(folder, name);
    const QString tablePath = mathTableFile(folder, name);
    if (fontPath.isEmpty() || tablePath.isEmpty()) {
        if (name == QLatin1String(kDefaultMathFontName))
            stopOnDamagedResource(QStringLiteral("The default math font \"%1\" is not installed").arg(name));
        warnMathFontReplaced(name);
        return fontWithName(QLatin1String(kDefaultMathFontName), size);
    }
    // fromFile shares one face per path across the process, so every size of a named font reads
    // the file only once.
    const FontFace::Loaded loaded = FontFace::fromFile(fontPath);
    if (!loaded)
        stopOnDamagedResource(QStringLiteral("The math font file %1 cannot be read").arg(fontPath));
    const PropertyListResult table = readPropertyList(tablePath);
    if (!table)
        stopOnDamagedResource(table.error());
    return make(loaded.value(), size, table.value());
}

QString MTFont::fontBundle() {
    return mathFontFolder();
}

// Reuses this font's face and raw table; only the sized font and the math table are made again at
// the new size.
std::shared_ptr<MTFont> MTFont::copyWithSize(qreal size) const {
    return make(defaultCGFont(), size, rawMathTable());
}

// Without a face the name is empty.
QString MTFont::nameForGlyph(quint16 glyph) const {
    const auto face = defaultCGFont();
    return face ? face->nameForGlyph(glyph) : QString();
}

quint16 MTFont::glyphWithName(const QString& name) const {
    const auto face = defaultCGFont();
    return face ? face->glyphWithName(name) : 0;
}

// Without a sized font the size reads as 0.
qreal MTFont::fontSize() const {
    const auto sized = ctFont();
    return sized ? sized->pointSize() : 0;
}

} // namespace zepla::math
