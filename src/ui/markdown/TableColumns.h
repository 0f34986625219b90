// The layout of an answer's table from its content. A column is never narrower than its widest unbreakable
// piece (a word or a formula), never wider than its widest cell set on one line, and the columns share the
// width the answer offers between those bounds; a table whose pieces need more than that width is laid out
// wider, and its view scrolls sideways. The cells of a row are lowered so that their first lines share a
// baseline, however tall a formula makes one of them. The text layout's own table sizing is not used: it
// leaves inline objects out of a column's least width (formulas spilled over the next column) and places
// cells without regard to a formula's height. The pieces of a table shown in pieces share their columns'
// bounds (TableBounds), so that their columns line up as one table's.
#pragma once

#include <QTextTable>

#include <memory>
#include <vector>

class QScrollBar;

namespace zepla::ui {

// The bounds of the columns of one table shown in pieces: per column, the widest least and natural width
// of the pieces measured so far, and how far the table is scrolled sideways. Bounds only grow; every growth
// bumps the generation, so that the pieces laid out before it are laid out and measured again.
class TableBounds : public std::enable_shared_from_this<TableBounds> {
public:
    explicit TableBounds(qsizetype columns);

    qsizetype columns() const { return qsizetype(m_least.size()); }
    quint64 generation() const { return m_generation; }
    qreal least(qsizetype column) const { return m_least[std::size_t(column)]; }
    qreal natural(qsizetype column) const { return m_natural[std::size_t(column)]; }
    // Widens the columns from `first` on to at least a piece's bounds.
    void widen(qsizetype first, const std::vector<qreal>& least, const std::vector<qreal>& natural);

    // Scrolls the bar with the bars of the table's other pieces, which have the same range; the bar keeps
    // the bounds until it is gone.
    void scrollTogether(QScrollBar& bar);

private:
    std::vector<qreal> m_least;
    std::vector<qreal> m_natural;
    quint64 m_generation = 0;
    // The bars of the pieces' views that exist, and the offset they share.
    std::vector<QScrollBar*> m_bars;
    int m_scroll = 0;
};

// Where a piece of a table lies in the whole table.
struct TablePiece {
    std::shared_ptr<TableBounds> bounds;
    qsizetype firstColumn = 0;
    qsizetype columns = 0;
    // The piece goes on from the one above or is continued below: it has no padding and no rounded corners
    // on that side, and its last row keeps the space under it that a row has within a table.
    bool joinsAbove = false;
    bool joinsBelow = false;
};

class TableColumns {
public:
    // Measures the cells of `table`, whose document keeps it; `gap` is the padding after every column but
    // the last. The bounds of a table's piece widen the whole table's, from the piece's first column on.
    TableColumns(QTextTable& table, qreal gap, const TablePiece* piece = nullptr);

    // Lays the table's document out at a text width: the columns' widths, then the cells' baselines. Does
    // nothing when neither the width nor the bounds changed since the last time.
    void fit(qreal width);

private:
    // Lays the document out and gives each cell the top padding that puts its first baseline on the row's
    // lowest.
    void alignBaselines(qreal width);

    QTextTable* m_table;
    std::shared_ptr<TableBounds> m_shared;
    qsizetype m_firstColumn = 0;
    // Per column, the gap included: the least width and the width of its widest cell unwrapped.
    std::vector<qreal> m_least;
    std::vector<qreal> m_natural;
    std::vector<qreal> m_fitted;
    // Per cell, row by row: the top padding it was given, and the drop that aligns its first baseline.
    std::vector<qreal> m_topPadding;
    std::vector<qreal> m_drop;
};

} // namespace zepla::ui
