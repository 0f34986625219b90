// The outline and the page labels made to follow the pages after pages left, moved, came in or were put in
// one another's place, and put back as they were by undo.
#pragma once

#include "PdfDocument.h"

#include <vector>

namespace zepla::pdf {

// The catalog's outline and page labels at one moment: the objects they are (0 for an entry the catalog does
// not have), so that undo puts back the very trees an edit replaced.
struct PageNavigation {
    int outline = 0;
    int labels = 0;
    bool operator==(const PageNavigation&) const = default;
};

// What became of each page an edit started from: `before` holds the pages in their old order, and
// `successors` the page that stands for each now (itself wherever it moved, the page put in its place, or a
// null handle for a page that left). Pages in the document that are no successor came in with the edit.
struct PageSuccession {
    std::vector<PageHandle> before;
    std::vector<PageHandle> successors;
};

// Rewrites the outline and the page labels for the pages as they now stand: an outline entry whose page left
// goes (its entries move up into its place), an entry to a page put in another's place points to that page,
// and every page keeps the label it had; pages that came in are labelled with their page numbers. Trees that
// need no change are left as they are. Returns what stood before, for `restoreNavigation`.
Result<PageNavigation> followPages(Document& document, const PageSuccession& succession);
Status restoreNavigation(Document& document, const PageNavigation& navigation);

} // namespace zepla::pdf
