// The workspace's toolbar actions: choosing a tool, the markups, text editing, OCR of the page shown, opening
// another file and the settings.
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include "annotations/ToolState.h"
#include "document/FileOpenRouter.h"
#include "document/ocr/OCRTextLayerApplier.h"
#include "pdfview/annotating/AnnotatingPDFView.h"
#include "pdfview/coordinator/PDFViewCoordinator.h"
#include "ui/theme/DialogSizing.h"
#include "ui/toolbar/SignaturePopover.h"
#include "ui/toolbar/ToolGroup.h"
#include "ui/toolbar/WorkspaceToolbar.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>

namespace zepla::ui {

using annotations::AnnotationTool;

// Each request from the toolbar maps to one action; the shown states are pushed once here and then
// kept in sync through the change signals.
void PDFEditorWorkspaceView::connectToolbar() {
    connect(m_toolbar, &WorkspaceToolbar::openRequested, this, &PDFEditorWorkspaceView::openNewDocument);
    connect(m_toolbar, &WorkspaceToolbar::sidebarToggled, this, &PDFEditorWorkspaceView::toggleSidebar);
    connect(m_toolbar, &WorkspaceToolbar::toolChosen, this, &PDFEditorWorkspaceView::selectTool);
    connect(m_toolbar, &WorkspaceToolbar::markupToggled, this, &PDFEditorWorkspaceView::toggleMarkup);
    connect(m_toolbar, &WorkspaceToolbar::textEditingToggled, this,
            &PDFEditorWorkspaceView::toggleTextEditingMode);
    connect(m_toolbar, &WorkspaceToolbar::ocrPageRequested, this,
            &PDFEditorWorkspaceView::ocrCurrentPageTapped);
    connect(m_toolbar, &WorkspaceToolbar::assistantToggled, this,
            [this] { setShowAssistant(!m_showAssistant); });
    connect(m_toolbar, &WorkspaceToolbar::settingsRequested, this, &PDFEditorWorkspaceView::openSettings);
    m_toolbar->setSidebarShown(m_showThumbnails);
    connect(this, &PDFEditorWorkspaceView::showThumbnailsChanged, m_toolbar,
            &WorkspaceToolbar::setSidebarShown);
    m_toolbar->setAssistantShown(m_showAssistant);
    connect(this, &PDFEditorWorkspaceView::showAssistantChanged, m_toolbar,
            &WorkspaceToolbar::setAssistantShown);
    // This is a two-way link: the flag drives the popover, and the popover's requests set the
    // flag, while the equality check in setShowSignaturePopover stops the loop.
    SignaturePopover* signatures = m_toolbar->toolGroup()->signaturePopover();
    connect(this, &PDFEditorWorkspaceView::showSignaturePopoverChanged, signatures, &SignaturePopover::show);
    connect(signatures, &SignaturePopover::shownRequested, this,
            &PDFEditorWorkspaceView::setShowSignaturePopover);
}

void PDFEditorWorkspaceView::selectTool(AnnotationTool tool) {
    // Any tool choice also ends sticky markup and text editing.
    m_toolState.setTool(tool);
    m_toolState.setActiveMarkupMode(std::nullopt);
    m_toolState.setTextEditingModeEnabled(false);
    if (tool == AnnotationTool::signature) {
        // Opens the picker again also when it is already meant to be open.
        m_showSignaturePopover = false;
        // Because the flag was forced false, this call always emits, so the popover's show slot
        // runs even if it was already open.
        setShowSignaturePopover(true);
    }
    announceToolSwitch(QStringLiteral("Switched to %1 Tool").arg(annotations::label(tool)));
}

void PDFEditorWorkspaceView::toggleMarkup(annotations::MarkupAction action) {
    // When applyMarkup reports that it marked up a selection, the sticky mode is left untouched.
    if (m_coordinator->applyMarkup(action))
        return;
    // Choosing the active markup a second time turns sticky mode off.
    if (m_toolState.activeMarkupMode() == action) {
        m_toolState.setActiveMarkupMode(std::nullopt);
        return;
    }
    // A different markup, or the first one chosen, becomes sticky; this returns the tool to select
    // and ends text editing.
    m_toolState.setActiveMarkupMode(action);
    m_toolState.setTool(AnnotationTool::select);
    m_toolState.setTextEditingModeEnabled(false);
}

void PDFEditorWorkspaceView::toggleTextEditingMode() {
    const bool enabled = !m_toolState.isTextEditingModeEnabled();
    m_toolState.setTextEditingModeEnabled(enabled);
    // Turning editing off leaves the tool and the markup mode as they are.
    if (!enabled)
        return;
    m_toolState.setTool(AnnotationTool::select);
    m_toolState.setActiveMarkupMode(std::nullopt);
    announceToolSwitch(QStringLiteral("Editing Mode — click any line of text to edit it"));
}

void PDFEditorWorkspaceView::ocrCurrentPageTapped() {
    const std::optional<int> page = m_coordinator->currentPageIndex();
    // Without a current page there is nothing to recognise.
    if (!page)
        return;
    document::OCRTextLayerApplier::applyToCurrentPage(
        m_document, *page, &m_undoManager, this,
        [this](const document::OCRTextLayerApplier::PageOutcome& outcome) {
            if (pdfview::PDFView* view = m_coordinator->pdfView())
                view->layoutDocumentView();
            // The outcome holds either a value or an error; a value's notice is shown even when
            // text was found.
            if (outcome && !outcome.value().notice.isEmpty())
                announceToolSwitch(outcome.value().notice);
            // Only non-empty text is copied to the clipboard and shown in the assistant.
            if (outcome && outcome.value().text && !outcome.value().text->isEmpty()) {
                QGuiApplication::clipboard()->setText(*outcome.value().text);
                handleExtractedText(*outcome.value().text);
                return;
            }
            // Reached for an error, for missing text and for empty text alike.
            handleExtractedText(QStringLiteral("No text could be recognized on this page."));
            if (!outcome && !outcome.error().isEmpty())
                announceToolSwitch(outcome.error());
        });
}

void PDFEditorWorkspaceView::openNewDocument() {
    QFileDialog dialog(window(), tr("Open"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(document::FileOpenRouter::openDialogNameFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    sizeFileDialogToColumns(dialog);
    // Returns on Cancel or on an empty selection.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // ExistingFile mode allows only one file, so the first path is the whole choice.
    document::FileOpenRouter::open(dialog.selectedFiles().constFirst());
}

void PDFEditorWorkspaceView::openSettings() {
    emit settingsRequested();
}

void PDFEditorWorkspaceView::setShowSignaturePopover(bool show) {
    // The equality guard breaks the signal loop with the signature popover.
    if (show == m_showSignaturePopover)
        return;
    m_showSignaturePopover = show;
    emit showSignaturePopoverChanged(show);
}

} // namespace zepla::ui
