/*
 * Shows the saved chat sessions as a list under a "Chats" header, or an empty-state label when the
 * view model has none. A private list view draws rows through the history model and row delegate,
 * and turns left-button releases into picking or deleting a session. Picking switches the view
 * model to that session and then calls the dismiss callback. popUp wraps the view in a popup frame
 * that deletes itself on close, whose dismiss closes it. Whenever the model remakes its rows,
 * showRows swaps between the list and the label and resizes the popup to fit.
 */
#include "ui/assistant/ChatHistoryListView.h"

#include "assistant/AssistantViewModel.h"
#include "ui/assistant/ChatHistoryModel.h"
#include "ui/assistant/ChatHistoryRowDelegate.h"
#include "ui/assistant/PanelStyle.h"
#include "ui/theme/Colors.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>

namespace zepla::ui {

namespace {

// Blank space below the last row, used both as the viewport margin and in sizeHint.
constexpr int bottomPadding = 8;

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// The rows, as tall as they are up to the list's limit. A click on a row, anywhere but on its trash
// button, picks the row's conversation; a click on an enabled trash button deletes it.
class SessionList : public QListView {
public:
    SessionList(ai::AssistantViewModel& viewModel, std::function<void(const QUuid&)> pick)
        : m_model(new ChatHistoryModel(viewModel, this)), m_delegate(new ChatHistoryRowDelegate(this)),
          m_viewModel(viewModel), m_pick(std::move(pick)) {
        setModel(m_model);
        setItemDelegate(m_delegate);
        // Every row as tall as the first: the view lays out ten thousand rows without asking for them.
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Each wheel or arrow step scrolls half a row.
        verticalScrollBar()->setSingleStep(m_delegate->rowHeight() / 2);
        setViewportMargins(0, 0, 0, bottomPadding);
        viewport()->setCursor(Qt::PointingHandCursor);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }

    ChatHistoryModel* chatModel() const { return m_model; }

    QSize sizeHint() const override {
        // For example, 3 rows of height 40 give 3 × 40 + 8 = 128; the result is capped at
        // maxScrollHeight, and beyond that the list scrolls.
        const int content = m_model->rowCount() * m_delegate->rowHeight() + bottomPadding;
        return QSize(ChatHistoryListView::listWidth, std::min(content, ChatHistoryListView::maxScrollHeight));
    }

protected:
    // Presses and double-clicks are swallowed so the view takes no default action on them; picking
    // and deleting happen only on release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        const QPoint position = event->position().toPoint();
        const QModelIndex index = indexAt(position);
        if (event->button() != Qt::LeftButton || !index.isValid())
            return;
        const QUuid id = index.data(ChatHistoryModel::sessionIDRole).toUuid();
        // The trash area is tested within the row's own rectangle; a release on a disabled trash
        // button does nothing at all.
        if (!ChatHistoryRowDelegate::trashRect(visualRect(index)).contains(position))
            m_pick(id);
        else if (index.data(ChatHistoryModel::canDeleteRole).toBool())
            m_viewModel.deleteSession(id);
    }

private:
    ChatHistoryModel* m_model;
    ChatHistoryRowDelegate* m_delegate;
    ai::AssistantViewModel& m_viewModel;
    std::function<void(const QUuid&)> m_pick;
};

} // namespace

ChatHistoryListView::ChatHistoryListView(ai::AssistantViewModel& viewModel, std::function<void()> dismiss,
                                         QWidget* parent)
    : QFrame(parent), m_viewModel(viewModel), m_dismiss(std::move(dismiss)) {
    setFixedWidth(listWidth);
    setAutoFillBackground(true);
    // Window and Base both take the panel background, so the frame and the list, which fills no
    // background of its own, look like one surface.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, assistantBackground());
    palette.setColor(QPalette::Base, assistantBackground());
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel(tr("Chats"));
    header->setFont(panelFont(12, QFont::Bold));
    setTextColour(header, Color::secondary(this));
    header->setContentsMargins(14, 12, 14, 6);
    layout->addWidget(header);

    auto* empty = new QLabel(tr("No saved chats yet."));
    empty->setFont(panelFont(12));
    setTextColour(empty, Color::secondary(this));
    empty->setContentsMargins(14, 0, 14, 14);
    m_empty = empty;
    layout->addWidget(m_empty);

    // Switches first and dismisses after; in a popup the dismiss closes the frame and deletes this
    // view.
    auto* list = new SessionList(m_viewModel, [this](const QUuid& id) {
        m_viewModel.switchToSession(id);
        m_dismiss();
    });
    m_list = list;
    layout->addWidget(m_list);
    // Each remake of the rows can turn the list empty or non-empty and change its height.
    connect(list->chatModel(), &ChatHistoryModel::rowsRemade, this, &ChatHistoryListView::showRows);
    showRows();
}

ChatHistoryListView* ChatHistoryListView::popUp(ai::AssistantViewModel& viewModel, QWidget* anchor) {
    // Parented to the anchor so the panel can find it. Qt::Popup closes it on a click outside, and
    // WA_DeleteOnClose then deletes it.
    auto* popup = new QFrame(anchor, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new ChatHistoryListView(
        viewModel, [popup] { popup->close(); }, popup);
    layout->addWidget(list);
    // Sized before it is placed, so its width is known for centring.
    popup->adjustSize();
    // Below the button, centred on it.
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
    popup->move(below.x() - popup->width() / 2, below.y() + 4);
    popup->show();
    return list;
}

void ChatHistoryListView::showRows() {
    // The view model's session list decides between the list and the empty label.
    const bool empty = m_viewModel.sessions().isEmpty();
    m_empty->setVisible(empty);
    m_list->setVisible(!empty);
    m_list->updateGeometry();
    // The popup's layout keeps the list's size until the list itself says it changed.
    updateGeometry();
    // Only a popup is resized here; when the view is embedded in a non-window parent, that
    // parent's layout handles its size.
    if (QWidget* popup = parentWidget(); popup && popup->isWindow())
        popup->adjustSize();
}

} // namespace zepla::ui
