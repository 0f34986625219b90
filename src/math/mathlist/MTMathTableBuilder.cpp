// Environments and tables: MTMathAtomFactory::table(environment, rows, error).
#include "mathlist/MTMathAtomFactory.h"

#include <algorithm>

namespace zepla::math {

namespace {

// Keeps the first error: a later call leaves an existing error untouched, so the caller sees the
// earliest failure.
void setError(std::optional<MTParseError>& error, MTParseErrors kind, const QString& message) {
    if (!error)
        error = MTParseError(kind, message);
}

// Sets alignments for columns 0, 1, ... in list order; columns past the end of the list keep the
// table's default.
void alignColumns(MTMathTable& table, std::initializer_list<MTColumnAlignment> alignments) {
    int column = 0;
    for (MTColumnAlignment a : alignments)
        table.setAlignment(a, column++);
}

// Inserts one atom object at the front of every cell.
void prefixEveryCell(MTMathTable& table, const MTMathAtomPtr& atom) {
    // Every cell must be non-null; table() replaces null cells with empty lists before calling
    // this.
    for (auto& row : table.cells())
        for (auto& cell : row)
            cell->insert(atom, 0);
}

} // namespace

MTMathAtomPtr MTMathAtomFactory::table(const std::optional<QString>& environment,
                                       const std::vector<std::vector<MTMathListPtr>>& rows,
                                       std::optional<MTParseError>& error,
                                       const std::vector<MTLength>& rowSpacings) {
    // Null input cells become fresh empty lists, so every cell can take an inserted atom later.
    auto table = std::make_shared<MTMathTable>(environment);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            table->setCell(rows[r][c] ? rows[r][c] : std::make_shared<MTMathList>(), static_cast<int>(r),
                           static_cast<int>(c));
    // Spacings beyond the row count are ignored and zero spacings are not stored, so writeTable
    // writes no size for them.
    for (std::size_t r = 0; r < std::min(rowSpacings.size(), rows.size()); ++r)
        if (!rowSpacings[r].isZero())
            table->setRowSpacing(static_cast<int>(r), rowSpacings[r]);
    // Read after the cells are set, so it reflects the rows as given; the column checks below
    // compare against it.
    const int columns = table->numColumns();

    // With no environment, every column is left-aligned with no gap between columns, and no
    // wrapper atom is added.
    if (!environment) {
        table->setInterColumnSpacing(0);
        table->setInterRowAdditionalSpacing(1);
        for (int i = 0; i < columns; ++i)
            table->setAlignment(MTColumnAlignment::left, i);
        return table;
    }

    const QString& env = *environment;
    const auto& matrices = matrixEnvs();
    if (auto it = matrices.find(env); it != matrices.end()) {
        // Every matrix variant is renamed "matrix", so writeTable writes \begin{matrix} and drops
        // the style atom prefixed below. The variant's own delimiters survive only in the wrapper.
        table->setEnvironment(QStringLiteral("matrix"));
        table->setInterColumnSpacing(18);
        table->setInterRowAdditionalSpacing(0);
        prefixEveryCell(*table, std::make_shared<MTMathStyle>(MTLineStyle::text));
        const QStringList& delims = it->second;
        // Two delimiter names wrap the table in an inner with those boundaries; for example,
        // pmatrix gives "(" and ")" round a matrix table. Plain matrix has no names and is
        // returned bare.
        if (delims.size() == 2) {
            auto inner = std::make_shared<MTInner>();
            inner->setLeftBoundary(boundaryForDelimiter(delims[0]));
            inner->setRightBoundary(boundaryForDelimiter(delims[1]));
            inner->setInnerList(std::make_shared<MTMathList>(MTMathAtomPtr(table)));
            return inner;
        }
        return table;
    }

    if (env == u"eqalign" || env == u"split" || env == u"aligned") {
        // A wrong column count records the error, unless one is already set, and returns null.
        if (columns != 2) {
            setError(error, MTParseErrors::invalidNumColumns, env + QStringLiteral(" environment can only have 2 columns"));
            return nullptr;
        }
        table->setInterColumnSpacing(0);
        table->setInterRowAdditionalSpacing(1);
        alignColumns(*table, {MTColumnAlignment::right, MTColumnAlignment::left});
        // So that an operator starting the second cell is not the first atom of its list.
        auto spacer = std::make_shared<MTMathAtom>(MTMathAtomType::ordinary, QString());
        // Only rows with a second cell get the spacer, and the same atom object is shared by all
        // of them.
        for (auto& row : table->cells())
            if (row.size() > 1)
                row[1]->insert(spacer, 0);
        return table;
    }

    if (env == u"displaylines" || env == u"gather") {
        if (columns != 1) {
            setError(error, MTParseErrors::invalidNumColumns, env + QStringLiteral(" environment can only have 1 column"));
            return nullptr;
        }
        table->setInterColumnSpacing(0);
        table->setInterRowAdditionalSpacing(1);
        alignColumns(*table, {MTColumnAlignment::center});
        return table;
    }

    if (env == u"eqnarray") {
        if (columns != 3) {
            setError(error, MTParseErrors::invalidNumColumns, env + QStringLiteral(" environment can only have 3 columns"));
            return nullptr;
        }
        table->setInterColumnSpacing(18);
        table->setInterRowAdditionalSpacing(1);
        alignColumns(*table, {MTColumnAlignment::right, MTColumnAlignment::center, MTColumnAlignment::left});
        return table;
    }

    if (env == u"cases") {
        if (columns != 2) {
            setError(error, MTParseErrors::invalidNumColumns, QStringLiteral("cases environment can only have 2 columns"));
            return nullptr;
        }
        table->setInterColumnSpacing(18);
        table->setInterRowAdditionalSpacing(0);
        alignColumns(*table, {MTColumnAlignment::left, MTColumnAlignment::left});
        prefixEveryCell(*table, std::make_shared<MTMathStyle>(MTLineStyle::text));
        // This shape ("{" and "." round a space and the table) is exactly what casesTable in the
        // writer matches, so a change here needs the same change there.
        auto inner = std::make_shared<MTInner>();
        inner->setLeftBoundary(boundaryForDelimiter(u"{"));
        inner->setRightBoundary(boundaryForDelimiter(u"."));
        auto innerList = std::make_shared<MTMathList>();
        innerList->add(atomForLatexSymbol(u","));
        innerList->add(table);
        inner->setInnerList(innerList);
        return inner;
    }

    // Any environment name not matched above is an error.
    setError(error, MTParseErrors::invalidEnv, QStringLiteral("Unknown environment ") + env);
    return nullptr;
}

} // namespace zepla::math
