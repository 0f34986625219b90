// The atom factory and the accessors of the vocabulary tables.
#include "mathlist/MTMathAtomFactory.h"

#include "mathlist/MTNodePool.h"

#include "mathlist/MTUnicode.h"
#include "mathlist/MTVocabulary_p.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace zepla::math {

namespace {

// A table built once, on first use, by std::call_once; kept for the life of the process.
template <typename T>
struct OnceTable {
    std::once_flag flag;
    // Set inside the call_once lambda and read only after call_once returns, so no reader sees a
    // half-built table; it is never deleted, so returned references stay valid for the life of the
    // process.
    const T* value = nullptr;

    template <typename F>
    const T& get(F build) {
        // Only the first caller's build runs; later calls return the stored table and ignore the
        // build they pass. If build throws, call_once leaves the flag unset and the next call
        // tries again.
        std::call_once(flag, [&] { value = new T(build()); });
        return *value;
    }
};

// The symbol table, the one table that changes after it is built, and its reverse map. Both are
// guarded by textToLatexLock: lookups share it, addLatexSymbol() takes it exclusively.
struct SymbolState {
    // Taken shared by lookups, name listing and snapshots, and exclusively only by
    // addLatexSymbol() and by the single store in ensureTextToLatex().
    std::shared_mutex textToLatexLock;
    MTStringMap<MTMathAtomPtr> symbols;
    // Null until the first reverse lookup or addLatexSymbol(); ensureTextToLatex() creates it, so
    // every reader must call that before dereferencing.
    std::unique_ptr<MTStringMap<QString>> textToLatex;
};

// The state is built on the first call and never freed; symbols is filled before state is
// published, while textToLatex stays null for ensureTextToLatex().
SymbolState& symbolState() {
    static std::once_flag flag;
    static SymbolState* state = nullptr;
    std::call_once(flag, [] {
        auto* s = new SymbolState;
        s->symbols = detail::buildSupportedLatexSymbols();
        state = s;
    });
    return *state;
}

// A reverse map that never changes once stored: built outside any lock, stored under its lock if
// none is stored yet (the first store wins), read through an atomic pointer.
struct PublishedMap {
    std::shared_mutex lock;
    // Acquire loads pair with the release store, so a reader that sees the pointer also sees the
    // finished map.
    std::atomic<const MTStringMap<QString>*> map{nullptr};

