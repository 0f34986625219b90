/*
 * Reads PDF objects straight from a file's bytes. A lexer splits the bytes into tokens, and the
 * functions built on it find an object's header and body, the references a body makes, and a
 * dictionary's own entry, which they can also replace; they also read the last cross-reference
 * table and append a rebuilt one. Each reader goes forward through the bytes with one Lexer and
 * tracks nesting with a counter instead of recursion. A copy of a Lexer serves as lookahead.
 * Positions are indexes into the bytes handed in, except where `base` shifts them to whole-file
 * offsets.
 */
#include "PdfRawObject.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace zepla::pdf::raw {

// Skips white space and comments in a loop, because a comment may be followed by more space and
// another comment. The first byte left then picks the kind. At the end of the bytes it gives an
// End token with begin and end both equal to the size.
Token Lexer::next() {
    const qsizetype n = m_bytes.size();
    for (;;) {
        while (m_at < n && isSpace(m_bytes[m_at]))
            ++m_at;
        if (m_at < n && m_bytes[m_at] == '%') {
            while (m_at < n && m_bytes[m_at] != '\n' && m_bytes[m_at] != '\r')
                ++m_at;
            continue;
        }
        break;
    }
    Token t;
    t.begin = m_at;
    if (m_at >= n) {
        t.end = n;
        return t;
    }
    const char c = m_bytes[m_at];
    // "<<" and ">>" are tested before a lone '<', so a dictionary is not taken for a hex string.
    // Dictionaries and arrays share Open and Close, so callers can count depth without telling
    // them apart.
    if ((c == '<' || c == '>') && m_at + 1 < n && m_bytes[m_at + 1] == c) {
        m_at += 2;
        t.kind = c == '<' ? Token::Kind::Open : Token::Kind::Close;
    } else if (c == '[' || c == ']') {
        ++m_at;
        t.kind = c == '[' ? Token::Kind::Open : Token::Kind::Close;
    } else if (c == '(') {
        skipString();
        t.kind = Token::Kind::String;
    } else if (c == '<') {
        // A hex string runs to the first '>'. Without one, it takes the rest of the bytes.
        const qsizetype close = m_bytes.indexOf('>', m_at);
        m_at = close < 0 ? n : close + 1;
        t.kind = Token::Kind::String;
    } else if (c == '/' || !isDelimiter(c)) {
        ++m_at;
        while (m_at < n && !isDelimiter(m_bytes[m_at]))
            ++m_at;
        t.kind = c == '/' ? Token::Kind::Name : Token::Kind::Word;
    } else {
        // Taking one byte as a Word keeps every call moving forward, so no loop over next() can
        // stall.
        ++m_at; // a stray ')', '>', '{' or '}'
        t.kind = Token::Kind::Word;
    }
    t.end = m_at;
    // The position lands on "endstream" itself, so that keyword is the next token and the stream's
    // data is never read as tokens. Without "endstream", the rest of the bytes is skipped.
    if (m_skipsStreamData && is(t, "stream")) {
        const qsizetype data = m_bytes.indexOf("endstream", m_at);
        m_at = data < 0 ? n : data;
    }
    return t;
}

