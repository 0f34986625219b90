/*
 * Builds the document window's page column (a header with a page-tools menu, a selection bar that
 * stays hidden until something is selected, a divider and the thumbnail list) and turns the list's
 * clicks, drops and context-menu requests into selection changes, page jumps and page operations
 * on the document. Every selection change goes through setSelection, which keeps m_selection, the
 * bar and the list in step. Deleting and moving pages go through the undo manager and then re-lay
 * the PDF view. Alerts and sheets open window-modal and delete themselves on close, while
 * pendingAlert and activeSheet record what is showing until it is dismissed.
 */
#include "ui/sidebar/ThumbnailSidebar.h"

#include "core/UndoManager.h"
#include "document/PDFEditorDocument.h"
#include "document/pages/DerivedFile.h"
#include "pdfview/coordinator/PDFViewCoordinator.h"
#include "pdfview/view/PDFView.h"
#include "ui/sidebar/PageDropPayload.h"
#include "ui/sidebar/SelectionBar.h"
#include "ui/sidebar/SidebarSelection.h"
#include "ui/sidebar/ThumbnailListView.h"
#include "ui/theme/Colors.h"
#include "ui/theme/DialogSizing.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemePainting.h"

#include <QDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>
#include <limits>

namespace zepla::ui {

namespace {

// One page takes the singular title; 3 gives "Extract 3 Pages…".
QString extractTitle(int count) {
    return count == 1 ? QStringLiteral("Extract Page…") : QStringLiteral("Extract %1 Pages…").arg(count);
}

QString deleteTitle(int count) {
    return count == 1 ? QStringLiteral("Delete Page") : QStringLiteral("Delete %1 Pages").arg(count);
}

} // namespace

ThumbnailSidebar::ThumbnailSidebar(document::PDFEditorDocument* document,
                                   pdfview::PDFViewCoordinator* coordinator,
                                   platform::UndoManager* undoManager, QWidget* parent)
    : QWidget(parent), m_document(document), m_coordinator(coordinator), m_undoManager(undoManager),
      m_selectionBar(new SelectionBar(this)), m_list(new ThumbnailListView(document, this)) {
    // The sidebar's width stays between 180 and 320 pixels, whatever the splitter asks.
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    Theme::liquidGlassBluePanel(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(m_selectionBar);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: %1").arg(Color::primary(this, 0.12).name(QColor::HexArgb)));
    column->addWidget(divider);
    column->addWidget(m_list, 1);
    m_selectionBar->hide();

    connect(m_selectionBar, &SelectionBar::extractRequested, this, [this] { extractPages(m_selection); });
    connect(m_selectionBar, &SelectionBar::deleteRequested, this, [this] { deletePages(m_selection); });
    connect(m_list, &ThumbnailListView::clicked, this, &ThumbnailSidebar::handleTap);
    connect(m_list, &ThumbnailListView::textDropped, this, &ThumbnailSidebar::handleDrop);
    // Each request builds a fresh menu; popup() returns at once, so the menu deletes itself when
    // closed rather than here.
    connect(m_list, &ThumbnailListView::contextMenuRequested, this, [this](int row, const QPoint& at) {
        QMenu* menu = contextMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // Any change to the document reloads the thumbnails, so page indices in the list match the
    // document again.
    connect(m_document, &document::PDFEditorDocument::changed, m_list, &ThumbnailListView::reload);
    // The list follows the view's page at most once a frame, to the page of that moment: a view paging
    // faster than that (a key held down) would otherwise have the list start a glide for every page.
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(followIntervalMs);
    connect(&m_followTimer, &QTimer::timeout, this, [this] { m_list->followPage(m_followedPage); });
    // Without a coordinator the list never follows the view's page.
    if (m_coordinator) {
        // Nothing scrolls when the sidebar first shows; every later page change centres the new page.
        m_list->setCurrentPage(m_coordinator->currentPageIndex());
        connect(m_coordinator, &pdfview::PDFViewCoordinator::currentPageIndexChanged, this,
                [this](std::optional<int> index) {
                    // Only the latest index is kept and the timer starts only when idle, so pages
                    // 3, 4 and 5 announced within 16 ms give a single followPage(5).
                    m_followedPage = index;
                    if (!m_followTimer.isActive())
                        m_followTimer.start();
                });
    }
}

ThumbnailSidebar::~ThumbnailSidebar() = default;

QSize ThumbnailSidebar::sizeHint() const {
    // Only the width is preferred (240); the height is whatever the column's contents ask.
    return QSize(idealWidth, QWidget::sizeHint().height());
}

QWidget* ThumbnailSidebar::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(6);
    auto* symbol = new QLabel(header);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("square.grid.2x2"), 16, Color::brandBlue(), false,
                                      devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("Pages"), header);
    QFont titleFont;
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto* tools = new QToolButton(header);
    tools->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle"), Color::secondary(this)));
    tools->setAutoRaise(true);
    tools->setToolTip(QStringLiteral("Page tools"));
    tools->setPopupMode(QToolButton::InstantPopup);
    tools->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // The menu is parented to its button, which owns it; it is filled after m_pageToolsMenu is
    // set.
    m_pageToolsMenu = new QMenu(tools);
    tools->setMenu(m_pageToolsMenu);
    fillPageToolsMenu();
    row->addWidget(symbol);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(tools);
    return header;
}

void ThumbnailSidebar::setSelection(const document::IndexSet& selection) {
    m_selection = selection;
    m_selectionBar->setCount(int(selection.size()));
    m_selectionBar->setVisible(!selection.empty());
    m_list->setSelection(selection);
}

// The new selection comes from the old one, the previous click as anchor and the modifiers; the
// anchor is updated only afterwards, so a shift-click extends from the click before it.
void ThumbnailSidebar::handleTap(int index, Qt::KeyboardModifiers modifiers) {
    const SidebarSelection::Click click =
        SidebarSelection::apply(m_selection, m_lastClickedIndex, index, modifiers);
    setSelection(click.selection);
    if (click.goesToPage)
        goToPage(index);
    m_lastClickedIndex = index;
}

QMenu* ThumbnailSidebar::contextMenu(int index) {
    // A right-click on a selected page acts on the whole selection; on any other page it acts on
    // that page alone and leaves the selection as it is. The targets are copied into each action,
    // so later selection changes don't alter what the menu acts on.
    const document::IndexSet targets = m_selection.count(index) ? m_selection : document::IndexSet{index};
    const int count = int(targets.size());
    auto* menu = new QMenu(this);
    menu->addAction(extractTitle(count), this, [this, targets] { extractPages(targets); });
    menu->addAction(deleteTitle(count), this, [this, targets] { deletePages(targets); });
    return menu;
}

void ThumbnailSidebar::extractPages(const document::IndexSet& indices) {
    const document::DerivedDocument extracted =
        document::PageOperations::extractPages(indices, *m_document->pdfDocument());
    // Only a result with no pages and some failures stops before the save panel; an extraction
    // with no failures goes on to it even when it holds no pages.
    if (extracted.document->pageCount() == 0 && extracted.failedPages > 0) {
        showAlert({QStringLiteral("Couldn't Extract Pages"),
                   QStringLiteral("The chosen pages couldn't be read from this document.")});
        return;
    }
    // An empty path means the panel was cancelled: nothing is written.
    const QString path = runSavePanel(QStringLiteral("Extracted Pages.pdf"));
    if (!path.isEmpty())
        writeExtractedPages(extracted, path);
}

void ThumbnailSidebar::writeExtractedPages(const document::DerivedDocument& extracted, const QString& path) {
    if (!document::writeDerivedFile(*extracted.document, path)) {
        showAlert({QStringLiteral("Couldn't Save"),
                   QStringLiteral("The extracted pages couldn't be written to that location.")});
        return;
    }
    // A file that lacks some of the chosen pages is never passed off as the whole extraction.
    if (extracted.failedPages > 0) {
        // With 5 pages chosen and 2 unreadable, copied is 3 and the alert reads "holds 3 of the 5
        // chosen pages".
        const int copied = extracted.document->pageCount();
        showAlert({QStringLiteral("Some Pages Couldn't Be Extracted"),
                   QStringLiteral("%1 holds %2 of the %3 chosen pages; the others couldn't be read from this "
                                  "document.")
                       .arg(QFileInfo(path).fileName())
                       .arg(copied)
                       .arg(copied + extracted.failedPages)});
    }
}

void ThumbnailSidebar::deletePages(const document::IndexSet& indices) {
    // A PDF file without pages is one that no reader opens, and the window would have nothing left to show.
    const int pages = m_document->pdfDocument()->pageCount();
    // Only indices in [0, pages) are counted: with 4 pages, {0, 1, 2, 3, 7} counts 4 and is
    // refused, while {0, 1, 2} counts 3 and goes ahead.
    if (pages > 0 && std::distance(indices.lower_bound(0), indices.lower_bound(pages)) == pages) {
        showAlert({QStringLiteral("Couldn't Delete Pages"),
                   QStringLiteral("A document needs at least one page. Keep one page, or close the "
                                  "document instead.")});
        return;
    }
    document::PageOperations::deletePages(*m_document, indices, m_undoManager);
    // After deletion the view is laid out again and the selection emptied, because the remaining
    // pages have shifted to new indices.
    layoutPdfView();
    setSelection({});
}

bool ThumbnailSidebar::handleDrop(const QString& text, int target) {
    const std::optional<qint64> source = PageDropPayload::read(text);
    if (!source)
        return true; // taken, and nothing moves
    // Out of the range of page indices altogether means no page, like any index past the end.
    const int from = *source >= 0 && *source <= std::numeric_limits<int>::max() ? int(*source) : -1;
    // The move is queued so that the list's drop handling returns before the document changes and
    // its changed signal reloads the list.
    QMetaObject::invokeMethod(
        this,
        [this, from, target] {
            document::PageOperations::movePage(*m_document, from, target, m_undoManager);
            layoutPdfView();
        },
        Qt::QueuedConnection);
    return true;
}

void ThumbnailSidebar::showAlert(const PageAlert& alert) {
    // One alert at a time: closing the earlier box runs its finished handler while m_alertBox
    // still points at it, which clears the old alert before the new one is stored below.
    if (m_alertBox)
        m_alertBox->close();
    m_pendingAlert = alert;
    // The title serves as both window title and main text; the message goes in the informative
    // text.
    auto* box = new QMessageBox(QMessageBox::NoIcon, alert.title, alert.title, QMessageBox::Ok, this);
    box->setInformativeText(alert.message);
    sizeAlertToText(*box);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the box that is still current clears the pending alert, so a superseded box cannot
    // erase a newer one.
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_alertBox == box)
            m_pendingAlert.reset();
    });
    m_alertBox = box;
    // open() returns at once; the box stays window-modal until dismissed.
    box->open();
}

