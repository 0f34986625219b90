/*
 * Implements the atoms of a math list and the list itself. Each atom kind has copy(), which
 * deep-copies scripts and child lists, and shallowCopy(), which shares them; every node made here
 * comes from MTNodePool. finalized() builds a new tree: finalizedBase() shallow-copies an atom and
 * swaps in finalized scripts, and the subclasses that override it then replace their own child
 * lists the same way. MTMathList::finalized() walks the atoms in order, fills unset index ranges,
 * turns binary operators unary by their neighbours and fuses runs of numbers. Script setters,
 * boundary setters and list insertion throw MTMathException on atoms they refuse.
 */
#include "mathlist/MTMathList.h"

#include "mathlist/MTNodePool.h"

#include <cstdio>

namespace zepla::math {

namespace {

// A missing vector and an empty one both come back null, so m_fusedAtoms is null whenever nothing
// is fused; the atom pointers inside are shared, not copied.
std::unique_ptr<std::vector<MTMathAtomPtr>> copyOf(const std::unique_ptr<std::vector<MTMathAtomPtr>>& atoms) {
    if (!atoms || atoms->empty())
        return nullptr;
    return std::make_unique<std::vector<MTMathAtomPtr>>(*atoms);
}

} // namespace

// --- MTMathException -------------------------------------------------------------------------

MTMathException::MTMathException(const QString& reason)
    : std::runtime_error(reason.toStdString()), m_reason(reason) {}

// --- MTMathAtom ------------------------------------------------------------------------------

MTMathAtom::MTMathAtom() = default;

// A radical never keeps a nucleus; its value is dropped here and again in setNucleus().
MTMathAtom::MTMathAtom(MTMathAtomType type, const QString& value)
    : m_type(type), m_nucleus(type == MTMathAtomType::radical ? QString() : value) {}

// Deep copy: the scripts become new lists of copied atoms, while the fused atoms still point at
// the same atom objects.
MTMathAtom::MTMathAtom(const MTMathAtom& other)
    : m_type(other.m_type), m_fontStyle(other.m_fontStyle),
      m_subScript(MTMathList::deepCopy(other.m_subScript)),
      m_superScript(MTMathList::deepCopy(other.m_superScript)), m_nucleus(other.m_nucleus),
      m_indexRange(other.m_indexRange), m_fusedAtoms(copyOf(other.m_fusedAtoms)) {}

// Shallow copy: the scripts are shared with the original, so a change to a script list through
// either atom shows in both.
MTMathAtom::MTMathAtom(const MTMathAtom& other, ShallowTag)
    : m_type(other.m_type), m_fontStyle(other.m_fontStyle), m_subScript(other.m_subScript),
      m_superScript(other.m_superScript), m_nucleus(other.m_nucleus), m_indexRange(other.m_indexRange),
      m_fusedAtoms(copyOf(other.m_fusedAtoms)) {}

MTMathAtom::~MTMathAtom() = default;

void MTMathAtom::setSubScript(MTMathListPtr list) {
    // On a refused list the old script is cleared before the throw, so the atom is left with no
    // subscript. Passing null is always accepted and clears it.
    if (list && !isScriptAllowed()) {
        m_subScript.reset();
        throw MTMathException(QStringLiteral("Subscripts not allowed for atom of type ") +
                              zepla::math::description(m_type));
    }
    m_subScript = std::move(list);
}

void MTMathAtom::setSuperScript(MTMathListPtr list) {
    if (list && !isScriptAllowed()) {
        m_superScript.reset();
        throw MTMathException(QStringLiteral("Superscripts not allowed for atom of type ") +
                              zepla::math::description(m_type));
    }
    m_superScript = std::move(list);
}

// Returns a shared empty vector when nothing is fused, so callers can iterate without a null
// check.
const std::vector<MTMathAtomPtr>& MTMathAtom::fusedAtoms() const {
    static const std::vector<MTMathAtomPtr> none;
    return m_fusedAtoms ? *m_fusedAtoms : none;
}

// An empty vector is stored as null, the same rule copyOf() keeps.
void MTMathAtom::setFusedAtoms(std::vector<MTMathAtomPtr> atoms) {
    if (atoms.empty())
        m_fusedAtoms.reset();
    else
        m_fusedAtoms = std::make_unique<std::vector<MTMathAtomPtr>>(std::move(atoms));
}

void MTMathAtom::setNucleus(const QString& nucleus) {
    m_nucleus = m_type == MTMathAtomType::radical ? QString() : nucleus;
}

MTMathAtomPtr MTMathAtom::copy() const {
    return MTNodePool::make<MTMathAtom>(*this);
}

MTMathAtomPtr MTMathAtom::shallowCopy() const {
    return MTNodePool::make<MTMathAtom>(*this, ShallowTag{});
}

// The common first step of finalized(): a shallow copy whose scripts are then replaced by
// finalized copies, so the original's lists never change. Subclasses that override finalized()
// replace their own child lists afterwards.
MTMathAtomPtr MTMathAtom::finalizedBase() const {
    MTMathAtomPtr node = shallowCopy();
    node->setSuperScript(finalizedList(m_superScript));
    node->setSubScript(finalizedList(m_subScript));
    return node;
}

MTMathAtomPtr MTMathAtom::finalized() const {
    return finalizedBase();
}

QString MTMathAtom::scriptsDescription() const {
    QString s;
    if (m_superScript)
        s += QStringLiteral("^{") + m_superScript->description() + QLatin1Char('}');
    if (m_subScript)
        s += QStringLiteral("_{") + m_subScript->description() + QLatin1Char('}');
    return s;
}

QString MTMathAtom::description() const {
    return m_nucleus + scriptsDescription();
}

QString MTMathAtom::string() const {
    QString s = m_nucleus;
    if (m_superScript)
        s += QStringLiteral("^{") + m_superScript->string() + QLatin1Char('}');
    if (m_subScript)
        s += QStringLiteral("_{") + m_subScript->string() + QLatin1Char('}');
    return s;
}

// Merges a following atom of the same type into this one. The first fuse stores a copy of this
// atom as it was, then other is appended (or other's own fused atoms, keeping the list flat), the
// nuclei are joined and the index lengths added. Example: "1" of length 1 fused with "2" of length
// 1 gives nucleus "12", length 2, fused atoms [1, 2]. This atom must have no scripts; it takes
// over other's scripts.
void MTMathAtom::fuse(const MTMathAtomPtr& other) {
    if (!other || m_subScript || m_superScript || m_type != other->m_type) {
        // Mismatched or scripted atoms are left unchanged; the only report is a line on standard
        // output.
        std::puts("Can't fuse these 2 atoms");
        return;
    }
    if (!m_fusedAtoms)
        m_fusedAtoms = std::make_unique<std::vector<MTMathAtomPtr>>();
    if (m_fusedAtoms->empty())
        m_fusedAtoms->push_back(MTNodePool::make<MTMathAtom>(*this));
    const std::vector<MTMathAtomPtr>& others = other->fusedAtoms();
    if (others.empty())
        m_fusedAtoms->push_back(other);
    else
        m_fusedAtoms->insert(m_fusedAtoms->end(), others.begin(), others.end());
    m_nucleus += other->m_nucleus;
    m_indexRange.length += other->m_indexRange.length;
    setSuperScript(other->m_superScript);
    setSubScript(other->m_subScript);
}

// A missing previous atom counts as not a binary operator, so a sign at the start of a list
// becomes unary.
bool isNotBinaryOperator(const MTMathAtom* previous) {
    return !previous || previous->isNotBinaryOperator();
}

// --- MTFraction ------------------------------------------------------------------------------

MTFraction::MTFraction(bool hasRule) : MTMathAtom(MTMathAtomType::fraction, QString()), m_hasRule(hasRule) {}

// The delimiter names are copied as strings; the numerator and denominator are deep-copied.
MTFraction::MTFraction(const MTFraction& other)
    : MTMathAtom(other), m_hasRule(other.m_hasRule), m_leftDelimiter(other.m_leftDelimiter),
      m_rightDelimiter(other.m_rightDelimiter), m_numerator(MTMathList::deepCopy(other.m_numerator)),
      m_denominator(MTMathList::deepCopy(other.m_denominator)) {}

MTFraction::MTFraction(const MTFraction& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_hasRule(other.m_hasRule), m_leftDelimiter(other.m_leftDelimiter),
      m_rightDelimiter(other.m_rightDelimiter), m_numerator(other.m_numerator),
      m_denominator(other.m_denominator) {}

MTMathAtomPtr MTFraction::copy() const {
    return MTNodePool::make<MTFraction>(*this);
}

MTMathAtomPtr MTFraction::shallowCopy() const {
    return MTNodePool::make<MTFraction>(*this, ShallowTag{});
}

// The new node gets finalized numerator and denominator lists; the original keeps its own lists.
MTMathAtomPtr MTFraction::finalized() const {
    auto node = std::static_pointer_cast<MTFraction>(finalizedBase());
    node->m_numerator = finalizedList(m_numerator);
    node->m_denominator = finalizedList(m_denominator);
    return node;
}

QString MTFraction::description() const {
    QString s = m_hasRule ? QStringLiteral("\\frac") : QStringLiteral("\\atop");
    if (!m_leftDelimiter.isEmpty())
        s += QLatin1Char('[') + m_leftDelimiter + QLatin1Char(']');
    if (!m_rightDelimiter.isEmpty())
        s += QLatin1Char('[') + m_rightDelimiter + QLatin1Char(']');
    // A missing list is written as "placeholder" rather than left out.
    s += QLatin1Char('{') + (m_numerator ? m_numerator->description() : QStringLiteral("placeholder")) +
         QStringLiteral("}{") +
         (m_denominator ? m_denominator->description() : QStringLiteral("placeholder")) + QLatin1Char('}');
    return s + scriptsDescription();
}

// --- MTRadical -------------------------------------------------------------------------------

MTRadical::MTRadical() : MTMathAtom(MTMathAtomType::radical, QString()) {}

// m_nucleus is cleared again after the base copy, keeping the base constructor's rule that a
// radical has no nucleus.
MTRadical::MTRadical(const MTRadical& other)
    : MTMathAtom(other), m_radicand(MTMathList::deepCopy(other.m_radicand)),
      m_degree(MTMathList::deepCopy(other.m_degree)) {
    m_nucleus.clear();
}

MTRadical::MTRadical(const MTRadical& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_radicand(other.m_radicand), m_degree(other.m_degree) {
    m_nucleus.clear();
}

MTMathAtomPtr MTRadical::copy() const {
    return MTNodePool::make<MTRadical>(*this);
}

MTMathAtomPtr MTRadical::shallowCopy() const {
    return MTNodePool::make<MTRadical>(*this, ShallowTag{});
}

MTMathAtomPtr MTRadical::finalized() const {
    auto node = std::static_pointer_cast<MTRadical>(finalizedBase());
    node->m_radicand = finalizedList(m_radicand);
    node->m_degree = finalizedList(m_degree);
    return node;
}

QString MTRadical::description() const {
    QString s = QStringLiteral("\\sqrt");
    if (m_degree)
        s += QLatin1Char('[') + m_degree->description() + QLatin1Char(']');
    if (m_radicand)
        s += QLatin1Char('{') + m_radicand->description() + QLatin1Char('}');
    return s + scriptsDescription();
}

// --- MTLargeOperator -------------------------------------------------------------------------

MTLargeOperator::MTLargeOperator(const QString& value, bool limits)
    : MTMathAtom(MTMathAtomType::largeOperator, value), m_limits(limits) {}

MTLargeOperator::MTLargeOperator(const MTLargeOperator& other)
    : MTMathAtom(other), m_limits(other.m_limits) {}

MTLargeOperator::MTLargeOperator(const MTLargeOperator& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_limits(other.m_limits) {}

MTMathAtomPtr MTLargeOperator::copy() const {
    return MTNodePool::make<MTLargeOperator>(*this);
}

MTMathAtomPtr MTLargeOperator::shallowCopy() const {
    return MTNodePool::make<MTLargeOperator>(*this, ShallowTag{});
}

// --- MTInner ---------------------------------------------------------------------------------

namespace {
// A missing boundary is replaced by a default-constructed atom, so a copied inner always has both
// boundaries; a present boundary is deep-copied, even in a shallow copy.
MTMathAtomPtr boundaryCopy(const MTMathAtomPtr& boundary) {
    return boundary ? MTNodePool::make<MTMathAtom>(*boundary) : MTNodePool::make<MTMathAtom>();
}
} // namespace

MTInner::MTInner() : MTMathAtom(MTMathAtomType::inner, QString()) {}

MTInner::MTInner(const MTInner& other)
    : MTMathAtom(other), m_innerList(MTMathList::deepCopy(other.m_innerList)),
      m_leftBoundary(boundaryCopy(other.m_leftBoundary)),
      m_rightBoundary(boundaryCopy(other.m_rightBoundary)), m_middle(other.m_middle) {}

MTInner::MTInner(const MTInner& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_innerList(other.m_innerList),
      m_leftBoundary(boundaryCopy(other.m_leftBoundary)),
      m_rightBoundary(boundaryCopy(other.m_rightBoundary)), m_middle(other.m_middle) {}

void MTInner::setLeftBoundary(MTMathAtomPtr atom) {
    // Only boundary atoms are accepted; on a refused atom the old boundary is cleared before the
    // throw. Null clears it.
    if (atom && atom->type() != MTMathAtomType::boundary) {
        m_leftBoundary.reset();
        throw MTMathException(QStringLiteral("Left boundary must be of type .boundary"));
    }
    m_leftBoundary = std::move(atom);
}

void MTInner::setRightBoundary(MTMathAtomPtr atom) {
    if (atom && atom->type() != MTMathAtomType::boundary) {
        m_rightBoundary.reset();
        throw MTMathException(QStringLiteral("Right boundary must be of type .boundary"));
    }
    m_rightBoundary = std::move(atom);
}

MTMathAtomPtr MTInner::copy() const {
    return MTNodePool::make<MTInner>(*this);
}

MTMathAtomPtr MTInner::shallowCopy() const {
    return MTNodePool::make<MTInner>(*this, ShallowTag{});
}

MTMathAtomPtr MTInner::finalized() const {
    auto node = std::static_pointer_cast<MTInner>(finalizedBase());
    node->m_innerList = finalizedList(m_innerList);
    return node;
}

QString MTInner::description() const {
    // A \middle inner is described by its left boundary alone; the inner list and the right
    // boundary are left out.
    if (m_middle)
        return QStringLiteral("\\middle[") + (m_leftBoundary ? m_leftBoundary->nucleus() : QString()) +
               QLatin1Char(']') + scriptsDescription();
    QString s = QStringLiteral("\\inner");
    if (m_leftBoundary)
        s += QLatin1Char('[') + m_leftBoundary->nucleus() + QLatin1Char(']');
    s += QLatin1Char('{') + (m_innerList ? m_innerList->description() : QString()) + QLatin1Char('}');
    if (m_rightBoundary)
        s += QLatin1Char('[') + m_rightBoundary->nucleus() + QLatin1Char(']');
    return s + scriptsDescription();
}

// --- Atoms with one inner list ---------------------------------------------------------------

MTInnerListAtom::MTInnerListAtom(MTMathAtomType type, const QString& value) : MTMathAtom(type, value) {}

MTInnerListAtom::MTInnerListAtom(const MTInnerListAtom& other)
    : MTMathAtom(other), m_innerList(MTMathList::deepCopy(other.m_innerList)) {}

MTInnerListAtom::MTInnerListAtom(const MTInnerListAtom& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_innerList(other.m_innerList) {}

MTMathAtomPtr MTInnerListAtom::finalized() const {
    auto node = std::static_pointer_cast<MTInnerListAtom>(finalizedBase());
    node->m_innerList = finalizedList(m_innerList);
    return node;
}

MTOverLine::MTOverLine() : MTInnerListAtom(MTMathAtomType::overline, QString()) {}
MTOverLine::MTOverLine(const MTOverLine& other) : MTInnerListAtom(other) {}
MTOverLine::MTOverLine(const MTOverLine& other, ShallowTag tag) : MTInnerListAtom(other, tag) {}
MTMathAtomPtr MTOverLine::copy() const {
    return MTNodePool::make<MTOverLine>(*this);
}
MTMathAtomPtr MTOverLine::shallowCopy() const {
    return MTNodePool::make<MTOverLine>(*this, ShallowTag{});
}
MTMathAtomPtr MTOverLine::finalized() const {
    // The copy constructor: scripts deep-copied but not finalized; then the inner list finalized.
    auto node = MTNodePool::make<MTOverLine>(*this, ShallowTag{});
    node->m_superScript = MTMathList::deepCopy(m_superScript);
    node->m_subScript = MTMathList::deepCopy(m_subScript);
    node->m_innerList = finalizedList(m_innerList);
    return node;
}

MTUnderLine::MTUnderLine() : MTInnerListAtom(MTMathAtomType::underline, QString()) {}
MTUnderLine::MTUnderLine(const MTUnderLine& other) : MTInnerListAtom(other) {}
MTUnderLine::MTUnderLine(const MTUnderLine& other, ShallowTag tag) : MTInnerListAtom(other, tag) {}
MTMathAtomPtr MTUnderLine::copy() const {
    return MTNodePool::make<MTUnderLine>(*this);
}
MTMathAtomPtr MTUnderLine::shallowCopy() const {
    return MTNodePool::make<MTUnderLine>(*this, ShallowTag{});
}

MTAccent::MTAccent(const QString& value) : MTInnerListAtom(MTMathAtomType::accent, value) {}
MTAccent::MTAccent(const MTAccent& other) : MTInnerListAtom(other), m_wide(other.m_wide) {}
MTAccent::MTAccent(const MTAccent& other, ShallowTag tag)
    : MTInnerListAtom(other, tag), m_wide(other.m_wide) {}
MTMathAtomPtr MTAccent::copy() const {
    return MTNodePool::make<MTAccent>(*this);
}
MTMathAtomPtr MTAccent::shallowCopy() const {
    return MTNodePool::make<MTAccent>(*this, ShallowTag{});
}

// --- MTMathSpace, MTMathStyle ----------------------------------------------------------------

MTMathSpace::MTMathSpace(double space) : MTMathAtom(MTMathAtomType::space, QString()), m_space(space) {}
MTMathSpace::MTMathSpace(const MTMathSpace& other) : MTMathAtom(other), m_space(other.m_space) {}
MTMathSpace::MTMathSpace(const MTMathSpace& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_space(other.m_space) {}
MTMathAtomPtr MTMathSpace::copy() const {
    return MTNodePool::make<MTMathSpace>(*this);
}
MTMathAtomPtr MTMathSpace::shallowCopy() const {
    return MTNodePool::make<MTMathSpace>(*this, ShallowTag{});
}

MTMathStyle::MTMathStyle(MTLineStyle style) : MTMathAtom(MTMathAtomType::style, QString()), m_style(style) {}
MTMathStyle::MTMathStyle(const MTMathStyle& other) : MTMathAtom(other), m_style(other.m_style) {}
MTMathStyle::MTMathStyle(const MTMathStyle& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_style(other.m_style) {}
MTMathAtomPtr MTMathStyle::copy() const {
    return MTNodePool::make<MTMathStyle>(*this);
}
MTMathAtomPtr MTMathStyle::shallowCopy() const {
    return MTNodePool::make<MTMathStyle>(*this, ShallowTag{});
}

// --- Colour atoms ----------------------------------------------------------------------------

MTColorAtom::MTColorAtom(MTMathAtomType type) : MTInnerListAtom(type, QString()) {}
MTColorAtom::MTColorAtom(const MTColorAtom& other)
    : MTInnerListAtom(other), m_colorString(other.m_colorString) {}
MTColorAtom::MTColorAtom(const MTColorAtom& other, ShallowTag tag)
    : MTInnerListAtom(other, tag), m_colorString(other.m_colorString) {}

// The command follows the atom type: textcolor and colorBox have their own, and any other type
// writes \color. Example: a textcolor atom with colour "red" and an inner list whose string is x
// gives \textcolor{red}{x}.
QString MTColorAtom::string() const {
    QString command;
    switch (m_type) {
    case MTMathAtomType::textcolor:
        command = QStringLiteral("\\textcolor{");
        break;
    case MTMathAtomType::colorBox:
        command = QStringLiteral("\\colorbox{");
        break;
    default:
        command = QStringLiteral("\\color{");
        break;
    }
    return command + m_colorString + QStringLiteral("}{") +
           (m_innerList ? m_innerList->string() : QString()) + QLatin1Char('}');
}

MTMathColor::MTMathColor() : MTColorAtom(MTMathAtomType::color) {}
MTMathColor::MTMathColor(const MTMathColor& other) : MTColorAtom(other) {}
MTMathColor::MTMathColor(const MTMathColor& other, ShallowTag tag) : MTColorAtom(other, tag) {}
MTMathAtomPtr MTMathColor::copy() const {
    return MTNodePool::make<MTMathColor>(*this);
}
MTMathAtomPtr MTMathColor::shallowCopy() const {
    return MTNodePool::make<MTMathColor>(*this, ShallowTag{});
}

MTMathTextColor::MTMathTextColor() : MTColorAtom(MTMathAtomType::textcolor) {}
MTMathTextColor::MTMathTextColor(const MTMathTextColor& other) : MTColorAtom(other) {}
MTMathTextColor::MTMathTextColor(const MTMathTextColor& other, ShallowTag tag) : MTColorAtom(other, tag) {}
MTMathAtomPtr MTMathTextColor::copy() const {
    return MTNodePool::make<MTMathTextColor>(*this);
}
MTMathAtomPtr MTMathTextColor::shallowCopy() const {
    return MTNodePool::make<MTMathTextColor>(*this, ShallowTag{});
}

MTMathColorbox::MTMathColorbox() : MTColorAtom(MTMathAtomType::colorBox) {}
MTMathColorbox::MTMathColorbox(const MTMathColorbox& other) : MTColorAtom(other) {}
MTMathColorbox::MTMathColorbox(const MTMathColorbox& other, ShallowTag tag) : MTColorAtom(other, tag) {}
MTMathAtomPtr MTMathColorbox::copy() const {
    return MTNodePool::make<MTMathColorbox>(*this);
}
MTMathAtomPtr MTMathColorbox::shallowCopy() const {
    return MTNodePool::make<MTMathColorbox>(*this, ShallowTag{});
}

// --- MTMathTable -----------------------------------------------------------------------------

MTMathTable::MTMathTable() : MTMathAtom(MTMathAtomType::table, QString()) {}

// A missing environment is stored as the empty string.
MTMathTable::MTMathTable(const std::optional<QString>& environment)
    : MTMathAtom(MTMathAtomType::table, QString()), m_environment(environment.value_or(QString())) {}

// Every cell list is deep-copied row by row, so the copy's cells can be edited independently.
MTMathTable::MTMathTable(const MTMathTable& other)
    : MTMathAtom(other), m_alignments(other.m_alignments), m_environment(other.m_environment),
      m_interColumnSpacing(other.m_interColumnSpacing),
      m_interRowAdditionalSpacing(other.m_interRowAdditionalSpacing), m_rowSpacings(other.m_rowSpacings) {
    m_cells.reserve(other.m_cells.size());
    for (const auto& row : other.m_cells) {
        std::vector<MTMathListPtr> newRow;
        newRow.reserve(row.size());
        for (const auto& cell : row)
            newRow.push_back(MTMathList::deepCopy(cell));
        m_cells.push_back(std::move(newRow));
    }
}

// The row vectors are copied, but their cell pointers still point at the same lists as the
// original's.
MTMathTable::MTMathTable(const MTMathTable& other, ShallowTag tag)
    : MTMathAtom(other, tag), m_alignments(other.m_alignments), m_cells(other.m_cells),
      m_environment(other.m_environment), m_interColumnSpacing(other.m_interColumnSpacing),
      m_interRowAdditionalSpacing(other.m_interRowAdditionalSpacing), m_rowSpacings(other.m_rowSpacings) {}

// Grows the grid as needed: missing rows are added empty, and the target row is padded with new
// empty lists up to the column. Example: on an empty table, setCell(l, 1, 2) adds rows 0 and 1,
// fills row 1 with two empty lists followed by l, and leaves row 0 with no cells.
void MTMathTable::setCell(MTMathListPtr list, int row, int column) {
    Q_ASSERT(row >= 0 && column >= 0);
    while (static_cast<int>(m_cells.size()) <= row)
        m_cells.emplace_back();
    auto& cells = m_cells[row];
    while (static_cast<int>(cells.size()) <= column)
        cells.push_back(MTNodePool::make<MTMathList>());
    cells[column] = std::move(list);
}

// Missing columns before the target are padded with center, the same default getAlignment()
// returns.
void MTMathTable::setAlignment(MTColumnAlignment alignment, int column) {
    Q_ASSERT(column >= 0);
    while (static_cast<int>(m_alignments.size()) <= column)
        m_alignments.push_back(MTColumnAlignment::center);
    m_alignments[column] = alignment;
}

MTColumnAlignment MTMathTable::getAlignment(int column) const {
    Q_ASSERT(column >= 0);
    return column < static_cast<int>(m_alignments.size()) ? m_alignments[column] : MTColumnAlignment::center;
}

MTLength MTMathTable::rowSpacing(int row) const {
    Q_ASSERT(row >= 0);
    // Rows past the stored spacings read as a default MTLength.
    return row < static_cast<int>(m_rowSpacings.size()) ? m_rowSpacings[row] : MTLength{};
}

void MTMathTable::setRowSpacing(int row, MTLength length) {
    Q_ASSERT(row >= 0);
    // The rows added by the resize in between get default lengths.
    if (static_cast<int>(m_rowSpacings.size()) <= row)
        m_rowSpacings.resize(row + 1);
    m_rowSpacings[row] = length;
}

// The width of the longest row, since rows may differ in length after setCell().
int MTMathTable::numColumns() const {
    std::size_t n = 0;
    for (const auto& row : m_cells)
        n = std::max(n, row.size());
    return static_cast<int>(n);
}

MTMathAtomPtr MTMathTable::copy() const {
    return MTNodePool::make<MTMathTable>(*this);
}

MTMathAtomPtr MTMathTable::shallowCopy() const {
    return MTNodePool::make<MTMathTable>(*this, ShallowTag{});
}

// finalizedBase() returns a shallow copy whose row vectors are its own, so assigning finalized
// lists into node's cells leaves this table's cells untouched.
MTMathAtomPtr MTMathTable::finalized() const {
    auto node = std::static_pointer_cast<MTMathTable>(finalizedBase());
    for (std::size_t r = 0; r < m_cells.size(); ++r)
        for (std::size_t c = 0; c < m_cells[r].size(); ++c)
            node->m_cells[r][c] = finalizedList(m_cells[r][c]);
    return node;
}

// --- MTMathList ------------------------------------------------------------------------------

MTMathList::MTMathList() = default;

MTMathList::MTMathList(std::vector<MTMathAtomPtr> atoms) : m_atoms(std::move(atoms)) {}

// A null atom is stored as given; add() would skip it.
MTMathList::MTMathList(MTMathAtomPtr atom) {
    m_atoms.push_back(std::move(atom));
}

// Each atom is copied through its virtual copy(), so subclasses keep their type; null slots stay
// null.
MTMathList::MTMathList(const MTMathList& other) {
    m_atoms.reserve(other.m_atoms.size());
    for (const auto& atom : other.m_atoms)
        m_atoms.push_back(atom ? atom->copy() : nullptr);
}

MTMathList::~MTMathList() = default;

// Null in, null out.
MTMathListPtr MTMathList::deepCopy(const MTMathList* list) {
    return list ? MTNodePool::make<MTMathList>(*list) : nullptr;
}

// Boundary atoms are refused in every list; null passes this check, but add() and insert() return
// early on null before asking.
bool MTMathList::isAtomAllowed(const MTMathAtom* atom) {
    return !atom || atom->type() != MTMathAtomType::boundary;
}

void MTMathList::add(const MTMathAtomPtr& atom) {
    if (!atom)
        return;
    if (!isAtomAllowed(atom.get()))
        throw MTMathException(
            QStringLiteral("Cannot add atom of type %1 into mathlist").arg(rawValue(atom->type())));
    m_atoms.push_back(atom);
}

void MTMathList::insert(const MTMathAtomPtr& atom, qsizetype index) {
    if (!atom)
        return;
    Q_ASSERT(index >= 0);
    // An index equal to the size appends. Any other out-of-range index fails the debug assertion;
    // in release builds it is ignored.
    if (index < 0 || index > static_cast<qsizetype>(m_atoms.size()))
        return;
    if (!isAtomAllowed(atom.get()))
        throw MTMathException(
            QStringLiteral("Cannot add atom of type %1 into mathlist").arg(rawValue(atom->type())));
    m_atoms.insert(m_atoms.begin() + index, atom);
}

void MTMathList::append(const MTMathList* list) {
    // When a list is appended to itself its atoms are copied first, so the insert never reads from
    // the vector it is growing. Example: [a, b] appended to itself gives [a, b, a, b].
    if (!list || list == this) {
        if (list == this) {
            const auto copy = m_atoms;
            m_atoms.insert(m_atoms.end(), copy.begin(), copy.end());
        }
        return;
    }
    m_atoms.insert(m_atoms.end(), list->m_atoms.begin(), list->m_atoms.end());
}

void MTMathList::removeLastAtom() {
    if (!m_atoms.empty())
        m_atoms.pop_back();
}

void MTMathList::checkIndex(qsizetype index) const {
    if (index < 0 || index >= static_cast<qsizetype>(m_atoms.size()))
        throw MTMathException(QStringLiteral("Index %1 out of bounds").arg(index));
}

void MTMathList::removeAtom(qsizetype index) {
    checkIndex(index);
    m_atoms.erase(m_atoms.begin() + index);
}

// Both ends are inclusive and both must be valid indices: removeAtoms(1, 3) on five atoms removes
// three and leaves atoms 0 and 4.
void MTMathList::removeAtoms(qsizetype first, qsizetype last) {
    checkIndex(first);
    checkIndex(last);
    if (last < first)
        throw MTMathException(QStringLiteral("Index %1 out of bounds").arg(last));
    m_atoms.erase(m_atoms.begin() + first, m_atoms.begin() + last + 1);
}

QString MTMathList::description() const {
    QString s = QStringLiteral("[");
    bool first = true;
    for (const auto& atom : m_atoms) {
        if (!first)
            s += QStringLiteral(", ");
        first = false;
        // A null atom leaves an empty entry between the commas.
        if (atom)
            s += atom->description();
    }
    s += QLatin1Char(']');
    return s;
}

// Builds a new list from finalized copies of the atoms in one pass. A binary operator becomes
// unary when no neighbour comes before it or when isNotBinaryOperator() holds for the neighbour. A
// relation, punctuation or closing atom turns a binary operator just before it unary, and so does
// the end of the list. Example: in -x the minus comes first and becomes unary; in a+=b the plus
// becomes unary when = follows it.
MTMathListPtr MTMathList::finalized() const {
    auto result = MTNodePool::make<MTMathList>();
    result->m_atoms.reserve(m_atoms.size());
    MTMathAtom* previous = nullptr;
    // The last atom other than a style change or a space: neither stands between two neighbours, so a sign
    // after "\textstyle" at the front of a list (as every matrix and cases cell begins) or after a space
    // there is still first, as glue and style changes are no atoms in TeX. An empty ordinary atom (the spacer
    // an aligned environment puts before its second cell) is an atom, and a sign after it stays binary.
    MTMathAtom* neighbour = nullptr;
    for (const auto& atom : m_atoms) {
        if (!atom)
            continue;
        MTMathAtomPtr node = atom->finalized();
        // An atom with no index range takes the position after the previous atom, with length 1;
        // the first atom starts at 0. Example: after an atom whose range ends at 5, an unset atom
        // gets a range starting at 5 of length 1.
        if (atom->indexRange() == MTRange{}) {
            node->setIndexRange(previous ? MTRange{previous->indexRange().end(), 1} : MTRange{0, 1});
        }
        switch (node->type()) {
        case MTMathAtomType::binaryOperator:
            if (isNotBinaryOperator(neighbour))
                node->setType(MTMathAtomType::unaryOperator);
            break;
        case MTMathAtomType::relation:
        case MTMathAtomType::punctuation:
        case MTMathAtomType::close:
            if (neighbour && neighbour->type() == MTMathAtomType::binaryOperator)
                neighbour->setType(MTMathAtomType::unaryOperator);
            break;
        case MTMathAtomType::number:
            // A number right after a number without scripts is fused into it and not added, so the
            // digits 1, 2, 3 become one atom "123". previous is the finalized node already in the
            // result, so the fusing changes the result, never the original list.
            if (previous && previous->type() == MTMathAtomType::number && !previous->subScript() &&
                !previous->superScript()) {
                previous->fuse(node);
                continue; // the node is not added; previous stays the fused atom
            }
            break;
        default:
            break;
        }
        result->add(node);
        previous = node.get();
        // previous tracks every added atom for index ranges and fusion; neighbour skips style and
        // space atoms for the sign rules.
        if (node->type() != MTMathAtomType::style && node->type() != MTMathAtomType::space)
            neighbour = previous;
    }
    // A binary operator left last has nothing on its right, so it becomes unary.
    if (neighbour && neighbour->type() == MTMathAtomType::binaryOperator)
        neighbour->setType(MTMathAtomType::unaryOperator);
    return result;
}

// A null list stays null, so absent scripts and children stay absent through finalization.
MTMathListPtr finalizedList(const MTMathListPtr& list) {
    return list ? list->finalized() : nullptr;
}

} // namespace zepla::math
