/*
 * Builds the assistant panel as one column: a header row of symbol buttons, a notice line that
 * starts hidden, the conversation taking all spare height, and the input area. The header buttons
 * call the host's sidebar and close actions, the view model, the history popup or the window's
 * settings action. The history notice is taken from the view model when the panel is shown, and
 * again whenever history loading changes while it is visible. Problems that the answer actions
 * report go to a window-modal message box, and the background is a path rounded on its leading
 * corners, painted in bands.
 */
#include "ui/assistant/AssistantPanel.h"

#include "assistant/AssistantViewModel.h"
#include "ui/assistant/AnswerActions.h"
#include "ui/assistant/AssistantConversation.h"
#include "ui/assistant/AssistantInputArea.h"
#include "ui/assistant/ChatHistoryListView.h"
#include "ui/assistant/ChatInputField.h"
#include "ui/assistant/PanelStyle.h"
#include "ui/theme/Colors.h"
#include "ui/theme/DialogSizing.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zepla::ui {

namespace {

// Gap kept above, below and on the trailing side. The layout's margins and the painted shape both
// use it, so the content sits inside the drawn edge.
constexpr int edgeInset = 8;
constexpr qreal leadingRadius = 14;

// Rounded on the leading corners only, square where the panel meets the window's edge.
QPainterPath panelShape(const QRectF& r) {
    QPainterPath path;
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + leadingRadius, r.top());
    // A quarter turn from the top of the corner circle (90°) to its left side (180°), joining the
    // top edge to the left edge.
    path.arcTo(QRectF(r.left(), r.top(), 2 * leadingRadius, 2 * leadingRadius), 90, 90);
    path.lineTo(r.left(), r.bottom() - leadingRadius);
    // From the circle's left side (180°) a quarter turn to its bottom (270°), joining the left
    // edge to the bottom edge.
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * leadingRadius, 2 * leadingRadius, 2 * leadingRadius), 180,
               90);
    // The trailing corners have no arcs: the path runs straight to the bottom-right corner, and
    // closeSubpath draws the right edge back up to the start.
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

AssistantPanel::AssistantPanel(std::shared_ptr<ai::AssistantViewModel> viewModel,
                               std::function<void()> onToggleSidebar, std::function<void()> onClose,
                               QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_onToggleSidebar(std::move(onToggleSidebar)),
      m_onClose(std::move(onClose)), m_actions(new AnswerActions(this)) {
    setMinimumWidth(minWidth);
    setMaximumWidth(maxWidth);
    auto* layout = new QVBoxLayout(this);
    // No leading margin, because the painted box starts at the panel's left edge; the other three
    // sides keep the inset the shape is drawn within.
    layout->setContentsMargins(0, edgeInset, edgeInset, edgeInset);
    layout->setSpacing(0);
    m_header = makeHeader();
    m_notice = makeNotice();
    // m_actions already exists from the initializer list, so the conversation can be handed a
    // reference to it; the panel stays its parent.
    m_conversation = new AssistantConversation(*m_viewModel, *m_actions);
    m_inputArea = new AssistantInputArea(*m_viewModel);
    layout->addWidget(m_header);
    layout->addWidget(m_notice);
    layout->addWidget(m_conversation, 1);
    layout->addWidget(m_inputArea);
    connect(m_actions, &AnswerActions::problem, this, &AssistantPanel::tellUser);
    // While the panel is hidden, the notice is left in the view model for showEvent to take.
    connect(m_viewModel.get(), &ai::AssistantViewModel::isLoadingHistoryChanged, this, [this] {
        if (isVisible())
            tellHistoryNotice();
    });
}

AssistantPanel::~AssistantPanel() = default;

QWidget* AssistantPanel::makeHeader() {
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 12, 16, 6);
    layout->setSpacing(12);
    // `action` is generic so that each lambda connects as it is. The button is returned so that
    // the history button can be kept.
    const auto add = [&](const QString& symbol, int points, const QString& help, auto action) {
        QToolButton* button = symbolButton(symbol, points, help);
        connect(button, &QToolButton::clicked, this, action);
        layout->addWidget(button);
        return button;
    };
    add(QStringLiteral("sidebar.left"), 14, tr("Toggle Page Sidebar"), [this] {
        if (m_onToggleSidebar)
            m_onToggleSidebar();
    });
    add(QStringLiteral("square.and.pencil"), 14, tr("New Conversation"),
        [this] { m_viewModel->startNewConversation(); });
    // Kept because the history popup is parented to this button, which is how historyList finds
    // it.
    m_historyButton =
        add(QStringLiteral("clock.arrow.circlepath"), 14, tr("Chat History"), [this] { showHistory(); });
    // Pushes the settings and close buttons to the trailing end of the header.
    layout->addStretch(1);
    add(QStringLiteral("ellipsis"), 14, tr("AI Assistant Settings…"), [this] { openSettings(); });
    add(QStringLiteral("xmark"), 13, tr("Close Assistant"), [this] {
        if (m_onClose)
            m_onClose();
    });
    return header;
}

