// Draws one row of the chat history list: the title on one line (semibold for the current conversation),
// how long ago it changed below it, a checkmark for the current one and a trash button at the trailing
// edge, on a rounded highlight when current. Rows are drawn, not made of widgets, so a list of any length
// costs only the rows on screen.
#pragma once

#include <QStyledItemDelegate>

namespace zepla::ui {

class ChatHistoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The room left at the sides of the rows, and between one row and the next.
    static constexpr int sideMargin = 6;
    static constexpr int rowSpacing = 2;

    explicit ChatHistoryRowDelegate(QObject* parent = nullptr);

    // Every row is as tall as a title and a date line with their paddings, and the spacing below.
    int rowHeight() const { return m_rowHeight; }
    // Where, in a row's rectangle, its trash button is.
    static QRect trashRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // "Delete this chat" over the trash button, the whole title over the rest of the row.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    int m_rowHeight;
};

} // namespace zepla::ui
