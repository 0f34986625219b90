// The vocabulary tables, atoms for characters and commands, reverse maps.
#include "mathlist/MTMathAtomFactory.h"
#include "mathlist/MTUnicode.h"

#include <QTest>

using namespace zepla::math;

namespace {
using T = MTMathAtomType;
// Builds a QString from one Unicode code point; code points above 0xFFFF come out as a surrogate
// pair of two UTF-16 units, which the rows for epsilon, varpi, partial and the emoji depend on.
QString ch(char32_t c) { return QString::fromUcs4(&c, 1); }
} // namespace

// QTest runs the private slots in declaration order, and each slot ending in _data feeds the slot
// of the same name; addLatexSymbolRegisters is declared last because it adds rows to the shared
// symbol table that every earlier count assumes are absent.
class TestMathVocabulary : public QObject {
    Q_OBJECT

private slots:
    // Pins the size of each vocabulary table; a change to any table must also update the counts
    // checked in accentedCharacters, reverseMapTieBreaks and addLatexSymbolRegisters, which are
    // derived from these.
    void tableSizes() {
        QCOMPARE(MTMathAtomFactory::supportedLatexSymbolCount(), qsizetype(237));
        QCOMPARE(MTMathAtomFactory::supportedLatexSymbolNames().size(), qsizetype(237));
        QCOMPARE(MTMathAtomFactory::aliases().size(), std::size_t(13));
        QCOMPARE(MTMathAtomFactory::delimiters().size(), std::size_t(32));
        QCOMPARE(MTMathAtomFactory::accents().size(), std::size_t(12));
        QCOMPARE(MTMathAtomFactory::supportedAccentedCharacters().size(), std::size_t(61));
        QCOMPARE(MTMathAtomFactory::fontStyles().size(), std::size_t(22));
        QCOMPARE(MTMathAtomFactory::matrixEnvs().size(), std::size_t(6));
    }

    // Each alias must resolve to a real symbol name; on failure the alias itself is printed so the
    // broken row is easy to find.
    void everyAliasNamesASymbol() {
        for (const auto& [alias, name] : MTMathAtomFactory::aliases())
            QVERIFY2(MTMathAtomFactory::supportedLatexSymbolNames().contains(name), qPrintable(alias));
    }

