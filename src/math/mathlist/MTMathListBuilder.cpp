// The LaTeX parser: a recursive-descent reader over grapheme clusters.
#include "mathlist/MTMathListBuilder.h"

#include "mathlist/MTMathAtomFactory.h"
#include "mathlist/MTNodePool.h"
#include "mathlist/MTUnicode.h"

#include <mutex>

namespace zepla::math {

namespace {

// The innermost open table or environment.
struct MTEnvProperties {
    std::optional<QString> envName; // none for a table begun by "&" or "\\" without \begin
    // Set by an \end whose name matches; buildTable's loop stops on it.
    bool ended = false;
    int numRows = 0;
    std::vector<MTLength> rowSpacings; // the space below each ended row
};

// Holds the read position over grapheme clusters and the state the recursive calls share: the
// current font style, whether spaces are kept, the open \left atom, the open table or environment,
// the first error and the nesting depth.
class Parser {
public:
    // m_bounds holds the start offset of each character plus the end of the text, so character i
    // spans m_bounds[i] to m_bounds[i + 1] and there is one character fewer than boundaries; e.g.
    // "ab" gives {0, 1, 2} and a count of 2.
    explicit Parser(const QString& text) : m_string(text), m_bounds(graphemeBoundaries(m_string)) {
        m_count = static_cast<qsizetype>(m_bounds.size()) - 1;
    }

    // The whole parse.
    MTMathListPtr build() {
        // The top-level read has no stop character, so any text it leaves unread without an error
        // is reported as mismatched braces.
        MTMathListPtr list = buildInternal(false);
        if (hasCharacters() && !m_error)
            setError(MTParseErrors::mismatchBraces, QStringLiteral("Mismatched braces: ") + m_string);
        // A failed parse yields null; the partial list is discarded.
        if (m_error)
            return nullptr;
        return list;
    }

    const std::optional<MTParseError>& error() const { return m_error; }

private:
    // --- The character reader ---------------------------------------------------------------

    bool hasCharacters() const { return m_pos < m_count; }
    // A character is the code units between two neighbouring boundaries, so one character may be
    // several code units, such as a surrogate pair or a letter with combining marks.
    QStringView charAt(qsizetype i) const {
        return QStringView(m_string).mid(m_bounds[i], m_bounds[i + 1] - m_bounds[i]);
    }
    // Returns the character at the position and advances past it; callers check hasCharacters
    // first.
    QStringView nextCharacter() { return charAt(m_pos++); }
    // The guard keeps the position at 0 when nothing has been read.
    void unlookCharacter() {
        if (m_pos > 0)
            --m_pos;
    }
    // The character as one ASCII code unit, or 0 for anything else.
    static char16_t ascii(QStringView ch) {
        // Multi-unit and non-ASCII characters map to 0, so comparing the result with a syntax
        // character never matches them.
        return ch.size() == 1 && ch[0].unicode() < 0x80 ? ch[0].unicode() : char16_t(0);
    }
    static bool isPrintableAscii(QStringView ch) {
        // Codes 33 to 126 are the printable ASCII characters other than the space.
        const char32_t code = utf32Chars(ch);
        return code >= 33 && code <= 126;
    }

    // Advances past every character whose code is outside 33 to 126 and leaves the first one
    // inside that range unread; at the end of the text it stops with nothing left.
    void skipSpaces() {
        while (hasCharacters()) {
            if (isPrintableAscii(nextCharacter())) {
                unlookCharacter();
                return;
            }
        }
    }

    // Consumes the next character only when it is the expected one; otherwise the position is left
    // on that character.
    bool expectCharacter(char16_t expected) {
        skipSpaces();
        if (!hasCharacters())
            return false;
        if (ascii(nextCharacter()) == expected)
            return true;
        unlookCharacter();
        return false;
    }

    // A run of cased letters (possibly empty), as a view into the text.
    QStringView readString() {
        // start counts characters; the returned view turns it into code-unit offsets through
        // m_bounds.
        const qsizetype start = m_pos;
        while (hasCharacters()) {
            if (!isCasedLetter(nextCharacter())) {
                unlookCharacter();
                break;
            }
        }
        // When no letter was read, start equals m_pos and the view is empty.
        return QStringView(m_string).mid(m_bounds[start], m_bounds[m_pos] - m_bounds[start]);
    }

