#include "LineReplacement.h"

#include "AppearanceStream.h"
#include "TextLayout.h"

#include <QRawFont>
#include <QTransform>

namespace zepla::annotations {

namespace {

// One unwrapped line: the layout sets the first baseline one ascent below the box's top edge.
QRectF layoutBox(const LineReplacement& r) {
    const QRawFont face(r.fontFile, r.size);
    const QSizeF natural = naturalTextSize(r.text, r.fontFile, r.size);
    return QRectF(r.baselineStart.x(), r.baselineStart.y() + face.ascent() - natural.height(),
                  natural.width() + 1, natural.height());
}

} // namespace

std::vector<TextRun> LineReplacement::runs() const {
    std::vector<TextRun> runs = layoutText(text, fontFile, size, color, layoutBox(*this));
    // The character spacing follows every glyph, the word spacing every space, as the content's own text
    // operators would place them.
    qreal extra = 0;
    for (TextRun& run : runs) {
        run.origin.rx() += extra;
        qreal within = 0;
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            run.positions[i].rx() += within;
            within += spacing.charSpacing;
            const qsizetype at = run.clusters.value(i, -1);
            if (at >= 0 && at < run.text.size() && run.text.at(at) == QLatin1Char(' '))
                within += spacing.wordSpacing;
        }
        run.width += within;
        extra += within;
    }
    return runs;
}

qreal LineReplacement::width() const {
    qreal right = 0;
    for (const TextRun& run : runs())
        right = std::max(right, run.origin.x() + run.width - baselineStart.x());
    return right * spacing.horizontalScale;
}

pdf::AppearanceStream LineReplacement::drawing() const {
    // Laid out unturned from the start point, scaled along the line about it, then turned into the line's
    // direction.
    const QTransform place = QTransform()
                                 .translate(baselineStart.x(), baselineStart.y())
                                 .rotate(degrees)
                                 .scale(spacing.horizontalScale, 1)
                                 .translate(-baselineStart.x(), -baselineStart.y());
    const std::vector<TextRun> set = runs();
    QRectF box = layoutBox(*this);
    for (const TextRun& run : set)
        box.setRight(std::max(box.right(), run.origin.x() + run.width + 1));
    QPainterPath covered;
    if (cover) {
        for (const QRectF& glyph : coveredBoxes)
            covered.addRect(glyph);
        covered = place.inverted().map(covered.simplified());
    }
    Appearance look(box.united(covered.boundingRect()));
    if (cover)
        look.fill(covered, *cover);
    for (const TextRun& run : set)
        look.text(run);
    pdf::AppearanceStream stream = appearanceStream(look);
    stream.bbox = place.mapRect(look.bbox());
    if (!place.isIdentity())
        transformContent(stream, place);
    return stream;
}

} // namespace zepla::annotations
