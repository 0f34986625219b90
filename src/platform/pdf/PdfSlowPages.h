// Pages that take long to record, recorded on a thread of their own from a second reading of their
// document's file: the document stays free for the window meanwhile, which a page that draws forms ten deep
// would otherwise hold for the whole page budget before it could be shown damaged.
#pragma once

#include "PdfDocument.h"
#include "PdfRender.h"

#include <functional>
#include <memory>

namespace zepla::pdf {

struct SlowPage {
    // The page as the file shows it: the page as the document shows it while the document is unedited
    // (revision 0).
    Result<DisplayList> list;
    // Its recording ran out of the page budget (PdfBudget.h): the document's page is too large to draw.
    bool tooLarge = false;
};

// Records page `index` of `document`, whose object is `object`, from a second reading of its file, one page
// at a time, and calls `done` with it on the recording thread. A document gone by then gets an error.
void recordSlowPage(const std::shared_ptr<const Document>& document, int index, int object,
                    std::function<void(SlowPage)> done);

} // namespace zepla::pdf
