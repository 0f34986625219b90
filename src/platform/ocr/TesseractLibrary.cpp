/*
 * Loads the Tesseract library at run time and resolves each C function the recognizer uses into a
 * table of pointers. tesseract() does this once per process, on its first call, and hands out the
 * same table, or the same message, after that.
 */
#include "TesseractLibrary.h"

#include <QLibrary>

namespace zepla::ocr {

namespace {

Result<TesseractLibrary, QString> load() {
    // Static, so the library stays loaded while its pointers are in use; version 5 makes QLibrary
    // look for libtesseract.so.5.
    static QLibrary library(QStringLiteral("tesseract"), 5);
    if (!library.load())
        return QStringLiteral(
                   "Text recognition is not available: the Tesseract library could not be loaded (%1).")
            .arg(library.errorString());
    TesseractLibrary f{};
    bool complete = true;
    auto resolve = [&](auto& function, const char* name) {
        // A missing symbol leaves a null pointer and clears complete, yet later names are still
        // resolved.
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function;
    };
    resolve(f.create, "TessBaseAPICreate");
    resolve(f.destroy, "TessBaseAPIDelete");
    resolve(f.init, "TessBaseAPIInit2");
    resolve(f.setPageSegMode, "TessBaseAPISetPageSegMode");
    resolve(f.setImage, "TessBaseAPISetImage");
    resolve(f.setSourceResolution, "TessBaseAPISetSourceResolution");
    resolve(f.recognize, "TessBaseAPIRecognize");
    resolve(f.detectOrientation, "TessBaseAPIDetectOrientationScript");
    resolve(f.iterator, "TessBaseAPIGetIterator");
    resolve(f.clear, "TessBaseAPIClear");
    resolve(f.pageIterator, "TessResultIteratorGetPageIterator");
    resolve(f.next, "TessResultIteratorNext");
    resolve(f.text, "TessResultIteratorGetUTF8Text");
    resolve(f.deleteIterator, "TessResultIteratorDelete");
    resolve(f.isAtBeginningOf, "TessPageIteratorIsAtBeginningOf");
    resolve(f.boundingBox, "TessPageIteratorBoundingBox");
    resolve(f.baseline, "TessPageIteratorBaseline");
    resolve(f.deleteText, "TessDeleteText");
    resolve(f.createMonitor, "TessMonitorCreate");
    resolve(f.deleteMonitor, "TessMonitorDelete");
    resolve(f.setCancelFunc, "TessMonitorSetCancelFunc");
    resolve(f.setCancelThis, "TessMonitorSetCancelThis");
    // One missing function fails the whole load.
    if (!complete)
        return QStringLiteral("Text recognition is not available: the Tesseract library is too old.");
    return f;
}

} // namespace

Result<const TesseractLibrary*, QString> tesseract() {
    // Initialised once even with several threads calling, so a failed load is never retried.
    static const Result<TesseractLibrary, QString> loaded = load();
    if (!loaded)
        return loaded.error();
    return &loaded.value();
}

} // namespace zepla::ocr
