// A line of text set from an attributed string, the stand-in for a platform text line.
#include "display/MTTextLine.h"

#include "display/FallbackFonts.h"

#include <hb.h>

#include <algorithm>
#include <deque>

namespace zepla::math {

namespace {

// The primes: U+2032 to U+2037 (single to triple, and reversed) and U+2057 (quadruple).
bool isPrime(char32_t code) {
    return (code >= 0x2032 && code <= 0x2037) || code == 0x2057;
}

// Whether a character shows as ink when a font has it: not a blank, a control, an invisible format
// character (a joiner) or a variation selector, which no font needs to draw.
bool isVisible(char32_t code) {
    switch (QChar::category(code)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return false;
    default:
        return !(code >= 0xFE00 && code <= 0xFE0F) && !(code >= 0xE0100 && code <= 0xE01EF);
    }
}

// The level of the font's script forms ("ssty") a style takes: none, script, script of script.
int scriptLevel(MTLineStyle style) {
    switch (style) {
    case MTLineStyle::script:
        return 1;
    case MTLineStyle::scriptOfScript:
        return 2;
    default:
        return 0;
    }
}

// The fonts one line may draw with: its own, and the fallbacks at their sizes beside it, made when first
// needed.
class LineFonts {
public:
    LineFonts(std::shared_ptr<const SizedFont> font, MTLineStyle style)
        : m_font(std::move(font)), m_scriptLevel(scriptLevel(style)) {}

    struct Glyph {
        const std::shared_ptr<const SizedFont>* font;
        quint16 glyph;
        bool fromTextFont = false; // drawn from a text font, which shapes its runs
    };

    // A math font draws a prime for the base size already raised and small, to stand on the baseline of
    // text; its script form is the prime drawn to be raised as a superscript, as TeX's \prime is. Every
    // other character keeps the glyph of the character map in every style.
    Glyph glyphFor(char32_t code) {
        const quint16 own = m_scriptLevel > 0 && isPrime(code)
                                ? m_font->face()->scriptStyleGlyph(code, m_scriptLevel)
                                : m_font->glyphForCodePoint(code);
        if (own != 0)
            return {&m_font, own};
        if (const auto math = defaultMathFontFace(); math && math != m_font->face()) {
            if (const quint16 glyph = math->glyphForCodePoint(code); glyph != 0)
                return {&fallback(math), glyph};
        }
        if (const auto text = textFaceCovering(code)) {
            if (const quint16 glyph = text->glyphForCodePoint(code); glyph != 0)
                return {&fallback(text), glyph, true};
        }
        return {&m_font, 0};
    }

private:
    // The face at its size beside the line's font, made when first needed.
    const std::shared_ptr<const SizedFont>& fallback(const std::shared_ptr<const FontFace>& face) {
        for (const auto& sized : m_fallbacks)
            if (sized->face() == face)
                return sized;
        m_fallbacks.push_back(std::make_shared<const SizedFont>(face, fallbackPointSize(*m_font, *face)));
        return m_fallbacks.back();
    }

