// Tables and matrices: every cell laid out, columns as wide as their widest cell with the cells aligned in
// them, rows stacked by TeX's baseline skip plus the space a row ending asks for, and the whole centred on
// the math axis.
#include "typesetter/MTTypesetter.h"

#include <algorithm>

namespace zepla::math {

namespace {

// The smallest range holding both.
MTRange unionRange(MTRange a, MTRange b) {
    // The range starts at the smaller location and runs to the larger end. For example, {2, 3}
    // (end 5) and {7, 1} (end 8) give {2, 6}.
    const qint64 location = std::min(a.location, b.location);
    return {location, std::max(a.end(), b.end()) - location};
}

} // namespace

// The column count is the longest row's length, so shorter rows leave their trailing columns
// empty. Every cell is typeset before any row is built, because a column's width depends on all
// rows.
MTMathListDisplayPtr MTTypesetter::makeTable(const MTMathTable& table) {
    std::size_t numColumns = 0;
    for (const auto& row : table.cells())
        numColumns = std::max(numColumns, row.size());
    // No row has a cell, so the result is an empty display that still carries the table's range.
    if (numColumns == 0)
        return MTNodePool::make<MTMathListDisplay>(std::vector<MTDisplayPtr>{}, table.indexRange());

    std::vector<qreal> columnWidths(numColumns, 0);
    const auto cells = typesetCells(table, columnWidths);
    std::vector<MTMathListDisplayPtr> rows;
    rows.reserve(cells.size());
    for (const auto& row : cells)
        rows.push_back(makeRowWithColumns(row, table, columnWidths));
    positionRows(rows, table);
    auto display = MTNodePool::make<MTMathListDisplay>(std::vector<MTDisplayPtr>(rows.begin(), rows.end()),
                                                       table.indexRange());
    // The space below the last row belongs to the table's depth.
    if (const qreal below = table.rowSpacing(int(rows.size() - 1)).inPoints(styleFont()->fontSize());
        below > 0)
        display->setDescent(display->descent() + below);
    display->setPosition(m_currentPosition);
    return display;
}

// Each cell is laid out as a finished line in the current fonts and style. columnWidths grows in
// place to the widest cell of each column, so it needs an entry for every index of the longest
// row.
std::vector<std::vector<MTDisplayPtr>> MTTypesetter::typesetCells(const MTMathTable& table,
                                                                  std::vector<qreal>& columnWidths) {
    std::vector<std::vector<MTDisplayPtr>> rows;
    rows.reserve(table.cells().size());
    for (const auto& row : table.cells()) {
        std::vector<MTDisplayPtr> cells;
        cells.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            auto cell = layoutFinalizedLine(row[i], m_fonts, m_style);
            columnWidths[i] = std::max(columnWidths[i], cell->width());
            cells.push_back(std::move(cell));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

MTMathListDisplayPtr MTTypesetter::makeRowWithColumns(const std::vector<MTDisplayPtr>& cols,
                                                      const MTMathTable& table,
                                                      const std::vector<qreal>& columnWidths) {
    // The table gives its column spacing in mu; multiplying by the font's mu unit turns it into
    // points.
    const qreal columnSpacing = table.interColumnSpacing() * styleFont()->mathTable()->muUnit();
    qreal columnStart = 0;
    MTRange rowRange{MTRange::notFound, 0};
    for (std::size_t i = 0; i < cols.size(); ++i) {
        MTDisplay& cell = *cols[i];
        const qreal colWidth = columnWidths[i];
        qreal offset = 0;
        // The offset places the cell inside its column. In a column 10 wide, a cell 6 wide starts
        // at 0 when left-aligned, 2 when centred and 4 when right-aligned.
        switch (table.getAlignment(int(i))) {
        case MTColumnAlignment::left:
            break;
        case MTColumnAlignment::center:
            offset = (colWidth - cell.width()) / 2;
            break;
        case MTColumnAlignment::right:
            offset = colWidth - cell.width();
            break;
        }
        // The first cell's range is taken as it is; each later cell widens the row's range by
        // union.
        rowRange = rowRange.location == MTRange::notFound ? cell.range() : unionRange(rowRange, cell.range());
        cell.setPosition(QPointF(columnStart + offset, 0));
        columnStart += colWidth + columnSpacing;
    }
    return MTNodePool::make<MTMathListDisplay>(cols, rowRange);
}

void MTTypesetter::positionRows(const std::vector<MTMathListDisplayPtr>& rows, const MTMathTable& table) {
    if (rows.empty())
        return;
    const qreal size = styleFont()->fontSize();
    const qreal openup = table.interRowAdditionalSpacing() * kJotMultiplier * size;
    const qreal baselineSkip = openup + kBaseLineSkipMultiplier * size;
    const qreal lineSkip = openup + kLineSkipMultiplier * size;
    const qreal lineSkipLimit = openup + kLineSkipLimitMultiplier * size;

    // Rows stack downward, so y goes negative. The first row's baseline sits at 0 until the final
    // shift.
    qreal y = 0;
    rows.front()->setPosition(QPointF(0, 0));
    const qreal ascent = rows.front()->ascent();
    qreal previousDescent = rows.front()->descent();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        MTMathListDisplay& row = *rows[i];
        qreal skip = baselineSkip;
        // When the baseline skip would leave less than the limit between the previous row's bottom
        // and this row's top, the rows are set a fixed line skip apart instead. For example, with
        // a skip of 12, a descent of 3, an ascent of 8 and a limit of 2, the gap of 1 is too
        // small, so skip becomes 11 plus the line skip.
        if (skip - (previousDescent + row.ascent()) < lineSkipLimit)
            skip = previousDescent + row.ascent() + lineSkip;
        // A row ending "\\[<length>]" adds its length below the row, after the skip is settled.
        y -= skip + table.rowSpacing(int(i - 1)).inPoints(size);
        row.setPosition(QPointF(0, y));
        previousDescent = row.descent();
    }
    // The stack's depth below the first baseline: down to the last baseline, then that row's
    // descent, then any space its ending asks for.
    const qreal descent = -y + previousDescent + table.rowSpacing(int(rows.size() - 1)).inPoints(size);
    // The stack's centre lies at half of ascent minus descent; subtracting the axis height brings
    // the centre onto the axis. For example, ascent 10, descent 30 and axis 2.5 give a shift of
    // −12.5, which moves every row up 12.5.
    const qreal shiftDown = 0.5 * (ascent - descent) - styleFont()->mathTable()->axisHeight();
    for (const auto& row : rows)
        row->setPosition(row->position() - QPointF(0, shiftDown));
}

} // namespace zepla::math
