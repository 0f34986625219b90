#include "PdfWrittenObjectScan.h"

#include "PdfRawObject.h"

#include <optional>

namespace zepla::pdf {

namespace {

using raw::isSpace;

bool isDelimiter(char c) {
    return isSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

struct Token {
    enum class Kind { Open, Close, Name, String, Word, More }; // Open: "<<" or "["; Word: numbers, keywords
    Kind kind = Kind::More;
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The tokens of the bytes that have come, one at a time; More where a token may go on past them.
class Tokens {
public:
    explicit Tokens(QByteArrayView bytes) : m_bytes(bytes) {}

    Token next() {
        const qsizetype n = m_bytes.size();
        for (;;) {
            while (m_at < n && isSpace(m_bytes[m_at]))
                ++m_at;
            if (m_at < n && m_bytes[m_at] == '%') {
                while (m_at < n && m_bytes[m_at] != '\n' && m_bytes[m_at] != '\r')
                    ++m_at;
                if (m_at == n)
                    return {};
                continue;
            }
            break;
        }
        Token t;
        t.begin = m_at;
        if (m_at >= n)
            return {};
        const char c = m_bytes[m_at];
        if (c == '<' || c == '>') {
            if (m_at + 1 >= n)
                return {};
            if (m_bytes[m_at + 1] == c) {
                m_at += 2;
                t.kind = c == '<' ? Token::Kind::Open : Token::Kind::Close;
            } else if (c == '<') {
                const qsizetype close = m_bytes.indexOf('>', m_at);
                if (close < 0)
                    return {};
                m_at = close + 1;
                t.kind = Token::Kind::String;
            } else {
                ++m_at;
                t.kind = Token::Kind::Word;
            }
        } else if (c == '[' || c == ']') {
            ++m_at;
            t.kind = c == '[' ? Token::Kind::Open : Token::Kind::Close;
        } else if (c == '(') {
            if (!skipString())
                return {};
            t.kind = Token::Kind::String;
        } else if (c == '/' || !isDelimiter(c)) {
            ++m_at;
            while (m_at < n && !isDelimiter(m_bytes[m_at]))
                ++m_at;
            // A word at the end of the bytes may go on in the next ones.
            if (m_at == n)
                return {};
            t.kind = c == '/' ? Token::Kind::Name : Token::Kind::Word;
        } else {
            ++m_at; // a stray ')', '{' or '}'
            t.kind = Token::Kind::Word;
        }
        t.end = m_at;
        return t;
    }

    bool is(const Token& t, QByteArrayView word) const {
        return t.end - t.begin == word.size() && m_bytes.sliced(t.begin, word.size()) == word;
    }

    std::optional<qint64> integer(const Token& t) const {
        if (t.kind != Token::Kind::Word || t.end - t.begin > 18)
            return std::nullopt;
        qint64 value = 0;
        for (qsizetype i = t.begin; i < t.end; ++i) {
            if (m_bytes[i] < '0' || m_bytes[i] > '9')
                return std::nullopt;
            value = value * 10 + (m_bytes[i] - '0');
        }
        return value;
    }

private:
    // Past a literal string's closing parenthesis; false when the bytes end first.
    bool skipString() {
        const qsizetype n = m_bytes.size();
        int depth = 0;
        for (; m_at < n; ++m_at) {
            const char c = m_bytes[m_at];
            if (c == '\\')
                ++m_at;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0) {
                ++m_at;
                return true;
            }
        }
        return false;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

} // namespace

ScannedObject scanWrittenObject(QByteArrayView bytes) {
    ScannedObject scanned;
    Tokens tokens(bytes);
    const Token number = tokens.next(), generation = tokens.next(), obj = tokens.next();
    if (obj.kind == Token::Kind::More)
        return scanned;
    const std::optional<qint64> n = tokens.integer(number), g = tokens.integer(generation);
    if (!n || !g || *n <= 0 || *n > 0x7fffffff || *g > 65535 || !tokens.is(obj, "obj")) {
        scanned.kind = ScannedObject::Kind::Bad;
        return scanned;
    }
    scanned.number = int(*n);
    scanned.generation = int(*g);
    scanned.bodyBegin = obj.end;
    // The stream's /Length is the outermost dictionary's own entry, given as a number, not a reference.
    int depth = 0;
    int index = 0;
    int lengthKeyAt = -2, lengthAt = -3;
    for (Token t = tokens.next();; t = tokens.next(), ++index) {
        switch (t.kind) {
        case Token::Kind::More:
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
                if (t.end >= bytes.size() || (bytes[t.end] == '\r' && t.end + 1 >= bytes.size()))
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
    const Token endstream = tokens.next();
    if (endstream.kind == Token::Kind::More)
        return 0;
    if (!tokens.is(endstream, "endstream"))
        return -1;
    const Token endobj = tokens.next();
    if (endobj.kind == Token::Kind::More)
        return 0;
    return tokens.is(endobj, "endobj") ? endobj.end : -1;
}

} // namespace zepla::pdf