    std::shared_ptr<const SizedFont> m_font;
    int m_scriptLevel;
    std::deque<std::shared_ptr<const SizedFont>> m_fallbacks; // stays where it is as it grows
};

// The code point at `i` of the text, a surrogate pair read whole; `i` moves past it.
char32_t codePointAt(const QString& text, qsizetype& i) {
    char32_t code = text.at(i++).unicode();
    if (QChar::isHighSurrogate(code) && i < text.size() && text.at(i).isLowSurrogate())
        code = QChar::surrogateToUcs4(char16_t(code), text.at(i++).unicode());
    return code;
}

} // namespace

MTTextLine::MTTextLine(const MTAttributedString& string) {
    if (!string.font())
        return;
    LineFonts fonts(string.font(), string.style());
    const QString& text = string.string();
    auto kern = string.kerns().begin();
    const auto kernEnd = string.kerns().end();
    auto color = string.colorRanges().begin();
    const auto colorEnd = string.colorRanges().end();
    // Whether a kern follows the character that ends at `end`.
    const auto kernAfter = [&](qsizetype end) {
        auto k = kern;
        while (k != kernEnd && k->end < end)
            ++k;
        return k != kernEnd && k->end == end;
    };

    m_glyphs.reserve(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const char32_t code = codePointAt(text, i);

        while (color != colorEnd && color->end <= start)
            ++color;
        const bool colored = color != colorEnd && color->start <= start;
        const std::optional<QColor> glyphColor = colored ? std::optional(color->color) : std::nullopt;

        const LineFonts::Glyph glyph = fonts.glyphFor(code);
        const SizedFont& font = **glyph.font;
        const bool missing = glyph.glyph == 0 && isVisible(code);
        if (!missing &&
            (m_runs.empty() || m_runs.back().font != *glyph.font || m_runs.back().color != glyphColor))
            m_runs.push_back({*glyph.font, glyphColor, qsizetype(m_glyphs.size()), 0});
        if (missing) {
            x = placeMissing(font, glyphColor, x);
        } else if (glyph.fromTextFont) {
            // The characters a text font draws are shaped together, up to a change of font or colour or a
            // kern: a script that joins or reorders its letters (Devanagari's vowel signs and conjuncts,
            // Hebrew's right-to-left order) comes out as the font means it.
            const qsizetype limit = colored ? color->end : color != colorEnd ? color->start : text.size();
            while (i < limit && !kernAfter(i)) {
                qsizetype next = i;
                if (fonts.glyphFor(codePointAt(text, next)).font != glyph.font)
                    break;
                i = next;
            }
            x = placeShaped(font, QStringView(text).mid(start, i - start), x);
        } else {
            placeGlyph(font, glyph.glyph, x, 0);
            x += font.advance(glyph.glyph);
        }
        while (kern != kernEnd && kern->end < i)
            ++kern;
        if (kern != kernEnd && kern->end == i)
            x += kern->space;
    }
    m_width = x;
}

void MTTextLine::placeGlyph(const SizedFont& font, quint16 glyph, qreal x, qreal y) {
    m_glyphs.push_back({glyph, x, y});
    ++m_runs.back().count;
    const QRectF ink = font.boundingRect(glyph);
    if (!ink.isEmpty())
        m_ink = m_ink.isNull() ? ink.translated(x, y) : m_ink.united(ink.translated(x, y));
}

qreal MTTextLine::placeMissing(const SizedFont& font, const std::optional<QColor>& color, qreal x) {
    // The missing glyph's own advance, when it has one, with room for a box half an em wide and 0.7 em high
    // (a capital's height), standing on the baseline.
    const qreal em = font.pointSize();
    const qreal advance = std::max(font.advance(0), 0.6 * em);
    const QRectF box(x + (advance - 0.5 * em) / 2, 0, 0.5 * em, 0.7 * em);
    m_missing.emplace_back(box, color);
    m_ink = m_ink.isNull() ? box : m_ink.united(box);
    return x + advance;
}

qreal MTTextLine::placeShaped(const SizedFont& font, QStringView characters, qreal x) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(characters.utf16()), int(characters.size()),
                        0, int(characters.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font.face()->hbFont(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned k = 0; k < count; ++k) {
        placeGlyph(font, quint16(infos[k].codepoint), x + font.unitsToPoints(positions[k].x_offset),
                   font.unitsToPoints(positions[k].y_offset));
        x += font.unitsToPoints(positions[k].x_advance);
    }
    hb_buffer_destroy(buffer);
    return x;
}

void MTTextLine::draw(MTGraphicsContext& context, QPointF textPosition) const {
    for (const GlyphRun& run : m_runs) {
        QList<quint32> indexes;
        QList<QPointF> positions;
        indexes.reserve(run.count);
        positions.reserve(run.count);
        for (const PlacedGlyph& placed : glyphs(run)) {
            indexes.append(placed.glyph);
            positions.append(textPosition + QPointF(placed.x, placed.y));
        }
        context.drawGlyphs(run.font->rawFont(), indexes, positions, run.color);
    }
    for (const auto& [box, color] : m_missing) {
        const QRectF at = box.translated(textPosition);
        const qreal stroke = at.width() / 10;
        context.saveState();
        context.setFillColor(color);
        context.fillRect(QRectF(at.left(), at.top(), at.width(), stroke));
        context.fillRect(QRectF(at.left(), at.bottom() - stroke, at.width(), stroke));
        context.fillRect(QRectF(at.left(), at.top(), stroke, at.height()));
        context.fillRect(QRectF(at.right() - stroke, at.top(), stroke, at.height()));
        context.restoreState();
    }
}

} // namespace zepla::math