// Only Word tokens count, so "12.5" or "1e3" gives nothing. For "-42", the sign is taken, the
// value goes 4 then 42, and the result is -42.
std::optional<std::int64_t> Lexer::integer(const Token& t) const {
    // A sign, then one to 18 digits: too few for the value to overflow.
    if (t.kind != Token::Kind::Word || t.end - t.begin > 18)
        return std::nullopt;
    qsizetype at = t.begin;
    const bool negative = m_bytes[at] == '-';
    if (negative || m_bytes[at] == '+')
        ++at;
    // A lone "+" or "-" is no number.
    if (at == t.end)
        return std::nullopt;
    std::int64_t value = 0;
    for (; at < t.end; ++at) {
        const char c = m_bytes[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The '(' at `at` raises depth to 1, and only the matching ')' brings it back to 0. A backslash
// skips the byte after it. In "(a(b)c)" the end is index 6, and in "(a\)b)" the escaped ')' is
// passed over.
qsizetype stringEnd(QByteArrayView bytes, qsizetype at) {
    const qsizetype n = bytes.size();
    int depth = 0;
    for (; at < n; ++at) {
        const char c = bytes[at];
        if (c == '\\')
            ++at;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return at;
    }
    return n;
}

std::optional<qsizetype> Lexer::valueEnd(const Token& first) {
    if (first.kind == Token::Kind::Open) {
        // Strings are single tokens, so brackets inside them never change the depth.
        for (int depth = 1;;) {
            const Token t = next();
            if (t.kind == Token::Kind::End)
                return std::nullopt;
            depth += t.kind == Token::Kind::Open ? 1 : t.kind == Token::Kind::Close ? -1 : 0;
            if (depth == 0)
                return t.end;
        }
    }
    // The lookahead works on a copy of the lexer. Only "N G R" moves this lexer past the "R". For
    // "3 /Foo", nothing beyond "3" is taken, and the name stays for the next call.
    if (integer(first)) {
        Lexer ahead = *this;
        const Token second = ahead.next(), r = ahead.next();
        if (integer(second) && ahead.is(r, "R")) {
            *this = ahead;
            return r.end;
        }
    }
    return first.end;
}

void Lexer::skipString() {
    const qsizetype end = stringEnd(m_bytes, m_at);
    // Stops just past the closing parenthesis. For an unclosed string it stops at the end of the
    // bytes, not one past it.
    m_at = end < m_bytes.size() ? end + 1 : end;
}

namespace {

// `file` from `offset` on, as far as one object may reach: the lexer never looks past what may be taken.
QByteArray objectWindow(const QByteArray& file, std::int64_t offset) {
    // fromRawData shares the bytes of `file` without copying, so the window must not outlive
    // `file`. Callers check first that `offset` lies inside the file.
    return QByteArray::fromRawData(file.constData() + offset,
                                   std::min<qsizetype>(file.size() - qsizetype(offset), maxObjectSize));
}

// Where the header "number generation obj" that starts `window` ends; -1 when it names another object.
qsizetype headerEnd(const QByteArray& window, int number, int generation) {
    Lexer lexer(window);
    const Token num = lexer.next(), gen = lexer.next(), obj = lexer.next();
    // A token that is not an integer gives nullopt, which compares unequal to any number.
    if (lexer.integer(num) != number || lexer.integer(gen) != generation || !lexer.is(obj, "obj"))
        return -1;
    return obj.end;
}

} // namespace

bool startsObject(const QByteArray& file, std::int64_t offset, int number, int generation) {
    return offset >= 0 && offset < file.size() &&
           headerEnd(objectWindow(file, offset), number, generation) >= 0;
}

QByteArray objectBody(const QByteArray& file, std::int64_t offset, int number, int generation) {
    if (offset < 0 || offset >= file.size())
        return {};
    const QByteArray window = objectWindow(file, offset);
    const qsizetype start = headerEnd(window, number, generation);
    if (start < 0)
        return {};
    // Starting after the header with stream data skipped means an "endobj" inside a stream's bytes
    // is not taken. The body keeps the white space around it. It comes back empty when no "endobj"
    // lies within the window.
    Lexer lexer(window, start);
    for (Token t = lexer.next(); t.kind != Token::Kind::End; t = lexer.next())
        if (lexer.is(t, "endobj"))
            return QByteArray(window.constData() + start, t.begin - start);
    return {};
}

// Searches backward for the header spelled with single spaces. A match counts only when a
// delimiter or the file's edge stands on both sides. Looking for object 1, the "1 0 obj" inside
// "11 0 obj" is rejected because '1' precedes it.
std::int64_t lastObjectHeader(const QByteArray& file, int number, int generation) {
    const QByteArray header = QByteArray::number(number) + ' ' + QByteArray::number(generation) + " obj";
    for (qsizetype at = file.lastIndexOf(header); at >= 0;
         at = at > 0 ? file.lastIndexOf(header, at - 1) : -1) {
        const qsizetype end = at + header.size();
        if ((at == 0 || isDelimiter(file[at - 1])) && (end == file.size() || isDelimiter(file[end])))
            return at;
    }
    return -1;
}

std::vector<int> references(const QByteArray& body) {
    std::vector<int> numbers;
    std::unordered_set<int> seen;
    Lexer lexer(body);
    Token before, last;
    // `before` and `last` trail the current token, so at each "R" they hold the number and the
    // generation.
    for (Token t = lexer.next(); t.kind != Token::Kind::End; t = lexer.next()) {
        if (lexer.is(t, "R")) {
            const auto number = lexer.integer(before);
            const auto generation = lexer.integer(last);
            // Object 0 and negative numbers are dropped. `seen` keeps each number once, in the
            // order it first appears.
            if (number && generation && *number > 0 && *number < INT32_MAX && *generation >= 0 &&
                seen.insert(int(*number)).second)
                numbers.push_back(int(*number));
        }
        before = last;
        last = t;
    }
    return numbers;
}

namespace {

// Where the value of a dictionary's own entry lies in its bytes.
struct EntryAt {
    // NotADictionary is also what `return {}` yields. Unclosed means the key was found but its
    // value ran past the end of the bytes.
    enum class Found { NotADictionary, Absent, Unclosed, Present };
    Found found = Found::NotADictionary;
    qsizetype open = 0;  // just after "<<"
    qsizetype begin = 0; // the value, when present
    qsizetype end = 0;
};

EntryAt findEntry(const QByteArray& dictionary, const QByteArray& key) {
    Lexer lexer(dictionary);
    const Token open = lexer.next();
    // Both "<<" and "[" are Open, so the first byte decides which one this is.
    if (open.kind != Token::Kind::Open || dictionary.at(open.begin) != '<')
        return {};
    int depth = 1;
    // The loop ends when the dictionary's own ">>" brings the depth to 0, or when the bytes run
    // out. Either way, without a match the result is Absent.
    for (Token t = lexer.next(); t.kind != Token::Kind::End && depth > 0; t = lexer.next()) {
        if (t.kind == Token::Kind::Open || t.kind == Token::Kind::Close) {
            depth += t.kind == Token::Kind::Open ? 1 : -1;
            continue;
        }
        // Only names at depth 1 are compared, so a key of a nested dictionary is passed over.
        if (depth != 1 || t.kind != Token::Kind::Name || dictionary.mid(t.begin, t.end - t.begin) != key)
            continue;
        const Token first = lexer.next();
        const std::optional<qsizetype> end = lexer.valueEnd(first);
        if (!end)
            return {EntryAt::Found::Unclosed, open.end};
        return {EntryAt::Found::Present, open.end, first.begin, *end};
    }
    return {EntryAt::Found::Absent, open.end};
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> entrySpan(const QByteArray& dictionary,
                                                         const QByteArray& key) {
    const EntryAt at = findEntry(dictionary, key);
    if (at.found != EntryAt::Found::Present)
        return std::nullopt;
    return std::pair(at.begin, at.end);
}

std::optional<QByteArray> entryValue(const QByteArray& dictionary, const QByteArray& key) {
    const auto span = entrySpan(dictionary, key);
    if (!span)
        return std::nullopt;
    return dictionary.mid(span->first, span->second - span->first);
}

QByteArray withEntry(const QByteArray& dictionary, const QByteArray& key, const QByteArray& value) {
    const EntryAt at = findEntry(dictionary, key);
    switch (at.found) {
    case EntryAt::Found::NotADictionary:
    case EntryAt::Found::Unclosed:
        break;
    case EntryAt::Found::Absent:
        // With key "/Parent" and value "2 0 R", "<</Type/Page>>" becomes "<< /Parent 2 0
        // R/Type/Page>>".
        return dictionary.left(at.open) + ' ' + key + ' ' + value + dictionary.mid(at.open);
    case EntryAt::Found::Present:
        // The comparison is bytewise, so "2  0 R" counts as different from "2 0 R" and is
        // replaced.
        if (dictionary.mid(at.begin, at.end - at.begin) != value)
            return dictionary.left(at.begin) + value + dictionary.mid(at.end);
        break;
    }
    return dictionary;
}

std::optional<XrefTable> lastXrefTable(const QByteArray& file, std::int64_t base) {
    const qsizetype startxref = file.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    Lexer tail(file, startxref);
    tail.next();
    const std::optional<std::int64_t> at = tail.integer(tail.next());
    // The offset is a whole-file one, and subtracting `base` turns it into an index into `file`.
    // With base 1000 and "startxref" at index 500, offset 1200 gives index 200; offset 1600 gives
    // 600, which is not before "startxref", so it is refused.
    if (!at || *at < base || *at - base >= startxref)
        return std::nullopt;
    XrefTable table;
    table.at = *at;
    Lexer lexer(file, qsizetype(*at - base));
    if (!lexer.is(lexer.next(), "xref"))
        return std::nullopt;
    // Each entry takes 20 bytes: no honest table claims more than the file could hold.
    const std::int64_t mostEntries = (base + file.size()) / 20 + 1;
    // The loop leaves only by returning. An End token reads as no integer, so running out of bytes
    // gives nothing.
    for (Token t = lexer.next();; t = lexer.next()) {
        if (lexer.is(t, "trailer")) {
            const Token open = lexer.next();
            if (open.kind != Token::Kind::Open || open.begin > startxref)
                return std::nullopt;
            // The trailer is taken as the bytes from its "<<" up to "startxref", trimmed, without
            // looking for its close.
            table.trailer = file.mid(open.begin, startxref - open.begin).trimmed();
            return table;
        }
        const std::optional<std::int64_t> start = lexer.integer(t), count = lexer.integer(lexer.next());
        if (!start || !count || *start < 0 || *count < 0 || *start + *count > mostEntries)
            return std::nullopt;
        // Subsections may come in any order. Numbers no subsection covers stay free, at -1 with
        // generation 0, and a later subsection overwrites an earlier one.
        if (table.offsets.size() < std::size_t(*start + *count)) {
            table.offsets.resize(std::size_t(*start + *count), -1);
            table.generations.resize(std::size_t(*start + *count), 0);
        }
        for (std::int64_t i = 0; i < *count; ++i) {
            const std::optional<std::int64_t> offset = lexer.integer(lexer.next());
            const std::optional<std::int64_t> generation = lexer.integer(lexer.next());
            const Token type = lexer.next();
            if (!offset || !generation || (!lexer.is(type, "n") && !lexer.is(type, "f")))
                return std::nullopt;
            table.offsets[std::size_t(*start + i)] = lexer.is(type, "n") ? *offset : -1;
            table.generations[std::size_t(*start + i)] = *generation;
        }
    }
}

QByteArray withRebuiltCrossReference(const QByteArray& file) {
    struct Place {
        std::int64_t offset = -1;
        std::int64_t generation = 0;
    };
    std::vector<Place> places;
    QByteArray root;
    // Each object takes more than this many bytes: no file holds more objects than its size allows.
    const std::int64_t mostObjects = file.size() / 8 + 1;
    Lexer lexer(file);
    Token key, first, second; // the three tokens before each
    // `key`, `first` and `second` trail the current token by three, two and one, so "N G obj" and
    // "/Root N G R" are both seen at their last token.
    for (Token t = lexer.next(); t.kind != Token::Kind::End; t = lexer.next()) {
        const std::optional<std::int64_t> number = lexer.integer(first), generation = lexer.integer(second);
        if (lexer.is(t, "obj") && number && generation && *number > 0 && *number < mostObjects &&
            *generation >= 0 && *generation < 65535) {
            if (places.size() <= std::size_t(*number))
                places.resize(std::size_t(*number) + 1);
            // The number token's start is where the header starts. A later header of the same
            // number overwrites this entry, so the last one wins.
            places[std::size_t(*number)] = {first.begin, *generation};
        } else if (lexer.is(t, "R") && number && generation && key.kind == Token::Kind::Name &&
                   QByteArrayView(file).sliced(key.begin, key.end - key.begin) == "/Root") {
            // Keeps the reference as written, from its number through "R", and the last /Root seen
            // wins.
            root = file.mid(first.begin, t.end - first.begin);
        } else if (const std::optional<std::int64_t> size = lexer.integer(t);
                   size && *size > 0 && *size < mostObjects && second.kind == Token::Kind::Name &&
                   QByteArrayView(file).sliced(second.begin, second.end - second.begin) == "/Size") {
            // Numbered by a cross-reference of the file, maybe within an object stream.
            places.resize(std::max(places.size(), std::size_t(*size)));
        }
        key = first;
        first = second;
        second = t;
    }
    if (root.isEmpty() || places.empty())
        return {};
    QByteArray rebuilt = file;
    // The newline puts "xref" on a line of its own. `table` is its index, which goes after
    // "startxref".
    rebuilt += '\n';
    const qsizetype table = rebuilt.size();
    rebuilt += "xref\n0 " + QByteArray::number(qulonglong(places.size())) + '\n';
    // Each entry is 20 bytes. Offset 17 with generation 0 gives "0000000017 00000 n \n". Object 0
    // and numbers with no header are written free.
    for (const Place& place : places)
        rebuilt += place.offset < 0
                       ? QByteArray("0000000000 65535 f \n")
                       : QByteArray::number(place.offset).rightJustified(10, '0') + ' ' +
                             QByteArray::number(place.generation).rightJustified(5, '0') + " n \n";
    rebuilt += "trailer\n<< /Size " + QByteArray::number(qulonglong(places.size())) + " /Root " + root +
               " >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return rebuilt;
}

} // namespace zepla::pdf::raw
