#include "document/pages/PageOperations.h"

#include "document/DocumentUndo.h"
#include "document/ThumbnailCache.h"
#include "pdf/PdfPageNavigation.h"
#include "pdf/PdfTextLayer.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>

namespace zepla::document::PageOperations {

namespace {

struct RemovedPage {
    int index;
    pdf::PageHandle page;
};

void finishEdit(PDFEditorDocument& document) {
    document.announceChange();
    ThumbnailCache::removeAllObjects();
}

std::vector<pdf::PageHandle> pageHandles(const pdf::Document& pdf) {
    std::vector<pdf::PageHandle> pages;
    for (int i = 0; i < pdf.pageCount(); ++i)
        pages.push_back(pdf.page(i));
    return pages;
}

// Has the outline and the page labels follow the pages from `before` to where `successors` stand now; the
// outline and labels they replaced, for undo, or nothing when they could not be rewritten (a save then
// leaves a bookmark to a page that left without its destination).
std::optional<pdf::PageNavigation> followPages(pdf::Document& pdf, std::vector<pdf::PageHandle> before,
                                               std::vector<pdf::PageHandle> successors) {
    auto previous = pdf::followPages(pdf, {std::move(before), std::move(successors)});
    return previous ? std::optional(previous.value()) : std::nullopt;
}

void restorePages(PDFEditorDocument& document, std::vector<RemovedPage> removed, const IndexSet& indices,
                  const std::optional<pdf::PageNavigation>& navigation, platform::UndoManager* undoManager) {
    pdf::Document& pdf = *document.pdfDocument();
    std::sort(removed.begin(), removed.end(),
              [](const RemovedPage& a, const RemovedPage& b) { return a.index < b.index; });
    // Lowest first: every lower index is filled again by the time a page goes back, so each lands where it
    // was.
    for (const RemovedPage& r : removed)
        pdf.insertPage(r.page, std::min(r.index, pdf.pageCount()));
    if (navigation)
        pdf::restoreNavigation(pdf, *navigation);
    finishEdit(document);
    registerInverse(document, undoManager,
                    [indices, undoManager](PDFEditorDocument& d) { deletePages(d, indices, undoManager); });
}

std::vector<int> allPages(const pdf::Document& document) {
    std::vector<int> indices(std::size_t(std::max(0, document.pageCount())));
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

// Copies the pages at `indices` to the end of `target`; returns how many of them could not be copied.
int appendCopies(pdf::Document& target, pdf::Document& source, const std::vector<int>& indices) {
    int failures = 0;
    if (!indices.empty())
        target.copyPages(source, indices, target.pageCount(), &failures);
    return failures;
}

} // namespace

void movePage(PDFEditorDocument& document, int from, int to, platform::UndoManager* undoManager) {
    pdf::Document& pdf = *document.pdfDocument();
    const int count = pdf.pageCount();
    if (from == to || from < 0 || from >= count)
        return;
    // The index the page has after the move: past the end means last.
    const int target = std::clamp(to, 0, count - 1);
    std::vector<pdf::PageHandle> before = pageHandles(pdf);
    if (!pdf.movePage(from, target))
        return;
    followPages(pdf, before, before);
    finishEdit(document);
    registerInverse(document, undoManager, [target, from, undoManager](PDFEditorDocument& d) {
        movePage(d, target, from, undoManager);
    });
}

void deletePages(PDFEditorDocument& document, const IndexSet& indices, platform::UndoManager* undoManager) {
    pdf::Document& pdf = *document.pdfDocument();
    const std::vector<pdf::PageHandle> before = pageHandles(pdf);
    std::vector<RemovedPage> removed;
    // Highest first, so every lower index still names the page it named before.
    for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
        auto page = pdf.removePage(*index);
        if (page)
            removed.push_back({*index, page.value()});
    }
    if (removed.empty())
        return;
    std::vector<pdf::PageHandle> successors = before;
    for (const RemovedPage& r : removed)
        successors[std::size_t(r.index)] = {};
    const auto navigation = followPages(pdf, before, std::move(successors));
    finishEdit(document);
    registerInverse(document, undoManager, [removed, indices, navigation, undoManager](PDFEditorDocument& d) {
        restorePages(d, removed, indices, navigation, undoManager);
    });
}

int merge(PDFEditorDocument& document, pdf::Document& source, int index, platform::UndoManager* undoManager) {
    pdf::Document& pdf = *document.pdfDocument();
    const std::vector<int> sourcePages = allPages(source);
    if (sourcePages.empty())
        return 0;
    int failures = 0;
    const std::vector<pdf::PageHandle> before = pageHandles(pdf);
    const std::vector<pdf::PageHandle> inserted =
        pdf.copyPages(source, sourcePages, std::clamp(index, 0, pdf.pageCount()), &failures);
    if (inserted.empty())
        return failures;
    followPages(pdf, before, before);
    finishEdit(document);
    // Undo takes out the pages this merge put in, wherever they stand, and no other page.
    registerInverse(document, undoManager, [inserted, undoManager](PDFEditorDocument& d) {
        IndexSet indices;
        for (const pdf::PageHandle& page : inserted)
            indices.insert(d.pdfDocument()->indexOf(page));
        indices.erase(-1);
        deletePages(d, indices, undoManager);
    });
    return failures;
}

namespace {

// Replaces page `index` with what `swap` puts there. Unless the new page keeps the old one's annotations, the
// old page's form fields leave the field list.
pdf::Result<PageReplacement> replacePage(pdf::Document& pdf, int index, Annotations annotations,
                                         const std::function<pdf::Result<pdf::PageHandle>()>& swap) {
    std::vector<pdf::AnnotationHandle> fields;
    auto list = pdf.annotations(index);
    if (list && annotations == Annotations::Dropped) {
        for (const pdf::AnnotationInfo& annotation : list.value()) {
            if (annotation.subtype == QLatin1String("Widget"))
                fields.push_back(annotation.handle);
        }
    }
    auto original = swap();
    if (!original)
        return original.error();
    for (const pdf::AnnotationHandle& field : fields)
        pdf.setFieldListed(field, false);
    return PageReplacement{index, original.value(), pdf.page(index), fields, {}};
}

} // namespace

pdf::Result<PageReplacement> replaceWithPicture(pdf::Document& pdf, int index,
                                                const pdf::PreparedPicture& picture,
                                                Annotations annotations) {
    return replacePage(pdf, index, annotations, [&]() -> pdf::Result<pdf::PageHandle> {
        auto original = pdf::replaceWithImagePage(pdf, index, picture);
        if (!original || annotations == Annotations::Dropped)
            return original;
        if (pdf::Status kept = pdf::shareAnnotations(pdf, index, original.value()); !kept) {
            pdf.removePage(index);
            pdf.insertPage(original.value(), index);
            return kept.error();
        }
        return original;
    });
}

pdf::Result<PageReplacement> replaceWithCopy(pdf::Document& pdf, int index) {
    return replacePage(pdf, index, Annotations::Kept, [&] { return pdf::replaceWithCopy(pdf, index); });
}

void announceReplacedPage(PDFEditorDocument& document) {
    document.announceChangeSoon();
    ThumbnailCache::removeAllObjects();
}

void pagesReplaced(PDFEditorDocument& document, std::vector<PageReplacement> replacements,
                   platform::UndoManager* undoManager) {
    // Bookmarks to a replaced page go to the page in its place.
    pdf::Document& file = *document.pdfDocument();
    const std::vector<pdf::PageHandle> now = pageHandles(file);
    std::vector<pdf::PageHandle> before = now;
    for (const PageReplacement& r : replacements)
        if (const int index = file.indexOf(r.replacement); index >= 0)
            before[std::size_t(index)] = r.original;
    followPages(file, std::move(before), now);
    finishEdit(document);
    registerInverse(document, undoManager, [replacements, undoManager](PDFEditorDocument& d) {
        pdf::Document& pdf = *d.pdfDocument();
        std::vector<PageReplacement> inverse;
        for (const PageReplacement& r : replacements) {
            // The page may have moved since (pages swapped in while other edits went on).
            const int index = pdf.indexOf(r.replacement);
            if (index < 0 || !pdf.removePage(index))
                continue;
            pdf.insertPage(r.original, index);
            for (const pdf::AnnotationHandle& field : r.originalFields)
                pdf.setFieldListed(field, true);
            for (const pdf::AnnotationHandle& field : r.replacementFields)
                pdf.setFieldListed(field, false);
            inverse.push_back({index, r.replacement, r.original, r.replacementFields, r.originalFields});
        }
        pagesReplaced(d, std::move(inverse), undoManager);
    });
}

DerivedDocument extractPages(const IndexSet& indices, pdf::Document& source) {
    DerivedDocument result{pdf::Document::createEmpty()};
    const int count = source.pageCount();
    std::vector<int> pages;
    for (int index : indices) {
        if (index >= 0 && index < count)
            pages.push_back(index);
    }
    result.failedPages = appendCopies(*result.document, source, pages);
    return result;
}

DerivedDocument mergeFiles(const std::vector<std::shared_ptr<pdf::Document>>& documents) {
    DerivedDocument result{pdf::Document::createEmpty()};
    for (const auto& source : documents)
        result.failedPages += appendCopies(*result.document, *source, allPages(*source));
    return result;
}

} // namespace zepla::document::PageOperations
