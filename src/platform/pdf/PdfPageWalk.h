// Every page of a document in reading order, walked down its page tree (PdfPageWalk.cpp).
#pragma once

#include "PdfContext.h"

#include <functional>

namespace zepla::pdf {

// A sound page tree is no deeper than this: deeper ones are rebuilt flat when the file is read, since MuPDF
// walks them recursively.
constexpr int maxTreeDepth = 32;

// Calls `visit(index, page)` for each page of the tree in reading order, `page` being the page's dictionary,
// borrowed for the call, as a lookup under MuPDF's page map gives it. The map, made for a loop over every
// page, parses every page object at once and leaves them parsed; this walk holds one at a time in a document
// of many objects, giving each back after its visit, and what the visits parsed beside it every sixteenth of
// the pages, where the file gives them again as they were: a visit keeps what it holds on to. For a tree the
// full check found sound or rebuilt (`readEveryPage`): it stops after as many pages as MuPDF counts, and
// never goes deeper than a sound tree may. `visit` calls MuPDF only inside guarded blocks of its own.
void forEachPage(fz_context* ctx, pdf_document* doc, const std::function<void(int, pdf_obj*)>& visit);

} // namespace zepla::pdf
