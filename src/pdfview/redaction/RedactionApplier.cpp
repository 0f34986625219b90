/*
 * Flattens each page that carries pending redaction markers into a picture. The page's display
 * list is rendered at a capped scale, and black boxes are painted over the marked areas. The image
 * then replaces the page, with the page's annotations dropped. apply first lists the marked pages,
 * then flattens and swaps in each one, counting failures. All successful replacements are passed
 * to the undo manager together in one call. A page whose listing, render or swap fails is counted
 * as failed and left as it was.
 */
#include "RedactionApplier.h"

#include "annotations/Annotation.h"
#include "document/pages/PDFPageRasterizer.h"

#include <QPainter>

namespace zepla::pdfview::RedactionApplier {

namespace {

// The rectangles of the page's pending redaction markers. A page whose annotations cannot be read
// yields none, so it is not treated as marked.
std::vector<QRectF> pendingMarks(const pdf::Document& pdf, int pageIndex) {
    std::vector<QRectF> boxes;
    if (auto list = pdf.annotations(pageIndex)) {
        for (const pdf::AnnotationInfo& annotation : list.value()) {
            if (annotations::isPendingRedactionMarker(annotation))
                boxes.push_back(annotation.rect);
        }
    }
    return boxes;
}

} // namespace

std::optional<MarkedPage> markedPage(const pdf::Document& pdf, int index) {
    std::vector<QRectF> boxes = pendingMarks(pdf, index);
    if (boxes.empty())
        return std::nullopt;
    // A page that cannot be listed still counts, as one that fails.
    auto list = pdf.displayList(index);
    return MarkedPage{pdf.page(index), list ? list.value() : pdf::DisplayList(), std::move(boxes)};
}

std::vector<MarkedPage> markedPages(const pdf::Document& pdf) {
    std::vector<MarkedPage> pages;
    for (int i = 0; i < pdf.pageCount(); ++i) {
        if (auto page = markedPage(pdf, i))
            pages.push_back(std::move(*page));
    }
    return pages;
}

std::optional<pdf::PreparedPicture> flatten(const MarkedPage& page) {
    // A null list comes from a listing that failed in markedPage; the page ends here and apply
    // counts it as failed.
    if (page.list.isNull())
        return std::nullopt;
    const pdf::PageGeometry& geometry = page.list.geometry();
    const double s = document::PDFPageRasterizer::cappedScale(geometry.displaySize(), scale);
    QImage picture = page.list.render(s);
    if (picture.isNull())
        return std::nullopt;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The marker rectangles are in page space, and this transform maps them onto the image
        // rendered at scale s. Antialiasing is off so the boxes get hard edges.
        painter.setTransform(geometry.pageToImage(s));
        for (const QRectF& box : page.boxes)
            painter.fillRect(box, Qt::black);
    }
    // Turned back the way page space runs: the new page keeps the old one's rotation.
    return pdf::preparePicture(picture.transformed(QTransform().rotate(-geometry.rotation)),
                               geometry.cropBox);
}

std::optional<document::PageOperations::PageReplacement> swapIn(pdf::Document& pdf, const MarkedPage& page,
                                                                const pdf::PreparedPicture& picture) {
    // The page is looked up again by its page object rather than by the index it was listed at. A
    // page that is no longer found counts as failed.
    const int index = pdf.indexOf(page.page);
    if (index < 0)
        return std::nullopt;
    auto replaced = document::PageOperations::replaceWithPicture(
        pdf, index, picture, document::PageOperations::Annotations::Dropped);
    if (!replaced)
        return std::nullopt;
    return replaced.value();
}

RedactionOutcome apply(document::PDFEditorDocument& document, platform::UndoManager* undoManager) {
    pdf::Document& pdf = *document.pdfDocument();
    RedactionOutcome outcome;
    std::vector<document::PageOperations::PageReplacement> replacements;
    for (const MarkedPage& page : markedPages(pdf)) {
        const std::optional<pdf::PreparedPicture> picture = flatten(page);
        auto replaced = picture ? swapIn(pdf, page, *picture) : std::nullopt;
        if (replaced)
            replacements.push_back(std::move(*replaced));
        else
            ++outcome.pagesFailed;
    }
    outcome.pagesRedacted = int(replacements.size());
    // All replacements are handed over in one call, and the call is skipped when none succeeded,
    // so nothing reaches the undo manager then.
    if (!replacements.empty())
        document::PageOperations::pagesReplaced(document, std::move(replacements), undoManager);
    return outcome;
}

} // namespace zepla::pdfview::RedactionApplier