    template <typename F>
    const MTStringMap<QString>& get(F build) {
        // The fast path takes no lock once a map has been stored.
        if (const auto* m = map.load(std::memory_order_acquire))
            return *m;
        // Several threads may reach this line together, and each builds its own map; only one of
        // them is kept.
        const auto* built = new MTStringMap<QString>(build());
        {
            std::unique_lock guard(lock);
            // Stores happen only under the lock, so a relaxed load here still sees any earlier
            // store.
            if (!map.load(std::memory_order_relaxed)) {
                map.store(built, std::memory_order_release);
                built = nullptr;
            }
        }
        // built is null when this thread's map was stored; otherwise the losing copy is deleted,
        // and every caller returns the one stored map.
        delete built;
        return *map.load(std::memory_order_acquire);
    }
};

// The tie-break between two names of one value: the shorter name (in characters), then the one
// that orders first in a plain comparison of character codes.
bool preferredName(const QString& a, const QString& b) {
    // Lengths count grapheme boundaries, so a name is measured in user-visible characters rather
    // than UTF-16 units.
    const auto la = graphemeBoundaries(a).size();
    const auto lb = graphemeBoundaries(b).size();
    if (la != lb)
        return la < lb;
    // Example: for "ab" and "abc" the shorter "ab" wins; for "aB" and "ab" the lengths tie and
    // "aB" wins because B (0x42) orders before b (0x62).
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// Value to name over (name, value) pairs; empty values are skipped when asked to.
MTStringMap<QString> buildReverseMap(const std::vector<std::pair<QString, QString>>& pairs, bool skipEmpty) {
    MTStringMap<QString> reverse;
    reverse.reserve(pairs.size());
    // When several names share one value the preferred name is kept, so the result doesn't depend
    // on the order of pairs, which come from unordered maps.
    for (const auto& [name, value] : pairs) {
        // Used for the symbol map, where an atom with an empty nucleus has no text to be looked up
        // by.
        if (skipEmpty && value.isEmpty())
            continue;
        auto it = reverse.find(value);
        if (it == reverse.end())
            reverse.emplace(value, name);
        else if (preferredName(name, it->second))
            it->second = name;
    }
    return reverse;
}

// Flattens a name-to-value map into pairs, so buildReverseMap() can take any table whose values
// are QString.
template <typename Map>
std::vector<std::pair<QString, QString>> namesAndValues(const Map& map) {
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(map.size());
    for (const auto& [name, value] : map)
        pairs.emplace_back(name, value);
    return pairs;
}

// Builds the symbol reverse map in four steps: a cheap check under the shared lock, a snapshot of
// (name, nucleus) pairs under the shared lock, a build with no lock held, and a store under the
// exclusive lock only if no other thread stored a map meanwhile.
void ensureTextToLatex(SymbolState& s) {
    {
        std::shared_lock guard(s.textToLatexLock);
        if (s.textToLatex)
            return;
    }
    std::vector<std::pair<QString, QString>> pairs;
    {
        std::shared_lock guard(s.textToLatexLock);
        pairs.reserve(s.symbols.size());
        for (const auto& [name, atom] : s.symbols)
            pairs.emplace_back(name, atom->nucleus());
    }
    // The build runs outside the lock so lookups continue while it runs; if another thread stored
    // its map first, this one is dropped below.
    auto built = std::make_unique<MTStringMap<QString>>(buildReverseMap(pairs, true));
    std::unique_lock guard(s.textToLatexLock);
    if (!s.textToLatex)
        s.textToLatex = std::move(built);
}

// Maps delimiter text back to its name. The empty text of "." is kept because skipEmpty is false,
// so a boundary with an empty nucleus still finds a name.
const MTStringMap<QString>& delimValueToName() {
    static PublishedMap delimValueLock;
    return delimValueLock.get([] { return buildReverseMap(namesAndValues(MTMathAtomFactory::delimiters()), false); });
}

// Maps a combining character back to its accent name; it is built and published the same way as
// delimValueToName().
const MTStringMap<QString>& accentValueToName() {
    static PublishedMap accentValueLock;
    return accentValueLock.get([] { return buildReverseMap(namesAndValues(MTMathAtomFactory::accents()), false); });
}

// The plain printable ASCII characters (0x21 to 0x7E) as atom prototypes: type and nucleus.
struct AsciiEntry {
    // False for characters that make no atom: the TeX special characters, and every slot outside
    // 0x21 to 0x7E.
    bool valid = false;
    MTMathAtomType type = MTMathAtomType::ordinary;
    QString nucleus;
};

// Classifies one printable ASCII code into an atom type. Most rows keep the typed character as the
// nucleus, while ':' and '-' put another character in its place.
AsciiEntry asciiEntryFor(char32_t c) {
    using T = MTMathAtomType;
    AsciiEntry e;
    const QString self = QString(QChar(static_cast<char16_t>(c)));
    e.valid = true;
    e.nucleus = self;
    switch (c) {
    // These characters have meaning only to the parser and produce no atom.
    case '$': case '%': case '#': case '&': case '~': case '^': case '_': case '{': case '}': case '\\':
        e.valid = false;
        break;
    case '(': case '[': e.type = T::open; break;
    case ')': case ']': case '!': case '?': e.type = T::close; break;
    case ',': case ';': e.type = T::punctuation; break;
    case '=': case '>': case '<': e.type = T::relation; break;
    case ':': e.type = T::relation; e.nucleus = QString(QChar(0x2236)); break;
    case '-': e.type = T::binaryOperator; e.nucleus = QString(QChar(0x2212)); break;
    case '+': case '*': e.type = T::binaryOperator; break;
    case '"': case '/': case '@': case '`': case '|': e.type = T::ordinary; break;
    default:
        // Example: '7' and '.' become numbers and 'x' a variable; the apostrophe (0x27) reaches
        // this branch and is marked invalid.
        if (c == '.' || (c >= '0' && c <= '9'))
            e.type = T::number;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            e.type = T::variable;
        else
            e.valid = false; // not printable ASCII (the apostrophe is handled before)
        break;
    }
    return e;
}

const std::array<AsciiEntry, 128>& asciiTable() {
    static OnceTable<std::array<AsciiEntry, 128>> table;
    return table.get([] {
        std::array<AsciiEntry, 128> t;
        // Slots 0 to 0x20 and 0x7F keep the default entry, whose valid flag is false.
        for (char32_t c = 0x21; c <= 0x7E; ++c)
            t[c] = asciiEntryFor(c);
        return t;
    });
}

// code indexes a 128-entry table, so it must be below 128; callers pass only 0x21 to 0x7E.
MTMathAtomPtr atomFromAscii(char32_t code, QStringView character) {
    const AsciiEntry& e = asciiTable()[code];
    if (!e.valid)
        return nullptr;
    // A one-unit character shares the prototype's text; the ":" and "-" rows always give their own
    // nucleus; any other (longer) cluster keeps its own text.
    if (character.size() == 1 || code == ':' || code == '-')
        return MTNodePool::make<MTMathAtom>(e.type, e.nucleus);
    return MTNodePool::make<MTMathAtom>(e.type, character.toString());
}

// Whether a character shows as ink of its own: not a blank, a control or an invisible format character.
bool isVisible(QStringView character) {
    // Only the first scalar decides. An empty view yields 0, a control character, so it counts as
    // invisible.
    const char32_t first = character.toUcs4().value(0);
    switch (QChar::category(first)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

} // namespace

// --- Tables ----------------------------------------------------------------------------------

const MTStringMap<QString>& MTMathAtomFactory::aliases() {
    // Each table accessor builds its table from its detail builder on the first call; the returned
    // reference stays valid for the process.
    static OnceTable<MTStringMap<QString>> table;
    return table.get(detail::buildAliases);
}

const MTStringMap<QString>& MTMathAtomFactory::delimiters() {
    static OnceTable<MTStringMap<QString>> table;
    return table.get(detail::buildDelimiters);
}

const MTStringMap<QString>& MTMathAtomFactory::accents() {
    static OnceTable<MTStringMap<QString>> table;
    return table.get(detail::buildAccents);
}

const MTStringMap<std::pair<QString, QString>>& MTMathAtomFactory::supportedAccentedCharacters() {
    static OnceTable<MTStringMap<std::pair<QString, QString>>> table;
    return table.get(detail::buildSupportedAccentedCharacters);
}

const MTStringMap<MTFontStyle>& MTMathAtomFactory::fontStyles() {
    static OnceTable<MTStringMap<MTFontStyle>> table;
    return table.get(detail::buildFontStyles);
}

const MTStringMap<QStringList>& MTMathAtomFactory::matrixEnvs() {
    static OnceTable<MTStringMap<QStringList>> table;
    return table.get(detail::buildMatrixEnvs);
}

const MTStringMap<MTLength>& MTMathAtomFactory::lengthUnits() {
    static OnceTable<MTStringMap<MTLength>> table;
    return table.get(detail::buildLengthUnits);
}

qsizetype MTMathAtomFactory::supportedLatexSymbolCount() {
    SymbolState& s = symbolState();
    // The shared lock is needed because addLatexSymbol() may grow the table at the same time.
    std::shared_lock guard(s.textToLatexLock);
    return static_cast<qsizetype>(s.symbols.size());
}

QStringList MTMathAtomFactory::supportedLatexSymbolNames() {
    SymbolState& s = symbolState();
    QStringList names;
    {
        std::shared_lock guard(s.textToLatexLock);
        names.reserve(static_cast<qsizetype>(s.symbols.size()));
        for (const auto& entry : s.symbols)
            names.append(entry.first);
    }
    // The sort runs after the lock is released; the unordered map gives no stable order of its
    // own.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<MTFontStyle> MTMathAtomFactory::fontStyleWithName(QStringView name) {
    const auto& styles = fontStyles();
    auto it = styles.find(name);
    if (it == styles.end())
        return std::nullopt;
    return it->second;
}

QString MTMathAtomFactory::fontNameForStyle(MTFontStyle style) {
    switch (style) {
    case MTFontStyle::defaultStyle: return QStringLiteral("mathnormal");
    case MTFontStyle::roman: return QStringLiteral("mathrm");
    case MTFontStyle::bold: return QStringLiteral("mathbf");
    case MTFontStyle::caligraphic: return QStringLiteral("mathcal");
    case MTFontStyle::typewriter: return QStringLiteral("mathtt");
    case MTFontStyle::italic: return QStringLiteral("mathit");
    case MTFontStyle::sansSerif: return QStringLiteral("mathsf");
    case MTFontStyle::fraktur: return QStringLiteral("mathfrak");
    case MTFontStyle::blackboard: return QStringLiteral("mathbb");
    case MTFontStyle::boldItalic: return QStringLiteral("bm");
    }
    // Reached only by a value outside the listed styles.
    return QStringLiteral("mathnormal");
}

// --- Atoms for characters and commands -------------------------------------------------------

MTMathAtomPtr MTMathAtomFactory::atomForCharacter(QStringView character) {
    if (character.isEmpty())
        return nullptr;
    // A single UTF-16 unit below 0x80 takes the ASCII path; space, control characters and DEL give
    // none.
    if (character.size() == 1 && character[0].unicode() < 0x80) {
        const char16_t c = character[0].unicode();
        // The apostrophe has no row in the ASCII table and is looked up among the accented
        // characters instead.
        if (c == '\'')
            return atomFromAccentedCharacter(character);
        if (c < 0x21 || c > 0x7E)
            return nullptr;
        return atomFromAscii(c, character);
    }
    // 1. Basic Cyrillic capital and small letters.
    if (compareCharacter(character, 0x0410) >= 0 && compareCharacter(character, 0x044F) <= 0)
        return MTNodePool::make<MTMathAtom>(MTMathAtomType::ordinary, character.toString());
    // 2. Accented characters and the letter symbols.
    if (supportedAccentedCharacters().count(canonicalCharacter(character)))
        return atomFromAccentedCharacter(character);
    // 3. Blank and control characters give nothing. Any other character beyond ASCII is kept rather than
    // dropped: typed as a command's symbol (α, ≤) it is that command's atom, with its type and spacing;
    // otherwise (a Hebrew or a Devanagari letter) an ordinary character, drawn from whichever font has it.
    const char32_t code = utf32Chars(character);
    // Example: a typed character equal to the nucleus of a symbol command maps back to that
    // command's name, and the result is a copy of that command's prototype with its type. If
    // either lookup fails, the ordinary atom is returned.
    if (code > 0x7E && isVisible(character)) {
        auto atom = MTNodePool::make<MTMathAtom>(MTMathAtomType::ordinary, character.toString());
        if (const std::optional<QString> command = latexSymbolNameForAtom(*atom))
            if (MTMathAtomPtr symbol = atomForLatexSymbol(*command))
                return symbol;
        return atom;
    }
    // Only clusters whose code is printable ASCII go on; blank and control characters end here
    // with none.
    if (code < 0x21 || code > 0x7E)
        return nullptr;
    // 4 and 5. Printable ASCII, reached by a cluster of several scalars (none in practice).
    return atomFromAscii(code, character);
}

// A letter-symbol name is tried as a command first. Otherwise the name must be an accent, and the
// accent's inner list gets the atom of the base's first grapheme cluster. An empty base gives an
// accent with an empty inner list; an unknown name gives none.
MTMathAtomPtr MTMathAtomFactory::atomFromAccentedCharacter(QStringView character) {
    const auto& table = supportedAccentedCharacters();
    auto it = table.find(canonicalCharacter(character));
    if (it == table.end())
        return nullptr;
    const auto& [name, base] = it->second;
    if (MTMathAtomPtr symbol = atomForLatexSymbol(name))
        return symbol;
    std::shared_ptr<MTAccent> accent = accentWithName(name);
    if (!accent)
        return nullptr;
    auto list = std::make_shared<MTMathList>();
    const auto bounds = graphemeBoundaries(base);
    // bounds[1] is the end of the first cluster, so only one character of the base is used.
    // atomForCharacter() may return none, which add() ignores.
    if (bounds.size() > 1)
        list->add(atomForCharacter(QStringView(base).mid(0, bounds[1])));
    accent->setInnerList(list);
    return accent;
}

MTMathAtomPtr MTMathAtomFactory::atomForLatexSymbol(QStringView name) {
    const auto& aliasTable = aliases();
    auto alias = aliasTable.find(name);
    // Only one alias step is taken; an alias that names another alias is not followed further.
    const QStringView resolved = alias == aliasTable.end() ? name : QStringView(alias->second);
    SymbolState& s = symbolState();
    std::shared_lock guard(s.textToLatexLock);
    auto it = s.symbols.find(resolved);
    if (it == s.symbols.end())
        return nullptr;
    // A copy, so callers can change the atom without touching the shared prototype; it is made
    // while the shared lock is held because addLatexSymbol() may replace the entry.
    return it->second->copy();
}

std::shared_ptr<MTAccent> MTMathAtomFactory::accentWithName(QStringView name) {
    const auto& table = accents();
    auto it = table.find(name);
    if (it == table.end())
        return nullptr;
    auto accent = std::make_shared<MTAccent>(it->second);
    // Names beginning with "wide" set the wide flag; the nucleus is the combining character from
    // the table.
    accent->setWide(name.startsWith(u"wide"));
    return accent;
}

MTMathAtomPtr MTMathAtomFactory::boundaryForDelimiter(QStringView name) {
    const auto& table = delimiters();
    auto it = table.find(name);
    if (it == table.end())
        return nullptr;
    return std::make_shared<MTMathAtom>(MTMathAtomType::boundary, it->second);
}

std::optional<QString> MTMathAtomFactory::latexSymbolNameForAtom(const MTMathAtom& atom) {
    if (atom.nucleus().isEmpty())
        return std::nullopt;
    SymbolState& s = symbolState();
    // ensureTextToLatex() takes the same lock itself, so it must run before the lock is taken
    // here.
    ensureTextToLatex(s);
    std::shared_lock guard(s.textToLatexLock);
    auto it = s.textToLatex->find(atom.nucleus());
    if (it == s.textToLatex->end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> MTMathAtomFactory::getDelimiterName(const MTMathAtom& atom) {
    // Only boundary atoms are looked up; any other atom gets none, even when its nucleus matches a
    // delimiter's text.
    if (atom.type() != MTMathAtomType::boundary)
        return std::nullopt;
    const auto& map = delimValueToName();
    auto it = map.find(atom.nucleus());
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> MTMathAtomFactory::accentName(const MTMathAtom& accent) {
    const auto& map = accentValueToName();
    auto it = map.find(accent.nucleus());
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

// A null atom is ignored. The reverse entry is overwritten by the latest name rather than settled
// by preferredName(). If name earlier stood for another nucleus, that nucleus still maps to name.
void MTMathAtomFactory::addLatexSymbol(const QString& name, const MTMathAtomPtr& atom) {
    if (!atom)
        return;
    SymbolState& s = symbolState();
    // ensureTextToLatex() takes the same lock itself, so it runs before the exclusive lock is
    // held.
    ensureTextToLatex(s);
    std::unique_lock guard(s.textToLatexLock);
    s.symbols[name] = atom;
    (*s.textToLatex)[atom->nucleus()] = name;
}

MTStringMap<QString> MTMathAtomFactory::textToLatexSymbolNameSnapshot() {
    SymbolState& s = symbolState();
    ensureTextToLatex(s);
    std::shared_lock guard(s.textToLatexLock);
    // Returns a copy made under the shared lock, so later registrations don't change it.
    return *s.textToLatex;
}

// Copies of the published maps; no lock is taken, because a published map never changes.
MTStringMap<QString> MTMathAtomFactory::delimValueToNameSnapshot() { return delimValueToName(); }

MTStringMap<QString> MTMathAtomFactory::accentValueToNameSnapshot() { return accentValueToName(); }

// --- Ready-made atoms ------------------------------------------------------------------------

MTMathAtomPtr MTMathAtomFactory::placeholder() {
    return std::make_shared<MTMathAtom>(MTMathAtomType::placeholder, QString(QChar(0x25A1)));
}

MTMathAtomPtr MTMathAtomFactory::times() {
    return std::make_shared<MTMathAtom>(MTMathAtomType::binaryOperator, QString(QChar(0x00D7)));
}

MTMathAtomPtr MTMathAtomFactory::divide() {
    return std::make_shared<MTMathAtom>(MTMathAtomType::binaryOperator, QString(QChar(0x00F7)));
}

std::shared_ptr<MTLargeOperator> MTMathAtomFactory::operatorWithName(const QString& name, bool limits) {
    return std::make_shared<MTLargeOperator>(name, limits);
}

std::shared_ptr<MTFraction> MTMathAtomFactory::placeholderFraction() {
    // true gives the fraction a rule; each list holds its own placeholder atom.
    auto frac = std::make_shared<MTFraction>(true);
    frac->setNumerator(std::make_shared<MTMathList>(placeholder()));
    frac->setDenominator(std::make_shared<MTMathList>(placeholder()));
    return frac;
}

std::shared_ptr<MTRadical> MTMathAtomFactory::placeholderSquareRoot() {
    auto rad = std::make_shared<MTRadical>();
    rad->setRadicand(std::make_shared<MTMathList>(placeholder()));
    return rad;
}

std::shared_ptr<MTRadical> MTMathAtomFactory::placeholderRadical() {
    auto rad = std::make_shared<MTRadical>();
    rad->setRadicand(std::make_shared<MTMathList>(placeholder()));
    rad->setDegree(std::make_shared<MTMathList>(placeholder()));
    return rad;
}

std::shared_ptr<MTFraction> MTMathAtomFactory::fraction(MTMathListPtr numerator, MTMathListPtr denominator) {
    auto frac = std::make_shared<MTFraction>(true);
    frac->setNumerator(std::move(numerator));
    frac->setDenominator(std::move(denominator));
    return frac;
}

std::shared_ptr<MTFraction> MTMathAtomFactory::fraction(const QString& numerator, const QString& denominator) {
    // Each string is split into grapheme clusters by atomList().
    return fraction(atomList(numerator), atomList(denominator));
}

MTMathListPtr MTMathAtomFactory::atomList(const QString& text) {
    auto list = std::make_shared<MTMathList>();
    // Characters without an atom give none, which MTMathList::add() skips.
    for (QStringView ch : graphemeClusters(text))
        list->add(atomForCharacter(ch));
    return list;
}

} // namespace zepla::math