    // A run of apostrophes, the first already read, as prime atoms (U+2032), one for each, as TeX reads
    // x'' as x^{\prime\prime}.
    MTMathListPtr readPrimes() {
        // The caller has already consumed the first apostrophe, so the list always holds at least
        // one prime.
        auto primes = MTNodePool::make<MTMathList>();
        for (;;) {
            // One prime atom per apostrophe: x''' gives three.
            auto prime =
                MTNodePool::make<MTMathAtom>(MTMathAtomType::ordinary, QString(QChar(char16_t(0x2032))));
            prime->setFontStyle(m_currentFontStyle);
            primes->add(prime);
            if (!hasCharacters())
                break;
            // Further apostrophes are consumed here; the first other character is put back for the
            // main loop.
            if (ascii(nextCharacter()) != '\'') {
                unlookCharacter();
                break;
            }
        }
        return primes;
    }

    // The name after a backslash: one of the fourteen single-character commands, or a run of letters.
    QStringView readCommand() {
        if (!hasCharacters())
            return readString();
        const QStringView ch = nextCharacter();
        // A single listed symbol is the whole name, so "\{" is the command "{", while "\alpha2"
        // reads only "alpha" since the digit is not a letter.
        switch (ascii(ch)) {
        case '{':
        case '}':
        case '$':
        case '#':
        case '%':
        case '&':
        case '_':
        case '|':
        case ' ':
        case ',':
        case '>':
        case ';':
        case '!':
        case '\\':
            return ch;
        default:
            // Any other character is put back and a letter run is read; if that character is not a
            // letter the name is empty.
            unlookCharacter();
            return readString();
        }
    }

    // Reads the delimiter of \left, \middle or \right: a plain character stands for itself, and
    // after a backslash the command name is used; "\|" becomes "||" so it is looked up apart from
    // the single "|".
    std::optional<QString> readDelimiter() {
        skipSpaces();
        if (!hasCharacters())
            return std::nullopt;
        const QStringView ch = nextCharacter();
        if (ascii(ch) != '\\')
            return ch.toString();
        const QStringView command = readCommand();
        if (command == u"|")
            return QStringLiteral("||");
        return command.toString();
    }

    // Reads "{name}" after \begin or \end; spaces before each brace and before the name are
    // skipped, so "{ matrix }" gives "matrix", while a name with a non-letter fails at the closing
    // brace.
    std::optional<QString> readEnvironment() {
        if (!expectCharacter('{')) {
            setError(MTParseErrors::characterNotFound, QStringLiteral("Missing {"));
            return std::nullopt;
        }
        skipSpaces();
        const QString env = readString().toString();
        if (!expectCharacter('}')) {
            setError(MTParseErrors::characterNotFound, QStringLiteral("Missing }"));
            return std::nullopt;
        }
        return env;
    }

    // Accepts '#', ASCII letters and digits, as in "{red}"; the first other character ends the run
    // and must be the closing brace, spaces before it allowed.
    std::optional<QString> readColor() {
        if (!expectCharacter('{')) {
            setError(MTParseErrors::characterNotFound, QStringLiteral("Missing {"));
            return std::nullopt;
        }
        skipSpaces();
        QString color;
        while (hasCharacters()) {
            const char16_t c = ascii(nextCharacter());
            if (c == '#' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                color += QChar(c);
            } else {
                unlookCharacter();
                break;
            }
        }
        if (!expectCharacter('}')) {
            setError(MTParseErrors::characterNotFound, QStringLiteral("Missing }"));
            return std::nullopt;
        }
        return color;
    }

    // Later calls never overwrite the stored error, so the reported message is always the earliest
    // failure.
    void setError(MTParseErrors kind, const QString& message) {
        if (!m_error)
            m_error = MTParseError(kind, message);
    }

    // --- The main loop ----------------------------------------------------------------------

    struct DepthGuard {
        // Counts one level for the lifetime of a buildInternal call, so every return path, the
        // early error returns included, restores the depth.
        explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    };

