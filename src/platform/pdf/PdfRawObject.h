// Objects of a file read as bytes, for those MuPDF cannot parse (a dictionary nested beyond reason, a
// damaged one): where one ends, which objects it refers to, and its /Parent entry pointed elsewhere. Every
// reading is one pass over the bytes without recursion, however deep the nesting, and stays inside them.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zepla::pdf::raw {

// What each byte is to a token: 1 white space, 2 another delimiter, 0 neither. Looked up once per byte: the
// packing of a save reads every byte of the write's dictionaries so.
inline constexpr std::array<unsigned char, 256> kByteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const char c : {' ', '\n', '\r', '\t', '\f', '\0'})
        classes[static_cast<unsigned char>(c)] = 1;
    for (const char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        classes[static_cast<unsigned char>(c)] = 2;
    return classes;
}();

// PDF's white space: what separates tokens.
inline bool isSpace(char c) {
    return kByteClasses[static_cast<unsigned char>(c)] == 1;
}

// What ends a token besides white space.
inline bool isDelimiter(char c) {
    return kByteClasses[static_cast<unsigned char>(c)] != 0;
}

// Where the literal string whose "(" is at `at` in `bytes` ends: the index of its closing parenthesis, or the
// size of `bytes` where they end first. Parentheses nest in a string, and a backslash takes the byte after it
// as it is.
qsizetype stringEnd(QByteArrayView bytes, qsizetype at);

struct Token {
    enum class Kind { Open, Close, Name, String, Word, End }; // Open: "<<" or "["; Word: numbers, keywords
    Kind kind = Kind::End;
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The tokens of PDF syntax in `bytes` (which must outlive it), one at a time. Strings and comments are
// skipped whole; after the keyword "stream" the data up to "endstream" is skipped too, whatever its length
// claims, unless the data is `Left` to the caller, who reads it by its length. A string, comment or word that
// the bytes cut off ends where they do.
class Lexer {
public:
    enum class StreamData { Skipped, Left };

    explicit Lexer(QByteArrayView bytes, qsizetype from = 0, StreamData streamData = StreamData::Skipped)
        : m_bytes(bytes), m_at(from), m_skipsStreamData(streamData == StreamData::Skipped) {}

    Token next();
    // Whether `t` is the keyword or number `word`.
    bool is(const Token& t, std::string_view word) const {
        return t.kind == Token::Kind::Word && std::size_t(t.end - t.begin) == word.size() &&
               std::equal(word.begin(), word.end(), m_bytes.data() + t.begin);
    }
    std::optional<std::int64_t> integer(const Token& t) const;
    // Where the value that starts with `first`, the token just taken, ends: a reference past its "R", a
    // dictionary or array past its close, else the token itself. Takes what it passes over; nothing where a
    // dictionary or array is not closed before the bytes end.
    std::optional<qsizetype> valueEnd(const Token& first);

private:
    void skipString();

    QByteArrayView m_bytes;
    qsizetype m_at;
    bool m_skipsStreamData;
};

// Larger objects than this are not read as bytes: a page dictionary is a few hundred bytes.
constexpr qsizetype maxObjectSize = 64 * 1024 * 1024;

// What lies between "N G obj" at `offset` of `file` and its "endobj" (stream data included), when the header
// there names object `number` of generation `generation` and the object ends within `maxObjectSize` bytes;
// empty otherwise.
QByteArray objectBody(const QByteArray& file, std::int64_t offset, int number, int generation);

// Whether the header "N G obj" of object `number`, generation `generation`, stands at `offset` of `file`.
bool startsObject(const QByteArray& file, std::int64_t offset, int number, int generation);

// Where the last "N G obj" header of object `number`, generation `generation`, starts in `file`, as a reader
// that does not trust the cross-reference finds an object; -1 when the file holds none.
std::int64_t lastObjectHeader(const QByteArray& file, int number, int generation);

// The numbers of the objects that `body` refers to ("N G R"), outside stream data, each once, in order.
std::vector<int> references(const QByteArray& body);

// The value of `dictionary`'s own entry `key` ("/Kids"), as its bytes: a reference, an array or dictionary
// through its end, or one token. Nothing when it has no such entry or is not a dictionary.
std::optional<QByteArray> entryValue(const QByteArray& dictionary, const QByteArray& key);

// Where the value of `dictionary`'s own entry `key` stands in it: from the first byte to past the last.
std::optional<std::pair<qsizetype, qsizetype>> entrySpan(const QByteArray& dictionary, const QByteArray& key);

// `dictionary` with its own entry `key` ("/Parent"; not one of a dictionary inside it) set to `value` ("2 0
// R"): the entry's value is replaced, or the entry added after "<<" when it has none. Unchanged when it
// already says so or is not a dictionary.
QByteArray withEntry(const QByteArray& dictionary, const QByteArray& key, const QByteArray& value);

// The last cross-reference section of a file, when it is a table.
struct XrefTable {
    std::int64_t at = 0;                   // where it starts ("xref")
    std::vector<std::int64_t> offsets;     // by object number: where the object starts, or -1 when it is free
    std::vector<std::int64_t> generations; // by object number, as the table gives it
    QByteArray trailer;                    // the trailer dictionary
};
// `file` holds a file's bytes from offset `base` on (all of it by default); offsets are the whole file's.
std::optional<XrefTable> lastXrefTable(const QByteArray& file, std::int64_t base = 0);

// `file` with a cross-reference table and trailer appended that other readers would make of it when its own
// are lost: each object where its last header stands (stream data is not searched), as many entries as the
// largest /Size the file names (objects in object streams are numbered too), and the last /Root it names.
// Empty when it names none.
QByteArray withRebuiltCrossReference(const QByteArray& file);

} // namespace zepla::pdf::raw
