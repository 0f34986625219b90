// What takes an edited line's place in the page's content: the new text set from the old line's start on
// its baseline, running the old line's way (so it reads upright on a turned page too), spaced as the old
// line was and condensed where it must fit, over a cover in the background's colour where the old words
// must be hidden (a coloured background, or words that are a picture under invisible text).
#pragma once

#include "Appearance.h"

#include "pdf/PdfDocument.h"

#include <optional>

namespace zepla::annotations {

struct LineReplacement {
    QString text;
    QString fontFile;
    qreal size = 12;
    QColor color;
    QPointF baselineStart;    // page space
    qreal degrees = 0;        // the line's direction, counter-clockwise from page space's x axis
    pdf::LineSpacing spacing; // the old line's; its horizontal scale is what the new text is set at
    std::optional<QColor> cover;
    std::vector<QRectF> coveredBoxes; // page space: the old words' boxes, hidden under the cover

    // The runs of the new text, laid out unturned from the start point with the spacing applied, before
    // the horizontal scale.
    std::vector<TextRun> runs() const;
    // How far the new text runs along the line, page points, at the horizontal scale.
    qreal width() const;
    // The drawing in page space, ready to be added to the page's content.
    pdf::AppearanceStream drawing() const;
};

} // namespace zepla::annotations