    // Reads atoms into a list until the text ends, the stop character is consumed or a closing
    // command returns. With oneCharOnly it reads one argument (one atom, a braced group or a
    // styled group) and stops before ^, _, } or & without consuming them.
    MTMathListPtr buildInternal(bool oneCharOnly, char16_t stopChar = 0) {
        DepthGuard guard(m_depth);
        // Each nested group, script, argument or environment is one more call, so very deep
        // nesting ends in this error rather than in unbounded recursion.
        if (m_depth > MTMathListBuilder::maxNestingDepth) {
            setError(MTParseErrors::nestingTooDeep,
                     QStringLiteral("Formula nested too deeply: more than %1 levels of groups, scripts, "
                                    "arguments or environments")
                         .arg(MTMathListBuilder::maxNestingDepth));
            return nullptr;
        }
        auto list = MTNodePool::make<MTMathList>();
        MTMathAtomPtr prevAtom;
        // The atom whose superscript holds the primes just read; a "^" right after them adds to it.
        MTMathAtomPtr primed;
        while (hasCharacters()) {
            // An error set by a nested call abandons the partial list.
            if (m_error)
                return nullptr;
            MTMathAtomPtr atom;
            const QStringView ch = nextCharacter();
            const char16_t c = ascii(ch);
            // In an argument these characters end it unread: in x^_ the superscript is an empty
            // list and the outer loop then reads the "_".
            if (oneCharOnly && (c == '^' || c == '}' || c == '_' || c == '&')) {
                unlookCharacter();
                return list;
            }
            // The stop character is consumed, so the caller resumes after it.
            if (stopChar && c == stopChar)
                return list;

            if (c == '^' || c == '_') {
                const bool super = c == '^';
                // f'^2 is f with the superscript prime 2, as in TeX.
                const bool afterPrimes = super && prevAtom && primed == prevAtom;
                // With no previous atom, one that already has this script, or one that takes no
                // scripts, an empty ordinary atom is added as the base, so x^2^3 gives x^2
                // followed by an empty atom with superscript 3.
                if (!afterPrimes && (!prevAtom || (super ? prevAtom->superScript() : prevAtom->subScript()) ||
                                     !prevAtom->isScriptAllowed())) {
                    prevAtom = MTNodePool::make<MTMathAtom>(MTMathAtomType::ordinary, QString());
                    list->add(prevAtom);
                }
                // The script is one argument: x^10 takes only "1" as its superscript and 0
                // follows.
                MTMathListPtr script = buildInternal(true);
                if (afterPrimes && script)
                    prevAtom->superScript()->append(script);
                else if (super)
                    prevAtom->setSuperScript(std::move(script));
                else
                    prevAtom->setSubScript(std::move(script));
                // Any script closes the prime run, so in f'^2^3 the 3 goes onto a new empty base.
                primed = nullptr;
                continue;
            }
            // Primes are superscripts of the atom before them, except in text, where "'" is an apostrophe.
            if (c == '\'' && !m_spacesAllowed && !oneCharOnly) {
                // A second prime run on the same atom (x'^2') or a base that takes no scripts gets
                // an empty base atom, as scripts do.
                if (!prevAtom || prevAtom->superScript() || !prevAtom->isScriptAllowed()) {
                    prevAtom = MTNodePool::make<MTMathAtom>(MTMathAtomType::ordinary, QString());
                    list->add(prevAtom);
                }
                prevAtom->setSuperScript(readPrimes());
                // Remembered so that a "^" read directly next extends the primes; every other
                // character clears it.
                primed = prevAtom;
                continue;
            }
            primed = nullptr;
            if (c == '{') {
                // The nested call consumes the matching "}"; a null result carries an error that
                // ends the parse on the next loop pass.
                if (MTMathListPtr sublist = buildInternal(false, '}')) {
                    // The group's last atom becomes the base for a following script, so {ab}^2
                    // puts the 2 on b; an empty group leaves no base, and a following script gets
                    // an empty one.
                    prevAtom = sublist->isEmpty() ? nullptr : sublist->atoms().back();
                    list->append(sublist);
                    // As an argument the whole group counts as one, so x^{12} takes both digits.
                    if (oneCharOnly)
                        return list;
                }
                continue;
            }
            // A "}" only gets here with no group open: groups stop on it themselves and arguments
            // stop before it.
            if (c == '}') {
                setError(MTParseErrors::mismatchBraces, QStringLiteral("Mismatched braces."));
                return nullptr;
            }
            if (c == '\\') {
                // Closing commands are tried first; a non-null result ends this list with that
                // result.
                const QStringView command = readCommand();
                if (MTMathListPtr done = stopCommand(command, list, stopChar))
                    return done;
                if (m_error)
                    return nullptr;
                // \limits and \nolimits change the previous atom and add nothing to the list.
                if (applyModifier(command, prevAtom.get()))
                    continue;
                // Font commands read one argument in their style; \text also keeps spaces and
                // makes "'" an apostrophe, and \mathbf{ab} styles both letters.
                if (const auto fontStyle = MTMathAtomFactory::fontStyleWithName(command)) {
                    const bool oldSpacesAllowed = m_spacesAllowed;
                    const MTFontStyle oldFontStyle = m_currentFontStyle;
                    m_spacesAllowed = command == u"text";
                    m_currentFontStyle = *fontStyle;
                    if (MTMathListPtr sublist = buildInternal(true)) {
                        // Style and spacing are restored after the argument, so they cover only
                        // it.
                        m_currentFontStyle = oldFontStyle;
                        m_spacesAllowed = oldSpacesAllowed;
                        prevAtom = sublist->isEmpty() ? nullptr : sublist->atoms().back();
                        list->append(sublist);
                        if (oneCharOnly)
                            return list;
                    }
                    continue;
                }
                // The generic message is recorded only when the failing path set no error of its
                // own, since setError keeps the first.
                atom = atomForCommand(command);
                if (!atom) {
                    setError(MTParseErrors::internalError, QStringLiteral("Internal error"));
                    return nullptr;
                }
            } else if (c == '&') {
                // Inside a table "&" ends the current cell; buildTable then reads the next one.
                if (m_currentEnv)
                    return list;
                // Outside a table the first "&" makes everything read so far the first cell of a
                // nameless table, which then reads the rest of the text.
                MTMathAtomPtr table = buildTable(std::nullopt, list, false);
                if (!table)
                    return nullptr;
                // The table replaces the list and is the only atom returned.
                return std::make_shared<MTMathList>(table);
            } else if (m_spacesAllowed && c == ' ') {
                // Only inside \text is a space kept, as the space symbol; elsewhere it goes
                // through atomForCharacter.
                atom = MTMathAtomFactory::atomForLatexSymbol(u" ");
            } else {
                atom = MTMathAtomFactory::atomForCharacter(ch);
                if (!atom)
                    continue; // a character without an atom is dropped
                // A precomposed letter's base letter is in the run's style too, as it reads back when
                // written out as an accent command inside the run. An accent command's argument keeps the
                // styles it was read with (\hat{\mathbf{n}}).
                if (atom->type() == MTMathAtomType::accent) {
                    if (const MTMathListPtr& letters = static_cast<const MTAccent&>(*atom).innerList())
                        for (const MTMathAtomPtr& letter : letters->atoms())
                            letter->setFontStyle(m_currentFontStyle);
                }
            }
            // Every atom takes the style of the enclosing font command, or the default style
            // outside one.
            atom->setFontStyle(m_currentFontStyle);
            list->add(atom);
            prevAtom = atom;
            // As an argument a single atom is enough, so x^ab gives x^a followed by b.
            if (oneCharOnly)
                return list;
        }
        // Running out of text while waiting for a stop character means it never came: "}" for a
        // group, "]" for a \sqrt degree.
        if (stopChar) {
            if (stopChar == '}')
                setError(MTParseErrors::mismatchBraces, QStringLiteral("Missing closing brace"));
            else
                setError(MTParseErrors::characterNotFound,
                         QStringLiteral("Expected character not found: ") + QChar(stopChar));
        }
        return list;
    }

