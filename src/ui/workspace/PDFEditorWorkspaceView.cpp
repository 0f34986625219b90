/*
 * Builds the editing workspace: a toolbar above a row made of a sidebar slot, the PDF view and an
 * assistant slot, and wires the PDF view, the document and the sidebar to each other. The two side
 * slots are plain containers; animateWidth springs their widths between zero and the content
 * width, and updateSidebarSlot and updateAssistantSlot choose the target from the show flags and
 * the page count. assistant() creates the assistant view model lazily, and the panel over it is
 * created only when the assistant is first shown, so a provider or source path set before then is
 * used. Document change announcements lay the view out again and refresh the page indicator and
 * the sidebar slot.
 */
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include "assistant/AssistantViewModel.h"
#include "core/LaunchTrace.h"
#include "core/UndoManager.h"
#include "core/Wording.h"
#include "document/PDFEditorDocument.h"
#include "pdfview/annotating/AnnotatingPDFView.h"
#include "pdfview/coordinator/CoordinatorAssistantViewer.h"
#include "pdfview/coordinator/PDFViewBridge.h"
#include "pdfview/coordinator/PDFViewCoordinator.h"
#include "pdfview/view/FormFillUndo.h"
#include "ui/assistant/AssistantPanel.h"
#include "ui/passwords/SetPasswordSheet.h"
#include "ui/sheets/BookmarksEditorView.h"
#include "ui/sheets/CompressPDFSheetView.h"
#include "ui/sheets/MetadataEditorView.h"
#include "ui/sheets/WatermarkSheetView.h"
#include "ui/sidebar/ThumbnailSidebar.h"
#include "ui/theme/Colors.h"
#include "ui/toolbar/WorkspaceToolbar.h"
#include "ui/workspace/AssistantResizeHandle.h"
#include "ui/workspace/ToolSwitchToast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace zepla::ui {

namespace {

// Installs on owner a layout with no margins or spacing, so each slot's width equals its content
// exactly.
QHBoxLayout* bareRow(QWidget* owner) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

} // namespace

