// The fonts that draw characters a math font has no glyph for: first the default math font, then the text
// font fontconfig finds for the character (Cyrillic, Hebrew or Devanagari, for instance).
#pragma once

#include "fonts/FontFace.h"
#include "fonts/SizedFont.h"

#include <memory>

namespace zepla::math {

// The text face that has the character, as fontconfig picks it; none when no installed font has it, in
// which case the character draws as the math font's missing-glyph box. Faces are read once per process.
std::shared_ptr<const FontFace> textFaceCovering(char32_t code);

// The default math font's face, tried before the text fonts.
std::shared_ptr<const FontFace> defaultMathFontFace();

// The size to draw a fallback face at beside `font`: a math face at the same size, a text face scaled so
// that its x-height matches the math font's.
qreal fallbackPointSize(const SizedFont& font, const FontFace& fallback);

} // namespace zepla::math