    // Commands that end or transform the current list; none when the command is not one of them.
    MTMathListPtr stopCommand(QStringView command, const MTMathListPtr& list, char16_t stopChar) {
        // \right puts its delimiter on the innermost \left atom and ends the list that \left is
        // reading; the returned list becomes that atom's inner list.
        if (command == u"right") {
            if (!m_currentInnerAtom) {
                setError(MTParseErrors::missingLeft, QStringLiteral("Missing \\left"));
                return nullptr;
            }
            m_currentInnerAtom->setRightBoundary(getBoundaryAtom(QStringLiteral("right")));
            // A missing or unknown delimiter has already set the error; null lets the caller stop.
            if (!m_currentInnerAtom->rightBoundary())
                return nullptr;
            return list;
        }
        // Infix fractions take everything read so far in this list as numerator and the rest up to
        // the stop character as denominator: in {a \over b} c, a is over b and c follows the
        // fraction.
        for (const auto& [name, delims] : MTMathListBuilder::fractionCommands()) {
            if (command != name)
                continue;
            // The flag is true only for \over, as \frac passes; the other infix commands pass
            // false, as \binom does.
            auto frac = std::make_shared<MTFraction>(command == u"over");
            // Only entries with two delimiters set them: \choose gives ( ), \brack [ ] and \brace
            // { }.
            if (delims.size() == 2) {
                frac->setLeftDelimiter(delims[0]);
                frac->setRightDelimiter(delims[1]);
            }
            frac->setNumerator(list);
            // The denominator consumes the stop character, so the caller's list ends along with
            // this one.
            frac->setDenominator(buildInternal(false, stopChar));
            if (m_error)
                return nullptr;
            auto fracList = std::make_shared<MTMathList>();
            fracList->add(frac);
            return fracList;
        }
        // Inside an open table a row ending counts a row and records its spacing; buildTable
        // starts the next row when this list returns.
        if (command == u"\\" || command == u"cr") {
            const MTLength spacing = command == u"\\" ? readRowSpacing() : MTLength{};
            if (m_currentEnv) {
                m_currentEnv->numRows += 1;
                // rowSpacings holds one entry per counted row, the last one for the row just
                // ended.
                m_currentEnv->rowSpacings.resize(m_currentEnv->numRows);
                m_currentEnv->rowSpacings.back() = spacing;
                return list;
            }
            // Outside a table the first row ending makes the list so far a finished first row of a
            // nameless table, and the rest of the text fills later rows.
            MTMathAtomPtr table = buildTable(std::nullopt, list, true, spacing);
            if (!table)
                return nullptr;
            return std::make_shared<MTMathList>(table);
        }
        if (command == u"end") {
            if (!m_currentEnv) {
                setError(MTParseErrors::missingBegin, QStringLiteral("Missing \\begin"));
                return nullptr;
            }
            const std::optional<QString> env = readEnvironment();
            if (!env)
                return nullptr;
            if (!m_currentEnv->envName || *m_currentEnv->envName != *env) {
                setError(MTParseErrors::invalidEnv,
                         QStringLiteral("Begin environment name ") +
                             m_currentEnv->envName.value_or(QStringLiteral("(none)")) +
                             QStringLiteral(" does not match end name: ") + *env);
                return nullptr;
            }
            // buildTable stops after this cell and then restores the outer environment.
            m_currentEnv->ended = true;
            return list;
        }
        // Null also means the command is not a stop command; the caller tells this apart from a
        // failure by m_error.
        return nullptr;
    }