// A line above the conversation for what the user should know but need not answer: it takes no keys and
// stops no typing, as a message box would.
QWidget* AssistantPanel::makeNotice() {
    auto* notice = new QWidget;
    auto* layout = new QHBoxLayout(notice);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(8);
    m_noticeText = new QLabel;
    m_noticeText->setWordWrap(true);
    m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noticeText->setFocusPolicy(Qt::NoFocus);
    QPalette palette = m_noticeText->palette();
    palette.setColor(QPalette::WindowText, Color::secondary(this));
    m_noticeText->setPalette(palette);
    layout->addWidget(m_noticeText, 1);
    QToolButton* dismiss = symbolButton(QStringLiteral("xmark"), 10, tr("Dismiss"));
    dismiss->setFocusPolicy(Qt::NoFocus);
    // Dismissing hides the whole notice but keeps its text, which is why noticeText checks whether
    // it is hidden.
    connect(dismiss, &QToolButton::clicked, notice, &QWidget::hide);
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    notice->hide();
    return notice;
}

QString AssistantPanel::noticeText() const {
    return m_notice->isHidden() ? QString() : m_noticeText->text();
}

// A linear search by tooltip; the tooltips are the translated help strings, so a caller must pass
// the same tr text. Gives null when no button matches.
QToolButton* AssistantPanel::headerButton(const QString& toolTip) const {
    for (QToolButton* button : m_header->findChildren<QToolButton*>())
        if (button->toolTip() == toolTip)
            return button;
    return nullptr;
}

ChatHistoryListView* AssistantPanel::historyList() const {
    // Searches the button's descendants for the popup's list; once the popup closes and deletes
    // itself, this gives null again.
    return m_historyButton->findChild<ChatHistoryListView*>();
}

void AssistantPanel::showHistory() {
    // A second click while the popup is open does not open another one.
    if (!historyList())
        ChatHistoryListView::popUp(*m_viewModel, m_historyButton);
}

// The window's Settings… command, where the window has one.
void AssistantPanel::openSettings() {
    // Looked up by object name in the window; when no such action exists, the button does nothing.
    if (QAction* settings = window()->findChild<QAction*>(QStringLiteral("openSettings")))
        settings->trigger();
}

void AssistantPanel::tellUser(const QString& message) {
    // open() does not block, and WA_DeleteOnClose frees the box when it is closed.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Assistant"), message, QMessageBox::Ok, this);
    sizeAlertToText(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void AssistantPanel::showEvent(QShowEvent*) {
    // Each time the panel appears, typing goes straight to the input field.
    m_inputArea->input()->setFocus(Qt::OtherFocusReason);
    tellHistoryNotice();
}

// Once, when the panel is on screen with the history loaded.
void AssistantPanel::tellHistoryNotice() {
    if (const std::optional<QString> notice = m_viewModel->takeHistoryNotice()) {
        m_noticeText->setText(*notice);
        m_notice->show();
    }
}

// Repainted under the conversation at every step of a scroll, so in bands (see paintInBands).
void AssistantPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offsets put the 1-pixel stroke on pixel centres so it draws sharp; the box starts
    // at the left edge and is inset by edgeInset on the other three sides.
    const QRectF box = QRectF(rect()).adjusted(0.5, edgeInset + 0.5, -edgeInset - 0.5, -edgeInset - 0.5);
    const QPainterPath shape = panelShape(box);
    const QPen edge(Color::primary(this, 0.06), 1);
    // Only the damaged rectangle is passed on, with a callback that fills and strokes the whole
    // shape.
    paintInBands(painter, event->rect(), [&] {
        painter.fillPath(shape, assistantBackground());
        painter.strokePath(shape, edge);
    });
}

} // namespace zepla::ui
