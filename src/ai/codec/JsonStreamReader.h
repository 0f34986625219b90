// A JSON reader fed a document's bytes as they arrive, which checks all of it and hands over only the values
// its handler asks for: what it holds follows the text asked for, not the size or the node count of the rest.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonParseError>
#include <QString>

#include <cstdint>
#include <vector>

namespace zepla::ai {

enum class JsonType { object, array, string, number, boolean, null };

class JsonStreamReader {
public:
    // What becomes of a value that begins.
    enum class Take {
        // Checked and passed over.
        nothing,
        // An object or array: the values inside it are reported. A string: its text is handed over.
        inside,
        // Its JSON text is handed over as it stands.
        json,
    };

    // Called in the order of the document. The document itself begins as a value; inside a container taken
    // `inside`, each value begins, after its key in an object, and each container taken `inside` ends.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual Take valueBegins(JsonType type) = 0;
        // A key is handed over whole when it is short; a longer one, which names nothing a reader looks
        // for, arrives empty.
        virtual void keyRead(QString key) = 0;
        virtual void textRead(QString text) = 0;
        virtual void jsonRead(QByteArray json) = 0;
        virtual void containerEnds() = 0;
    };

    static constexpr qsizetype longestKey = 64;
    // As deep as Qt's own reader goes.
    static constexpr std::size_t deepestNesting = 1024;

    explicit JsonStreamReader(Handler& handler) : m_handler(handler) {}

    // Reads the next bytes of the document; false once they cannot be JSON, and from then on.
    bool read(QByteArrayView bytes);
    // After the last bytes: whether the document was whole.
    bool finish();

    // The reason the document is not JSON, in the words of Qt's own reader.
    QString errorString() const;
    // The bytes held for a value being handed over.
    qsizetype heldBytes() const { return m_utf8.size() + m_text.size() * 2 + m_json.size(); }

private:
    enum class State : std::uint8_t {
        documentStart,
        firstKeyOrEnd,
        key,
        colon,
        firstValueOrEnd,
        value,
        afterValue,
        string,
        escape,
        unicodeEscape,
        number,
        literal,
        documentEnd,
        failed,
    };
    enum class NumberPart : std::uint8_t {
        sign,
        zero,
        integer,
        fraction,
        exponent,
        exponentSign,
        exponentDigits
    };
    struct Frame {
        bool isObject;
        bool reports;
    };

    const char* step(const char* at, const char* end);
    const char* beginValue(const char* at);
    void beginString(bool isKey, bool keepText);
    const char* stringBytes(const char* at, const char* end);
    bool utf8Byte(unsigned char byte);
    void keepRun(const char* from, const char* to);
    void escaped(char16_t unit);
    void flushText();
    void endString(const char* after);
    const char* numberByte(const char* at);
    const char* endNumber(const char* after);
    void valueEnded(const char* after);
    void close(const char* after);
    bool fail(QJsonParseError::ParseError error);
    bool reportsInside() const { return !m_frames.empty() && m_frames.back().reports && m_capturing == 0; }

    Handler& m_handler;
    State m_state = State::documentStart;
    QJsonParseError::ParseError m_error = QJsonParseError::NoError;
    std::vector<Frame> m_frames;
    // Bytes read before the piece being read, and where that piece begins.
    qint64 m_offset = 0;
    const char* m_chunkStart = nullptr;

    // The string being read: whether it is a key, whether its text is kept, and its UTF-8 sequence.
    bool m_stringIsKey = false;
    bool m_keyReported = false;
    bool m_keepText = false;
    int m_utf8Left = 0;
    unsigned char m_utf8Low = 0x80;
    unsigned char m_utf8High = 0xbf;
    int m_hexLeft = 0;
    char16_t m_escapeUnit = 0;
    QByteArray m_utf8;
    QString m_text;

    NumberPart m_number = NumberPart::sign;
    bool m_numberHasDigits = false;
    // The rest of the literal being read; a byte-order mark before the document is read as one.
    const char* m_literal = nullptr;
    bool m_readingMark = false;

    // The value whose JSON text is handed over: the depth it began at (plus one, zero when there is none)
    // and where it began in the bytes being read.
    std::size_t m_capturing = 0;
    const char* m_captureFrom = nullptr;
    QByteArray m_json;
};

} // namespace zepla::ai