    // \limits and \nolimits.
    bool applyModifier(QStringView modifier, MTMathAtom* atom) {
        // Returns true for both modifiers even when they fail, so they are never looked up as
        // symbols; failures go through setError.
        const bool limits = modifier == u"limits";
        if (!limits && modifier != u"nolimits")
            return false;
        // Both the cast and the type check must pass; any other previous atom, or none, is an
        // error.
        if (auto* op = dynamic_cast<MTLargeOperator*>(atom);
            op && op->type() == MTMathAtomType::largeOperator) {
            op->setLimits(limits);
        } else {
            setError(MTParseErrors::invalidLimits,
                     limits ? QStringLiteral("Limits can only be applied to an operator.")
                            : QStringLiteral("No limits can only be applied to an operator."));
        }
        return true;
    }

    // Symbols are looked up first, so a name found in the symbol table is never read as a
    // structured command.
    MTMathAtomPtr atomForCommand(QStringView command) {
        if (MTMathAtomPtr atom = MTMathAtomFactory::atomForLatexSymbol(command))
            return atom;
        if (std::shared_ptr<MTAccent> accent = MTMathAtomFactory::accentWithName(command)) {
            // The accent's argument is one character or group: \hat x or \hat{xy}.
            accent->setInnerList(buildInternal(true));
            return accent;
        }
        if (command == u"frac") {
            auto frac = std::make_shared<MTFraction>(true);
            // Numerator then denominator, each one argument: \frac12 gives 1 over 2.
            frac->setNumerator(buildInternal(true));
            frac->setDenominator(buildInternal(true));
            return frac;
        }
        if (command == u"binom") {
            auto frac = std::make_shared<MTFraction>(false);
            frac->setNumerator(buildInternal(true));
            frac->setDenominator(buildInternal(true));
            frac->setLeftDelimiter(QStringLiteral("("));
            frac->setRightDelimiter(QStringLiteral(")"));
            return frac;
        }
        if (command == u"sqrt") {
            auto rad = std::make_shared<MTRadical>();
            // A degree in brackets directly after the name is read up to "]", as in \sqrt[3]{x};
            // any other character is put back for the radicand.
            if (hasCharacters()) {
                if (ascii(nextCharacter()) == '[')
                    rad->setDegree(buildInternal(false, ']'));
                else
                    unlookCharacter();
            }
            rad->setRadicand(buildInternal(true));
            return rad;
        }
        if (command == u"left") {
            // The open \left is saved and restored so pairs match innermost first: a \right in the
            // nested list closes the new atom.
            std::shared_ptr<MTInner> oldInner = m_currentInnerAtom;
            auto inner = std::make_shared<MTInner>();
            m_currentInnerAtom = inner;
            inner->setLeftBoundary(getBoundaryAtom(QStringLiteral("left")));
            if (!inner->leftBoundary())
                return nullptr;
            // The inner list runs until a \right returns it; any other ending leaves no right
            // boundary.
            inner->setInnerList(buildInternal(false));
            if (!inner->rightBoundary()) {
                setError(MTParseErrors::missingRight, QStringLiteral("Missing \\right"));
                return nullptr;
            }
            m_currentInnerAtom = oldInner;
            return inner;
        }
        if (command == u"middle") {
            // \middle is valid only between \left and \right; it becomes its own inner atom marked
            // middle, holding the delimiter as its left boundary.
            if (!m_currentInnerAtom) {
                setError(MTParseErrors::missingLeft, QStringLiteral("Missing \\left"));
                return nullptr;
            }
            auto middle = std::make_shared<MTInner>();
            middle->setMiddle(true);
            middle->setLeftBoundary(getBoundaryAtom(QStringLiteral("middle")));
            if (!middle->leftBoundary())
                return nullptr;
            return middle;
        }
        if (command == u"overline") {
            auto over = std::make_shared<MTOverLine>();
            over->setInnerList(buildInternal(true));
            return over;
        }
        if (command == u"underline") {
            auto under = std::make_shared<MTUnderLine>();
            under->setInnerList(buildInternal(true));
            return under;
        }
        if (command == u"begin") {
            // \begin{name} starts a table with no cells yet; buildTable reads until the matching
            // \end.
            const std::optional<QString> env = readEnvironment();
            if (!env)
                return nullptr;
            return buildTable(env, nullptr, false);
        }
        if (command == u"color" || command == u"textcolor" || command == u"colorbox") {
            std::shared_ptr<MTColorAtom> color;
            // The three commands differ only in the atom type; each reads a color name then one
            // argument, as in \color{red}x.
            if (command == u"color")
                color = std::make_shared<MTMathColor>();
            else if (command == u"textcolor")
                color = std::make_shared<MTMathTextColor>();
            else
                color = std::make_shared<MTMathColorbox>();
            const std::optional<QString> colorString = readColor();
            if (!colorString)
                return nullptr;
            color->setColorString(*colorString);
            color->setInnerList(buildInternal(true));
            return color;
        }
        setError(MTParseErrors::invalidCommand, QStringLiteral("Invalid command \\") + command.toString());
        return nullptr;
    }

