// The LaTeX writer, with Zepla's mends (see MTMathListBuilder.h).
#include "mathlist/MTMathAtomFactory.h"
#include "mathlist/MTMathListBuilder.h"

#include <mutex>

namespace zepla::math {

namespace {

// writeNucleus tests each nucleus against these one-character strings before any symbol look-up,
// so atoms holding them are written back as the ASCII ':' and '-' instead of as a command or the
// raw character.
const QString kColon = QString(QChar(0x2236));
const QString kMinus = QString(QChar(0x2212));

// Declared ahead because writeAtom and writeTable, defined before it, call it for nested lists.
// from is the index of the first atom written, which lets a caller skip atoms it has already
// handled, such as builder-inserted cell atoms or leading primes.
void writeList(const std::vector<MTMathAtomPtr>& atoms, std::size_t from, QString& out);

// A null list writes nothing, so a missing numerator, radicand or script still leaves the braces
// its caller writes round it, e.g. \frac{}{b}.
void writeList(const MTMathList* list, QString& out) {
    if (list)
        writeList(list->atoms(), 0, out);
}

// Checks run in order: empty, the two fixed characters, the vocabulary name, then the raw text. An
// empty nucleus becomes "{}" so that scripts written after it still have a base, e.g. "{}^{2}".
void writeNucleus(const MTMathAtom& atom, QString& out) {
    const QString& nucleus = atom.nucleus();
    if (nucleus.isEmpty()) {
        out += QStringLiteral("{}");
    } else if (nucleus == kColon) {
        out += QLatin1Char(':');
    } else if (nucleus == kMinus) {
        out += QLatin1Char('-');
    } else if (const auto name = MTMathAtomFactory::latexSymbolNameForAtom(atom)) {
        // The trailing space ends the command name so that a following letter is not read into it:
        // \alpha then x gives "\alpha x", not "\alphax".
        out += QLatin1Char('\\') + *name + QLatin1Char(' ');
    } else {
        out += nucleus;
    }
}

// Picks the infix command for a fraction drawn without a rule from its delimiter pair. Both sides
// must match a known pair, so "(" with "]" falls through to "atopwithdelims(]" and "<" with ">" to
// "atopwithdelims<>".
QString fractionCommand(const MTFraction& frac) {
    const QString& l = frac.leftDelimiter();
    const QString& r = frac.rightDelimiter();
    if (l.isEmpty() && r.isEmpty())
        return QStringLiteral("atop");
    if (l == u"(" && r == u")")
        return QStringLiteral("choose");
    if (l == u"{" && r == u"}")
        return QStringLiteral("brace");
    if (l == u"[" && r == u"]")
        return QStringLiteral("brack");
    return QStringLiteral("atopwithdelims") + l + r;
}

// Em lengths are written as they are. Every other length is held in the point unit and divided by
// MTLength::texPoint to give TeX points, so a value equal to texPoint writes "1pt". Up to ten
// significant digits are kept.
QString lengthToString(MTLength length) {
    if (length.unit == MTLength::Unit::em)
        return QString::number(length.value, 'g', 10) + QStringLiteral("em");
    return QString::number(length.value / MTLength::texPoint, 'g', 10) + QStringLiteral("pt");
}

// Writes the \begin and \end wrapper only when the table has an environment name; between them
// come cells joined by '&' and rows separated by row breaks.
void writeTable(const MTMathTable& table, QString& out) {
    const QString& env = table.environment();
    if (!env.isEmpty())
        out += QStringLiteral("\\begin{") + env + QLatin1Char('}');
    // The atoms that the table builder put in the cells are left out of the text.
    const bool styleFirst = env == u"matrix" || env == u"cases";
    // This mirrors table(): matrix and cases cells get a style atom at the front, and the
    // two-column alignment environments get an empty ordinary atom at the front of the second
    // cell. Only the first atom is tested, and only when it has that exact shape, so any other
    // leading atom is kept.
    const bool spacerSecond = env == u"eqalign" || env == u"aligned" || env == u"split";
    const auto& rows = table.cells();
    // Rows may differ in length; each row's own size decides where its separators go.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const MTMathList* cell = row[c].get();
            std::size_t from = 0;
            if (cell && !cell->isEmpty()) {
                const MTMathAtom& first = *cell->atoms().front();
                if (styleFirst && first.type() == MTMathAtomType::style)
                    from = 1;
                else if (spacerSecond && c == 1 && first.type() == MTMathAtomType::ordinary &&
                         first.nucleus().isEmpty())
                    from = 1;
            }
            // A null cell writes nothing but still counts as a column, so its '&' is kept.
            if (cell)
                writeList(cell->atoms(), from, out);
            // The separator goes only between cells, so a row of three cells writes two '&'.
            if (c + 1 < row.size())
                out += QLatin1Char('&');
        }
        // The space below a row goes back in TeX points or in ems; below the last row it needs a row ending
        // of its own.
        if (const MTLength below = table.rowSpacing(int(r)); !below.isZero())
            out += QStringLiteral("\\\\[") + lengthToString(below) + QStringLiteral("] ");
        else if (r + 1 < rows.size())
            out += QStringLiteral("\\\\ ");
    }
    if (!env.isEmpty())
        out += QStringLiteral("\\end{") + env + QLatin1Char('}');
}

