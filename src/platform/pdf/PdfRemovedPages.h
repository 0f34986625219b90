// Leaving pages taken out of the document out of a written file (PdfRemovedPages.cpp).
#pragma once

#include "PdfContext.h"

#include <unordered_set>
#include <vector>

namespace zepla::pdf {

// Pages taken out of the page tree stay in the document, kept by undo, and what still refers to them (the
// outline, links, named destinations, the form's field list, other annotations' /IRT and /Popup) would make a
// garbage-collecting write carry them, content, values and all. For its lifetime this takes out of the
// document what would: lists lose their entries (a field whose every widget went with the pages leaves the
// form's field list or its parent's kids, a link to such a page leaves its page's annotations, a named
// destination to one leaves the names), and any other reference is set to null. Everything goes back as it
// was when it ends.
class RemovedPagesLeftOut {
public:
    // `removedPages`: the object numbers of the pages taken out.
    RemovedPagesLeftOut(fz_context* ctx, pdf_document* doc, const std::unordered_set<int>& removedPages);
    ~RemovedPagesLeftOut();
    RemovedPagesLeftOut(const RemovedPagesLeftOut&) = delete;
    RemovedPagesLeftOut& operator=(const RemovedPagesLeftOut&) = delete;

    // One change made to the document: an entry of a dictionary (`key`) or an item of an array (`index`) set
    // to null or taken out, with what it held.
    struct Change {
        pdf_obj* container = nullptr;
        pdf_obj* key = nullptr; // kept; null for an array
        int index = -1;
        pdf_obj* held = nullptr; // kept
        bool takenOut = false;
    };

private:
    fz_context* m_ctx;
    std::vector<Change> m_changes; // in the order made
};

} // namespace zepla::pdf
