/*
 * Paints each row from the model's roles and answers its tooltips, with no widgets per row. The
 * row height is measured once when the delegate is made and handed to the view through sizeHint.
 * paint and helpEvent both place the trash button with trashRect, so the tooltip area matches the
 * drawn button exactly.
 */
#include "ui/assistant/ChatHistoryRowDelegate.h"

#include "ui/assistant/ChatHistoryModel.h"
#include "ui/assistant/PanelStyle.h"
#include "ui/theme/Colors.h"
#include "ui/theme/Symbols.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace zepla::ui {

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 8;
constexpr int lineGap = 2;
constexpr int partGap = 8;
constexpr int checkmarkPoints = 10;
constexpr int trashPoints = 10;
// The trash button's padding around its symbol.
constexpr int trashPadding = 2;

QFont titleFont(bool current) {
    return panelFont(12, current ? QFont::DemiBold : QFont::Normal);
}

QFont dateFont() {
    return panelFont(10);
}

// The rounded box of a row inside the rectangle the view gives it.
QRect rowBox(const QRect& row) {
    // Side margins come off both sides and rowSpacing off the bottom only. The gap between rows
    // therefore lies inside each row's rectangle, which is why the constructor adds rowSpacing to
    // the height.
    return row.adjusted(ChatHistoryRowDelegate::sideMargin, 0, -ChatHistoryRowDelegate::sideMargin,
                        -ChatHistoryRowDelegate::rowSpacing);
}

// The square ends just before `right`: right 100, centreY 20 and side 10 give QRect(90, 15, 10,
// 10), covering x 90 to 99.
QRect centredSquare(int right, int centreY, int side) {
    return QRect(right - side, centreY - side / 2, side, side);
}

} // namespace

// The height is measured with the semibold title font, so current and other rows are equally tall.
// It is computed once, not on every sizeHint call.
ChatHistoryRowDelegate::ChatHistoryRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_rowHeight(paddingY + QFontMetrics(titleFont(true)).height() + lineGap +
                                               QFontMetrics(dateFont()).height() + paddingY + rowSpacing) {}

QRect ChatHistoryRowDelegate::trashRect(const QRect& row) {
    const QRect box = rowBox(row);
    // QRect::right() is left + width - 1, so box.right() + 1 is the box's outer edge. The 14-pixel
    // square (10 + 2 * 2) ends paddingX inside that edge.
    return centredSquare(box.right() + 1 - paddingX, box.center().y(), trashPoints + 2 * trashPadding);
}

// No width of its own: a list view that does not wrap makes its rows as wide as the contents or the
// viewport, whichever is wider, and the viewport narrows when the scroll bar shows.
QSize ChatHistoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(1, m_rowHeight);
}

void ChatHistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const bool current = index.data(ChatHistoryModel::isCurrentRole).toBool();
    const QRect box = rowBox(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (current) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        painter->fillPath(shape, Color::primary(widget, 0.06));
    }
    // Symbol pixmaps are made at the painting device's pixel ratio so they stay sharp on
    // high-density screens.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QRect trash = trashRect(option.rect);
    const bool deletable = index.data(ChatHistoryModel::canDeleteRole).toBool();
    // The symbol fills the square less its padding. It is still drawn when the conversation can't
    // be deleted, only fainter.
    painter->drawPixmap(trash.adjusted(trashPadding, trashPadding, -trashPadding, -trashPadding),
                        Symbols::pixmap(QStringLiteral("trash"), trashPoints,
                                        Color::secondary(widget, deletable ? 0.7 : 0.25), false, ratio));
    // The text stops partGap before the trash button, or before the checkmark when the row is
    // current.
    int textRight = trash.left() - partGap;
    if (current) {
        const QRect check = centredSquare(textRight, box.center().y(), checkmarkPoints);
        painter->drawPixmap(check, Symbols::pixmap(QStringLiteral("checkmark"), checkmarkPoints,
                                                   Color::brandBlue(), false, ratio));
        textRight = check.left() - partGap;
    }

    const QRect text(box.left() + paddingX, box.top() + paddingY, textRight - box.left() - paddingX,
                     box.height() - 2 * paddingY);
    // The metrics use the same weight the title is drawn in, so eliding measures the text as it
    // will appear.
    const QFontMetrics titleMetrics(titleFont(current));
    painter->setFont(titleFont(current));
    painter->setPen(Color::primary(widget));
    const QString title = index.data(ChatHistoryModel::titleRole).toString();
    painter->drawText(QRect(text.left(), text.top(), text.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
    painter->setFont(dateFont());
    painter->setPen(Color::secondary(widget));
    const QFontMetrics dateMetrics(dateFont());
    painter->drawText(
        QRect(text.left(), text.top() + titleMetrics.height() + lineGap, text.width(), dateMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        dateMetrics.elidedText(index.data(ChatHistoryModel::dateTextRole).toString(), Qt::ElideRight,
                               text.width()));
    painter->restore();
}

bool ChatHistoryRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Other help events, and rows with no index, keep the base behaviour.
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = trashRect(option.rect).contains(event->pos())
                            ? tr("Delete this chat")
                            : index.data(ChatHistoryModel::titleRole).toString();
    // Passing the row's rectangle, in viewport coordinates, hides the tip once the pointer leaves
    // this row.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    // Returning true marks the event handled, so no other tooltip replaces this one.
    return true;
}

} // namespace zepla::ui
