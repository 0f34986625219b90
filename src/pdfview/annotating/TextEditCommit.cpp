// Committing a line edit: the line's glyphs leave the page's content and the new words are set at its start
// and baseline, spaced as the line was, condensed where the room ahead is short, over a cover where the old
// words are a picture or lie on a coloured background. Then the page is read back before the edit stands:
// the new words must read as typed on the line and their glyphs must put ink there. Otherwise the page's
// content goes back as it was and the user is told why: a commit never leaves a blank line. One undo step
// puts the page's content back exactly.
#include "AnnotatingPDFView.h"

#include "annotations/ReplacementFont.h"
#include "document/pages/PDFPageRasterizer.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zepla::pdfview {

namespace {

namespace Rasterizer = document::PDFPageRasterizer;
using annotations::LineReplacement;

// Pixels per point of the renders that look for the old and the new words' ink.
constexpr qreal inkScale = 2;
// The narrowest the new words are set to make them fit: beyond that the line is left alone.
constexpr qreal narrowest = 0.75;

pdf::Error refusal(const QString& message) {
    return pdf::Error{pdf::Error::Kind::Failed, message};
}

// How far apart two colours may lie and still be the same paint: smoothing and rounding differ by less.
constexpr int traceDistance = 24;

int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixels of two renders of one area that differ by more than a trace and, after, stand nearer `ink`
// than `paper`: what a drawing of `ink` on `paper` put there.
int inkedPixels(const QImage& before, const QImage& after, const QColor& ink, const QColor& paper) {
    if (before.size() != after.size())
        return 0;
    int count = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const QColor now = after.pixelColor(x, y);
            if (colourDistance(before.pixelColor(x, y), now) > traceDistance &&
                colourDistance(now, ink) < colourDistance(now, paper))
                ++count;
        }
    }
    return count;
}

// Whether anything differs between two renders of one area by more than a trace.
bool differs(const QImage& before, const QImage& after) {
    if (before.size() != after.size())
        return true;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (colourDistance(before.pixelColor(x, y), after.pixelColor(x, y)) > traceDistance)
                return true;
        }
    }
    return false;
}

// From page space into the new words' own frame: their baseline's start at the origin, running along +x.
QTransform lineFrame(const LineReplacement& r) {
    return QTransform().rotate(-r.degrees).translate(-r.baselineStart.x(), -r.baselineStart.y());
}

// A visible character in the new words' frame: the height of its baseline and its extent along the line.
struct FramedChar {
    qreal baseline;
    QRectF box;
};

std::vector<FramedChar> framedChars(const pdf::StructuredText& text, const QTransform& frame) {
    std::vector<FramedChar> chars;
    for (const pdf::TextBlock& block : text.blocks) {
        for (const pdf::TextLine& line : block.lines) {
            for (const pdf::TextChar& c : line.chars) {
                if (QChar::isSpace(c.character))
                    continue;
                chars.push_back({frame.map(c.origin).y(), frame.mapRect(c.box)});
            }
        }
    }
    return chars;
}

// The gap the column keeps before the text ahead at `ahead`: on the baselines around the line (up to two and
// a half sizes away), the narrowest space between a column's text and text starting where the text ahead of
// the line starts, kept within a quarter of a size and two sizes; a quarter where no line around shows one. A
// line that ran up to the next column's words would read on into them (poppler joins the two into one line).
qreal columnGap(const std::vector<FramedChar>& chars, qreal ahead, qreal size) {
    qreal gap = std::numeric_limits<qreal>::max();
    for (const FramedChar& start : chars) {
        const qreal away = std::abs(start.baseline);
        if (away < size * 0.5 || away > size * 2.5 || std::abs(start.box.left() - ahead) > size * 0.5)
            continue;
        qreal before = 0;
        for (const FramedChar& c : chars) {
            if (std::abs(c.baseline - start.baseline) < size * 0.1 && c.box.right() <= start.box.left() + 0.1)
                before = std::max(before, c.box.right());
        }
        if (before > 0)
            gap = std::min(gap, start.box.left() - before);
    }
    return gap == std::numeric_limits<qreal>::max() ? size * 0.25 : std::clamp(gap, size * 0.25, size * 2);
}

