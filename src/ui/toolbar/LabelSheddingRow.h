// A row of toolbar controls that, given less than the width it asks for, takes the labels off its labelled
// buttons one at a time, from the first, each button then only as wide as its symbol: never all of them a
// little narrower, each showing its symbol in its label's room.
#pragma once

#include <QHBoxLayout>

namespace zepla::ui {

class LabelSheddingRow : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    void setGeometry(const QRect& rect) override;
};

} // namespace zepla::ui
