// Recognising one page off the UI thread: a display list taken on the document's thread, drawn at 300 dpi on
// a worker of the recognition pool (one Tesseract engine per worker), with the recognised lines mapped back
// to page space and, when asked, everything a rebuilt page needs made ready on the worker (its picture
// compressed, its text layer's fonts cut), so the swap on the document's thread is quick.
#pragma once

#include "ocr/TextRecognizer.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfImagePage.h"
#include "pdf/PdfRender.h"
#include "pdf/PdfTextLayer.h"

#include <QThreadPool>
#include <QTransform>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zepla::document {

// Recognition reads a render of at least this resolution, whatever the picture a rebuilt page keeps.
constexpr double recognitionDpi = 300;
// Pixels per point of the picture of a rebuilt page that shows no picture of its own to take the resolution
// of, and the most it takes of one.
constexpr double vectorPictureScale = 2.0;
constexpr double largestPictureScale = 600.0 / 72;

// What a worker needs of a page, taken on the document's thread: its own contents, without the
// annotations, which a rebuilt page keeps as they are.
struct PageSnapshot {
    int index = -1;
    pdf::PageHandle page;
    pdf::DisplayList list;
};

struct RecognizedPage {
    int index = -1;
    pdf::PageHandle page;
    // Boxes in pixels of the render turned upright; an error instead when rebuilding fails.
    ocr::Recognition recognition;
    QTransform imageToPage; // from those pixels to page space
    // The rebuilt page keeps the annotations of the page. A scan (one picture filling the page) keeps its
    // page's contents and picture as they are and only gains the text; any other page's contents become one
    // picture at the resolution of its largest picture (`pictureScale` pixels per point).
    bool keepsPicture = false;
    double pictureScale = 0;
    pdf::PreparedPicture picture; // when the picture is not kept
    pdf::InvisibleText text;
};

// Nothing when the page cannot be had or shows nothing (an empty box).
std::optional<PageSnapshot> snapshotPage(const pdf::Document& document, int index);

// Recognises the page on the calling thread; `rebuild` also prepares the rebuilt page.
RecognizedPage recognizePage(const PageSnapshot& page, bool rebuild, const std::atomic<bool>* cancel);

// The workers that recognise pages, one per core.
QThreadPool& recognitionPool();

// Recognises the page on a worker of the pool; `done` gets the result on the UI thread, unless `context` is
// gone by then. Setting `cancel` stops the recognition early.
void recognizeInBackground(const PageSnapshot& page, bool rebuild, std::shared_ptr<std::atomic<bool>> cancel,
                           QObject* context, std::function<void(RecognizedPage)> done);

} // namespace zepla::document