// The inner atom that the table builder makes for "cases": "{" and "." round a thin space and the table.
const MTMathTable* casesTable(const MTInner& inner) {
    // Returns the table only when the inner has exactly the shape table() builds for cases. Any
    // difference, such as an extra atom or another delimiter, yields null, and the inner is then
    // written as a generic \left...\right group.
    const MTMathList* list = inner.innerList().get();
    if (!list || list->size() != 2 || !inner.leftBoundary() || !inner.rightBoundary())
        return nullptr;
    // An empty nucleus on the right boundary is what the "." delimiter maps to in the delimiter
    // table.
    if (inner.leftBoundary()->type() != MTMathAtomType::boundary || inner.leftBoundary()->nucleus() != u"{" ||
        inner.rightBoundary()->type() != MTMathAtomType::boundary ||
        !inner.rightBoundary()->nucleus().isEmpty())
        return nullptr;
    // Width 3 is the width the vocabulary gives ",", the space that table() puts first.
    const auto* space = dynamic_cast<const MTMathSpace*>(list->atoms()[0].get());
    const auto* table = dynamic_cast<const MTMathTable*>(list->atoms()[1].get());
    if (!space || space->space() != 3 || !table || table->environment() != u"cases")
        return nullptr;
    return table;
}

// Each case downcasts to the class its type promises. If the object is not that class, the case
// breaks out and the atom is written by its nucleus alone, just as every type without a case is.
void writeAtom(const MTMathAtom& atom, QString& out) {
    switch (atom.type()) {
    case MTMathAtomType::fraction: {
        const auto* fracPtr = dynamic_cast<const MTFraction*>(&atom);
        if (!fracPtr)
            break;
        const auto& frac = *fracPtr;
        // A ruled fraction becomes \frac. A ruleless one is wrapped in braces so that the infix
        // command spans only this fraction, e.g. "{n \choose k}".
        if (frac.hasRule()) {
            out += QStringLiteral("\\frac{");
            writeList(frac.numerator().get(), out);
            out += QStringLiteral("}{");
            writeList(frac.denominator().get(), out);
            out += QLatin1Char('}');
        } else {
            out += QLatin1Char('{');
            writeList(frac.numerator().get(), out);
            out += QStringLiteral(" \\") + fractionCommand(frac) + QLatin1Char(' ');
            writeList(frac.denominator().get(), out);
            out += QLatin1Char('}');
        }
        return;
    }
    case MTMathAtomType::radical: {
        const auto* radPtr = dynamic_cast<const MTRadical*>(&atom);
        if (!radPtr)
            break;
        const auto& rad = *radPtr;
        out += QStringLiteral("\\sqrt");
        // A null degree writes no brackets, which gives a plain square root.
        if (rad.degree()) {
            out += QLatin1Char('[');
            writeList(rad.degree().get(), out);
            out += QLatin1Char(']');
        }
        out += QLatin1Char('{');
        writeList(rad.radicand().get(), out);
        out += QLatin1Char('}');
        return;
    }
    case MTMathAtomType::inner: {
        const auto* innerPtr = dynamic_cast<const MTInner*>(&atom);
        if (!innerPtr)
            break;
        const auto& inner = *innerPtr;
        // A middle delimiter writes only its delimiter, never its list. Without a left boundary it
        // falls through to the branches below.
        if (inner.isMiddle() && inner.leftBoundary()) {
            out += QStringLiteral("\\middle") + MTMathListBuilder::delimToString(*inner.leftBoundary()) +
                   QLatin1Char(' ');
            return;
        }
        // This is tested before the generic \left branch so that the wrapper table() puts round a
        // cases table is not written out; table() rebuilds that wrapper from the environment name.
        if (const MTMathTable* cases = casesTable(inner)) {
            writeTable(*cases, out);
            return;
        }
        // An inner with neither boundary is only a group, so it is written as braces.
        if (!inner.leftBoundary() && !inner.rightBoundary()) {
            out += QLatin1Char('{');
            writeList(inner.innerList().get(), out);
            out += QLatin1Char('}');
            return;
        }
        // A missing side is written as the null delimiter "." so that \left and \right stay
        // paired. For example, an inner with only a left boundary gives "\left<d> ... \right. ".
        if (inner.leftBoundary())
            out += QStringLiteral("\\left") + MTMathListBuilder::delimToString(*inner.leftBoundary()) +
                   QLatin1Char(' ');
        else
            out += QStringLiteral("\\left. ");
        writeList(inner.innerList().get(), out);
        if (inner.rightBoundary())
            out += QStringLiteral("\\right") + MTMathListBuilder::delimToString(*inner.rightBoundary()) +
                   QLatin1Char(' ');
        else
            out += QStringLiteral("\\right. ");
        return;
    }
    case MTMathAtomType::underline:
    case MTMathAtomType::overline: {
        // Both line types share one class, and the command is chosen by the type tag.
        const auto* linePtr = dynamic_cast<const MTInnerListAtom*>(&atom);
        if (!linePtr)
            break;
        const auto& line = *linePtr;
        out += atom.type() == MTMathAtomType::underline ? QStringLiteral("\\underline{")
                                                        : QStringLiteral("\\overline{");
        writeList(line.innerList().get(), out);
        out += QLatin1Char('}');
        return;
    }
    case MTMathAtomType::accent: {
        const auto* accentPtr = dynamic_cast<const MTAccent*>(&atom);
        if (!accentPtr)
            break;
        // For a wide accent, "wide" is put before the name, so a name "hat" gives "\widehat". The
        // accentee is braced whether or not a command precedes it.
        const auto& accent = *accentPtr;
        // An accent whose character has no name (only possible in code) is written as its accentee.
        if (const auto name = MTMathAtomFactory::accentName(accent))
            out += (accent.isWide() ? QStringLiteral("\\wide") : QStringLiteral("\\")) + *name;
        out += QLatin1Char('{');
        writeList(accent.innerList().get(), out);
        out += QLatin1Char('}');
        return;
    }
    // The limits switch is written only when the atom's setting differs from the vocabulary entry
    // of the same name. The vocabulary gives sum limits and int none, so a sum without limits
    // writes "\sum \nolimits " and an int with limits writes "\int \limits ".
    case MTMathAtomType::largeOperator: {
        const auto name = MTMathAtomFactory::latexSymbolNameForAtom(atom);
        if (!name) { // an operator built in code with a text of its own: its text
            writeNucleus(atom, out);
            return;
        }
        out += QLatin1Char('\\') + *name + QLatin1Char(' ');
        const auto* op = dynamic_cast<const MTLargeOperator*>(&atom);
        const auto vocabulary =
            std::dynamic_pointer_cast<MTLargeOperator>(MTMathAtomFactory::atomForLatexSymbol(*name));
        // An atom that is not an MTLargeOperator, or a name whose vocabulary entry is not one,
        // counts as having no limits.
        const bool limits = op && op->limits();
        const bool vocabularyLimits = vocabulary && vocabulary->limits();
        if (limits != vocabularyLimits)
            out += limits ? QStringLiteral("\\limits ") : QStringLiteral("\\nolimits ");
        return;
    }
    case MTMathAtomType::space: {
        const auto* spacePtr = dynamic_cast<const MTMathSpace*>(&atom);
        if (!spacePtr)
            break;
        const auto& space = *spacePtr;
        // Widths are compared exactly against the named spaces. A width with no name falls back to
        // \mkern with one decimal, so 7 mu writes "\mkern7.0mu" and 1.23 mu loses its last digit
        // as "\mkern1.2mu".
        for (const auto& [width, command] : MTMathListBuilder::spaceToCommands()) {
            if (width == space.space()) {
                out += QLatin1Char('\\') + command + QLatin1Char(' ');
                return;
            }
        }
        out += QString::asprintf("\\mkern%.1fmu", space.space());
        return;
    }
    case MTMathAtomType::style:
        if (const auto* style = dynamic_cast<const MTMathStyle*>(&atom)) {
            // The style name comes from styleToCommand, with a trailing space to end the command.
            out += QLatin1Char('\\') + MTMathListBuilder::styleToCommand(style->style()) + QLatin1Char(' ');
            return;
        }
        break;
    case MTMathAtomType::table:
        if (const auto* table = dynamic_cast<const MTMathTable*>(&atom)) {
            writeTable(*table, out);
            return;
        }
        break;
    case MTMathAtomType::color:
    case MTMathAtomType::textcolor:
    case MTMathAtomType::colorBox: {
        const auto* colorPtr = dynamic_cast<const MTColorAtom*>(&atom);
        if (!colorPtr)
            break;
        const auto& color = *colorPtr;
        // The command follows the type tag, and the colour text is written unchanged, e.g.
        // "\textcolor{red}{x}".
        out += atom.type() == MTMathAtomType::color       ? QStringLiteral("\\color{")
               : atom.type() == MTMathAtomType::textcolor ? QStringLiteral("\\textcolor{")
                                                          : QStringLiteral("\\colorbox{");
        out += color.colorString() + QStringLiteral("}{");
        writeList(color.innerList().get(), out);
        out += QLatin1Char('}');
        return;
    }
    default:
        break;
    }
    writeNucleus(atom, out);
}