    // Each row names a command, its expected atom type and its nucleus; rawValue turns the enum
    // into an int so it fits the int column.
    void symbolRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("nucleus");
        auto row = [](const char* name, T type, const QString& nucleus) {
            QTest::newRow(name) << QString::fromLatin1(name) << rawValue(type) << nucleus;
        };
        row("square", T::placeholder, ch(0x25A1));
        row("alpha", T::variable, ch(0x3B1));
        row("omega", T::variable, ch(0x3C9));
        row("varsigma", T::variable, ch(0x3C2));
        // Not every Greek command is a variable: epsilon and varpi are ordinary atoms, and their
        // nuclei lie beyond 0xFFFF.
        row("epsilon", T::ordinary, ch(0x1D716));
        row("varpi", T::ordinary, ch(0x1D71B));
        row("Omega", T::variable, ch(0x3A9));
        row("lgroup", T::open, ch(0x27EE));
        row("rangle", T::close, ch(0x27E9));
        row("mapsto", T::relation, ch(0x21A6));
        row("perp", T::relation, ch(0x27C2));
        row("amalg", T::binaryOperator, ch(0x2A3F));
        row("cdot", T::binaryOperator, ch(0x22C5));
        // Commands that are single punctuation marks are table keys too; the row for a space is
        // named by the space itself.
        row("{", T::open, "{");
        row("}", T::close, "}");
        row(" ", T::ordinary, " ");
        row("backslash", T::ordinary, "\\");
        row("colon", T::punctuation, ":");
        row("cdotp", T::punctuation, ch(0xB7));
        // The command "|" and "vert" differ: "|" gives the same double-bar nucleus as Vert, while
        // vert gives a plain bar.
        row("|", T::ordinary, ch(0x2016));
        row("vert", T::ordinary, "|");
        row("partial", T::ordinary, ch(0x1D715));
        row("upquote", T::ordinary, "'");
        row("le", T::relation, ch(0x2264));
        row("Vert", T::ordinary, ch(0x2016));
        // lbrace and rbrace give the same nucleus and type as the bare brace commands.
        row("lbrace", T::open, "{");
        row("rbrace", T::close, "}");
        row("iff", T::relation, ch(0x27FA));
        row("AA", T::ordinary, ch(0xC5));
        row("lnot", T::ordinary, ch(0xAC));
    }

    // Runs once per row of symbolRows_data; the lookup must succeed, match the type and nucleus,
    // and yield a plain MTMathAtom.
    void symbolRows() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, nucleus);
        auto a = MTMathAtomFactory::atomForLatexSymbol(name);
        QVERIFY(a);
        QCOMPARE(rawValue(a->type()), type);
        QCOMPARE(a->nucleus(), nucleus);
        // typeid on the dereferenced pointer gives the dynamic type, so this fails if a table row
        // builds a subclass such as a large operator or a space.
        QCOMPARE(typeid(*a).name(), typeid(MTMathAtom).name());
    }

    // dynamic_pointer_cast yields null when the looked-up atom is not of the asked subclass, so
    // each QVERIFY on the cast result also checks the class; limits() separates operators that set
    // limits (limsup, sum, gcd) from those that do not (sin, int).
    void operatorsSpacesStyles() {
        auto lim = std::dynamic_pointer_cast<MTLargeOperator>(MTMathAtomFactory::atomForLatexSymbol(u"limsup"));
        QVERIFY(lim);
        QCOMPARE(lim->nucleus(), QString("lim sup"));
        QVERIFY(lim->limits());
        QCOMPARE(MTMathAtomFactory::atomForLatexSymbol(u"liminf")->nucleus(), QString("lim inf"));
        auto sin = std::dynamic_pointer_cast<MTLargeOperator>(MTMathAtomFactory::atomForLatexSymbol(u"sin"));
        QVERIFY(sin && !sin->limits() && sin->nucleus() == "sin");
        auto sum = std::dynamic_pointer_cast<MTLargeOperator>(MTMathAtomFactory::atomForLatexSymbol(u"sum"));
        QVERIFY(sum && sum->limits() && sum->nucleus() == ch(0x2211));
        auto integral = std::dynamic_pointer_cast<MTLargeOperator>(MTMathAtomFactory::atomForLatexSymbol(u"int"));
        QVERIFY(integral && !integral->limits());
        auto gcd = std::dynamic_pointer_cast<MTLargeOperator>(MTMathAtomFactory::atomForLatexSymbol(u"gcd"));
        QVERIFY(gcd && gcd->limits());

        // Spacing commands paired with their width in mu; the thin negative space is the only
        // negative width.
        const std::pair<const char16_t*, double> spaces[] = {{u",", 3}, {u">", 4}, {u";", 5}, {u"!", -3}, {u"quad", 18}, {u"qquad", 36}};
        for (const auto& [name, mu] : spaces) {
            auto s = std::dynamic_pointer_cast<MTMathSpace>(MTMathAtomFactory::atomForLatexSymbol(QStringView(name)));
            QVERIFY(s);
            QCOMPARE(s->space(), mu);
            // Spaces carry their width in space(), never in the nucleus, which stays empty.
            QVERIFY(s->nucleus().isEmpty());
        }
        auto st = std::dynamic_pointer_cast<MTMathStyle>(MTMathAtomFactory::atomForLatexSymbol(u"scriptscriptstyle"));
        QVERIFY(st && st->style() == MTLineStyle::scriptOfScript);
        // Names that are not in the symbol table give a null pointer: frac, and Alpha, which has
        // no row of its own.
        QVERIFY(!MTMathAtomFactory::atomForLatexSymbol(u"frac"));
        QVERIFY(!MTMathAtomFactory::atomForLatexSymbol(u"Alpha"));
    }

    // Lookups must hand out fresh atoms: changing the nucleus and superscript of one result must
    // not reach the table. le and leq share a nucleus, so the second lookup goes through the other
    // name and still sees the untouched value.
    void lookupsHandOutCopies() {
        auto le = MTMathAtomFactory::atomForLatexSymbol(u"le");
        le->setNucleus("changed");
        le->setSuperScript(std::make_shared<MTMathList>());
        auto again = MTMathAtomFactory::atomForLatexSymbol(u"leq");
        QCOMPARE(again->nucleus(), ch(0x2264));
        QVERIFY(!again->superScript());
        // Two lookups of the same name never return the same pointer.
        QVERIFY(again != MTMathAtomFactory::atomForLatexSymbol(u"leq"));
    }

    // The "." delimiter is a boundary atom with an empty nucleus, the form of an invisible
    // delimiter.
    void delimitersAndAccents() {
        auto b = MTMathAtomFactory::boundaryForDelimiter(u".");
        QVERIFY(b);
        QCOMPARE(b->type(), T::boundary);
        QVERIFY(b->nucleus().isEmpty());
        QCOMPARE(MTMathAtomFactory::boundaryForDelimiter(u"Vert")->nucleus(), ch(0x2016));
        QCOMPARE(MTMathAtomFactory::boundaryForDelimiter(u"vert")->nucleus(), QString("|"));
        QCOMPARE(MTMathAtomFactory::boundaryForDelimiter(u"lbrace")->nucleus(), QString("{"));
        QCOMPARE(MTMathAtomFactory::boundaryForDelimiter(u"rbrace")->nucleus(), QString("}"));
        QCOMPARE(MTMathAtomFactory::boundaryForDelimiter(u"langle")->nucleus(), ch(0x2329));
        QCOMPARE(MTMathAtomFactory::boundaryForDelimiter(u"\\")->nucleus(), QString("\\"));
        // A name missing from the delimiter table gives null, not an atom.
        QVERIFY(!MTMathAtomFactory::boundaryForDelimiter(u"a"));
        // An accent built from its name has no inner list yet; widehat shares its nucleus with
        // hat.
        auto acc = MTMathAtomFactory::accentWithName(u"vec");
        QVERIFY(acc && acc->nucleus() == ch(0x20D7) && !acc->innerList());
        QCOMPARE(MTMathAtomFactory::accentWithName(u"widehat")->nucleus(), ch(0x302));
        QVERIFY(!MTMathAtomFactory::accentWithName(u"frac"));
    }

    // fontStyleWithName returns an optional: several names map to one style (text to roman; bm and
    // mathbfit to boldItalic), and an unknown name such as mathscr gives nullopt.
    void fontStyles() {
        QCOMPARE(MTMathAtomFactory::fontStyleWithName(u"text"), std::optional(MTFontStyle::roman));
        QCOMPARE(MTMathAtomFactory::fontStyleWithName(u"bm"), std::optional(MTFontStyle::boldItalic));
        QCOMPARE(MTMathAtomFactory::fontStyleWithName(u"mathbfit"), std::optional(MTFontStyle::boldItalic));
        QCOMPARE(MTMathAtomFactory::fontStyleWithName(u"mathnormal"), std::optional(MTFontStyle::defaultStyle));
        QCOMPARE(MTMathAtomFactory::fontStyleWithName(u"frak"), std::optional(MTFontStyle::fraktur));
        QVERIFY(!MTMathAtomFactory::fontStyleWithName(u"mathscr"));
        const std::pair<MTFontStyle, const char*> names[] = {
            {MTFontStyle::defaultStyle, "mathnormal"}, {MTFontStyle::roman, "mathrm"}, {MTFontStyle::bold, "mathbf"},
            {MTFontStyle::caligraphic, "mathcal"}, {MTFontStyle::typewriter, "mathtt"}, {MTFontStyle::italic, "mathit"},
            {MTFontStyle::sansSerif, "mathsf"}, {MTFontStyle::fraktur, "mathfrak"}, {MTFontStyle::blackboard, "mathbb"},
            {MTFontStyle::boldItalic, "bm"}};
        // fontNameForStyle gives one canonical name per style, and that name must map back to the
        // same style, so each pair round-trips.
        for (const auto& [style, name] : names) {
            QCOMPARE(MTMathAtomFactory::fontNameForStyle(style), QString(name));
            QCOMPARE(MTMathAtomFactory::fontStyleWithName(QString(name)), std::optional(style));
        }
        // Matrix environments map to their left and right delimiter names; plain matrix has none.
        QCOMPARE(MTMathAtomFactory::matrixEnvs().at("Vmatrix"), (QStringList{"Vert", "Vert"}));
        QVERIFY(MTMathAtomFactory::matrixEnvs().at("matrix").isEmpty());
    }

    // --- atomForCharacter ---------------------------------------------------------------------

    void asciiCharacters() {
        struct Expect {
            char c;
            int type; // 0: no atom
            QString nucleus;
        };
        // Expected result for each printable ASCII character: its atom type and nucleus, or type 0
        // for characters that must give no atom.
        QMap<char, std::pair<int, QString>> expected;
        for (char c : QByteArray("([")) expected[c] = {rawValue(T::open), QString(c)};
        for (char c : QByteArray(")]!?")) expected[c] = {rawValue(T::close), QString(c)};
        for (char c : QByteArray(",;")) expected[c] = {rawValue(T::punctuation), QString(c)};
        for (char c : QByteArray("=><")) expected[c] = {rawValue(T::relation), QString(c)};
        // Colon and minus are not kept as typed: each is swapped for another code point, colon as
        // a relation and minus as a binary operator.
        expected[':'] = {rawValue(T::relation), ch(0x2236)};
        expected['-'] = {rawValue(T::binaryOperator), ch(0x2212)};
        for (char c : QByteArray("+*")) expected[c] = {rawValue(T::binaryOperator), QString(c)};
        for (char c : QByteArray(".0123456789")) expected[c] = {rawValue(T::number), QString(c)};
        for (char c = 'a'; c <= 'z'; ++c) expected[c] = {rawValue(T::variable), QString(c)};
        for (char c = 'A'; c <= 'Z'; ++c) expected[c] = {rawValue(T::variable), QString(c)};
        for (char c : QByteArray("\"/@`|")) expected[c] = {rawValue(T::ordinary), QString(c)};
        expected['\''] = {rawValue(T::ordinary), QString("'")};
        // TeX special characters, and the backslash, give no atom from atomForCharacter.
        for (char c : QByteArray("$%#&~^_{}\\")) expected[c] = {0, QString()};
        // Every character from 0x21 to 0x7E is covered.
        QCOMPARE(expected.size(), 0x7E - 0x21 + 1);
        // Walks all 128 ASCII codes: the control codes, the space and DEL have no entry in
        // expected and must give null; the rest must match their entry.
        for (int c = 0; c < 128; ++c) {
            const QString s(QChar(static_cast<char16_t>(c)));
            auto a = MTMathAtomFactory::atomForCharacter(s);
            if (!expected.contains(char(c))) {
                QVERIFY2(!a, qPrintable(QString::number(c)));
                continue;
            }
            const auto [type, nucleus] = expected[char(c)];
            if (type == 0) {
                QVERIFY2(!a, qPrintable(s));
                continue;
            }
            QVERIFY2(a, qPrintable(s));
            QCOMPARE(rawValue(a->type()), type);
            QCOMPARE(a->nucleus(), nucleus);
        }
        // Whitespace gives nothing, including the two-unit string "\r\n".
        QVERIFY(!MTMathAtomFactory::atomForCharacter(u" "));
        QVERIFY(!MTMathAtomFactory::atomForCharacter(u"\t"));
        QVERIFY(!MTMathAtomFactory::atomForCharacter(u"\n"));
        QVERIFY(!MTMathAtomFactory::atomForCharacter(u"\r\n"));
        QVERIFY(!MTMathAtomFactory::atomForCharacter(QString(QChar(0x7F))));
    }

    // The 64 code points 0x410 to 0x44F must each come back as an ordinary atom whose nucleus is
    // the character itself.
    void cyrillicCharacters() {
        for (char32_t c = 0x410; c <= 0x44F; ++c) {
            auto a = MTMathAtomFactory::atomForCharacter(ch(c));
            QVERIFY(a);
            QCOMPARE(a->type(), T::ordinary);
            QCOMPARE(a->nucleus(), ch(c));
        }
        // Letters outside the basic range (Ё, ѐ, Џ) are ordinary characters all the same.
        for (char32_t c : {0x401, 0x450, 0x40F}) {
            auto a = MTMathAtomFactory::atomForCharacter(ch(c));
            QVERIFY(a);
            QCOMPARE(a->type(), T::ordinary);
            QCOMPARE(a->nucleus(), ch(c));
        }
        // Й written as И with a combining breve is one character and composes into the range.
        auto decomposed = MTMathAtomFactory::atomForCharacter(ch(0x418) + ch(0x306));
        QVERIFY(decomposed);
        QCOMPARE(decomposed->nucleus(), ch(0x418) + ch(0x306));
    }

    // A character beyond ASCII is never dropped: typed as a command's symbol it is that command's atom (a
    // Greek letter, a relation), any other visible character is an ordinary character of its own (a Hebrew
    // or Devanagari letter, a CJK ideograph, an emoji); only blanks and invisible format characters give
    // nothing.
    void typedCharactersAreKept_data() {
        // A type of -1 means no atom is expected; an empty command means the nucleus must equal
        // the typed character.
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("type");
        QTest::newRow("alpha") << ch(0x3B1) << "alpha" << int(T::variable);
        QTest::newRow("Omega") << ch(0x3A9) << "Omega" << int(T::variable);
        QTest::newRow("less or equal") << ch(0x2264) << "leq" << int(T::relation);
        QTest::newRow("times") << ch(0xD7) << "times" << int(T::binaryOperator);
        QTest::newRow("Hebrew shin") << ch(0x5E9) << "" << int(T::ordinary);
        QTest::newRow("Devanagari ka") << ch(0x915) << "" << int(T::ordinary);
        QTest::newRow("CJK one") << ch(0x4E00) << "" << int(T::ordinary);
        QTest::newRow("emoji") << ch(0x1F600) << "" << int(T::ordinary);
        QTest::newRow("no-break space") << ch(0xA0) << "" << -1;
        QTest::newRow("zero-width space") << ch(0x200B) << "" << -1;
        QTest::newRow("line separator") << ch(0x2028) << "" << -1;
    }
    // For rows that name a command, the nucleus is compared with that command's own lookup, so the
    // character and command tables must agree.
    void typedCharactersAreKept() {
        QFETCH(QString, character);
        QFETCH(QString, command);
        QFETCH(int, type);
        const MTMathAtomPtr atom = MTMathAtomFactory::atomForCharacter(character);
        if (type < 0) {
            QVERIFY(!atom);
            return;
        }
        QVERIFY(atom);
        QCOMPARE(int(atom->type()), type);
        QCOMPARE(atom->nucleus(),
                 command.isEmpty() ? character : MTMathAtomFactory::atomForLatexSymbol(command)->nucleus());
    }

    // An accented letter becomes an MTAccent: the nucleus is the combining mark and the inner list
    // holds one variable atom for the base letter, here "e".
    void accentedCharacters() {
        auto e = std::dynamic_pointer_cast<MTAccent>(MTMathAtomFactory::atomForCharacter(ch(0xE9)));
        QVERIFY(e);
        QCOMPARE(e->nucleus(), ch(0x301));
        QVERIFY(e->innerList());
        QCOMPARE(e->innerList()->size(), std::size_t(1));
        QCOMPARE(e->innerList()->atoms()[0]->type(), T::variable);
        QCOMPARE(e->innerList()->atoms()[0]->nucleus(), QString("e"));
        // The same letter, decomposed, is the same character.
        auto d = std::dynamic_pointer_cast<MTAccent>(MTMathAtomFactory::atomForCharacter(QString("e") + ch(0x301)));
        QVERIFY(d);
        QCOMPARE(d->innerList()->atoms()[0]->nucleus(), QString("e"));
        // A letter with no accent row stays an ordinary atom of its own.
        auto ss = MTMathAtomFactory::atomForCharacter(ch(0xDF));
        QCOMPARE(ss->type(), T::ordinary);
        QCOMPARE(ss->nucleus(), ch(0xDF));
        auto aa = MTMathAtomFactory::atomForCharacter(ch(0xC5));
        QCOMPARE(aa->nucleus(), ch(0xC5)); // "AA" reaches "angstrom" through its alias
        // A second code point for the same symbol is mapped to the nucleus of the angstrom symbol.
        QCOMPARE(MTMathAtomFactory::atomForCharacter(ch(0x212B))->nucleus(), ch(0xC5)); // ANGSTROM SIGN
        auto n = std::dynamic_pointer_cast<MTAccent>(MTMathAtomFactory::atomForCharacter(ch(0xD1)));
        QVERIFY(n && n->nucleus() == ch(0x303) && n->innerList()->atoms()[0]->nucleus() == "N");
        auto y = std::dynamic_pointer_cast<MTAccent>(MTMathAtomFactory::atomForCharacter(ch(0xFF)));
        QVERIFY(y && y->nucleus() == ch(0x308));
        // No row for capital Y with diaeresis: an ordinary character of its own.
        QCOMPARE(MTMathAtomFactory::atomForCharacter(ch(0x178))->type(), T::ordinary);
        int rows = 0;
        // Each row of the accented-character table must build an atom; the loop count must equal
        // the 61 pinned in tableSizes.
        for (const auto& [c, row] : MTMathAtomFactory::supportedAccentedCharacters()) {
            QVERIFY2(MTMathAtomFactory::atomFromAccentedCharacter(c), qPrintable(c));
            ++rows;
        }
        QCOMPARE(rows, 61);
        // A character with no row gives null from atomFromAccentedCharacter.
        QVERIFY(!MTMathAtomFactory::atomFromAccentedCharacter(u"x"));
    }

    // --- Reverse maps -------------------------------------------------------------------------

    void reverseMapTieBreaks() {
        // Wraps text in a boundary atom so getDelimiterName can look it up by nucleus.
        auto delimName = [](const QString& text) {
            return MTMathAtomFactory::getDelimiterName(MTMathAtom(T::boundary, text));
        };
        // Several delimiter names share one nucleus; these rows pin which name the reverse map
        // returns, such as "<" and "||".
        QCOMPARE(delimName(ch(0x2329)), std::optional<QString>("<"));
        QCOMPARE(delimName(ch(0x232A)), std::optional<QString>(">"));
        QCOMPARE(delimName("\\"), std::optional<QString>("\\"));
        QCOMPARE(delimName(ch(0x2016)), std::optional<QString>("||"));
        QCOMPARE(delimName("|"), std::optional<QString>("|"));
        QCOMPARE(delimName("{"), std::optional<QString>("{"));
        QCOMPARE(delimName("}"), std::optional<QString>("}"));
        // An empty nucleus maps back to ".", the reverse of boundaryForDelimiter(u".").
        QCOMPARE(delimName(QString()), std::optional<QString>("."));
        QCOMPARE(delimName(ch(0x27EE)), std::optional<QString>("lgroup"));
        QCOMPARE(delimName(ch(0x2191)), std::optional<QString>("uparrow"));
        QVERIFY(!delimName("a"));
        // Only boundary atoms are matched: the same text in an ordinary atom gives nullopt.
        QVERIFY(!MTMathAtomFactory::getDelimiterName(MTMathAtom(T::ordinary, "(")));
        // 32 delimiters but 25 distinct values, since names sharing a nucleus collapse into one
        // entry.
        QCOMPARE(MTMathAtomFactory::delimValueToNameSnapshot().size(), std::size_t(25));

        // The accent reverse map likewise keeps one name per nucleus: 10 entries for 12 accents.
        QCOMPARE(MTMathAtomFactory::accentName(MTAccent(ch(0x302))), std::optional<QString>("hat"));
        QCOMPARE(MTMathAtomFactory::accentName(MTAccent(ch(0x303))), std::optional<QString>("tilde"));
        QCOMPARE(MTMathAtomFactory::accentName(MTAccent(ch(0x20D7))), std::optional<QString>("vec"));
        QVERIFY(!MTMathAtomFactory::accentName(MTAccent("x")));
        QCOMPARE(MTMathAtomFactory::accentValueToNameSnapshot().size(), std::size_t(10));

        // Wraps text in an ordinary atom and asks for the command that produces that nucleus.
        auto symName = [](const QString& text) {
            return MTMathAtomFactory::latexSymbolNameForAtom(MTMathAtom(T::ordinary, text));
        };
        QCOMPARE(symName("|"), std::optional<QString>("vert"));
        QCOMPARE(symName(ch(0x2016)), std::optional<QString>("|"));
        QCOMPARE(symName(ch(0x3B1)), std::optional<QString>("alpha"));
        QCOMPARE(symName(ch(0x2211)), std::optional<QString>("sum"));
        QCOMPARE(symName("lim sup"), std::optional<QString>("limsup"));
        // A command with an empty nucleus cannot be reached this way, so "," gives nullopt below.
        QCOMPARE(symName(" "), std::optional<QString>(" "));
        QCOMPARE(symName("{"), std::optional<QString>("{"));
        QCOMPARE(symName("'"), std::optional<QString>("upquote"));
        QCOMPARE(symName(ch(0x2264)), std::optional<QString>("leq"));
        QCOMPARE(symName(ch(0xC5)), std::optional<QString>("angstrom"));
        QVERIFY(!symName(QString()));
        QVERIFY(!symName("x"));
        QVERIFY(!symName(","));
        // The type is not consulted.
        QCOMPARE(MTMathAtomFactory::latexSymbolNameForAtom(MTMathAtom(T::number, ch(0x3B1))),
                 std::optional<QString>("alpha"));
        // Spaces and styles have empty nuclei and are skipped: 237 - 10 rows.
        QCOMPARE(MTMathAtomFactory::textToLatexSymbolNameSnapshot().size(), std::size_t(227));
    }

    // --- Builders -----------------------------------------------------------------------------

    void builders() {
        // Each builder call returns a new atom, so its type and nucleus are checked on separate
        // calls.
        QCOMPARE(MTMathAtomFactory::placeholder()->type(), T::placeholder);
        QCOMPARE(MTMathAtomFactory::placeholder()->nucleus(), ch(0x25A1));
        QCOMPARE(MTMathAtomFactory::times()->nucleus(), ch(0xD7));
        QCOMPARE(MTMathAtomFactory::divide()->nucleus(), ch(0xF7));
        QCOMPARE(MTMathAtomFactory::divide()->type(), T::binaryOperator);
        // operatorWithName makes a large operator whose nucleus is the given name and whose limits
        // flag is the second argument.
        auto op = MTMathAtomFactory::operatorWithName("lim", true);
        QVERIFY(op->limits() && op->nucleus() == "lim" && op->type() == T::largeOperator);
        // The placeholder fraction has a rule, no delimiters, and one placeholder atom in both
        // numerator and denominator.
        auto pf = MTMathAtomFactory::placeholderFraction();
        QVERIFY(pf->hasRule() && pf->leftDelimiter().isEmpty());
        QCOMPARE(pf->numerator()->atoms()[0]->type(), T::placeholder);
        QCOMPARE(pf->denominator()->atoms()[0]->type(), T::placeholder);
        // The square root has only a radicand; the general radical also has a degree.
        auto sq = MTMathAtomFactory::placeholderSquareRoot();
        QVERIFY(sq->radicand() && !sq->degree());
        auto rad = MTMathAtomFactory::placeholderRadical();
        QVERIFY(rad->radicand() && rad->degree());
        auto num = std::make_shared<MTMathList>();
        // The given numerator list is stored as is, compared by pointer, and a null denominator is
        // accepted.
        auto frac = MTMathAtomFactory::fraction(num, nullptr);
        QCOMPARE(frac->numerator(), num);
        // The string overload builds each part one character at a time: "2 y" becomes [2, y]
        // because the space gives no atom.
        auto f2 = MTMathAtomFactory::fraction(QString("1+x"), QString("2 y"));
        QCOMPARE(f2->numerator()->description(), QString("[1, +, x]"));
        QCOMPARE(f2->denominator()->description(), QString("[2, y]"));
        // atomList applies the character rules: minus and colon are replaced by their code points
        // and "^" is dropped, so "a-b:c^d" gives six atoms.
        QCOMPARE(MTMathAtomFactory::atomList("a-b:c^d")->description(), QString("[a, %1, b, %2, c, d]").arg(ch(0x2212), ch(0x2236)));
        // An empty string gives an empty list, not null.
        QCOMPARE(MTMathAtomFactory::mathListForCharacters("")->size(), std::size_t(0));
    }

    // Last: changes the shared vocabulary.
    void addLatexSymbolRegisters() {
        // Registering a new name raises the count from 237 to 238; the reverse lookup finds it
        // even though the queried atom's type differs from the registered one.
        auto r = std::make_shared<MTMathAtom>(T::ordinary, ch(0x211D));
        MTMathAtomFactory::addLatexSymbol("R", r);
        QCOMPARE(MTMathAtomFactory::supportedLatexSymbolCount(), qsizetype(238));
        QCOMPARE(MTMathAtomFactory::latexSymbolNameForAtom(MTMathAtom(T::variable, ch(0x211D))),
                 std::optional<QString>("R"));
        // The table stores its own atom: a lookup returns a fresh atom, not the pointer that was
        // registered.
        auto copy = MTMathAtomFactory::atomForLatexSymbol(u"R");
        QVERIFY(copy && copy != r && copy->nucleus() == ch(0x211D));
        // The latest registration wins, without the tie-break.
        MTMathAtomFactory::addLatexSymbol("doubleR", std::make_shared<MTMathAtom>(T::ordinary, ch(0x211D)));
        QCOMPARE(MTMathAtomFactory::latexSymbolNameForAtom(MTMathAtom(T::variable, ch(0x211D))),
                 std::optional<QString>("doubleR"));
        // Replacing a row keeps the count.
        MTMathAtomFactory::addLatexSymbol("R", std::make_shared<MTMathAtom>(T::variable, ch(0x211D)));
        QCOMPARE(MTMathAtomFactory::supportedLatexSymbolCount(), qsizetype(239));
        QCOMPARE(MTMathAtomFactory::atomForLatexSymbol(u"R")->type(), T::variable);
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMathVocabulary)
#include "test_vocabulary.moc"