    MTMathAtomPtr getBoundaryAtom(const QString& delimiterType) {
        // Two errors are kept apart: no delimiter at all because the text ended, or one the
        // factory has no boundary for.
        const std::optional<QString> delim = readDelimiter();
        if (!delim) {
            setError(MTParseErrors::missingDelimiter,
                     QStringLiteral("Missing delimiter for \\") + delimiterType);
            return nullptr;
        }
        MTMathAtomPtr boundary = MTMathAtomFactory::boundaryForDelimiter(*delim);
        if (!boundary) {
            setError(MTParseErrors::invalidDelimiter, QStringLiteral("Invalid delimiter for ") +
                                                          delimiterType + QStringLiteral(": ") + *delim);
            return nullptr;
        }
        return boundary;
    }

    // The "[<length>]" that may follow a row ending, spaces before it allowed; none, with nothing read,
    // when what follows is not a well-formed length (a bracket that starts the next row's content). The star
    // of "\\*" (no page break after the row) is read before it and means nothing in a formula.
    MTLength readRowSpacing() {
        // start is where the position returns on failure; it moves past a star once one is read,
        // so "\\*" without a length still consumes the star.
        qsizetype start = m_pos;
        const auto fail = [&] {
            m_pos = start;
            return MTLength{};
        };
        // The next character as ASCII, any blank one as a space, 0 at the end.
        const auto next = [&]() -> char16_t {
            if (!hasCharacters())
                return 0;
            const QStringView ch = nextCharacter();
            // A character that trims to nothing is whitespace and is folded to a space, so one
            // rule skips every blank.
            return ch.trimmed().isEmpty() ? u' ' : ascii(ch);
        };
        const auto nextAfterSpaces = [&] {
            char16_t c = next();
            while (c == ' ')
                c = next();
            return c;
        };
        if (nextAfterSpaces() == '*')
            start = m_pos;
        else
            m_pos = start;
        if (nextAfterSpaces() != '[')
            return fail();
        QString number;
        char16_t c = nextAfterSpaces();
        // One sign is allowed, and blanks may follow it.
        if (c == '-' || c == '+') {
            number += QChar(c);
            c = nextAfterSpaces();
        }
        // TeX reads a comma as a decimal point too.
        while ((c >= '0' && c <= '9') || c == '.' || c == ',') {
            number += QChar(c == ',' ? '.' : c);
            // next() rather than nextAfterSpaces() is used inside the number, so a blank ends the
            // digits and "[1 2pt]" fails.
            c = next();
        }
        if (c == ' ')
            c = nextAfterSpaces();
        QString unit;
        while ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Units are folded to lower case, so "PT" and "pt" are looked up alike.
            unit += QChar(c).toLower();
            c = next();
        }
        if (c == ' ')
            c = nextAfterSpaces();
        bool isNumber = false;
        const double value = number.toDouble(&isNumber);
        const auto& units = MTMathAtomFactory::lengthUnits();
        const auto found = units.find(unit);
        if (c != ']' || !isNumber || found == units.end())
            return fail();
        // The unit table gives a factor and a unit; e.g. "[2pt]" gives 2 times the factor stored
        // for "pt".
        return MTLength{value * found->second.value, found->second.unit};
    }