// The primes that begin a superscript, written back as the apostrophes they are read from; returns how many
// atoms they take.
std::size_t writePrimes(const MTMathList& superScript, QString& out) {
    // Counts a leading run of ordinary atoms whose nucleus is the one character the vocabulary
    // enters as "prime" and which carry no scripts of their own; the first other atom stops the
    // run. A superscript of prime, prime, 2 writes "''" and returns 2, so the caller writes "^{2}"
    // from index 2.
    std::size_t count = 0;
    for (const MTMathAtomPtr& atom : superScript.atoms()) {
        const QString& nucleus = atom->nucleus();
        const bool prime = atom->type() == MTMathAtomType::ordinary && nucleus.size() == 1 &&
                           nucleus[0].unicode() == 0x2032 && !atom->superScript() && !atom->subScript();
        if (!prime)
            break;
        out += QLatin1Char('\'');
        ++count;
    }
    return count;
}

// Neighbouring atoms with the same font style share one "\name{...}" group. A style change closes
// the open group and opens a new one, and no group is opened for the default style. Bold x, bold
// y, then plain z writes one bold group round xy, followed by z.
void writeList(const std::vector<MTMathAtomPtr>& atoms, std::size_t from, QString& out) {
    MTFontStyle current = MTFontStyle::defaultStyle;
    for (std::size_t i = from; i < atoms.size(); ++i) {
        const MTMathAtom* atom = atoms[i].get();
        // Null entries are skipped and leave the open font group unchanged.
        if (!atom)
            continue;
        if (atom->fontStyle() != current) {
            if (current != MTFontStyle::defaultStyle)
                out += QLatin1Char('}');
            if (atom->fontStyle() != MTFontStyle::defaultStyle)
                out += QLatin1Char('\\') + MTMathAtomFactory::fontNameForStyle(atom->fontStyle()) +
                       QLatin1Char('{');
            current = atom->fontStyle();
        }
        writeAtom(*atom, out);
        if (atom->superScript() || atom->subScript()) {
            // Close the font group first, so that the scripts read back in their own styles.
            if (current != MTFontStyle::defaultStyle) {
                out += QLatin1Char('}');
                current = MTFontStyle::defaultStyle;
            }
            // Primes come first, then the rest of the superscript, then the subscript. A
            // superscript made only of primes writes no ^{} at all, so x with one prime gives
            // "x'".
            if (const MTMathList* super = atom->superScript().get()) {
                const std::size_t primes = writePrimes(*super, out);
                if (primes < super->atoms().size()) {
                    out += QStringLiteral("^{");
                    writeList(super->atoms(), primes, out);
                    out += QLatin1Char('}');
                }
            }
            if (atom->subScript()) {
                out += QStringLiteral("_{");
                writeList(atom->subScript().get(), out);
                out += QLatin1Char('}');
            }
        }
    }
    // Closes any group still open at the end so that the braces balance.
    if (current != MTFontStyle::defaultStyle)
        out += QLatin1Char('}');
}

} // namespace

