// Column widths and baselines of an answer's table from the words and formulas of its cells.
#include "ui/markdown/TableColumns.h"

#include "ui/markdown/InlineFormulaObject.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zepla::ui {

namespace {

struct Extent {
    qreal least = 0;
    qreal natural = 0;
};

// The widest unbreakable piece of a block (words are cut at white space only; a formula and the text glued
// to it are one piece) and the block's width on one line.
Extent measure(const QTextBlock& block) {
    Extent extent;
    qreal piece = 0;
    qreal line = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.objectType() == InlineFormulaObject::objectType) {
            const qreal width = InlineFormulaObject::width(format) * fragment.length();
            piece += width;
            line += width;
            continue;
        }
        const QFontMetricsF metrics(format.font());
        const QString text = fragment.text();
        line += metrics.horizontalAdvance(text);
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !text[i].isSpace())
                continue;
            piece += metrics.horizontalAdvance(text.mid(start, i - start));
            if (i < text.size()) {
                extent.least = std::max(extent.least, piece);
                piece = 0;
            }
            start = i + 1;
        }
    }
    extent.least = std::max(extent.least, piece);
    extent.natural = line;
    return extent;
}

} // namespace

TableColumns::TableColumns(QTextTable& table, qreal gap)
    : m_table(&table), m_least(std::size_t(table.columns()), 0), m_natural(std::size_t(table.columns()), 0),
      m_drop(std::size_t(table.rows() * table.columns()), 0) {
    for (int row = 0; row < table.rows(); ++row) {
        for (int column = 0; column < table.columns(); ++column) {
            QTextTableCell cell = table.cellAt(row, column);
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            m_topPadding.push_back(format.topPadding());
            // The drop does the aligning, from the top of the row.
            format.setVerticalAlignment(QTextCharFormat::AlignTop);
            cell.setFormat(format);
        }
    }
    for (int column = 0; column < table.columns(); ++column) {
        const qreal after = column + 1 < table.columns() ? gap : 0;
        for (int row = 0; row < table.rows(); ++row) {
            const QTextTableCell cell = table.cellAt(row, column);
            for (QTextBlock block = cell.firstCursorPosition().block();
                 block.isValid() && block.position() <= cell.lastCursorPosition().position();
                 block = block.next()) {
                const Extent extent = measure(block);
                // Whole pixels and one to spare, so that measuring and laying out never disagree by a hair.
                m_least[column] = std::max(m_least[column], std::ceil(extent.least) + 1 + after);
                m_natural[column] = std::max(m_natural[column], std::ceil(extent.natural) + 1 + after);
            }
        }
    }
}

void TableColumns::fit(qreal width) {
    const qreal least = std::accumulate(m_least.begin(), m_least.end(), qreal(0));
    const qreal natural = std::accumulate(m_natural.begin(), m_natural.end(), qreal(0));
    // Each column between its bounds in proportion to what it would take beyond its least width.
    const qreal share =
        natural > least ? std::clamp((width - least) / (natural - least), qreal(0), qreal(1)) : 1;
    std::vector<qreal> widths(m_least.size());
    for (std::size_t column = 0; column < widths.size(); ++column)
        widths[column] = std::floor(m_least[column] + share * (m_natural[column] - m_least[column]));
    if (widths == m_fitted)
        return;
    m_fitted = widths;
    QList<QTextLength> constraints;
    constraints.reserve(qsizetype(widths.size()));
    for (const qreal w : widths)
        constraints.append(QTextLength(QTextLength::FixedLength, w));
    QTextTableFormat format = m_table->format();
    format.setColumnWidthConstraints(constraints);
    m_table->setFormat(format);
    alignBaselines(width);
}

void TableColumns::alignBaselines(qreal width) {
    QTextDocument* document = m_table->document();
    document->setTextWidth(width);
    const int columns = m_table->columns();
    // The paddings change as one edit, laid out once at its end rather than once for each cell, however
    // many rows the table has; a row's baselines do not depend on the paddings of the rows above it.
    QTextCursor edit(document);
    edit.beginEditBlock();
    for (int row = 0; row < m_table->rows(); ++row) {
        // The first line's baseline of each cell below the cell's top, without the drop given before.
        std::vector<qreal> baselines(std::size_t(columns), -1);
        qreal lowest = 0;
        for (int column = 0; column < columns; ++column) {
            const QTextBlock block = m_table->cellAt(row, column).firstCursorPosition().block();
            const QTextLayout* layout = block.layout();
            if (!layout || layout->lineCount() == 0 || block.text().isEmpty())
                continue;
            const QTextLine first = layout->lineAt(0);
            baselines[column] = first.y() + first.ascent();
            lowest = std::max(lowest, baselines[column]);
        }
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = std::size_t(row * columns + column);
            const qreal drop = baselines[column] < 0 ? 0 : lowest - baselines[column];
            if (qAbs(drop - m_drop[index]) < 0.01)
                continue;
            m_drop[index] = drop;
            QTextTableCell cell = m_table->cellAt(row, column);
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setTopPadding(m_topPadding[index] + drop);
            cell.setFormat(format);
        }
    }
    edit.endEditBlock();
}

} // namespace zepla::ui
