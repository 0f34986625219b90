#include "PdfWrittenObjectScan.h"

#include "PdfRawObject.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace zepla::pdf {

namespace {

using raw::Token;

// The tokens of the bytes that have come so far. A token that reaches the end of them may go on in the next
// ones (a word, a string, "<" of "<<"): it is not taken until more come.
class Tokens {
public:
    // The data after "stream" is left alone: the scan ends at that keyword, and the data is taken by its
    // /Length.
    explicit Tokens(QByteArrayView bytes, qsizetype from = 0)
        : m_bytes(bytes), m_lexer(bytes, from, raw::Lexer::StreamData::Left) {}

    // The next token; nothing when more bytes must come first.
    std::optional<Token> next() {
        const Token t = m_lexer.next();
        if (t.kind == Token::Kind::End || t.end >= m_bytes.size())
            return std::nullopt;
        return t;
    }
    bool is(const Token& t, std::string_view text) const {
        return std::size_t(t.end - t.begin) == text.size() &&
               std::equal(text.begin(), text.end(), m_bytes.data() + t.begin);
    }
    std::optional<qint64> integer(const Token& t) const { return m_lexer.integer(t); }

private:
    QByteArrayView m_bytes;
    raw::Lexer m_lexer;
};

// What the quick pass over an object's body heeds; every other byte is passed over.
enum Heeded : unsigned char { Passed, Opens, Closes, Angle, Closing, Parenthesis, Keyword, Unsure };

constexpr std::array<unsigned char, 256> kHeeded = [] {
    std::array<unsigned char, 256> heeded{};
    heeded[static_cast<unsigned char>('[')] = Opens;
    heeded[static_cast<unsigned char>(']')] = Closes;
    heeded[static_cast<unsigned char>('<')] = Angle;
    heeded[static_cast<unsigned char>('>')] = Closing;
    heeded[static_cast<unsigned char>('(')] = Parenthesis;
    heeded[static_cast<unsigned char>('e')] = Keyword;
    heeded[static_cast<unsigned char>('s')] = Keyword;
    // Comments, lone braces and parentheses are left to the tokens.
    for (const char c : {')', '%', '{', '}'})
        heeded[static_cast<unsigned char>(c)] = Unsure;
    return heeded;
}();

// Where the object whose body starts at `bodyBegin` of `bytes` ends ("endobj"), told in one pass over its
// bytes without taking its tokens apart: most of a write is dictionaries of names, numbers, references and
// strings, and tokenising them all was a tenth of the packing. Nothing where the body is a stream's, holds a
// comment or anything else unusual, or where the keyword has not come yet: the tokens tell then.
std::optional<qsizetype> plainObjectEnd(QByteArrayView bytes, qsizetype bodyBegin) {
    const char* const data = bytes.data();
    const qsizetype n = bytes.size();
    int depth = 0;
    for (qsizetype at = bodyBegin; at < n; ++at) {
        switch (kHeeded[static_cast<unsigned char>(data[at])]) {
        case Passed:
            break;
        case Opens:
            ++depth;
            break;
        case Closes:
            if (--depth < 0)
                return std::nullopt;
            break;
        case Angle:
            if (at + 1 < n && data[at + 1] == '<') {
                ++depth;
                ++at;
            } else {
                // A string in hex runs to the first ">".
                const void* close = std::memchr(data + at, '>', std::size_t(n - at));
                if (!close)
                    return std::nullopt;
                at = static_cast<const char*>(close) - data;
            }
            break;
        case Closing:
            if (at + 1 >= n || data[at + 1] != '>' || --depth < 0)
                return std::nullopt;
            ++at;
            break;
        case Parenthesis:
            at = raw::stringEnd(bytes, at);
            if (at >= n)
                return std::nullopt;
            break;
        case Keyword: {
            // A word starts after white space or the end of what came before; the body's first byte is the
            // end of "obj".
            const char before = data[at - 1];
            if (!raw::isSpace(before) && before != ')' && before != '>' && before != ']')
                break;
            const QByteArrayView rest(data + at, n - at);
            const bool endobj = rest.startsWith("endobj");
            if (!endobj && !rest.startsWith("stream"))
                break;
            // A word that reaches the end of the bytes may go on in the next ones.
            if (at + 6 >= n)
                return std::nullopt;
            if (!raw::isDelimiter(data[at + 6]))
                break;
            if (!endobj || depth != 0)
                return std::nullopt;
            return at;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The number, generation and end of the header "N G obj" at the start of `bytes` where it is written as a
// fresh write writes one: digits, single spaces, "obj" and white space after it. Nothing otherwise, or where
// the bytes end first: the tokens tell then.
struct Header {
    qint64 number, generation;
    qsizetype end;
};
std::optional<Header> plainHeader(QByteArrayView bytes) {
    qsizetype at = 0;
    auto digits = [&]() -> std::optional<qint64> {
        const qsizetype from = at;
        qint64 value = 0;
        for (; at < bytes.size() && at - from < 11 && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
            value = value * 10 + (bytes[at] - '0');
        if (at == from || at >= bytes.size() || bytes[at] != ' ')
            return std::nullopt;
        ++at;
        return value;
    };
    const std::optional<qint64> number = digits(), generation = number ? digits() : std::nullopt;
    if (!generation || !bytes.sliced(at).startsWith("obj") || at + 3 >= bytes.size() ||
        !raw::isSpace(bytes[at + 3]))
        return std::nullopt;
    return Header{*number, *generation, at + 3};
}

} // namespace

ScannedObject scanWrittenObject(QByteArrayView bytes) {
    ScannedObject scanned;
    std::optional<Header> header = plainHeader(bytes);
    if (!header) {
        Tokens tokens(bytes);
        const std::optional<Token> number = tokens.next(), generation = tokens.next(), obj = tokens.next();
        if (!number || !generation || !obj)
            return scanned;
        const std::optional<qint64> n = tokens.integer(*number), g = tokens.integer(*generation);
        if (!n || !g || !tokens.is(*obj, "obj")) {
            scanned.kind = ScannedObject::Kind::Bad;
            return scanned;
        }
        header = Header{*n, *g, obj->end};
    }
    if (header->number <= 0 || header->number > 0x7fffffff || header->generation < 0 ||
        header->generation > 65535) {
        scanned.kind = ScannedObject::Kind::Bad;
        return scanned;
    }
    scanned.number = int(header->number);
    scanned.generation = int(header->generation);
    scanned.bodyBegin = header->end;
    if (const std::optional<qsizetype> end = plainObjectEnd(bytes, scanned.bodyBegin)) {
        scanned.kind = ScannedObject::Kind::Object;
        scanned.bodyEnd = *end;
        scanned.end = *end + 6;
        return scanned;
    }
    Tokens tokens(bytes, scanned.bodyBegin);
    // The stream's /Length is the outermost dictionary's own entry, given as a number, not a reference.
    int depth = 0;
    int index = 0;
    int lengthKeyAt = -2, lengthAt = -3;
    for (std::optional<Token> next = tokens.next();; next = tokens.next(), ++index) {
        if (!next)
            return scanned;
        const Token& t = *next;
        switch (t.kind) {
        case Token::Kind::End:
            return scanned;
        case Token::Kind::Open:
            ++depth;
            break;
        case Token::Kind::Close:
            if (--depth < 0) {
                scanned.kind = ScannedObject::Kind::Bad;
                return scanned;
            }
            break;
        case Token::Kind::Name:
            if (depth == 1 && tokens.is(t, "/Length"))
                lengthKeyAt = index;
            break;
        case Token::Kind::String:
            break;
        case Token::Kind::Word:
            if (depth == 0 && tokens.is(t, "endobj")) {
                scanned.kind = ScannedObject::Kind::Object;
                scanned.bodyEnd = t.begin;
                scanned.end = t.end;
                return scanned;
            }
            if (depth == 0 && tokens.is(t, "stream")) {
                // The data starts after the end of line that follows the keyword.
                if (bytes[t.end] == '\r' && t.end + 1 >= bytes.size())
                    return scanned;
                if (bytes[t.end] != '\n' && bytes[t.end] != '\r') {
                    scanned.kind = ScannedObject::Kind::Bad;
                    return scanned;
                }
                scanned.kind = ScannedObject::Kind::Stream;
                scanned.bodyEnd = t.begin;
                scanned.end = t.end + (bytes[t.end] == '\r' && bytes[t.end + 1] == '\n' ? 2 : 1);
                return scanned;
            }
            if (depth == 1 && index == lengthKeyAt + 1) {
                scanned.length = tokens.integer(t).value_or(-1);
                lengthAt = index;
            } else if (depth == 1 && index == lengthAt + 2 && tokens.is(t, "R")) {
                scanned.length = -1; // a reference: not known from these bytes
            }
            break;
        }
    }
}

qsizetype scanStreamEnd(QByteArrayView bytes) {
    Tokens tokens(bytes);
    const std::optional<Token> endstream = tokens.next();
    if (!endstream)
        return 0;
    if (!tokens.is(*endstream, "endstream"))
        return -1;
    const std::optional<Token> endobj = tokens.next();
    if (!endobj)
        return 0;
    return tokens.is(*endobj, "endobj") ? endobj->end : -1;
}

} // namespace zepla::pdf
