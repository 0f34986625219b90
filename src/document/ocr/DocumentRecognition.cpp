/*
 * Runs OCR over every page that needs it: start snapshots those pages and launches one background
 * recognition per snapshot, sharing one cancel flag with the workers. Each result arrives in
 * pageRecognized, is swapped in by swapIn and counted. When the count reaches the total, or on
 * cancel, finish hands every swap to OCRTextLayerApplier::replace and emits finished. m_running
 * turns away results that come after the run ended.
 */
#include "DocumentRecognition.h"

#include "OCRTextLayerApplier.h"

namespace zepla::document {

DocumentRecognition::DocumentRecognition(PDFEditorDocument& document, platform::UndoManager* undoManager,
                                         QObject* parent)
    : QObject(parent), m_document(&document), m_undoManager(undoManager) {}

DocumentRecognition::~DocumentRecognition() {
    // The workers see the flag and stop; finish is not called here, so no undo step is registered
    // and no signal is sent.
    m_cancel->store(true);
}

void DocumentRecognition::start() {
    // A start while a run is going is ignored.
    if (m_running || !m_document)
        return;
    const pdf::Document& pdf = *m_document->pdfDocument();
    for (int index : OCRTextLayerApplier::pagesNeedingOCR(pdf)) {
        if (auto snapshot = snapshotPage(pdf, index))
            m_snapshots.push_back(*snapshot);
    }
    // With nothing to recognise, finished comes at once with all counts at zero.
    if (m_snapshots.empty())
        return finish();
    m_running = true;
    emit progressed(0, pageTotal());
    for (const PageSnapshot& snapshot : m_snapshots)
        recognizeInBackground(snapshot, true, m_cancel, this,
                              [this](const RecognizedPage& page) { pageRecognized(page); });
}

void DocumentRecognition::cancel() {
    if (!m_running)
        return;
    m_cancel->store(true);
    m_outcome.cancelled = true;
    finish();
}

void DocumentRecognition::pageRecognized(const RecognizedPage& page) {
    if (!m_running)
        return;
    swapIn(page);
    // Failed and skipped pages count as done too, so m_pagesDone always reaches the total.
    emit progressed(++m_pagesDone, pageTotal());
    // A receiver of the progress may have cancelled the run already.
    if (m_running && m_pagesDone == pageTotal())
        finish();
}

void DocumentRecognition::swapIn(const RecognizedPage& page) {
    auto fail = [this](const QString& reason) {
        // The post-increment is zero only on the first failure, so only that failure's reason is
        // kept.
        if (m_outcome.pagesFailed++ == 0)
            m_outcome.firstError = reason;
    };
    if (!m_document)
        return;
    if (!page.recognition.ok())
        return fail(page.recognition.error().message);
    auto flattened = OCRTextLayerApplier::flatten(*m_document->pdfDocument(), page);
    if (!flattened)
        return fail(flattened.error().message);
    // An empty result means the page gained text or left the document meanwhile; it counts neither
    // as failed nor as swapped.
    if (!flattened.value())
        return;
    m_swapped.push_back(*flattened.value());
    if (const QString notice = OCRTextLayerApplier::redrawnNotice(page); !notice.isEmpty())
        m_outcome.notices.append(notice);
    PageOperations::announceReplacedPage(*m_document);
}

void DocumentRecognition::finish() {
    m_running = false;
    m_outcome.pagesWithTextLayer = int(m_swapped.size());
    // If the document is gone, the swaps are dropped without any undo step.
    if (m_document)
        OCRTextLayerApplier::replace(*m_document, std::move(m_swapped), m_undoManager.data());
    m_swapped.clear();
    emit finished(m_outcome);
}

} // namespace zepla::document