// How far the new words may run along the line: up to the gap the column keeps before the first other text
// ahead of the start at the height of the line's lower-case letters (the next column on the same baseline),
// and never past the crop box's edge.
qreal roomAhead(const pdf::StructuredText& text, const QRectF& cropBox, const LineReplacement& r) {
    const QTransform frame = lineFrame(r);
    const std::vector<FramedChar> chars = framedChars(text, frame);
    qreal ahead = std::numeric_limits<qreal>::max();
    for (const FramedChar& c : chars) {
        if (c.box.left() > 0.5 && c.box.top() < r.size * 0.6 && c.box.bottom() > r.size * 0.1)
            ahead = std::min(ahead, c.box.left());
    }
    const qreal edge = frame.mapRect(cropBox).right();
    return ahead == std::numeric_limits<qreal>::max()
               ? edge
               : std::min(edge, ahead - columnGap(chars, ahead, r.size));
}

// Where a scanned line's words stand in the picture: recognised text sits on the words' baseline but its
// boxes are seldom as tall as the letters drawn, so the line's box grows by a third of its height above and
// below, short of the lines around it.
QRectF pictureWords(const pdf::TextLine& line, const pdf::StructuredText& others) {
    const qreal grow = line.box.height() / 3;
    QRectF area = line.box.adjusted(-grow / 4, -grow, grow / 4, grow);
    for (const pdf::TextBlock& block : others.blocks) {
        for (const pdf::TextLine& other : block.lines) {
            if (!other.box.intersects(area))
                continue;
            if (other.box.center().y() > line.box.center().y())
                area.setBottom(std::max(line.box.bottom(), std::min(area.bottom(), other.box.top())));
            else
                area.setTop(std::min(line.box.top(), std::max(area.top(), other.box.bottom())));
        }
    }
    return area;
}

std::u32string visibleCharacters(const std::u32string& text) {
    std::u32string visible;
    std::copy_if(text.begin(), text.end(), std::back_inserter(visible),
                 [](char32_t c) { return !QChar::isSpace(c); });
    std::sort(visible.begin(), visible.end());
    return visible;
}

// Whether the page reads the new words on the line: the characters standing on its baseline over the new
// text's length are those typed and nothing else (in any order: right-to-left runs come out either way).
bool readsBack(const pdf::StructuredText& text, const LineReplacement& r) {
    const QTransform frame = lineFrame(r);
    const qreal end = r.width() + 1;
    std::u32string found;
    for (const pdf::TextBlock& block : text.blocks) {
        for (const pdf::TextLine& line : block.lines) {
            for (const pdf::TextChar& c : line.chars) {
                const QPointF at = frame.map(c.origin);
                if (std::abs(at.y()) < r.size * 0.25 && at.x() > -1 && at.x() < end)
                    found += c.character;
            }
        }
    }
    return visibleCharacters(found) == visibleCharacters(r.text.toStdU32String());
}

qsizetype visibleCount(const QString& text) {
    return std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

} // namespace

void AnnotatingPDFView::setPageContent(const pdf::PageHandle& page, const pdf::PageContent& content,
                                       const pdf::PageContent& undoContent) {
    const int index = document() ? document()->indexOf(page) : -1;
    if (index < 0 || !document()->setPageContent(index, content))
        return;
    registerUndo([this, page, content, undoContent] { setPageContent(page, undoContent, content); });
    viewport()->update();
}

void AnnotatingPDFView::commitTextEditEditor() {
    if (!m_textEditEditor || m_textEditPage < 0 || !document())
        return;
    LineReplacement replacement = m_textEditReplacement;
    replacement.text = m_textEditEditor->trimmedText();
    replacement.fontFile = annotations::replacementFontFile(m_textEditFont, replacement.text);
    const int pageIndex = m_textEditPage;
    const pdf::TextLine line = m_textEditLine;
    removeTextEditEditor();
    viewport()->update();
    if (replacement.text.isEmpty())
        return;
    const pdf::Status placed = placeLineReplacement(pageIndex, line, replacement);
    if (!placed && onTextEditRefused)
        onTextEditRefused(placed.error().message);
}

