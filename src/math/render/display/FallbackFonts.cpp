// The text fonts that draw characters a math font has no glyph for.
#include "display/FallbackFonts.h"

#include "core/FontFiles.h"
#include "fonts/MTFontManager.h"

namespace zepla::math {

// Asks the platform for a font file that covers the character; an empty path or a file that fails
// to load both give null, and the face is shared through FontFace::fromFile's cache keyed by
// absolute path.
std::shared_ptr<const FontFace> textFaceCovering(char32_t code) {
    const QString path = platform::fontFileCovering(code);
    if (path.isEmpty())
        return nullptr;
    auto loaded = FontFace::fromFile(path);
    return loaded ? loaded.value() : nullptr;
}

std::shared_ptr<const FontFace> defaultMathFontFace() {
    // Initialised once, on the first call, from the font manager's default font; every later call
    // returns that same face.
    static const std::shared_ptr<const FontFace> face =
        MTFontManager::manager()->defaultFont()->defaultCGFont();
    return face;
}

qreal fallbackPointSize(const SizedFont& font, const FontFace& fallback) {
    // Compared by object identity: the default math face is drawn at the line's own size.
    if (&fallback == defaultMathFontFace().get())
        return font.pointSize();
    const qreal own = font.face()->xHeightPerEm();
    const qreal other = fallback.xHeightPerEm();
    // For example, a math x-height of 0.45 em, a text x-height of 0.5 em and a 10 pt font give 10
    // × 0.45 / 0.5 = 9 pt; an unknown (zero) x-height keeps 10 pt.
    return own > 0 && other > 0 ? font.pointSize() * own / other : font.pointSize();
}

} // namespace zepla::math
