// The typesetter core: inter-atom spacing as kerns and pen moves, fused runs, spaces and styles, spaced
// lines, colours, placeholders, and the constructs not drawn yet laid out without a crash.
#include "TypesetTestSupport.h"

#include "typesetter/MTTypesetter.h"

#include <QTest>

using namespace zepla::math;
using namespace typesettest;

// Registers both enums with Qt's meta-type system so QTest data rows can hold them as column
// values and QFETCH can read them back.
Q_DECLARE_METATYPE(MTMathAtomType)
Q_DECLARE_METATYPE(MTLineStyle)

namespace {

// One mu in points at the 20-point reference size: a mu is 1/18 of an em, and the em is taken as
// the font's 20 points, so 4 mu (a medium space) is 4 × 20/18 ≈ 4.444 points.
constexpr qreal kMu = 20.0 / 18.0;

// Every test lays out with the shared default font; display style is the default because it keeps
// all spaces, including those that script style drops.
MTMathListDisplayPtr layout(const MTMathListPtr& list, MTLineStyle style = MTLineStyle::display) {
    return MTTypesetter::createLineForMathList(list, defaultFont(), style);
}

// The dynamic cast yields null when the sub-display at that index is not a text line, so a wrong
// display kind shows up as a null line rather than a wrongly typed one.
std::shared_ptr<MTCTLineDisplay> lineAt(const MTMathListDisplayPtr& display, std::size_t index) {
    return std::dynamic_pointer_cast<MTCTLineDisplay>(display->subDisplays().at(index));
}

// Width of the text with no kerns or spacing, set in the default font's text font; tests add the
// expected spaces on top of it.
qreal textWidth(const QString& text) {
    MTAttributedString string;
    string.append(text);
    string.setFont(defaultFont()->ctFont());
    return MTTextLine(string).width();
}

// Mathematical italic small x and y (U+1D465, U+1D466), the characters the fused-run tests expect
// in place of Latin x and y; each lies outside the BMP, so it takes two UTF-16 units.
const QString kItalicX = QString::fromUcs4(U"\U0001D465");
const QString kItalicY = QString::fromUcs4(U"\U0001D466");

} // namespace