    // Reads cells until \end or the end of the text, starting a new row whenever the row count
    // passes the current row. firstList seeds the first cell with what was read before the "&" or
    // row ending; isRow says that content already ended a row.
    MTMathAtomPtr buildTable(const std::optional<QString>& env, const MTMathListPtr& firstList, bool isRow,
                             MTLength firstRowSpacing = {}) {
        // The outer environment is saved so nested tables count their own rows; it is restored on
        // success.
        std::optional<MTEnvProperties> oldEnv = m_currentEnv;
        m_currentEnv = MTEnvProperties{env, false, 0, {}};
        std::size_t currentRow = 0;
        std::vector<std::vector<MTMathListPtr>> rows(1);
        if (firstList) {
            rows[0].push_back(firstList);
            if (isRow) {
                m_currentEnv->numRows += 1;
                m_currentEnv->rowSpacings.push_back(firstRowSpacing);
                currentRow = 1;
                rows.emplace_back();
            }
        }
        // A cell ends at "&", a row ending, \end or the end of the text.
        while (!m_currentEnv->ended && hasCharacters()) {
            MTMathListPtr cell = buildInternal(false);
            if (!cell)
                return nullptr;
            rows[currentRow].push_back(cell);
            if (static_cast<int>(currentRow) < m_currentEnv->numRows) {
                // A row separator inside a group of the cell ("{a \\ b} \\ c") counts a row too, so
                // numRows may have grown by more than one; adding a single row would leave the table
                // indexed past its rows. Every counted row gets its (empty) row.
                currentRow = static_cast<std::size_t>(m_currentEnv->numRows);
                while (rows.size() <= currentRow)
                    rows.emplace_back();
            }
        }
        // A named environment must close with \end; a nameless table may run to the end of the
        // text.
        if (!m_currentEnv->ended && m_currentEnv->envName) {
            setError(MTParseErrors::missingEnd, QStringLiteral("Missing \\end"));
            return nullptr;
        }
        // A row ending just before \end or the end of the text opens no row, as in TeX: the empty row after
        // it is dropped.
        if (rows.size() > 1 &&
            (rows.back().empty() || (rows.back().size() == 1 && rows.back().front()->isEmpty())))
            rows.pop_back();
        // The factory reports through a copy of the error, which is kept only when no earlier
        // error exists.
        std::optional<MTParseError> error = m_error;
        MTMathAtomPtr table =
            MTMathAtomFactory::table(m_currentEnv->envName, rows, error, m_currentEnv->rowSpacings);
        if (!table) {
            if (!m_error)
                m_error = error;
            return nullptr;
        }
        m_currentEnv = oldEnv;
        return table;
    }