pdf::Status AnnotatingPDFView::placeLineReplacement(int pageIndex, const pdf::TextLine& line,
                                                    LineReplacement replacement) {
    pdf::Document& doc = *document();
    if (replacement.fontFile.isEmpty())
        return refusal(
            QStringLiteral("No installed font can show the new words; the line is left as it was."));
    const auto geometry = doc.geometry(pageIndex);
    if (!geometry)
        return geometry.error();
    const QRectF lineArea = line.box.adjusted(-1, -1, 1, 1);
    const QImage oldWords = Rasterizer::render(doc, pageIndex, inkScale, lineArea);
    const auto before = doc.keepPageContent(pageIndex);
    if (!before)
        return before.error();
    const auto putBack = [&](const pdf::Error& error) -> pdf::Status {
        doc.setPageContent(pageIndex, before.value());
        viewport()->update();
        return error;
    };
    const auto spacing = doc.removeLine(pageIndex, line);
    if (!spacing)
        return putBack(spacing.error());
    replacement.spacing = spacing.value();
    // The size the content set the type at: where the text matrix stretches the glyphs, the size read from
    // the page's text is their mean of width and height.
    if (replacement.spacing.size > 0)
        replacement.size = replacement.spacing.size;

    const auto rest = doc.structuredText(pageIndex);
    if (!rest)
        return putBack(rest.error());
    // Words that draw no ink when their glyphs go are a picture under invisible text (a scan with its
    // recognised text): the picture's words are covered with the paper around them. On a coloured
    // background only the glyphs' own boxes are covered, in that colour.
    const bool picture = !differs(oldWords, Rasterizer::render(doc, pageIndex, inkScale, lineArea));
    const QColor background = m_textEditBackground.isValid() ? m_textEditBackground : QColor(Qt::white);
    if (picture) {
        replacement.cover = background;
        replacement.coveredBoxes = {pictureWords(line, rest.value())};
    } else if (background != QColor(Qt::white)) {
        replacement.cover = background;
        for (const pdf::TextChar& c : line.chars)
            replacement.coveredBoxes.push_back(c.box);
    }

    // A right-to-left line keeps its right edge: shorter words end where the old ones ended.
    if (line.text().isRightToLeft()) {
        const qreal shortfall = lineFrame(replacement).mapRect(line.box).right() - replacement.width();
        const qreal radians = qDegreesToRadians(replacement.degrees);
        if (shortfall > 0)
            replacement.baselineStart += QPointF(std::cos(radians), std::sin(radians)) * shortfall;
    }
    const qreal room = roomAhead(rest.value(), geometry.value().cropBox, replacement);
    const qreal width = replacement.width();
    if (width > room) {
        const qreal condensed = room / width;
        if (condensed < narrowest)
            return putBack(
                refusal(QStringLiteral("The new words do not fit on the line, even set %1 % narrower; "
                                       "the line is left as it was.")
                            .arg(qRound((1 - narrowest) * 100))));
        replacement.spacing.horizontalScale *= condensed;
    }

    const pdf::AppearanceStream drawing = replacement.drawing();
    const QRectF drawnArea = drawing.bbox.adjusted(-1, -1, 1, 1);
    const QImage unset = Rasterizer::render(doc, pageIndex, inkScale, drawnArea);
    if (const pdf::Status drawn = doc.drawOnPage(pageIndex, drawing); !drawn)
        return putBack(
            refusal(QStringLiteral("The new words could not be set: %1 The line is left as it was.")
                        .arg(drawn.error().message)));
    const auto edited = doc.structuredText(pageIndex);
    const QImage set = Rasterizer::render(doc, pageIndex, inkScale, drawnArea);
    if (!edited || !readsBack(edited.value(), replacement) ||
        inkedPixels(unset, set, replacement.color, replacement.cover.value_or(background)) <
            visibleCount(replacement.text))
        return putBack(
            refusal(QStringLiteral("The new words would not show or read as typed in this face; the "
                                   "line is left as it was.")));

    const auto after = doc.keepPageContent(pageIndex);
    if (after)
        registerUndo([this, page = doc.page(pageIndex), before = before.value(), after = after.value()] {
            setPageContent(page, before, after);
        });
    viewport()->update();
    return {};
}

} // namespace zepla::pdfview
