// A long document for the benchmarks: a real manual's pages over and over.
#pragma once

#include "ValgrindManual.h"
#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// The manual named on the command line, or valgrind's (see ValgrindManual.h), opened; null, said on the
// standard error, when there is none.
inline std::shared_ptr<zepla::pdf::Document> openBenchmarkManual(const QStringList& arguments,
                                                                 const QTemporaryDir& dir, QString* path) {
    *path = benchmarkManual(arguments, dir);
    std::shared_ptr<zepla::pdf::Document> manual;
    if (!path->isEmpty()) {
        if (auto opened = zepla::pdf::Document::openFile(*path))
            manual = opened.value();
    }
    if (!manual)
        std::fprintf(stderr, "no manual: give a PDF on the command line\n");
    return manual;
}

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