// m_handle and m_assistantFrame start without a parent; adding them to the assistant slot's layout
// below gives them one.
PDFEditorWorkspaceView::PDFEditorWorkspaceView(document::PDFEditorDocument& document,
                                               platform::UndoManager& undoManager,
                                               annotations::ToolState& toolState, const QString& filePath,
                                               QWidget* parent)
    : QWidget(parent), m_document(document), m_undoManager(undoManager), m_toolState(toolState),
      m_filePath(filePath), m_coordinator(new pdfview::PDFViewCoordinator(this)),
      m_pdfView(new pdfview::AnnotatingPDFView(this)), m_toast(new ToolSwitchToast(m_pdfView)),
      m_sidebarSlot(new QWidget(this)), m_assistantSlot(new QWidget(this)),
      m_handle(new AssistantResizeHandle(assistantMinWidth, assistantMaxWidth)),
      m_assistantFrame(new QWidget) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Created after m_coordinator, which it references, and connected at once so connectToolbar
    // can push the initial shown states.
    m_toolbar = new WorkspaceToolbar(toolState, *m_coordinator, this);
    connectToolbar();
    column->addWidget(m_toolbar);
    auto* body = new QWidget(this);
    column->addWidget(body, 1);
    QHBoxLayout* row = bareRow(body);
    row->addWidget(m_sidebarSlot);
    // Only the PDF view stretches; the two slots keep the fixed widths that animateWidth sets.
    row->addWidget(m_pdfView, 1);
    row->addWidget(m_assistantSlot);

    QHBoxLayout* sidebarRow = bareRow(m_sidebarSlot);
    auto* divider = new QFrame(m_sidebarSlot);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    divider->setStyleSheet(
        QStringLiteral("color: %1;").arg(Color::primary(divider, 0.12).name(QColor::HexArgb)));
    // The divider is added first, and setSidebar inserts the sidebar at index 0, which keeps the
    // divider on the sidebar's right.
    sidebarRow->addWidget(divider);
    // Hidden until updateSidebarSlot decides; that method compares against isHidden.
    m_sidebarSlot->hide();

    QHBoxLayout* assistantRow = bareRow(m_assistantSlot);
    assistantRow->addWidget(m_handle);
    assistantRow->addWidget(m_assistantFrame);
    // Gives the frame an empty layout for setAssistantPanel to add into.
    bareRow(m_assistantFrame);
    // Syncs the handle with the starting width of 420.
    m_handle->setPanelWidth(m_assistantPanelWidth);
    connect(m_handle, &AssistantResizeHandle::panelWidthChanged, this,
            &PDFEditorWorkspaceView::setAssistantPanelWidth);
    m_assistantSlot->hide();

    // Attaches the view to the document's PDF as it is now; the change handler below lays the view
    // out only while the view still holds that same PDF.
    pdfview::PDFViewBridge::attach(*m_pdfView, *m_coordinator, document.pdfDocument(), filePath,
                                   Color::appTint());
    m_pdfView->setToolState(&toolState);
    m_pdfView->setUndoManager(&undoManager);
    m_pdfView->onAskAI = [this](const QString& prompt, bool autoSubmit) { onAskAI(prompt, autoSubmit); };
    m_pdfView->onTextExtracted = [this](const QString& text) { handleExtractedText(text); };
    m_pdfView->onRedactionDrawn = [this] { confirmApplyRedactions(); };
    m_pdfView->onTextEditRefused = [this](const QString& reason) { announceToolSwitch(reason); };
    connect(m_pdfView, &pdfview::AnnotatingPDFView::editedWithoutUndo, &m_document,
            &document::PDFEditorDocument::announceEditWithoutUndo);
    connect(m_pdfView, &pdfview::PDFView::formFieldEdited, this,
            [this](int pageIndex, const pdf::FormWidget& previous) {
                const pdf::PageHandle page = m_pdfView->document()->page(pageIndex);
                // Registers the undo step before the change is announced; the callback given here
                // announces again whenever it is run.
                pdfview::FormFillUndo::registerUndo(*m_pdfView, m_undoManager, page, previous,
                                                    [this] { m_document.announceChange(); });
                m_document.announceChange();
            });
    connect(this, &PDFEditorWorkspaceView::assistantPromptRequested, this,
            [this](const QString& prompt, bool autoSubmit) {
                // assistant() creates the view model on first use.
                assistant().setDraft(prompt);
                if (autoSubmit)
                    assistant().submit();
            });
    connect(this, &PDFEditorWorkspaceView::assistantTurnRequested, this, [this](const QString& text) {
        // Each turn gets a fresh id; the assistant role shows the text as a reply without sending
        // any request.
        assistant().appendTurn({QUuid::createUuid(), ai::AssistantTurn::Role::assistant, text});
    });
    connect(m_pdfView, &pdfview::PDFView::pageDrawn, this, [](int, bool complete) {
        if (complete)
            platform::LaunchTrace::reached("first page painted");
    });
    // Page edits made elsewhere (sidebar, page tools) change the pages the view lays out, and the page
    // count the indicator shows, even where the current page stays the same.
    connect(&document, &document::PDFEditorDocument::changed, this, [this] {
        // Skips the layout when the view is attached to a PDF other than the document's current
        // one.
        if (m_pdfView->document() == m_document.pdfDocument()) {
            m_pdfView->layoutDocumentView();
            m_coordinator->updatePageIndicator();
        }
        // Runs in every case, because a page count that drops to zero must hide the sidebar.
        updateSidebarSlot();
    });

    auto* sidebar = new ThumbnailSidebar(&document, m_coordinator, &undoManager);
    sidebar->setSheetFactory([sidebar, this, &undoManager](SidebarSheet sheet, QWidget* parent) -> QDialog* {
        switch (sheet) {
        case SidebarSheet::setPassword:
            return new SetPasswordSheet(m_document.pdfDocument(), sidebar->baseName(), parent);
        case SidebarSheet::bookmarks:
            return new BookmarksEditorView(m_document, m_coordinator, &undoManager, parent);
        case SidebarSheet::metadata:
            return new MetadataEditorView(m_document, &undoManager, parent);
        case SidebarSheet::watermark:
            return new WatermarkSheetView(m_document, &undoManager, parent);
        case SidebarSheet::compress:
            return new CompressPDFSheetView(m_document.pdfDocument(), sidebar->baseName(), m_filePath,
                                            parent);
        }
        // Reached only for a value outside the listed enumerators.
        return nullptr;
    });
    connect(sidebar, &ThumbnailSidebar::ocrDocumentRequested, this,
            &PDFEditorWorkspaceView::recognizeDocumentText);
    // Because the workspace is not yet visible here, updateSidebarSlot sets the slot's width
    // directly instead of animating it.
    setSidebar(sidebar);
}

