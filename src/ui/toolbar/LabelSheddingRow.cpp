#include "ui/toolbar/LabelSheddingRow.h"

#include "ui/theme/ToolbarLabeledButton.h"

#include <QWidget>

namespace zepla::ui {

void LabelSheddingRow::setGeometry(const QRect& rect) {
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<int> widths;
    int total = spacing() * std::max(0, count() - 1);
    for (int i = 0; i < count(); ++i) {
        widths << itemAt(i)->sizeHint().width();
        total += widths.last();
    }
    bool shed = false;
    for (int i = 0; i < count() && total > area.width(); ++i)
        if (const auto* button = qobject_cast<const ToolbarLabeledButton*>(itemAt(i)->widget())) {
            total -= widths[i] - button->minimumSizeHint().width();
            widths[i] = button->minimumSizeHint().width();
            shed = true;
        }
    // Room enough, or too little even with every label off: the box layout shares it out as usual.
    if (!shed || total > area.width())
        return QHBoxLayout::setGeometry(rect);
    QLayout::setGeometry(rect);
    // What the shed labels leave goes before the first control, so the row keeps to its trailing edge.
    int x = area.left() + area.width() - total;
    for (int i = 0; i < count(); ++i) {
        itemAt(i)->setGeometry(QRect(x, area.top(), widths[i], area.height()));
        x += widths[i] + spacing();
    }
}

} // namespace zepla::ui
