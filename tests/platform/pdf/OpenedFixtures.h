// Fixture files opened by the PDF layer, for its tests: a file that must open, and a plain edit to carry
// through a save.
#pragma once

#include "pdf/PdfDocument.h"

#include <QtGlobal>

#include <memory>

namespace fixtures {

inline std::shared_ptr<zepla::pdf::Document> openOrFail(const QByteArray& bytes) {
    auto result = zepla::pdf::Document::open(bytes);
    if (!result)
        qFatal("open failed: %s", qPrintable(result.error().message));
    return result.value();
}

// Adds a square annotation to `page`; whether that worked.
inline bool addSquare(zepla::pdf::Document& document, int page) {
    using zepla::pdf::ObjectValue;
    return document
        .createAnnotation(
            page,
            {{"Subtype", ObjectValue::name("Square")}, {"Rect", ObjectValue::numbers({20, 20, 80, 60})}}, {})
        .ok();
}

} // namespace fixtures
