// A long document for the benchmarks: a real manual's pages over and over.
#pragma once

#include "pdf/PdfDocument.h"

#include <algorithm>
#include <vector>

// The manual's pages over and over until there are `pages`, saved.
inline QByteArray repeatedPages(zepla::pdf::Document& manual, int pages) {
    auto copy = zepla::pdf::Document::createEmpty();
    while (copy->pageCount() < pages) {
        std::vector<int> indices;
        for (int i = 0; i < std::min(manual.pageCount(), pages - copy->pageCount()); ++i)
            indices.push_back(i);
        copy->copyPages(manual, indices, copy->pageCount());
    }
    return copy->save().value();
}