// Each private slot is one test; a slot ending in "_data" fills the rows that QTest runs through
// the slot of the same name.
class TestTypesetter : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a left and a right atom type, a style and the expected space in mu; 0 stands
    // both for "no space" and for pairs the table treats as invalid or has no entry for.
    void spacingTable_data() {
        QTest::addColumn<MTMathAtomType>("left");
        QTest::addColumn<MTMathAtomType>("right");
        QTest::addColumn<MTLineStyle>("style");
        QTest::addColumn<qreal>("mu");
        using T = MTMathAtomType;
        using S = MTLineStyle;
        QTest::newRow("ordinary binary") << T::ordinary << T::binaryOperator << S::display << 4.0;
        // The medium space between an ordinary and a binary operator only applies outside scripts,
        // so it is 0 in script style.
        QTest::newRow("ordinary binary in script") << T::ordinary << T::binaryOperator << S::script << 0.0;
        QTest::newRow("ordinary relation") << T::ordinary << T::relation << S::text << 5.0;
        // The thin space after a large operator is one that script style keeps.
        QTest::newRow("largeOp ordinary stays in script")
            << T::largeOperator << T::ordinary << S::script << 3.0;
        // Two binary operators in a row cannot occur in TeX's spacing; the lookup gives 0 rather
        // than failing.
        QTest::newRow("binary binary is invalid")
            << T::binaryOperator << T::binaryOperator << S::display << 0.0;
        QTest::newRow("radical ordinary") << T::radical << T::ordinary << S::display << 4.0;
        // Compared with the row above, the radical counts as an ordinary only on the left:
        // ordinary followed by radical gets 0.
        QTest::newRow("radical on the right has no column") << T::ordinary << T::radical << S::display << 0.0;
        QTest::newRow("punctuation ordinary") << T::punctuation << T::ordinary << S::display << 3.0;
        // A colour atom on the left spaces like an ordinary, so a relation after it gets the thick
        // 5 mu.
        QTest::newRow("colour spaces as ordinary") << T::color << T::relation << S::display << 5.0;
        QTest::newRow("inner close") << T::inner << T::close << S::display << 0.0;
        // A type with no row in the spacing table falls through to 0.
        QTest::newRow("type without a row") << T::variable << T::relation << S::display << 0.0;
    }

    // The expected value in points is mu × kMu × (style size / 20); for display style at 20 points
    // the scale is 1, so ordinary-binary gives 4 × 1.111 ≈ 4.444.
    void spacingTable() {
        QFETCH(MTMathAtomType, left);
        QFETCH(MTMathAtomType, right);
        QFETCH(MTLineStyle, style);
        QFETCH(qreal, mu);
        const MTTypesetter typesetter(defaultFont(), style, false, false);
        // Dividing by 20 makes the scale relative to the size kMu assumes, so a smaller script
        // size shrinks every space in proportion.
        const qreal scale = MTTypesetter::getStyleSize(style, defaultFont().get()) / 20;
        QCOMPARE(typesetter.getInterElementSpace(left, right), mu * kMu * scale);
    }

    // Every pair of TeX's eight atom classes spaces as the TeXbook's table in chapter 18 says, in text style
    // and in script style, where the entries in parentheses fall away.
    void spacingFollowsTheTeXbook() {
        using T = MTMathAtomType;
        // This order fixes how the table's rows and columns are read, so it must match the table
        // below entry for entry.
        const T classes[] = {T::ordinary, T::largeOperator, T::binaryOperator, T::relation,
                             T::open,     T::close,         T::punctuation,    T::inner};
        // Rows are the left atom, columns the right one: 0 none, 1 thin, 2 medium, 3 thick, a parenthesised
        // space only outside scripts, * a pair that cannot occur (no space).
        const char* const table[] = {
            "0 1 (2) (3) 0 0 0 (1)",
            "1 1 * (3) 0 0 0 (1)",
            "(2) (2) * * (2) * * (2)",
            "(3) (3) * 0 (3) 0 0 (3)",
            "0 0 * 0 0 0 0 0",
            "0 1 (2) (3) 0 0 0 (1)",
            "(1) (1) * (1) (1) (1) (1) (1)",
            "(1) 1 (2) (3) (1) 0 (1) (1)",
        };
        // Indexed by the table digit: none, thin 3 mu, medium 4 mu, thick 5 mu.
        const qreal muOf[] = {0, 3, 4, 5};
        // Only text and script style are checked: in text every parenthesised entry counts, and in
        // script it falls away.
        for (const MTLineStyle style : {MTLineStyle::text, MTLineStyle::script}) {
            const MTTypesetter typesetter(defaultFont(), style, false, false);
            const qreal scale = MTTypesetter::getStyleSize(style, defaultFont().get()) / 20;
            for (int row = 0; row < 8; ++row) {
                // Splitting on single spaces gives eight entries per row; entries such as "(2)"
                // keep their brackets for the check below.
                const QStringList entries = QString::fromLatin1(table[row]).split(' ');
                for (int column = 0; column < 8; ++column) {
                    const QString entry = entries[column];
                    // A cell expects zero when the pair cannot occur, or when its entry is
                    // parenthesised and the style is script.
                    const bool dropped =
                        entry == "*" || (entry.startsWith('(') && style == MTLineStyle::script);
                    // The digit is the first character, or the second when a bracket leads: "(3)"
                    // in text style reads '3' and gives muOf[3] = 5 mu; "*" never gets here
                    // because dropped is true for it.
                    const qreal mu = dropped ? 0 : muOf[entry.at(entry.startsWith('(') ? 1 : 0).digitValue()];
                    // qFuzzyCompare cannot compare against zero, so both sides are shifted by 1;
                    // an expected 0 and a computed 0 then compare as 1 and 1. The message names
                    // the failing cell and style.
                    QVERIFY2(qFuzzyCompare(1 + typesetter.getInterElementSpace(classes[row], classes[column]),
                                           1 + mu * kMu * scale),
                             qPrintable(QStringLiteral("row %1, column %2, script %3")
                                            .arg(row)
                                            .arg(column)
                                            .arg(style == MTLineStyle::script)));
                }
            }
        }
    }

    // x+y at 20 points: one run, a medium space (4 mu) as kern after x and after the plus sign.
    void binaryOperatorSpacingIsKern() {
        // x, plus and y in display style, where ordinary-binary and binary-ordinary both take 4
        // mu.
        const auto display = layout(chars("x+y"));
        // All three atoms share one text line; the spacing goes into kerns inside the run instead
        // of splitting it.
        QCOMPARE(display->subDisplays().size(), std::size_t(1));
        const auto line = lineAt(display, 0);
        QCOMPARE(line->attributedString().string(), kItalicX + "+" + kItalicY);
        const auto& kerns = line->attributedString().kerns();
        QCOMPARE(kerns.size(), std::size_t(2));
        // Kern ends are UTF-16 offsets: italic x fills units 0 and 1, so the first kern ends at 2,
        // after x; the plus sign is unit 2, so the second ends at 3, after the plus.
        QCOMPARE(kerns[0].end, qsizetype(2));
        QCOMPARE(kerns[1].end, qsizetype(3));
        QCOMPARE(kerns[0].space, 4 * kMu);
        QCOMPARE(kerns[1].space, 4 * kMu);
        // Pins the literal value as well, so a wrong kMu cannot pass on both sides.
        QVERIFY(qAbs(kerns[0].space - 4.444) < 0.001);
        // Two medium spaces of 4 mu make 8 mu ≈ 8.889 points beyond the bare text width.
        QCOMPARE(line->width(), textWidth(kItalicX + "+" + kItalicY) + 8 * kMu);
        // Atoms and ranges count atoms (3), not the 5 UTF-16 units of the string.
        QCOMPARE(line->atoms().size(), std::size_t(3));
        QCOMPARE(line->range(), (MTRange{0, 3}));
        QCOMPARE(display->range(), (MTRange{0, 3}));
    }

    // In script style the medium space drops, so the run has no kerns at all, and its font is the
    // 20-point size scaled down by the math table's script factor.
    void scriptStyleHasNoMediumSpace() {
        const auto line = lineAt(layout(chars("x+y"), MTLineStyle::script), 0);
        QVERIFY(line->attributedString().kerns().empty());
        QCOMPARE(line->attributedString().font()->pointSize(),
                 20 * defaultFont()->mathTable()->scriptScaleDown());
    }

    // a\,b: the space flushes the run and moves the pen; ordinary against ordinary adds nothing.
    void explicitSpaceSplitsTheRun() {
        // A 3 mu explicit space between two ordinaries.
        const auto display = layout(listOf({atom("a"), std::make_shared<MTMathSpace>(3), atom("b")}));
        QCOMPARE(display->subDisplays().size(), std::size_t(2));
        const auto a = lineAt(display, 0);
        const auto b = lineAt(display, 1);
        // b starts at a's width plus 3 mu ≈ 3.333 points; ordinary against ordinary adds nothing
        // on top of the space.
        QCOMPARE(b->position().x(), a->width() + 3 * kMu);
        QVERIFY(a->attributedString().kerns().empty());
        // The whole display's width is both lines plus the space, with nothing added at either
        // end.
        QCOMPARE(display->width(), a->width() + 3 * kMu + b->width());
    }

    // A radical before an ordinary gets 4 mu, and an ordinary before a radical gets none, as in
    // the spacing table rows.
    void radicalSpacesLikeAnOrdinaryOnTheRightOnly() {
        auto radical = std::make_shared<MTRadical>();
        radical->setRadicand(chars("2"));
        const auto after = layout(listOf({radical, atom("x")}));
        QCOMPARE(after->subDisplays().size(), std::size_t(2));
        const auto& root = after->subDisplays().at(0);
        QCOMPARE(after->subDisplays().at(1)->position().x(), root->width() + 4 * kMu);

        // A second radical is used for the reversed order.
        auto radical2 = std::make_shared<MTRadical>();
        radical2->setRadicand(chars("2"));
        const auto before = layout(listOf({atom("x"), radical2}));
        // The radical's display starts exactly where x ends.
        QCOMPARE(before->subDisplays().at(1)->position().x(), before->subDisplays().at(0)->width());
    }

    // Consecutive ordinaries stay in one line, and each atom keeps its own italic nucleus in
    // order.
    void ordinaryRunIsFused() {
        const auto display = layout(chars("xy"));
        QCOMPARE(display->subDisplays().size(), std::size_t(1));
        const auto line = lineAt(display, 0);
        QCOMPARE(line->atoms().size(), std::size_t(2));
        QCOMPARE(line->atoms().at(0)->nucleus(), kItalicX);
        QCOMPARE(line->atoms().at(1)->nucleus(), kItalicY);
    }

    // A style atom flushes the run; the atoms on its sides are spaced under the new style.
    void styleAtomChangesTheFollowingAtoms() {
        // x, then a switch to script style, then a plus sign and y.
        const auto display = layout(
            listOf({atom("x"), std::make_shared<MTMathStyle>(MTLineStyle::script), atom("+"), atom("y")}));
        // The style atom splits the run in two: x alone, then plus and y.
        QCOMPARE(display->subDisplays().size(), std::size_t(2));
        const auto x = lineAt(display, 0);
        const auto rest = lineAt(display, 1);
        // Nothing is added between the two lines.
        QCOMPARE(rest->position().x(), x->width());
        // The plus and y are spaced in script style, so the medium space around the binary
        // operator is gone.
        QVERIFY(rest->attributedString().kerns().empty());
        // x keeps the 20-point font; only the atoms after the style atom take the script size.
        QCOMPARE(x->attributedString().font()->pointSize(), 20.0);
        QCOMPARE(rest->attributedString().font()->pointSize(),
                 20 * defaultFont()->mathTable()->scriptScaleDown());
    }

    // Inside \left( a, \right): nothing before the first atom, the space of punctuation before a closing
    // delimiter after the last.
    void spacedInnerAddsTheClosingSpace() {
        // \left( a, \right) built by hand: delimiters from the factory and the inner list "a,".
        auto inner = std::make_shared<MTInner>();
        inner->setLeftBoundary(MTMathAtomFactory::boundaryForDelimiter(QStringLiteral("(")));
        inner->setRightBoundary(MTMathAtomFactory::boundaryForDelimiter(QStringLiteral(")")));
        inner->setInnerList(chars("a,"));
        const auto display = layout(listOf({inner}));
        QCOMPARE(display->subDisplays().size(), std::size_t(1));
        // The inner atom becomes a single nested display whose three children include the laid-out
        // inner list at index 1.
        const auto group = std::dynamic_pointer_cast<MTMathListDisplay>(display->subDisplays().front());
        QVERIFY(group);
        QCOMPARE(group->subDisplays().size(), std::size_t(3));
        const auto inside = std::dynamic_pointer_cast<MTMathListDisplay>(group->subDisplays().at(1));
        QVERIFY(inside);
        const auto line = lineAt(inside, 0);
        // Nothing is placed before the first atom inside the delimiters.
        QCOMPARE(line->position().x(), 0.0);
        // U+1D44E is mathematical italic small a; after the comma comes the 3 mu thin space that
        // punctuation takes before a closing delimiter.
        QCOMPARE(line->width(), textWidth(QString::fromUcs4(U"\U0001D44E") + ",") + 3 * kMu);
    }

    // Both an empty list and a null list give an empty display, with zero width and ascent and a
    // range of {0, 0}.
    void emptyFormula() {
        const auto display = layout(std::make_shared<MTMathList>());
        QCOMPARE(display->width(), 0.0);
        QCOMPARE(display->ascent(), 0.0);
        QCOMPARE(display->range(), (MTRange{0, 0}));
        QVERIFY(display->subDisplays().empty());
        QCOMPARE(layout(nullptr)->width(), 0.0);
    }

    // kind selects the atom made below (0 \color, 1 \textcolor, 2 \colorbox), spaceMu is the space
    // between x and the group, and textColor tells whether the colour is expected on the text or
    // on the background.
    void colourAtoms_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("color");
        QTest::addColumn<qreal>("spaceMu");
        QTest::addColumn<bool>("textColor");
        // \color counts as an ordinary after x, so it adds no space.
        QTest::newRow("color") << 0 << "#FF0000" << 0.0 << true;
        // \textcolor spaces by its first inner atom "=", a relation, so x gets the 5 mu thick
        // space before it.
        QTest::newRow("textcolor spaces against its first atom") << 1 << "#FF0000" << 5.0 << true;
        QTest::newRow("colorbox") << 2 << "#FF0000" << 0.0 << false;
        // "red" has no '#', so colorFromHex gives no colour, and the group is expected to carry no
        // local colour of either kind.
        QTest::newRow("unreadable colour") << 0 << "red" << 0.0 << true;
    }

    void colourAtoms() {
        QFETCH(int, kind);
        QFETCH(QString, color);
        QFETCH(qreal, spaceMu);
        QFETCH(bool, textColor);
        std::shared_ptr<MTColorAtom> colored;
        if (kind == 0)
            colored = std::make_shared<MTMathColor>();
        else if (kind == 1)
            colored = std::make_shared<MTMathTextColor>();
        else
            colored = std::make_shared<MTMathColorbox>();
        colored->setColorString(color);
        // The inner list starts with a relation, so a group spaced by its first atom differs from
        // one spaced as an ordinary.
        colored->setInnerList(chars("=y"));
        const auto display = layout(listOf({atom("x"), colored, atom("z")}));
        // x, the coloured group and z each get their own display.
        QCOMPARE(display->subDisplays().size(), std::size_t(3));
        const auto x = lineAt(display, 0);
        const auto& group = display->subDisplays().at(1);
        QCOMPARE(group->position().x(), x->width() + spaceMu * kMu);
        const auto expected = colorFromHex(color);
        // A text colour atom sets only the text colour and a colorbox only the background; the
        // other stays unset.
        QCOMPARE(group->localTextColor(), textColor ? expected : std::nullopt);
        QCOMPARE(group->localBackgroundColor(), textColor ? std::nullopt : expected);
        // The group counts as ordinary for the atom after it.
        QCOMPARE(display->subDisplays().at(2)->position().x(), group->position().x() + group->width());
        // Setting the outer display's text colour to black must leave the group's own colour on
        // its first line.
        display->setTextColor(QColor(Qt::black));
        if (textColor && expected)
            QCOMPARE(*lineAt(std::static_pointer_cast<MTMathListDisplay>(group), 0)->textColor(), *expected);
    }

    // The placeholder atom's run carries exactly one colour range, and that range is blue.
    void placeholderIsBlue() {
        const auto line = lineAt(layout(listOf({MTMathAtomFactory::placeholder()})), 0);
        QCOMPARE(line->attributedString().colorRanges().size(), std::size_t(1));
        QCOMPARE(line->attributedString().colorRanges().front().color, QColor(Qt::blue));
    }

private:
    // Only strings that start with '#' are treated as colours here, and QColor parses them;
    // anything else gives nullopt.
    static std::optional<QColor> colorFromHex(const QString& text) {
        if (!text.startsWith('#'))
            return std::nullopt;
        return QColor(text);
    }
};

// QTEST_MAIN supplies main, which runs every slot in order; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestTypesetter)
#include "test_typesetter.moc"