PDFEditorWorkspaceView::~PDFEditorWorkspaceView() = default;

void PDFEditorWorkspaceView::setFilePath(const QString& path) {
    m_filePath = path;
    m_coordinator->setFilePath(path);
    // Without a model yet, nothing needs updating: assistant() builds the model from m_filePath
    // when it is first used.
    if (m_assistant)
        m_assistant->adoptFilePath(path);
}

bool PDFEditorWorkspaceView::holdsUnsavedConversation() const {
    // A document with a file, or one without an assistant yet, has no unsaved conversation by this
    // test. Otherwise, one session with turns or any current turn is enough to return true.
    if (!m_assistant || !m_filePath.isEmpty())
        return false;
    const QList<ai::ChatSession>& sessions = m_assistant->sessions();
    return std::any_of(sessions.cbegin(), sessions.cend(),
                       [](const ai::ChatSession& session) { return !session.turns.isEmpty(); }) ||
           !m_assistant->turns().isEmpty();
}

void PDFEditorWorkspaceView::setSourcePath(const QString& path) {
    m_sourcePath = path;
    if (m_assistant)
        m_assistant->setSourceName(path);
}

// --- slots and panels ---

void PDFEditorWorkspaceView::setSidebar(QWidget* sidebar) {
    // The old sidebar is deleted on replacement; if it is already gone, the QPointer is null and
    // the delete does nothing.
    delete m_sidebar;
    m_sidebar = sidebar;
    if (sidebar)
        static_cast<QHBoxLayout*>(m_sidebarSlot->layout())->insertWidget(0, sidebar);
    updateSidebarSlot();
}

void PDFEditorWorkspaceView::setAssistantPanel(QWidget* panel) {
    // The same replacement rule as setSidebar.
    delete m_assistantPanel;
    m_assistantPanel = panel;
    if (panel)
        m_assistantFrame->layout()->addWidget(panel);
}

void PDFEditorWorkspaceView::setShowAssistant(bool show) {
    // Returning early on no change keeps the signal and the animation from firing.
    if (show == m_showAssistant)
        return;
    m_showAssistant = show;
    updateAssistantSlot();
    emit showAssistantChanged(show);
}

void PDFEditorWorkspaceView::setShowThumbnails(bool show) {
    if (show == m_showThumbnails)
        return;
    m_showThumbnails = show;
    updateSidebarSlot();
    emit showThumbnailsChanged(show);
}

void PDFEditorWorkspaceView::setAssistantPanelWidth(int width) {
    // The width is clamped to 260–640, so 700 becomes 640 and 100 becomes 260.
    m_assistantPanelWidth = std::clamp(width, assistantMinWidth, assistantMaxWidth);
    m_handle->setPanelWidth(m_assistantPanelWidth);
    m_assistantFrame->setFixedWidth(m_assistantPanelWidth);
    // While the panel is hidden the slot stays at zero; updateAssistantSlot applies the stored
    // width when the panel is shown.
    if (m_showAssistant)
        m_assistantSlot->setFixedWidth(AssistantResizeHandle::hitWidth + m_assistantPanelWidth);
}

void PDFEditorWorkspaceView::updateSidebarSlot() {
    // The sidebar is shown only when the flag is set, a sidebar exists and the PDF has at least
    // one page.
    const bool wanted = m_showThumbnails && m_sidebar && m_document.pdfDocument()->pageCount() > 0;
    // The state already matches, so no new animation starts.
    if (wanted == !m_sidebarSlot->isHidden())
        return;
    // The size hint covers both the sidebar and the 1-pixel divider.
    animateWidth(m_sidebarSlot, wanted ? m_sidebarSlot->sizeHint().width() : 0);
}