// A null list yields an empty string. The reserve call is only a capacity hint of four characters
// per top-level atom.
QString MTMathListBuilder::mathListToString(const MTMathList* list) {
    QString out;
    if (list) {
        out.reserve(static_cast<qsizetype>(list->size()) * 4);
        writeList(list, out);
    }
    return out;
}

// An atom with no delimiter name gives an empty string. Names in the plain list are written bare,
// including "." for the null delimiter. "||" becomes "\|", and any other name gets a backslash,
// e.g. "langle" gives "\langle".
QString MTMathListBuilder::delimToString(const MTMathAtom& delimiter) {
    const auto name = MTMathAtomFactory::getDelimiterName(delimiter);
    if (!name)
        return QString();
    static const QStringList plain = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("["),
                                      QStringLiteral("]"), QStringLiteral("<"), QStringLiteral(">"),
                                      QStringLiteral("|"), QStringLiteral("."), QStringLiteral("/")};
    if (plain.contains(*name))
        return *name;
    if (*name == u"||")
        return QStringLiteral("\\|");
    return QLatin1Char('\\') + *name;
}

// Built under std::call_once, so concurrent first calls build the table only once. It is
// heap-allocated and never freed, which keeps the returned reference valid through static
// destruction. Its widths in mu are the ones the vocabulary gives the same command names.
const std::vector<std::pair<double, QString>>& MTMathListBuilder::spaceToCommands() {
    static std::once_flag once;
    static const std::vector<std::pair<double, QString>>* table = nullptr;
    std::call_once(once, [] {
        table = new std::vector<std::pair<double, QString>>{
            {3, QStringLiteral(",")},  {4, QStringLiteral(">")},     {5, QStringLiteral(";")},
            {-3, QStringLiteral("!")}, {18, QStringLiteral("quad")}, {36, QStringLiteral("qquad")},
        };
    });
    return *table;
}

// Gives back the vocabulary's style names. A value outside the four enumerators reaches the final
// return and is written as displaystyle.
QString MTMathListBuilder::styleToCommand(MTLineStyle style) {
    switch (style) {
    case MTLineStyle::display:
        return QStringLiteral("displaystyle");
    case MTLineStyle::text:
        return QStringLiteral("textstyle");
    case MTLineStyle::script:
        return QStringLiteral("scriptstyle");
    case MTLineStyle::scriptOfScript:
        return QStringLiteral("scriptscriptstyle");
    }
    return QStringLiteral("displaystyle");
}

} // namespace zepla::math
