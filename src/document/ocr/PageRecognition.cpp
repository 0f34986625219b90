#include "PageRecognition.h"

#include "OCRTextLayer.h"
#include "core/WorkerPriority.h"
#include "document/pages/PDFPageRasterizer.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace zepla::document {

std::optional<PageSnapshot> snapshotPage(const pdf::Document& document, int index) {
    auto list = pdf::DisplayList::record(document, index, pdf::DisplayList::Layers::ContentsOnly);
    if (!list || list.value().geometry().cropBox.isEmpty())
        return std::nullopt;
    return PageSnapshot{index, document.page(index), list.value()};
}

namespace {

// The rebuilt page made ready: the text layer's fonts and stream, and the picture unless the page's own is
// kept. A failure is told as the page's recognition error.
void prepareRebuild(const PageSnapshot& snapshot, RecognizedPage& result) {
    const pdf::PageGeometry& geometry = snapshot.list.geometry();
    auto text = pdf::prepareInvisibleText(OCRTextLayer::runs(result.recognition.value(), result.imageToPage));
    if (!text) {
        result.recognition = ocr::Error{ocr::Error::Kind::Failed, text.error().message};
        return;
    }
    result.text = std::move(text.value());
    if (result.keepsPicture)
        return;
    // The page's contents drawn at the resolution of its picture, turned back the way page space runs.
    const double own = snapshot.list.largestPictureScale();
    result.pictureScale = PDFPageRasterizer::cappedScale(
        geometry.displaySize(), own > 0 ? std::min(own, largestPictureScale) : vectorPictureScale);
    const QImage picture =
        snapshot.list.render(result.pictureScale).transformed(QTransform().rotate(-geometry.rotation));
    if (picture.isNull()) {
        result.recognition =
            ocr::Error{ocr::Error::Kind::Failed,
                       QStringLiteral("Page %1 could not be drawn to be rebuilt.").arg(snapshot.index + 1)};
        return;
    }
    result.picture = pdf::preparePicture(picture, geometry.cropBox);
}

} // namespace

RecognizedPage recognizePage(const PageSnapshot& snapshot, bool rebuild, const std::atomic<bool>* cancel) {
    RecognizedPage result{snapshot.index, snapshot.page, std::vector<ocr::Line>(), {}, false, 0, {}, {}};
    const pdf::PageGeometry& geometry = snapshot.list.geometry();
    const double scale = PDFPageRasterizer::cappedScale(geometry.displaySize(), recognitionDpi / 72);
    result.keepsPicture = rebuild && snapshot.list.showsOnePicture();
    const QImage render = snapshot.list.renderGrey(scale);
    if (render.isNull()) {
        result.recognition =
            ocr::Error{ocr::Error::Kind::Failed,
                       QStringLiteral("Page %1 could not be drawn for recognition.").arg(snapshot.index + 1)};
        return result;
    }
    const int dpi = qRound(scale * 72);
    // A page scanned sideways or upside down is read upright; without orientation data it is read as shown.
    const Result<int, ocr::Error> found = ocr::uprightTurn(render, dpi);
    const int turn = found ? found.value() : 0;
    const QTransform renderToUpright =
        QImage::trueMatrix(QTransform().rotate(turn), render.width(), render.height());
    const QImage upright = turn ? render.transformed(renderToUpright) : render;
    result.recognition = ocr::recognize(upright, dpi, ocr::defaultLanguages(), cancel);
    result.imageToPage = renderToUpright.inverted() * geometry.pageToImage(scale).inverted();
    if (rebuild && result.recognition.ok())
        prepareRebuild(snapshot, result);
    return result;
}

QThreadPool& recognitionPool() {
    // Owned by the application object, so that the workers and their engines end with it, while the engine's
    // library still has its own tables: ended by the static destructors at exit, they would reach tables
    // already torn down, and the process would crash on its way out.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(QThread::idealThreadCount());
    }
    return *pool;
}

void recognizeInBackground(const PageSnapshot& page, bool rebuild, std::shared_ptr<std::atomic<bool>> cancel,
                           QObject* context, std::function<void(RecognizedPage)> done) {
    QPointer<QObject> receiver(context);
    recognitionPool().start([page, rebuild, cancel = std::move(cancel), receiver, done = std::move(done)] {
        // As many workers as processors: at the UI thread's own priority they kept it waiting for one.
        platform::giveWayToTheInterface();
        RecognizedPage result = recognizePage(page, rebuild, cancel.get());
        // The application object lives on the UI thread for as long as there is one; `receiver` is only
        // looked at there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, done, result = std::move(result)] {
                if (receiver)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace zepla::document
