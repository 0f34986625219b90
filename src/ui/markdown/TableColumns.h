// The layout of an answer's table from its content. A column is never narrower than its widest unbreakable
// piece (a word or a formula), never wider than its widest cell set on one line, and the columns share the
// width the answer offers between those bounds; a table whose pieces need more than that width is laid out
// wider, and its view scrolls sideways. The cells of a row are lowered so that their first lines share a
// baseline, however tall a formula makes one of them. The text layout's own table sizing is not used: it
// leaves inline objects out of a column's least width (formulas spilled over the next column) and places
// cells without regard to a formula's height.
#pragma once

#include <QTextTable>

#include <vector>

namespace zepla::ui {

class TableColumns {
public:
    // Measures the cells of `table`, whose document keeps it; `gap` is the padding after every column but
    // the last.
    TableColumns(QTextTable& table, qreal gap);

    // Lays the table's document out at a text width: the columns' widths, then the cells' baselines. Does
    // nothing when the widths are those of the last time.
    void fit(qreal width);

private:
    // Lays the document out and gives each cell the top padding that puts its first baseline on the row's
    // lowest.
    void alignBaselines(qreal width);

    QTextTable* m_table;
    // Per column, the gap included: the least width and the width of its widest cell unwrapped.
    std::vector<qreal> m_least;
    std::vector<qreal> m_natural;
    std::vector<qreal> m_fitted;
    // Per cell, row by row: the top padding it was given, and the drop that aligns its first baseline.
    std::vector<qreal> m_topPadding;
    std::vector<qreal> m_drop;
};

} // namespace zepla::ui
