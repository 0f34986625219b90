// A line of text set from an attributed string, the stand-in for a platform text line: one glyph per code
// point from the math font's character map (primes in the script styles take the font's script forms), or,
// for what the math fonts lack, glyphs shaped by a fallback text font, each advanced by its exact width plus
// the kern after it; a character no installed font has is a box outline where it stands, so that it is seen
// to be missing rather than passed over; measured by the exact ink of its glyphs and boxes; drawn as one
// glyph run per stretch of one font and one colour. The glyphs are kept compactly, since a formula can hold
// many thousands of lines.
#pragma once

#include "display/MTAttributedString.h"
#include "display/MTGraphicsContext.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zepla::math {

class MTTextLine {
public:
    // A glyph and its baseline point from the line's start: on the baseline, but for the marks a text font
    // places above or below it (y upward).
    struct PlacedGlyph {
        quint32 glyph;
        qreal x;
        qreal y = 0;
    };
    // A stretch of glyphs of one font and one colour: glyphs()[start, start + count).
    struct GlyphRun {
        std::shared_ptr<const SizedFont> font;
        std::optional<QColor> color; // none: the context's fill colour
        qsizetype start = 0;
        qsizetype count = 0;
    };

    // A line without a font has no glyphs.
    explicit MTTextLine(const MTAttributedString& string);

    // The advances and kerns summed.
    qreal width() const { return m_width; }
    // The union of the glyphs' exact ink rectangles, its y the bottom edge; empty when nothing has ink.
    const QRectF& inkBounds() const { return m_ink; }
    const std::vector<GlyphRun>& glyphRuns() const { return m_runs; }
    // The glyphs of the whole line, run after run.
    const std::vector<PlacedGlyph>& glyphs() const { return m_glyphs; }
    std::span<const PlacedGlyph> glyphs(const GlyphRun& run) const {
        return std::span(m_glyphs).subspan(run.start, run.count);
    }

    // Draws with the line's start at `textPosition`.
    void draw(MTGraphicsContext& context, QPointF textPosition) const;

private:
    // Appends a glyph at (x, y) to the last run and takes in its ink.
    void placeGlyph(const SizedFont& font, quint16 glyph, qreal x, qreal y);
    // Appends the box of a character no font has at x, in the font's size, and returns the x after it.
    qreal placeMissing(const SizedFont& font, const std::optional<QColor>& color, qreal x);
    // Appends the glyphs of characters shaped by the font from x on; returns the x after them.
    qreal placeShaped(const SizedFont& font, QStringView characters, qreal x);

    qreal m_width = 0;
    QRectF m_ink;
    std::vector<GlyphRun> m_runs;
    std::vector<PlacedGlyph> m_glyphs;
    // The boxes of characters no font has, y the bottom edge, each in its colour (none: the fill colour).
    std::vector<std::pair<QRectF, std::optional<QColor>>> m_missing;
};

} // namespace zepla::math
