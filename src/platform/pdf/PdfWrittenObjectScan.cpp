#include "PdfWrittenObjectScan.h"

#include "PdfRawObject.h"

#include <algorithm>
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
    explicit Tokens(QByteArrayView bytes) : m_bytes(bytes), m_lexer(bytes, 0, raw::Lexer::StreamData::Left) {}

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

} // namespace

ScannedObject scanWrittenObject(QByteArrayView bytes) {
    ScannedObject scanned;
    Tokens tokens(bytes);
    const std::optional<Token> number = tokens.next(), generation = tokens.next(), obj = tokens.next();
    if (!number || !generation || !obj)
        return scanned;
    const std::optional<qint64> n = tokens.integer(*number), g = tokens.integer(*generation);
    if (!n || !g || *n <= 0 || *n > 0x7fffffff || *g < 0 || *g > 65535 || !tokens.is(*obj, "obj")) {
        scanned.kind = ScannedObject::Kind::Bad;
        return scanned;
    }
    scanned.number = int(*n);
    scanned.generation = int(*g);
    scanned.bodyBegin = obj->end;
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
