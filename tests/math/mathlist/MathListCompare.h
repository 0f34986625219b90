// Structural equality of math lists for the tests: types, classes, nuclei, font styles, scripts and
// every subclass field, recursively. On a difference `why` tells where.
#pragma once

#include "mathlist/MTMathList.h"

#include <QString>

#include <typeinfo>

namespace zepla::math::testing {

// Declared ahead because equalAtoms and equalLists call each other. The path grows at each step
// down, "[i]" for an atom, "^" and "_" for scripts, "/num" and the like for parts, so a failure
// reads as, say, "list[1]/num[0]: nucleus 'a' vs 'b'".
bool equalLists(const MTMathList* a, const MTMathList* b, QString* why, const QString& path = QStringLiteral("list"));

// Writes the place and reason into why only when the caller passed one, and returns false so a
// check can return it at once; the walk stops at the first difference, so why holds that one.
inline bool differ(QString* why, const QString& path, const QString& what) {
    if (why)
        *why = path + QStringLiteral(": ") + what;
    return false;
}

// Shallow fields come first, then scripts, then the fields of the atom's subclass. The dynamic
// classes of a and b are found equal before any cast, so each static_cast of b below is to b's own
// class.
inline bool equalAtoms(const MTMathAtom* a, const MTMathAtom* b, QString* why, const QString& path) {
    // Two missing atoms count as equal, as with two absent boundaries; only one missing is a
    // difference.
    if (!a || !b)
        return a == b ? true : differ(why, path, QStringLiteral("one atom missing"));
    if (typeid(*a) != typeid(*b))
        return differ(why, path, QStringLiteral("class %1 vs %2").arg(typeid(*a).name(), typeid(*b).name()));
    if (a->type() != b->type())
        return differ(why, path, QStringLiteral("type %1 vs %2").arg(rawValue(a->type())).arg(rawValue(b->type())));
    if (a->nucleus() != b->nucleus())
        return differ(why, path, QStringLiteral("nucleus '%1' vs '%2'").arg(a->nucleus(), b->nucleus()));
    if (a->fontStyle() != b->fontStyle())
        return differ(why, path, QStringLiteral("font style %1 vs %2").arg(rawValue(a->fontStyle())).arg(rawValue(b->fontStyle())));
    // Absent scripts reach equalLists as null and match only another absent script.
    if (!equalLists(a->superScript().get(), b->superScript().get(), why, path + QStringLiteral("^")))
        return false;
    if (!equalLists(a->subScript().get(), b->subScript().get(), why, path + QStringLiteral("_")))
        return false;
    if (auto* fa = dynamic_cast<const MTFraction*>(a)) {
        auto* fb = static_cast<const MTFraction*>(b);
        if (fa->hasRule() != fb->hasRule() || fa->leftDelimiter() != fb->leftDelimiter() ||
            fa->rightDelimiter() != fb->rightDelimiter())
            return differ(why, path, QStringLiteral("fraction rule or delimiters"));
        // The function returns inside this branch, so no later branch is tried for a fraction; its
        // scripts were already compared above.
        return equalLists(fa->numerator().get(), fb->numerator().get(), why, path + QStringLiteral("/num")) &&
               equalLists(fa->denominator().get(), fb->denominator().get(), why, path + QStringLiteral("/den"));
    }
    if (auto* ra = dynamic_cast<const MTRadical*>(a)) {
        auto* rb = static_cast<const MTRadical*>(b);
        return equalLists(ra->radicand().get(), rb->radicand().get(), why, path + QStringLiteral("/radicand")) &&
               equalLists(ra->degree().get(), rb->degree().get(), why, path + QStringLiteral("/degree"));
    }
    if (auto* oa = dynamic_cast<const MTLargeOperator*>(a)) {
        if (oa->limits() != static_cast<const MTLargeOperator*>(b)->limits())
            return differ(why, path, QStringLiteral("limits"));
        return true;
    }
    if (auto* ia = dynamic_cast<const MTInner*>(a)) {
        auto* ib = static_cast<const MTInner*>(b);
        return equalAtoms(ia->leftBoundary().get(), ib->leftBoundary().get(), why, path + QStringLiteral("/left")) &&
               equalAtoms(ia->rightBoundary().get(), ib->rightBoundary().get(), why, path + QStringLiteral("/right")) &&
               equalLists(ia->innerList().get(), ib->innerList().get(), why, path + QStringLiteral("/inner"));
    }
    // This branch has no return: a colour atom whose string matches goes on to the checks below,
    // so its inner list is compared there if it is also an MTInnerListAtom.
    if (auto* ca = dynamic_cast<const MTColorAtom*>(a)) {
        if (ca->colorString() != static_cast<const MTColorAtom*>(b)->colorString())
            return differ(why, path, QStringLiteral("colour"));
    }
    if (auto* la = dynamic_cast<const MTInnerListAtom*>(a)) {
        return equalLists(la->innerList().get(), static_cast<const MTInnerListAtom*>(b)->innerList().get(), why,
                          path + QStringLiteral("/inner"));
    }
    if (auto* sa = dynamic_cast<const MTMathSpace*>(a)) {
        if (sa->space() != static_cast<const MTMathSpace*>(b)->space())
            return differ(why, path, QStringLiteral("space"));
        return true;
    }
    if (auto* sa = dynamic_cast<const MTMathStyle*>(a)) {
        if (sa->style() != static_cast<const MTMathStyle*>(b)->style())
            return differ(why, path, QStringLiteral("style"));
        return true;
    }
    if (auto* ta = dynamic_cast<const MTMathTable*>(a)) {
        auto* tb = static_cast<const MTMathTable*>(b);
        if (ta->environment() != tb->environment() || ta->interColumnSpacing() != tb->interColumnSpacing() ||
            ta->interRowAdditionalSpacing() != tb->interRowAdditionalSpacing() || ta->alignments() != tb->alignments())
            return differ(why, path, QStringLiteral("table fields"));
        // Row counts are compared before the loop, and each row's cell count before its cells, so
        // indexing tb with ta's indices stays within tb.
        if (ta->cells().size() != tb->cells().size())
            return differ(why, path, QStringLiteral("row count"));
        for (std::size_t r = 0; r < ta->cells().size(); ++r) {
            if (ta->cells()[r].size() != tb->cells()[r].size())
                return differ(why, path, QStringLiteral("cell count in row %1").arg(r));
            // One is added to both values because qFuzzyCompare is not meant for zero, the usual
            // spacing here: two zero spacings compare as 1 and 1 and match.
            if (ta->rowSpacing(int(r)).unit != tb->rowSpacing(int(r)).unit ||
                !qFuzzyCompare(1 + ta->rowSpacing(int(r)).value, 1 + tb->rowSpacing(int(r)).value))
                return differ(why, path, QStringLiteral("space below row %1").arg(r));
            for (std::size_t c = 0; c < ta->cells()[r].size(); ++c)
                if (!equalLists(ta->cells()[r][c].get(), tb->cells()[r][c].get(), why,
                                path + QStringLiteral("/cell%1,%2").arg(r).arg(c)))
                    return false;
        }
    }
    // Classes without a branch of their own, and tables and colour atoms that passed their checks,
    // end here as equal.
    return true;
}

// Lists match when their lengths agree and the atoms at each index match in order; the first
// mismatching index ends the walk.
inline bool equalLists(const MTMathList* a, const MTMathList* b, QString* why, const QString& path) {
    if (!a || !b)
        return a == b ? true : differ(why, path, QStringLiteral("one list missing"));
    // On a length difference the message carries both lists' descriptions, since the path alone
    // would not show which atoms differ.
    if (a->size() != b->size())
        return differ(why, path, QStringLiteral("%1 atoms vs %2: %3 vs %4").arg(a->size()).arg(b->size()).arg(a->description(), b->description()));
    for (std::size_t i = 0; i < a->size(); ++i)
        if (!equalAtoms(a->atoms()[i].get(), b->atoms()[i].get(), why, path + QStringLiteral("[%1]").arg(i)))
            return false;
    return true;
}

} // namespace zepla::math::testing
