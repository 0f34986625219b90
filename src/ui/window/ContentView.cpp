/*
 * Swaps one child widget in and out of a margin-free vertical layout to match the document.
 * refresh asks wantedContent which view the document calls for, and builds a new one only when
 * that kind changes or, for the workspace, when the PDF's serial differs from the one it was built
 * for. Document change signals pass through scheduleRefresh, which folds every announcement of one
 * event-loop turn into a single zero-delay refresh. File and source paths are kept here, so a
 * rebuilt workspace gets them, and are also passed on to the workspace already shown.
 */
#include "ui/window/ContentView.h"

#include "document/PDFEditorDocument.h"
#include "pdfview/annotating/AnnotatingPDFView.h"
#include "ui/landing/LandingView.h"
#include "ui/passwords/UnlockDocumentView.h"
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include <QTimer>
#include <QVBoxLayout>

namespace zepla::ui {

ContentView::ContentView(document::PDFEditorDocument& document, platform::UndoManager& undoManager,
                         const QString& filePath, QWidget* parent)
    : QWidget(parent), m_document(document), m_undoManager(undoManager), m_filePath(filePath) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Several announcements in one turn (a replaced PDF and its flag, an unlock from inside the unlock view)
    // lead to one change of content, made once the turn is over.
    connect(&m_document, &document::PDFEditorDocument::changed, this, &ContentView::scheduleRefresh);
    // Runs at once rather than being scheduled, so the view has content as soon as it is
    // constructed.
    refresh();
}

PDFEditorWorkspaceView* ContentView::workspace() const {
    // The static_cast relies on refresh setting m_content and m_current together; because
    // m_current is a QPointer, a widget already destroyed yields null.
    return m_content == Content::workspace ? static_cast<PDFEditorWorkspaceView*>(m_current.data()) : nullptr;
}

void ContentView::toggleSidebar() {
    if (PDFEditorWorkspaceView* shown = workspace())
        shown->setShowThumbnails(!shown->showThumbnails());
}

void ContentView::setFilePath(const QString& path) {
    m_filePath = path;
    if (PDFEditorWorkspaceView* shown = workspace())
        shown->setFilePath(path);
}

void ContentView::setSourcePath(const QString& path) {
    m_sourcePath = path;
    if (PDFEditorWorkspaceView* shown = workspace())
        shown->setSourcePath(path);
}

void ContentView::toggleAssistant() {
    if (PDFEditorWorkspaceView* shown = workspace())
        shown->setShowAssistant(!shown->showAssistant());
}

ContentView::Content ContentView::wantedContent() const {
    const auto& pdf = m_document.pdfDocument();
    // A locked PDF takes precedence over the page count, whatever pageCount reports.
    if (pdf->isLocked())
        return Content::unlock;
    // An unlocked PDF with no pages falls back to the landing content.
    return pdf->pageCount() > 0 ? Content::workspace : Content::landing;
}

void ContentView::scheduleRefresh() {
    // A refresh is already queued, and it will read the latest state when it runs.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh, so a change announced during refresh schedules another turn.
        m_refreshScheduled = false;
        refresh();
    });
}

void ContentView::refresh() {
    const Content wanted = wantedContent();
    const quint64 pdf = m_document.pdfDocument()->serial();
    // The same kind of view is kept; only the workspace also compares serials. For example, with
    // m_shownPdf 3 and a replaced PDF of serial 4, the workspace is rebuilt even though wanted
    // stays workspace. A null m_current always leads to a rebuild.
    if (m_current && wanted == m_content && (wanted != Content::workspace || pdf == m_shownPdf))
        return;
    QWidget* next = nullptr;
    switch (wanted) {
    case Content::unlock:
        next = new UnlockDocumentView(m_document, this);
        break;
    case Content::workspace:
        // Receives the window's tool state, so the chosen tool carries over to a rebuilt
        // workspace.
        next = new PDFEditorWorkspaceView(m_document, m_undoManager, m_toolState, m_filePath, this);
        static_cast<PDFEditorWorkspaceView*>(next)->setSourcePath(m_sourcePath);
        connect(static_cast<PDFEditorWorkspaceView*>(next), &PDFEditorWorkspaceView::settingsRequested, this,
                &ContentView::settingsRequested);
        connect(static_cast<PDFEditorWorkspaceView*>(next)->pdfView(), &pdfview::PDFView::pageTooLargeToDraw,
                this, &ContentView::pageTooLargeToDraw);
        // Set only here; the serial is compared only while the wanted content is the workspace.
        m_shownPdf = pdf;
        break;
    case Content::landing:
        next = new LandingView([this](const QString& path) { emit openInPlaceRequested(path); }, this);
        break;
    }
    if (m_current) {
        layout()->removeWidget(m_current);
        m_current->hide();
        // Deleted later, so a slot still running inside the old widget, such as the unlock view
        // announcing the unlock, returns before the widget is destroyed.
        m_current->deleteLater();
    }
    m_content = wanted;
    m_current = next;
    layout()->addWidget(next);
    next->show();
}

} // namespace zepla::ui