void PDFEditorWorkspaceView::updateAssistantSlot() {
    // The panel is made when first shown, so that a provider given before then is the one it talks to.
    if (m_showAssistant && !m_assistantPanel)
        setAssistantPanel(new AssistantPanel(
            assistant().shared_from_this(), [this] { setShowThumbnails(!m_showThumbnails); },
            [this] { setShowAssistant(false); }));
    // The frame is fixed before the slot animates, so the panel keeps its width while the slot
    // springs around it.
    m_assistantFrame->setFixedWidth(m_assistantPanelWidth);
    // For example, a 420 panel gives a target of hitWidth plus 420.
    animateWidth(m_assistantSlot,
                 m_showAssistant ? AssistantResizeHandle::hitWidth + m_assistantPanelWidth : 0);
}

// Panels spring open and shut while the workspace is on screen; before it shows they simply take their
// place, so the first frame is laid out once and for all.
void PDFEditorWorkspaceView::animateWidth(QWidget* slot, int to) {
    // Stops and deletes any animation still running on this slot, so two animations never drive
    // the same width.
    delete slot->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    if (!isVisible()) {
        slot->setFixedWidth(to);
        slot->setVisible(to > 0);
        return;
    }
    // A hidden slot starts from zero; a shown one starts from its current width, which may be
    // partway through an interrupted animation.
    const int from = slot->isHidden() ? 0 : slot->width();
    slot->setFixedWidth(from);
    slot->show();
    auto* animation = new QVariantAnimation(slot);
    animation->setDuration(panelAnimationMs);
    // OutBack overshoots past the end value; when the slot closes to zero, that dips below zero,
    // and the value handler clamps it with max.
    animation->setEasingCurve(QEasingCurve::OutBack);
    animation->setStartValue(from);
    animation->setEndValue(to);
    connect(animation, &QVariantAnimation::valueChanged, slot,
            [slot](const QVariant& value) { slot->setFixedWidth(std::max(0, value.toInt())); });
    connect(animation, &QVariantAnimation::finished, slot, [slot, to, animation] {
        // Sets the exact final width and hides the slot at zero, whatever the last eased value
        // was.
        slot->setFixedWidth(to);
        slot->setVisible(to > 0);
        // deleteLater is used because this runs inside the animation's own signal.
        animation->deleteLater();
    });
    animation->start();
}

// --- the assistant ---

ai::AssistantViewModel& PDFEditorWorkspaceView::assistant() {
    if (!m_assistant) {
        ai::AssistantContext context{m_document.pdfDocument(),
                                     new pdfview::CoordinatorAssistantViewer(*m_coordinator), m_filePath};
        auto source = ai::AssistantSource::pdf(std::move(context));
        // Uses the injected provider when one is set; otherwise the view model's own constructor
        // chooses.
        m_assistant = m_assistantProvider
                          ? std::make_shared<ai::AssistantViewModel>(std::move(source), m_assistantProvider)
                          : std::make_shared<ai::AssistantViewModel>(std::move(source));
        // Applied here because setSourcePath only stores the path while no model exists.
        m_assistant->setSourceName(m_sourcePath);
    }
    return *m_assistant;
}

void PDFEditorWorkspaceView::setAssistantProvider(std::shared_ptr<const ai::AIProvider> provider) {
    // Affects only a model not yet created; an existing m_assistant keeps its provider.
    m_assistantProvider = std::move(provider);
}

// --- the PDF view's callbacks ---

void PDFEditorWorkspaceView::onAskAI(const QString& prompt, bool autoSubmit) {
    // Showing the panel first creates it over the same model that the prompt then reaches.
    setShowAssistant(true);
    emit assistantPromptRequested(prompt, autoSubmit);
}

void PDFEditorWorkspaceView::handleExtractedText(const QString& text) {
    setShowAssistant(true);
    emit assistantTurnRequested(QStringLiteral("Extracted text:\n\n") + text);
}

void PDFEditorWorkspaceView::announceToolSwitch(const QString& message) {
    m_toast->announce(message);
}

} // namespace zepla::ui