    const QString m_string;
    const std::vector<qsizetype> m_bounds;
    qsizetype m_count = 0;
    qsizetype m_pos = 0;
    std::shared_ptr<MTInner> m_currentInnerAtom;
    std::optional<MTEnvProperties> m_currentEnv;
    MTFontStyle m_currentFontStyle = MTFontStyle::defaultStyle;
    bool m_spacesAllowed = false;
    std::optional<MTParseError> m_error;
    int m_depth = 0;
};

} // namespace

// Overload that discards the error.
MTMathListPtr MTMathListBuilder::build(const QString& latex) {
    std::optional<MTParseError> error;
    return build(latex, error);
}

MTMathListPtr MTMathListBuilder::build(const QString& latex, std::optional<MTParseError>& error) {
    // The atoms of a large formula are taken from a pool.
    MTNodePool::Scope pool;
    // A fresh parser per call, so no parse state carries over between calls.
    Parser parser(latex);
    MTMathListPtr list = parser.build();
    // The error is filled only on failure; on success it is left as the caller passed it.
    if (!list)
        error = parser.error();
    return list;
}

// Built once on first use: call_once runs the initializer a single time even under concurrent
// calls, and the table is never deleted, so the returned reference stays valid.
const std::vector<std::pair<QString, QStringList>>& MTMathListBuilder::fractionCommands() {
    static std::once_flag once;
    static const std::vector<std::pair<QString, QStringList>>* table = nullptr;
    std::call_once(once, [] {
        // Each name maps to its delimiters: none, or a left and a right one.
        table = new std::vector<std::pair<QString, QStringList>>{
            {QStringLiteral("over"), {}},
            {QStringLiteral("atop"), {}},
            {QStringLiteral("choose"), {QStringLiteral("("), QStringLiteral(")")}},
            {QStringLiteral("brack"), {QStringLiteral("["), QStringLiteral("]")}},
            {QStringLiteral("brace"), {QStringLiteral("{"), QStringLiteral("}")}},
        };
    });
    return *table;
}

} // namespace zepla::math
