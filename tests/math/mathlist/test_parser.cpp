// Environments and tables and the LaTeX parser: every error code and message,
// the known edge cases, bad input and the nesting bound.
#include "MathListCompare.h"
#include "corpus/TypicalFormulas.h"
#include "mathlist/MTMathAtomFactory.h"
#include "mathlist/MTMathListBuilder.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QThread>

using namespace zepla::math;

// Lets MTLength serve as a column type in the row-ending data rows, which QTest stores as QVariant
// values.
Q_DECLARE_METATYPE(zepla::math::MTLength)

namespace {

using T = MTMathAtomType;
// Builds a one-character string from a code point, so characters outside the Basic Multilingual
// Plane, such as U+1F468, come out as their surrogate pair.
QString ch(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// For tests that expect success: on failure it logs the text with the error code and message and
// returns null, which the test's own checks then meet.
MTMathListPtr parse(const QString& latex) {
    std::optional<MTParseError> error;
    MTMathListPtr list = MTMathListBuilder::build(latex, error);
    if (!list)
        qWarning() << "parse failed:" << latex << error->code << error->message;
    return list;
}

// Returns the error only when parsing failed and nothing on success, so a caller writing
// parseError(...)->code relies on the text being refused.
std::optional<MTParseError> parseError(const QString& latex) {
    std::optional<MTParseError> error;
    MTMathListPtr list = MTMathListBuilder::build(latex, error);
    if (list)
        return std::nullopt;
    return error;
}

// Atom i of the list cast to the wanted class; an atom of another class gives a null pointer,
// which a QVERIFY on the result turns into a failure.
template <typename A> std::shared_ptr<A> at(const MTMathListPtr& list, std::size_t i) {
    return std::dynamic_pointer_cast<A>(list->atoms().at(i));
}

// Concatenates n copies of s for the deep and long inputs, e.g. repeated("{", 3) is "{{{".
QString repeated(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// Checks the LaTeX builder through its public entry points: error codes and messages, how each
// construct becomes atoms, the table factory, and its limits on size and nesting depth.
class TestMathParser : public QObject {
    Q_OBJECT

private slots:
    // --- Every error code and its message ------------------------------------------------------

    void errorTable_data() {
        QTest::addColumn<QString>("latex");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Each row's name starts with the expected code, so a failing row names the code it
        // wanted; the message must match exactly.
        auto row = [](const char* name, const QString& latex, int code, const QString& message) {
            QTest::newRow(name) << latex << code << message;
        };
        row("1 close without open", "a}", 1, "Mismatched braces.");
        row("1 open without close", "{a", 1, "Missing closing brace");
        // An ampersand inside braces is refused with the brace error rather than building a table
        // there.
        row("1 table inside a group", "{a & b}", 1, "Mismatched braces.");
        row("1 script group open", "x^{2", 1, "Missing closing brace");
        row("2 unknown command", "\\foo", 2, "Invalid command \\foo");
        row("2 backslash at the end", "x\\", 2, "Invalid command \\");
        // A backslash before a digit reads as a command with an empty name, so the message ends in
        // a bare backslash, as at the end of the text.
        row("2 backslash before a digit", "\\1", 2, "Invalid command \\");
        row("2 unknown Greek-letter command", "\\" + ch(0x3B1), 2, "Invalid command \\" + ch(0x3B1));
        row("3 degree without ]", "\\sqrt[3", 3, "Expected character not found: ]");
        row("3 begin without {", "\\begin matrix", 3, "Missing {");
        row("3 begin without }", "\\begin{matrix", 3, "Missing }");
        row("3 color without {", "\\color red", 3, "Missing {");
        row("3 color without }", "\\color{red x}", 3, "Missing }");
        row("3 textcolor without }", "\\textcolor{red", 3, "Missing }");
        row("3 end without {", "\\begin{matrix}a\\end", 3, "Missing {");
        row("4 left at the end", "\\left", 4, "Missing delimiter for \\left");
        row("4 right at the end", "\\left( x \\right", 4, "Missing delimiter for \\right");
        row("5 bad left delimiter", "\\left a x \\right)", 5, "Invalid delimiter for left: a");
        row("5 bad right delimiter", "\\left( x \\right b", 5, "Invalid delimiter for right: b");
        row("5 bad command delimiter", "\\left\\alpha x\\right)", 5, "Invalid delimiter for left: alpha");
        // The bad delimiter is reported although the group never closes: the first problem met is
        // the one returned.
        row("5 before an unclosed group", "{\\left a", 5, "Invalid delimiter for left: a");
        row("6 left without right", "\\left( x", 6, "Missing \\right");
        row("7 right without left", "x \\right)", 7, "Missing \\left");
        // \middle outside a \left group gets the same code and message as a stray \right.
        row("7 middle without left", "a \\middle| b", 7, "Missing \\left");
        row("4 middle at the end", "\\left( a \\middle", 4, "Missing delimiter for \\middle");
        row("8 end name differs", "\\begin{matrix} a \\end{pmatrix}", 8,
            "Begin environment name matrix does not match end name: pmatrix");
        // With no \begin before the table, the begin name in the message is (none).
        row("8 end of a table without begin", "a & b \\end{matrix}", 8,
            "Begin environment name (none) does not match end name: matrix");
        row("8 unknown environment", "\\begin{array} a \\end{array}", 8, "Unknown environment array");
        // An empty name yields the unknown-environment message with nothing after its final space.
        row("8 empty environment name", "\\begin{} a \\end{}", 8, "Unknown environment ");
        row("10 end without begin", "\\end{matrix}", 10, "Missing \\begin");
        row("11 begin without end", "\\begin{matrix} a", 11, "Missing \\end");
        row("11 empty begin at the end", "\\begin{pmatrix}", 11, "Missing \\end");
        row("12 cases with 3 columns", "\\begin{cases} a & b & c \\end{cases}", 12,
            "cases environment can only have 2 columns");
        row("12 cases with 1 column", "\\begin{cases} a \\end{cases}", 12,
            "cases environment can only have 2 columns");
        row("12 gather with 2 columns", "\\begin{gather} a & b \\end{gather}", 12,
            "gather environment can only have 1 column");
        row("12 displaylines with 2 columns", "\\begin{displaylines} a & b \\end{displaylines}", 12,
            "displaylines environment can only have 1 column");
        row("12 aligned with 3 columns", "\\begin{aligned} a & b & c \\end{aligned}", 12,
            "aligned environment can only have 2 columns");
        row("12 split with 1 column", "\\begin{split} a \\end{split}", 12,
            "split environment can only have 2 columns");
        row("12 eqalign with 1 column", "\\begin{eqalign} a \\end{eqalign}", 12,
            "eqalign environment can only have 2 columns");
        row("12 eqnarray with 2 columns", "\\begin{eqnarray} a & b \\end{eqnarray}", 12,
            "eqnarray environment can only have 3 columns");
        row("14 limits on a variable", "x\\limits", 14, "Limits can only be applied to an operator.");
        row("14 nolimits on a variable", "x\\nolimits", 14, "No limits can only be applied to an operator.");
        row("14 limits at the start", "\\limits", 14, "Limits can only be applied to an operator.");
        // An empty group between the operator and \limits is enough to part them, while scripts in
        // between are not (see limitsAndSymbols).
        row("14 limits on an empty group", "\\sum{}\\limits", 14,
            "Limits can only be applied to an operator.");
        const QString deep =
            "Formula nested too deeply: more than 256 levels of groups, scripts, arguments or environments";
        // Each row repeats one nesting construct well past the bound of 256 levels; the same
        // message comes back whichever construct goes too deep.
        row("15 groups", repeated("{", 300) + "x" + repeated("}", 300), 15, deep);
        // Two hundred script groups already fail, while the small-stack test below parses 127 of
        // them.
        row("15 scripts", repeated("x^{", 200) + "x" + repeated("}", 200), 15, deep);
        row("15 fractions", repeated("\\frac ", 300) + "ab", 15, deep);
        row("15 radicals", repeated("\\sqrt ", 300) + "x", 15, deep);
        row("15 left groups", repeated("\\left(", 300) + "x" + repeated("\\right)", 300), 15, deep);
        // Each \over puts what follows into its denominator (see the chained \over in
        // fractionsAndRadicals), so 300 of them nest 300 fractions.
        row("15 over", repeated("a\\over ", 300) + "b", 15, deep);
        row("15 environments", repeated("\\begin{matrix}", 300) + "x" + repeated("\\end{matrix}", 300), 15,
            deep);
        row("15 accents", repeated("\\hat ", 300) + "x", 15, deep);
        row("15 colours", repeated("\\color{red}", 300) + "x", 15, deep);
        row("15 fonts", repeated("\\mathbf ", 300) + "x", 15, deep);
    }

    // For each row the overload without an error argument must refuse the text too, the localized
    // description must equal the message, and the domain must be ParseError.
    void errorTable() {
        QFETCH(QString, latex);
        QFETCH(int, code);
        QFETCH(QString, message);
        std::optional<MTParseError> error;
        QVERIFY(!MTMathListBuilder::build(latex, error));
        QVERIFY(error);
        QCOMPARE(error->domain, QString("ParseError"));
        QCOMPARE(error->code, code);
        QCOMPARE(error->message, message);
        QCOMPARE(error->localizedDescription(), message);
        QVERIFY(!MTMathListBuilder::build(latex));
    }

    // A successful build leaves a caller's error untouched, so the argument alone cannot tell
    // success; a failure replaces it, here internalError with code 1.
    void errorArgumentIsKeptOnSuccess() {
        std::optional<MTParseError> error = MTParseError(MTParseErrors::internalError, "set by the caller");
        QVERIFY(MTMathListBuilder::build("x", error));
        QVERIFY(error && error->message == "set by the caller");
        QVERIFY(!MTMathListBuilder::build("}", error));
        QCOMPARE(error->code, 1);
    }

    // --- parser edge cases -------------------------------------------------------------------

    void emptyText() {
        // Empty and all-blank input give an empty list, neither null nor an error.
        auto l = parse("");
        QVERIFY(l && l->isEmpty());
        QVERIFY(parse("   ")->isEmpty());
    }

    void scripts() {
        // A second superscript cannot go on x, so it starts a new ordinary atom with an empty
        // nucleus and default font, holding [3].
        auto l = parse("x^2^3");
        QCOMPARE(l->size(), std::size_t(2));
        QCOMPARE(l->atoms()[0]->nucleus(), QString("x"));
        QCOMPARE(l->atoms()[0]->superScript()->description(), QString("[2]"));
        QCOMPARE(l->atoms()[1]->type(), T::ordinary);
        QVERIFY(l->atoms()[1]->nucleus().isEmpty());
        QCOMPARE(l->atoms()[1]->superScript()->description(), QString("[3]"));
        QCOMPARE(l->atoms()[1]->fontStyle(), MTFontStyle::defaultStyle);

        auto both = parse("x^2_3");
        QCOMPARE(both->size(), std::size_t(1));
        QVERIFY(both->atoms()[0]->superScript() && both->atoms()[0]->subScript());

        QString why;
        // A group of one atom takes a script as that atom would; a longer group gives the script
        // to its last atom, and an empty group yields one atom with an empty nucleus.
        QVERIFY2(testing::equalLists(parse("{a}^2").get(), parse("a^2").get(), &why), qPrintable(why));
        auto ab = parse("{ab}^2");
        QCOMPARE(ab->size(), std::size_t(2));
        QVERIFY(!ab->atoms()[0]->superScript());
        QVERIFY(ab->atoms()[1]->superScript());
        auto empty = parse("{}^2");
        QCOMPARE(empty->size(), std::size_t(1));
        QVERIFY(empty->atoms()[0]->nucleus().isEmpty());
        // A script sign at the end of the text gives an empty script list, not an error.
        auto end = parse("x^");
        QVERIFY(end->atoms()[0]->superScript() && end->atoms()[0]->superScript()->isEmpty());
        // A script after a space, a style, a colour or a table goes on a new empty atom.
        auto quad = parse("\\quad^2");
        QCOMPARE(quad->size(), std::size_t(2));
        QVERIFY(quad->atoms()[1]->superScript());
        auto group = parse("{a+b}^2");
        // The braces of {a+b} leave a, + and b at the top level, and the script lands on b at
        // index 2.
        QCOMPARE(group->atoms()[2]->nucleus(), QString("b"));
        QVERIFY(group->atoms()[2]->superScript());
        // A script skips spaces, and takes one command with its arguments.
        auto frac = parse("x^ \\frac12");
        QVERIFY(at<MTFraction>(frac->atoms()[0]->superScript(), 0));
    }

    // Each prime becomes U+2032 in the superscript list, one atom per prime; a superscript after
    // them joins the same list, and primes after a subscript still attach to the same atom.
    void primesAreSuperscripts_data() {
        QTest::addColumn<QString>("latex");
        QTest::addColumn<QString>("superscript");
        QTest::newRow("one") << "f'"
                             << "[\u2032]";
        QTest::newRow("two") << "f''"
                             << "[\u2032, \u2032]";
        QTest::newRow("three") << "f'''"
                               << "[\u2032, \u2032, \u2032]";
        QTest::newRow("then a superscript") << "f'^2"
                                            << "[\u2032, 2]";
        QTest::newRow("after a subscript") << "f_1'"
                                           << "[\u2032]";
    }

    // Every row must give a single atom with nucleus f, so the primes create no atoms of their own
    // here.
    void primesAreSuperscripts() {
        QFETCH(QString, latex);
        QFETCH(QString, superscript);
        auto list = parse(latex);
        QCOMPARE(list->size(), std::size_t(1));
        QCOMPARE(list->atoms()[0]->nucleus(), QString("f"));
        QCOMPARE(list->atoms()[0]->superScript()->description(), superscript);
    }

    void primesOutsideMath() {
        // Alone, a prime stands on an empty base; in text it stays the apostrophe.
        auto alone = parse("'");
        QVERIFY(alone->atoms()[0]->nucleus().isEmpty());
        QCOMPARE(alone->atoms()[0]->superScript()->description(), QString("[\u2032]"));
        // Inside \text the apostrophe is the fourth atom after d, o and n, an ordinary ' without
        // any superscript.
        auto text = parse("\\text{don't}");
        QCOMPARE(text->atoms()[3]->nucleus(), QString("'"));
        QVERIFY(!text->atoms()[3]->superScript());
        // A superscript already there: the primes go on a new empty atom, as a second "^" would.
        auto twice = parse("x^2'");
        QCOMPARE(twice->size(), std::size_t(2));
        QCOMPARE(twice->atoms()[1]->superScript()->description(), QString("[\u2032]"));
    }

    void fractionsAndRadicals() {
        // Without braces \frac takes one character per argument, and a missing denominator becomes
        // an empty list rather than an error.
        auto f = at<MTFraction>(parse("\\frac12"), 0);
        QVERIFY(f && f->hasRule());
        QCOMPARE(f->numerator()->description(), QString("[1]"));
        QCOMPARE(f->denominator()->description(), QString("[2]"));
        auto open = at<MTFraction>(parse("\\frac{a}"), 0);
        QVERIFY(open->denominator() && open->denominator()->isEmpty());

        auto r = at<MTRadical>(parse("\\sqrt[3]{x}"), 0);
        QCOMPARE(r->degree()->description(), QString("[3]"));
        QCOMPARE(r->radicand()->description(), QString("[x]"));
        // A blank between \sqrt and [ means no degree: the radicand is the single next token, the
        // [ as an opening atom.
        auto spaced = parse("\\sqrt [3]{x}");
        auto rs = at<MTRadical>(spaced, 0);
        QVERIFY(!rs->degree());
        QCOMPARE(rs->radicand()->atoms()[0]->type(), T::open);
        QCOMPARE(rs->radicand()->atoms()[0]->nucleus(), QString("["));
        auto bare = at<MTRadical>(parse("\\sqrt"), 0);
        QVERIFY(bare && bare->radicand() && bare->radicand()->isEmpty());

        // \over takes everything before it in its group as numerator, so a+b \over c has three
        // numerator atoms; chained, the first \over splits and the second lands inside the
        // denominator.
        auto over = parse("a \\over b");
        QCOMPARE(over->size(), std::size_t(1));
        QVERIFY(at<MTFraction>(over, 0)->hasRule());
        // \choose, \brack and \brace give a fraction without rule and with delimiters (), [] and
        // {}; \atop gives neither rule nor delimiters; \binom matches \choose.
        auto choose = at<MTFraction>(parse("{a \\choose b}"), 0);
        QVERIFY(!choose->hasRule());
        QCOMPARE(choose->leftDelimiter(), QString("("));
        QCOMPARE(choose->rightDelimiter(), QString(")"));
        auto brack = at<MTFraction>(parse("{a \\brack b}"), 0);
        QCOMPARE(brack->leftDelimiter() + brack->rightDelimiter(), QString("[]"));
        auto brace = at<MTFraction>(parse("{a \\brace b}"), 0);
        QCOMPARE(brace->leftDelimiter() + brace->rightDelimiter(), QString("{}"));
        auto atop = at<MTFraction>(parse("{a \\atop b}"), 0);
        QVERIFY(!atop->hasRule() && atop->leftDelimiter().isEmpty());
        auto sum = at<MTFraction>(parse("a+b \\over c"), 0);
        QCOMPARE(sum->numerator()->size(), std::size_t(3));
        auto chain = at<MTFraction>(parse("a \\over b \\over c"), 0);
        QCOMPARE(chain->numerator()->description(), QString("[a]"));
        QVERIFY(at<MTFraction>(chain->denominator(), 0));
        auto binom = at<MTFraction>(parse("\\binom{n}{k}"), 0);
        QVERIFY(!binom->hasRule() && binom->leftDelimiter() == "(" && binom->rightDelimiter() == ")");
    }

    void leftRight() {
        // \right. yields a boundary atom with an empty nucleus, not a missing atom.
        auto inner = at<MTInner>(parse("\\left( x \\right."), 0);
        QVERIFY(inner);
        QCOMPARE(inner->leftBoundary()->nucleus(), QString("("));
        QCOMPARE(inner->rightBoundary()->type(), T::boundary);
        QVERIFY(inner->rightBoundary()->nucleus().isEmpty());
        QCOMPARE(inner->innerList()->description(), QString("[x]"));
        auto braces = at<MTInner>(parse("\\left\\{ x \\right\\}"), 0);
        QCOMPARE(braces->leftBoundary()->nucleus(), QString("{"));
        QCOMPARE(braces->rightBoundary()->nucleus(), QString("}"));
        // Named delimiters map to code points: \langle and \rangle to U+2329 and U+232A, \| to
        // U+2016.
        auto angles = at<MTInner>(parse("\\left\\langle x \\right\\rangle"), 0);
        QCOMPARE(angles->leftBoundary()->nucleus(), ch(0x2329));
        QCOMPARE(angles->rightBoundary()->nucleus(), ch(0x232A));
        auto bars = at<MTInner>(parse("\\left\\| x \\right|"), 0);
        QCOMPARE(bars->leftBoundary()->nucleus(), ch(0x2016));
        QCOMPARE(bars->rightBoundary()->nucleus(), QString("|"));
        auto nested = at<MTInner>(parse("\\left( \\left[ x \\right] \\right)"), 0);
        QVERIFY(at<MTInner>(nested->innerList(), 0));
        // A script after \right goes on the whole delimited group.
        auto scripted = parse("\\left( x \\right)^2");
        QVERIFY(at<MTInner>(scripted, 0)->superScript());
    }

    // Row endings as TeX reads them, in every matrix and alignment environment and in a table without one:
    // a last row separator, with or without blanks after it, opens no row; the star of "\\*" is no
    // content; "\\[<length>]" puts that length below its row (the units TeX fixes in points, em, ex and mu
    // in ems of the font the formula is set in) and leaves nothing in the cells.
    void rowEndings_data() {
        // Columns: the text, the spacing expected below row 0 and below row 1, and the expected
        // concatenation of all cell nuclei.
        QTest::addColumn<QString>("latex");
        QTest::addColumn<MTLength>("below0");
        QTest::addColumn<MTLength>("below1");
        QTest::addColumn<QString>("content");
        // Two rows in each environment's shape: A is the first row, B the second.
        const QList<std::pair<QString, std::pair<QString, QString>>> environments = {
            {"matrix", {"a & b", "c & d"}},    {"pmatrix", {"a & b", "c & d"}},
            {"bmatrix", {"a & b", "c & d"}},   {"Bmatrix", {"a & b", "c & d"}},
            {"vmatrix", {"a & b", "c & d"}},   {"Vmatrix", {"a & b", "c & d"}},
            {"aligned", {"a &= b", "c &= d"}}, {"split", {"a &= b", "c &= d"}},
            {"eqalign", {"a &= b", "c &= d"}}, {"gather", {"a", "b"}},
            {"displaylines", {"a", "b"}},      {"eqnarray", {"a &=& b", "c &=& d"}},
            {"cases", {"1 & x>0", "0 & x<0"}}, {"", {"a & b", "c & d"}},
        };
        // A TeX point is 1/72.27 inch, the points lengths are kept in 1/72.
        const auto pt = [](double points) { return MTLength{points * 72 / 72.27, MTLength::Unit::point}; };
        // Lengths in em-based units stay in ems: 1.5em stays 1.5, and 18mu is one em.
        const auto em = [](double ems) { return MTLength{ems, MTLength::Unit::em}; };
        // A default MTLength is what a row without an explicit length must report.
        const MTLength none;
        // In each body A and B become the two rows. Worked values: 1cc is 12dd, so 12 × 1238 /
        // 1157 points; 65536sp is 1pt; 1ex is expected as 0.430555 em; and 2mm is 2 × 72.27 /
        // 25.4, about 5.69 TeX points, which the lambda turns into about 5.67 units of 1/72 inch.
        const QList<std::tuple<const char*, QString, MTLength, MTLength>> forms = {
            {"plain", "A \\\\ B", none, none},
            {"trailing", "A \\\\ B \\\\", none, none},
            {"trailing with blanks", "A \\\\ B \\\\ \n  ", none, none},
            {"trailing cr", "A \\cr B \\cr", none, none},
            {"4pt", "A \\\\[4pt] B", pt(4), none},
            {"spaced length", "A \\\\ [ 4 pt ] B", pt(4), none},
            {"trailing 4pt", "A \\\\ B \\\\[4pt]", none, pt(4)},
            {"star", "A \\\\* B", none, none},
            {"star and length", "A \\\\ *[4pt] B", pt(4), none},
            {"trailing star", "A \\\\ B \\\\*", none, none},
            {"negative", "A \\\\[-2pt] B", pt(-2), none},
            {"em", "A \\\\[1.5em] B", em(1.5), none},
            {"ex", "A \\\\[1ex] B", em(0.430555), none},
            {"mm", "A \\\\[2mm] B", pt(2 * 72.27 / 25.4), none},
            {"cm", "A \\\\[1cm] B", pt(72.27 / 2.54), none},
            {"in", "A \\\\[.5in] B", pt(0.5 * 72.27), none},
            {"bp", "A \\\\[72bp] B", pt(72.27), none},
            {"pc", "A \\\\[1pc] B", pt(12), none},
            {"dd", "A \\\\[1157dd] B", pt(1238), none},
            {"cc", "A \\\\[1cc] B", pt(12 * 1238.0 / 1157), none},
            {"sp", "A \\\\[65536sp] B", pt(1), none},
            {"mu", "A \\\\[18mu] B", em(1), none},
            {"decimal comma", "A \\\\[2,5pt] B", pt(2.5), none},
            {"capitals", "A \\\\[3PT] B", pt(3), none},
        };
        // Every form is tried in every environment, 14 × 24 = 336 rows named like "pmatrix, 4pt".
        // The content drops blanks and ampersands, so "a & b" and "c & d" give "abcd", and
        // aligned's rows give "a=bc=d".
        for (const auto& [env, rows] : environments) {
            for (const auto& [form, body, below0, below1] : forms) {
                QString text = body;
                text.replace("A", rows.first).replace("B", rows.second);
                if (!env.isEmpty())
                    text = "\\begin{" + env + "}" + text + "\\end{" + env + "}";
                // A table without an environment runs to the end of the text: nothing may follow it.
                QTest::addRow("%s, %s", qPrintable(env.isEmpty() ? QString("no environment") : env), form)
                    << text << below0 << below1 << QString(rows.first + rows.second).remove(' ').remove('&');
            }
        }
    }

    // Whatever the row endings, there must be exactly two rows, the given spacing below each, and
    // nothing of a length left in a cell.
    void rowEndings() {
        QFETCH(QString, latex);
        QFETCH(MTLength, below0);
        QFETCH(MTLength, below1);
        const MTMathListPtr list = parse(latex);
        QVERIFY(list);
        // The table itself, inside the delimiters of a delimited environment.
        std::shared_ptr<MTMathTable> table;
        // Walks down the last atom of each list until it is a table: a delimited environment such
        // as pmatrix wraps its table in an MTInner, and the cases list holds a space atom before
        // its table, so the last atom is taken rather than the first. If neither kind is found, l
        // becomes null and table stays null.
        for (MTMathListPtr l = list; l && !table;) {
            const MTMathAtomPtr last = l->atoms().back();
            table = std::dynamic_pointer_cast<MTMathTable>(last);
            const auto inner = std::dynamic_pointer_cast<MTInner>(last);
            l = inner ? inner->innerList() : nullptr;
        }
        QVERIFY(table);
        QCOMPARE(table->numRows(), 2);
        QCOMPARE(table->rowSpacing(0).unit, below0.unit);
        QCOMPARE(table->rowSpacing(0).value, below0.value);
        QCOMPARE(table->rowSpacing(1).unit, below1.unit);
        QCOMPARE(table->rowSpacing(1).value, below1.value);
        // The cells hold the rows' atoms and nothing of a length.
        QFETCH(QString, content);
        QString nuclei;
        // Gathers every nucleus, row by row and cell by cell, to compare with the rows' text minus
        // blanks and ampersands.
        for (const auto& row : table->cells())
            for (const MTMathListPtr& cell : row)
                for (const MTMathAtomPtr& atom : cell->atoms())
                    nuclei += atom->nucleus();
        QCOMPARE(nuclei, content);
    }

    // A bracket after a row ending that is not a length is the next row's content, as a matrix of
    // intervals needs.
    void bracketsAfterARowEndingThatAreNotALength() {
        // A bracket group without a unit, with a comma list, or without its closing ] is no
        // length: row 0 gets no spacing, and the [ is the second atom of row 1's cell, after the
        // cell's leading style atom.
        for (const QString& latex : {QString("\\begin{matrix} a \\\\ [b, c] \\end{matrix}"),
                                     QString("\\begin{matrix} a \\\\ [2] \\end{matrix}"),
                                     QString("\\begin{matrix} a \\\\ [2pt \\end{matrix}")}) {
            const auto table = at<MTMathTable>(parse(latex), 0);
            QVERIFY2(table, qPrintable(latex));
            QCOMPARE(table->numRows(), 2);
            QVERIFY(table->rowSpacing(0).isZero());
            QCOMPARE(table->cells()[1][0]->atoms().at(1)->nucleus(), QString("["));
        }
    }

    void environments() {
        // A matrix cell starts with a style atom, so the letter c is atom 1 of its cell.
        auto l = parse("\\begin{matrix} a & b \\\\ c & d \\end{matrix}");
        auto t = at<MTMathTable>(l, 0);
        QVERIFY(t);
        QCOMPARE(t->numRows(), 2);
        QCOMPARE(t->numColumns(), 2);
        QCOMPARE(t->cells()[1][0]->atoms()[1]->nucleus(), QString("c"));
        QCOMPARE(t->cells()[1][0]->atoms()[0]->type(), T::style);
        auto implicit = parse("a & b \\\\ c");
        QCOMPARE(implicit->size(), std::size_t(1));
        auto it = at<MTMathTable>(implicit, 0);
        QVERIFY(it->environment().isEmpty());
        QCOMPARE(it->numRows(), 2);
        QCOMPARE(it->cells()[0].size(), std::size_t(2));
        QCOMPARE(it->cells()[1].size(), std::size_t(1));
        auto cr = at<MTMathTable>(parse("a \\cr b"), 0);
        QCOMPARE(cr->numRows(), 2);
        // A trailing row separator opens no row (the row endings have a test of their own).
        auto trailing = at<MTMathTable>(parse("\\begin{matrix} a \\\\ \\end{matrix}"), 0);
        QCOMPARE(trailing->numRows(), 1);
        // Spaces around the environment name.
        QVERIFY(at<MTMathTable>(parse("\\begin {matrix} a \\end{ matrix }"), 0));
        // Empty environments.
        auto emptyMatrix = at<MTMathTable>(parse("\\begin{matrix}\\end{matrix}"), 0);
        // An empty matrix still has one row, and an empty pmatrix is still wrapped in its
        // delimiters.
        QCOMPARE(emptyMatrix->numRows(), 1);
        QVERIFY(at<MTInner>(parse("\\begin{pmatrix}\\end{pmatrix}"), 0));
        // Nested environments.
        auto nested =
            at<MTMathTable>(parse("\\begin{matrix} \\begin{matrix} a \\end{matrix} & b \\end{matrix}"), 0);
        QVERIFY(at<MTMathTable>(nested->cells()[0][0], 1));
        // Row separators inside a group of a cell count rows too (found by the fuzz test: the table
        // was once indexed past its rows here).
        auto skipped = at<MTMathTable>(parse("\\begin{matrix} {a \\\\ b \\\\ c \\end{matrix}"), 0);
        QVERIFY(skipped);
        QCOMPARE(skipped->numRows(), 3);
        QCOMPARE(skipped->cells()[0][0]->size(), std::size_t(3)); // text style, a, b
        QVERIFY(skipped->cells()[1].empty());
        QCOMPARE(skipped->cells()[2][0]->atoms()[1]->nucleus(), QString("c"));
        // Unclosed groups after & in a table without environment parse as well.
        QVERIFY(parse("x & {a \\\\ b \\\\ c \\\\ d"));
        // Cases.
        auto cases = at<MTInner>(parse("\\begin{cases} 1 & x>0 \\\\ 0 & x\\le 0 \\end{cases}"), 0);
        QVERIFY(cases);
        QCOMPARE(cases->leftBoundary()->nucleus(), QString("{"));
        QVERIFY(cases->rightBoundary()->nucleus().isEmpty());
        QCOMPARE(at<MTMathSpace>(cases->innerList(), 0)->space(), 3.0);
        QCOMPARE(at<MTMathTable>(cases->innerList(), 1)->environment(), QString("cases"));
    }

    void textAndFonts() {
        // \text keeps blanks as ordinary space atoms and sets roman on all three atoms; \mathrm
        // drops the blank, leaving two.
        auto text = parse("\\text{a b}");
        QCOMPARE(text->size(), std::size_t(3));
        QCOMPARE(text->atoms()[1]->nucleus(), QString(" "));
        QCOMPARE(text->atoms()[1]->type(), T::ordinary);
        for (const auto& a : text->atoms())
            QCOMPARE(a->fontStyle(), MTFontStyle::roman);
        auto rm = parse("\\mathrm{a b}");
        QCOMPARE(rm->size(), std::size_t(2));
        // A font command reaches into a fraction, both the atom and its numerator, and ends with
        // its group: y after \mathbf{x} is back in the default style.
        auto bf = parse("\\mathbf{\\frac{a}{b}}");
        auto frac = at<MTFraction>(bf, 0);
        QCOMPARE(frac->fontStyle(), MTFontStyle::bold);
        QCOMPARE(frac->numerator()->atoms()[0]->fontStyle(), MTFontStyle::bold);
        auto after = parse("\\mathbf{x}y");
        QCOMPARE(after->atoms()[1]->fontStyle(), MTFontStyle::defaultStyle);
        // Without braces \mathbb takes only R; the superscript attached after it keeps the default
        // style.
        auto single = parse("\\mathbb R^2");
        QCOMPARE(single->atoms()[0]->fontStyle(), MTFontStyle::blackboard);
        QVERIFY(single->atoms()[0]->superScript());
        QCOMPARE(single->atoms()[0]->superScript()->atoms()[0]->fontStyle(), MTFontStyle::defaultStyle);
        // An accent's argument keeps the style its own commands set, and the one around it.
        const QList<std::tuple<const char*, MTFontStyle, MTFontStyle>> accents = {
            {"\\hat{\\mathbf{n}}", MTFontStyle::defaultStyle, MTFontStyle::bold},
            {"\\vec{\\mathbf{F}}", MTFontStyle::defaultStyle, MTFontStyle::bold},
            {"\\bar{\\mathbb{R}}", MTFontStyle::defaultStyle, MTFontStyle::blackboard},
            {"\\tilde{\\mathcal{L}}", MTFontStyle::defaultStyle, MTFontStyle::caligraphic},
            {"\\dot{\\mathbf{x}}", MTFontStyle::defaultStyle, MTFontStyle::bold},
            {"\\hat{\\mathrm{x}}", MTFontStyle::defaultStyle, MTFontStyle::roman},
            {"\\mathbf{\\hat{n}}", MTFontStyle::bold, MTFontStyle::bold},
            {"\\mathbf{\\hat{\\mathrm{x}}}", MTFontStyle::bold, MTFontStyle::roman},
            {"\\text{\\hat{x}}", MTFontStyle::roman, MTFontStyle::roman},
        };
        // Each case gives the expected style of the accent atom and of the first atom of its
        // argument; e.g. \mathbf{\hat{\mathrm{x}}} yields a bold accent over a roman x.
        for (const auto& [latex, accentStyle, letterStyle] : accents) {
            const auto accent = at<MTAccent>(parse(latex), 0);
            QVERIFY2(accent, latex);
            QCOMPARE(accent->fontStyle(), accentStyle);
            QCOMPARE(accent->innerList()->atoms().at(0)->fontStyle(), letterStyle);
        }
        // Inside \text, a nested font command turns spaces off again.
        auto nested = parse("\\text{a \\mathrm{b c} d}");
        QCOMPARE(nested->size(), std::size_t(6)); // a, space, b, c, space, d
    }

    void colours() {
        auto c = at<MTMathColor>(parse("\\color{#ff0000}{x}"), 0);
        QVERIFY(c);
        QCOMPARE(c->colorString(), QString("#ff0000"));
        QCOMPARE(c->innerList()->description(), QString("[x]"));
        // Blanks around a colour name are trimmed, and \colorbox accepts an empty colour.
        auto t = at<MTMathTextColor>(parse("\\textcolor{ red }{a+b}"), 0);
        QCOMPARE(t->colorString(), QString("red"));
        QCOMPARE(t->innerList()->size(), std::size_t(3));
        auto b = at<MTMathColorbox>(parse("\\colorbox{}{y}"), 0);
        QVERIFY(b->colorString().isEmpty());
    }

    void limitsAndSymbols() {
        // \limits may follow the operator before its scripts and \nolimits after them; either way
        // the setting reaches the operator.
        auto integral = at<MTLargeOperator>(parse("\\int\\limits_0^1"), 0);
        QVERIFY(integral->limits());
        auto sum = at<MTLargeOperator>(parse("\\sum_{i}\\nolimits"), 0);
        QVERIFY(!sum->limits());
        // A blank ending a command name produces no atom.
        auto spaces = parse("\\alpha \\beta");
        QCOMPARE(spaces->size(), std::size_t(2));
        // Typed - and : become U+2212 and U+2236.
        auto signs = parse("a-b:c");
        QCOMPARE(signs->atoms()[1]->nucleus(), ch(0x2212));
        QCOMPARE(signs->atoms()[3]->nucleus(), ch(0x2236));
        // "\&" is the ampersand itself, also between letters.
        auto ampersand = parse("R\\&D");
        QCOMPARE(ampersand->size(), std::size_t(3));
        QCOMPARE(ampersand->atoms()[1]->type(), T::ordinary);
        QCOMPARE(ampersand->atoms()[1]->nucleus(), QString("&"));
        auto escaped = parse("\\{\\}\\$\\#\\%\\_\\ \\|\\\\");
        QVERIFY(escaped);
        // "\\" outside an environment starts a table.
        QVERIFY(at<MTMathTable>(escaped, 0));
        auto plain = parse("\\{\\}\\$\\#\\%\\_\\ \\|");
        QCOMPARE(plain->size(), std::size_t(8));
        QCOMPARE(plain->atoms()[6]->nucleus(), QString(" "));
        QCOMPARE(plain->atoms()[7]->nucleus(), ch(0x2016));
    }

    void charactersAreGraphemes() {
        // Cyrillic letters are atoms; a letter with a combining mark is one character.
        auto cyr = parse(ch(0x41F) + ch(0x440) + ch(0x438) + QString("=") + ch(0x3B1));
        QCOMPARE(cyr->size(), std::size_t(5));
        QCOMPARE(cyr->atoms()[4]->type(), T::variable); // the typed α is \alpha
        // e followed by U+0301 becomes a single accent atom, then comes x.
        auto acc = parse(QString("e") + ch(0x301) + QString("x"));
        QCOMPARE(acc->size(), std::size_t(2));
        QVERIFY(at<MTAccent>(acc, 0));
        // A character beyond ASCII is kept whole, however many code points it has.
        auto emoji = parse(QString("a") + ch(0x1F468) + ch(0x200D) + ch(0x1F469) + QString("b"));
        QCOMPARE(emoji->size(), std::size_t(3));
        QCOMPARE(emoji->atoms()[1]->nucleus(), ch(0x1F468) + ch(0x200D) + ch(0x1F469));
        // A combining mark after a backslash belongs to the character after it.
        QCOMPARE(parseError("\\a" + ch(0x301))->code, 2);
        // CR LF between a and b is only blank space, leaving two atoms.
        auto crlf = parse("a\r\nb");
        QCOMPARE(crlf->size(), std::size_t(2));
    }

    void indexRangesAreNotSet() {
        // A freshly built list leaves every index range empty; finalized() fills them, the
        // fraction at position 2 getting MTRange{2, 1}.
        auto l = parse("x+\\frac{1}{2}");
        for (const auto& a : l->atoms())
            QCOMPARE(a->indexRange(), MTRange{});
        auto f = l->finalized();
        QCOMPARE(f->atoms()[2]->indexRange(), (MTRange{2, 1}));
    }

    // --- environments and tables
    // ----------------------------------------------------------------------------

    void tableBuilder() {
        // Builds cell lists straight from text through the factory, so the table code is tested
        // without the parser.
        auto cell = [](const char* text) { return MTMathAtomFactory::atomList(QString(text)); };
        std::optional<MTParseError> error;
        // No environment gives a bare table with one left-aligned column per cell of the widest
        // row, no column spacing and one unit of added row spacing.
        auto implicit = std::dynamic_pointer_cast<MTMathTable>(
            MTMathAtomFactory::table(std::nullopt, {{cell("a"), cell("b")}, {cell("c")}}, error));
        QVERIFY(implicit && !error);
        QCOMPARE(implicit->numColumns(), 2);
        QCOMPARE(implicit->alignments(),
                 (std::vector<MTColumnAlignment>{MTColumnAlignment::left, MTColumnAlignment::left}));
        QCOMPARE(implicit->interColumnSpacing(), 0.0);
        QCOMPARE(implicit->interRowAdditionalSpacing(), 1.0);
        QCOMPARE(implicit->cells()[0][0]->description(), QString("[a]"));

        // pmatrix comes back as an MTInner with ( and ), holding a table of environment matrix
        // with 18 between columns, no added row spacing and no alignments, so any column, here 2,
        // falls back to center.
        auto p = std::dynamic_pointer_cast<MTInner>(MTMathAtomFactory::table(
            QString("pmatrix"), {{cell("a"), cell("b")}, {cell("c"), cell("d"), cell("e")}}, error));
        QVERIFY(p);
        QCOMPARE(p->leftBoundary()->nucleus(), QString("("));
        QCOMPARE(p->rightBoundary()->nucleus(), QString(")"));
        auto pt = at<MTMathTable>(p->innerList(), 0);
        QCOMPARE(pt->environment(), QString("matrix"));
        QCOMPARE(pt->interColumnSpacing(), 18.0);
        QCOMPARE(pt->interRowAdditionalSpacing(), 0.0);
        QVERIFY(pt->alignments().empty());
        QCOMPARE(pt->getAlignment(2), MTColumnAlignment::center);
        // The same text-style atom object starts every cell, compared as pointers.
        const MTMathAtomPtr style = pt->cells()[0][0]->atoms()[0];
        for (const auto& row : pt->cells())
            for (const auto& c : row) {
                QCOMPARE(c->atoms()[0], style); // one atom object in every cell
                QCOMPARE(std::dynamic_pointer_cast<MTMathStyle>(c->atoms()[0])->style(), MTLineStyle::text);
            }
        const std::pair<const char*, QString> delims[] = {
            {"bmatrix", "[]"}, {"Bmatrix", "{}"}, {"vmatrix", "||"}, {"Vmatrix", ch(0x2016) + ch(0x2016)}};
        for (const auto& [env, pair] : delims) {
            auto inner = std::dynamic_pointer_cast<MTInner>(
                MTMathAtomFactory::table(QString(env), {{cell("x")}}, error));
            QVERIFY(inner);
            QCOMPARE(inner->leftBoundary()->nucleus() + inner->rightBoundary()->nucleus(), pair);
        }
        QVERIFY(std::dynamic_pointer_cast<MTMathTable>(
            MTMathAtomFactory::table(QString("matrix"), {{cell("x")}}, error)));

        // aligned puts an empty ordinary atom before the second column's content, so the cell "+b"
        // holds three atoms, the spacer first, while "c" in the first column stays one atom.
        auto aligned = std::dynamic_pointer_cast<MTMathTable>(
            MTMathAtomFactory::table(QString("aligned"), {{cell("a"), cell("+b")}, {cell("c")}}, error));
        QVERIFY(aligned);
        QCOMPARE(aligned->environment(), QString("aligned"));
        QCOMPARE(aligned->alignments(),
                 (std::vector<MTColumnAlignment>{MTColumnAlignment::right, MTColumnAlignment::left}));
        QCOMPARE(aligned->cells()[0][1]->size(), std::size_t(3));
        QVERIFY(aligned->cells()[0][1]->atoms()[0]->nucleus().isEmpty());
        QCOMPARE(aligned->cells()[0][1]->atoms()[0]->type(), T::ordinary);
        QCOMPARE(aligned->cells()[1][0]->size(), std::size_t(1));
        // The spacer keeps a leading operator binary after finalization.
        QCOMPARE(aligned->cells()[0][1]->finalized()->atoms()[1]->type(), T::binaryOperator);

        // gather centres its one column with one unit of added row spacing; eqnarray aligns right,
        // centre, left with 18 between columns.
        auto gather = std::dynamic_pointer_cast<MTMathTable>(
            MTMathAtomFactory::table(QString("gather"), {{cell("a")}, {cell("b")}}, error));
        QCOMPARE(gather->alignments(), (std::vector<MTColumnAlignment>{MTColumnAlignment::center}));
        QCOMPARE(gather->interRowAdditionalSpacing(), 1.0);
        auto eqn = std::dynamic_pointer_cast<MTMathTable>(
            MTMathAtomFactory::table(QString("eqnarray"), {{cell("a"), cell("="), cell("b")}}, error));
        QCOMPARE(eqn->alignments(),
                 (std::vector<MTColumnAlignment>{MTColumnAlignment::right, MTColumnAlignment::center,
                                                 MTColumnAlignment::left}));
        QCOMPARE(eqn->interColumnSpacing(), 18.0);
        // In cases the table is the second atom of the inner list, after the space atom, and its
        // second-column cells open with a style atom.
        auto cases = std::dynamic_pointer_cast<MTInner>(
            MTMathAtomFactory::table(QString("cases"), {{cell("a"), cell("b")}}, error));
        auto ct = at<MTMathTable>(cases->innerList(), 1);
        QCOMPARE(ct->alignments(),
                 (std::vector<MTColumnAlignment>{MTColumnAlignment::left, MTColumnAlignment::left}));
        QCOMPARE(ct->interColumnSpacing(), 18.0);
        QCOMPARE(ct->interRowAdditionalSpacing(), 0.0);
        QCOMPARE(ct->cells()[0][1]->atoms()[0]->type(), T::style);
        QVERIFY(!error);

        // A failing call fills an empty error but keeps one already set, so array reports code 12
        // until the error is reset, then code 8.
        QVERIFY(!MTMathAtomFactory::table(QString("cases"), {{cell("a"), cell("b"), cell("c")}}, error));
        QCOMPARE(error->code, 12);
        QCOMPARE(error->message, QString("cases environment can only have 2 columns"));
        // The first error stays.
        QVERIFY(!MTMathAtomFactory::table(QString("array"), {{cell("a")}}, error));
        QCOMPARE(error->code, 12);
        error.reset();
        QVERIFY(!MTMathAtomFactory::table(QString("array"), {{cell("a")}}, error));
        QCOMPARE(error->code, 8);
        QCOMPARE(error->message, QString("Unknown environment array"));
        error.reset();
        // No rows at all count as too few columns for gather.
        QVERIFY(!MTMathAtomFactory::table(QString("gather"), {}, error));
        QCOMPARE(error->message, QString("gather environment can only have 1 column"));
    }

    // --- Bad input ---------------------------------------------------------------------------

    void badInputFailsCleanly_data() {
        // Each input must be refused, from unbalanced braces to delimiters split across fraction
        // arguments.
        QTest::addColumn<QString>("latex");
        QTest::newRow("unbalanced open") << repeated("{", 50);
        QTest::newRow("unbalanced close") << repeated("}", 50);
        QTest::newRow("stray right") << "\\right)";
        QTest::newRow("stray right after a group") << "{a}\\right.";
        QTest::newRow("unknown command") << "\\unknowncommand{x}";
        QTest::newRow("only a backslash") << "\\";
        QTest::newRow("empty begin") << "\\begin{}";
        QTest::newRow("begin without name") << "\\begin";
        QTest::newRow("end without name") << "\\end";
        QTest::newRow("left right without delimiters") << "\\left\\right";
        QTest::newRow("sqrt bracket") << "\\sqrt[";
        QTest::newRow("nested bad") << "\\frac{\\left(}{\\right)}";
    }

    void badInputFailsCleanly() {
        QFETCH(QString, latex);
        const auto error = parseError(latex);
        QVERIFY(error);
        // Any refusal passes if its code lies in 1 to 15 but is not 9 and its message is not
        // empty.
        QVERIFY(error->code >= 1 && error->code <= 15 && error->code != 9);
        QVERIFY(!error->message.isEmpty());
    }

    void oddButValidInput() {
        // Empty constructs and stray script, column and row signs all parse to a list.
        QVERIFY(parse("\\begin{matrix}\\end{matrix}"));
        QVERIFY(parse("\\left.\\right."));
        QVERIFY(parse("^_^_"));
        QVERIFY(parse("&&&"));
        QVERIFY(parse("\\\\\\\\"));
        QVERIFY(parse("\\frac"));
        QVERIFY(parse("\\sqrt[]"));
        QVERIFY(parse("\\color{}{}"));
    }

    void hundredKilobyteFormula() {
        // The chunk is 53 characters, so 1933 of them pass 100 KB, each adding four top-level
        // atoms (fraction, plus, delimited group, minus), some 7700 in all.
        QString big;
        while (big.size() < 100 * 1024)
            big += "\\frac{a_{i}+b^{2}}{\\sqrt{x}}+\\left( \\alpha \\right) - ";
        // The clock spans parsing, writing back, finalizing and the refused copy with a stray
        // brace; the flat run after it is not timed.
        QElapsedTimer timer;
        timer.start();
        auto l = parse(big);
        QVERIFY(l);
        QVERIFY(l->size() > 5000);
        QVERIFY(!MTMathListBuilder::mathListToString(l).isEmpty());
        QVERIFY(l->finalized());
        // Broken at the end: the error comes back quickly too.
        QCOMPARE(parseError(big + "}")->code, 1);
        QVERIFY2(timer.elapsed() < testsupport::hangGuardMs, qPrintable(QString::number(timer.elapsed())));
        // One long flat run of characters.
        QVERIFY(parse(repeated("x", 100 * 1024)));
    }

    // --- The nesting bound -----------------------------------------------------------------------

    void nestingUpToTheBoundParses() {
        // The top level is one level: 255 groups inside it still parse, 256 do not.
        QVERIFY(parse(repeated("{", 255) + "x" + repeated("}", 255)));
        // 256 groups inside the top level make 257 levels, one past the bound.
        QCOMPARE(parseError(repeated("{", 256) + "x" + repeated("}", 256))->code, 15);
        QVERIFY(parse(repeated("\\sqrt ", 255) + "x"));
        QCOMPARE(parseError(repeated("\\sqrt ", 256) + "x")->code, 15);
        // The error of an earlier problem still wins.
        QCOMPARE(parseError("\\foo" + repeated("{", 400))->code, 2);
    }

    // The deepest formulas that parse, parsed, finalized, written, copied and dropped on a thread
    // with a small stack: the bound keeps every recursive walk of the tree within it.
    void deepFormulasOnASmallStack() {
        // Script groups stop at 127 where the other constructs go to 255.
        const QStringList deep = {
            repeated("{", 255) + "x" + repeated("}", 255),
            repeated("x^{", 127) + "x" + repeated("}", 127),
            repeated("\\frac ", 255) + "ab",
            repeated("\\sqrt ", 255) + "x",
            repeated("\\left(", 255) + "x" + repeated("\\right)", 255),
            repeated("a\\over ", 255) + "b",
            repeated("\\begin{pmatrix}", 255) + "x" + repeated("\\end{pmatrix}", 255),
            repeated("\\hat ", 255) + "x",
            repeated("\\color{red}", 255) + "x",
        };
        bool ok = true;
        QString failed;
        // ok and failed are captured by reference and written only on the thread; the test reads
        // them after wait() returns.
        QThread* thread = QThread::create([&] {
            for (const QString& latex : deep) {
                std::optional<MTParseError> error;
                MTMathListPtr list = MTMathListBuilder::build(latex, error);
                if (!list) {
                    ok = false;
                    failed = latex.left(40) + " " + error->message;
                    continue;
                }
                MTMathListPtr final = list->finalized();
                MTMathListPtr copy = MTMathList::deepCopy(list);
                const QString written = MTMathListBuilder::mathListToString(list);
                // The written text may nest deeper than the input (\frac\frac... comes back as
                // \frac{\frac{...}{}}{}): then it is refused with code 15, and never crashes.
                std::optional<MTParseError> againError;
                MTMathListPtr again = MTMathListBuilder::build(written, againError);
                // A rebuilt text may be refused only for depth; any other refusal, an empty
                // description, or a missing finalized list or copy marks the formula as failed.
                if ((!again && againError->code != 15) || list->description().isEmpty() || !final || !copy) {
                    ok = false;
                    failed = "round trip of " + latex.left(40);
                }
            }
        });
        // The deepest formulas need under 256 KB in an optimized build; unoptimized and sanitized
        // builds have much larger frames.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        thread->setStackSize(32 * 1024 * 1024);
#elif !defined(__OPTIMIZE__)
        thread->setStackSize(4 * 1024 * 1024);
#else
        // The stack size is set before start(), as a thread's stack cannot change once it runs.
        thread->setStackSize(512 * 1024);
#endif
        thread->start();
        // wait() gives up after 60 seconds and returns false, failing the test rather than
        // blocking it.
        QVERIFY(thread->wait(60000));
        delete thread;
        QVERIFY2(ok, qPrintable(failed));
    }

    // --- The corpus ----------------------------------------------------------------------------

    void corpusParses() {
        // The generator must yield 1000 distinct formulas, checked through a set, and each must
        // build; a failure shows the formula and the parser's message.
        const QStringList corpus = corpus::typicalFormulaCorpus(1000);
        QCOMPARE(corpus.size(), 1000);
        QCOMPARE(QSet<QString>(corpus.begin(), corpus.end()).size(), 1000);
        for (const QString& f : corpus) {
            std::optional<MTParseError> error;
            QVERIFY2(MTMathListBuilder::build(f, error),
                     qPrintable(f + " : " + (error ? error->message : QString())));
        }
    }
};

// Runs the tests under a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestMathParser)
#include "test_parser.moc"