void ThumbnailSidebar::presentSheet(SidebarSheet sheet) {
    // With no factory, or a factory that returns null, nothing is shown and activeSheet keeps its
    // value.
    QDialog* dialog = m_sheetFactory ? m_sheetFactory(sheet, this) : nullptr;
    if (!dialog)
        return;
    m_activeSheet = sheet;
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] { m_activeSheet.reset(); });
    dialog->open();
}

void ThumbnailSidebar::setSheetFactory(SheetFactory factory) {
    m_sheetFactory = std::move(factory);
}

QString ThumbnailSidebar::baseName() const {
    const QString path = m_coordinator ? m_coordinator->filePath() : QString();
    // completeBaseName drops only the last suffix: "report.v2.pdf" gives "report.v2".
    return path.isEmpty() ? QStringLiteral("Document") : QFileInfo(path).completeBaseName();
}

void ThumbnailSidebar::goToPage(int index) {
    // Both view helpers quietly do nothing once the coordinator is gone or has no PDF view.
    if (pdfview::PDFView* view = m_coordinator ? m_coordinator->pdfView() : nullptr)
        view->goToPage(index);
}

void ThumbnailSidebar::layoutPdfView() {
    if (pdfview::PDFView* view = m_coordinator ? m_coordinator->pdfView() : nullptr)
        view->layoutDocumentView();
}

} // namespace zepla::ui
