// The JSON grammar as Qt's reader takes it, read a byte at a time from one state to the next, so that a
// document can stop between any two bytes and go on with the next piece that arrives. Where the document
// breaks the grammar, the reason is the one Qt's reader gives for the same fault.
#include "codec/JsonStreamReader.h"

#include <charconv>
#include <utility>

namespace zepla::ai {

namespace {

// Text kept for a value is turned into UTF-16 in pieces of about this size, so that a long answer is not
// held twice over.
constexpr qsizetype kTextPiece = 64 * 1024;

// Only the four JSON whitespace bytes count; any other control byte is not skipped.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool JsonStreamReader::read(QByteArrayView bytes) {
    // Once failed, the reader stays failed; later pieces are not looked at.
    if (m_state == State::failed)
        return false;
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    // Remembered so that a byte-order mark is recognised only as the very first byte of the
    // document.
    m_chunkStart = at;
    // A value being captured across pieces had its earlier bytes appended at the end of the last
    // read, so here it resumes at the start of this piece.
    if (m_capturing != 0)
        m_captureFrom = at;
    // Each step returns where to go on. A byte that ends a number is returned unconsumed, but the
    // state has changed, so the loop still advances.
    while (at < end && m_state != State::failed)
        at = step(at, end);
    if (m_state == State::failed)
        return false;
    // Pointers into this piece do not outlive the call, so the captured part read so far is copied
    // now.
    if (m_capturing != 0)
        m_json.append(m_captureFrom, end - m_captureFrom);
    m_offset += bytes.size();
    return true;
}

bool JsonStreamReader::finish() {
    switch (m_state) {
    case State::failed:
        return false;
    case State::documentEnd:
        return true;
    // For example, an empty body or "tru" cut short ends as IllegalValue.
    case State::documentStart:
    case State::literal:
        return fail(QJsonParseError::IllegalValue);
    // Qt takes a key as unterminated until its colon.
    case State::string:
    case State::escape:
    case State::unicodeEscape:
    case State::colon:
        return fail(QJsonParseError::UnterminatedString);
    case State::number:
        return fail(QJsonParseError::TerminationByNumber);
    // Still inside a container: the innermost frame decides which kind of unterminated error it
    // is.
    default:
        return fail(m_frames.back().isObject ? QJsonParseError::UnterminatedObject
                                             : QJsonParseError::UnterminatedArray);
    }
}

QString JsonStreamReader::errorString() const {
    QJsonParseError error;
    error.error = m_error;
    return error.errorString();
}

// The buffers are dropped and false is returned, so callers can write "return fail(...)".
bool JsonStreamReader::fail(QJsonParseError::ParseError error) {
    m_error = error;
    m_state = State::failed;
    m_utf8.clear();
    m_text.clear();
    m_json.clear();
    return false;
}

const char* JsonStreamReader::step(const char* at, const char* end) {
    const char c = *at;
    // These states consume bytes with no whitespace skipping; every other state skips whitespace
    // first.
    switch (m_state) {
    case State::string:
        return stringBytes(at, end);
    case State::escape:
        switch (c) {
        case 'b':
            escaped(u'\b');
            break;
        case 'f':
            escaped(u'\f');
            break;
        case 'n':
            escaped(u'\n');
            break;
        case 'r':
            escaped(u'\r');
            break;
        case 't':
            escaped(u'\t');
            break;
        case 'u':
            m_hexLeft = 4;
            m_escapeUnit = 0;
            m_state = State::unicodeEscape;
            return at + 1;
        default:
            // Qt takes any other escaped character as itself.
            if ((unsigned char)c >= 0x80) {
                fail(QJsonParseError::IllegalEscapeSequence);
                return at;
            }
            // For example, "\/" gives '/' and "\q" gives 'q'.
            escaped(char16_t(c));
        }
        m_state = State::string;
        return at + 1;
    case State::unicodeEscape: {
        int digit = 0;
        if (std::from_chars(at, at + 1, digit, 16).ec != std::errc()) {
            fail(QJsonParseError::IllegalEscapeSequence);
            return at;
        }
        m_escapeUnit = char16_t(m_escapeUnit * 16 + digit);
        if (--m_hexLeft == 0) {
            escaped(m_escapeUnit);
            m_state = State::string;
        }
        return at + 1;
    }
    case State::number:
        return numberByte(at);
    case State::literal:
        // m_literal points at the bytes still expected, which ends in the terminating zero.
        if (c != *m_literal) {
            fail(QJsonParseError::IllegalValue);
            return at;
        }
        if (*++m_literal == '\0') {
            // A finished byte-order mark goes back to waiting for the document and ends no value.
            if (std::exchange(m_readingMark, false))
                m_state = State::documentStart;
            else
                valueEnded(at + 1);
        }
        return at + 1;
    default:
        break;
    }

    if (isSpace(c))
        return at + 1;
    switch (m_state) {
    case State::documentStart:
        // A byte-order mark counts only at offset 0. After leading whitespace, or in any later
        // piece, 0xEF is no value and fails.
        if ((unsigned char)c == 0xef && m_offset == 0 && at == m_chunkStart) {
            m_readingMark = true;
            m_literal = "\xbb\xbf";
            m_state = State::literal;
            return at + 1;
        }
        // The document must be an object or an array; a bare scalar such as 42 fails as
        // IllegalValue.
        if (c != '{' && c != '[') {
            fail(QJsonParseError::IllegalValue);
            return at;
        }
        return beginValue(at);
    case State::firstKeyOrEnd:
    case State::key:
        if (c == '"') {
            beginString(/*isKey=*/true, reportsInside());
            return at + 1;
        }
        // A '}' is allowed only right after '{'; after a comma it is a trailing comma and fails as
        // MissingObject.
        if (c == '}' && m_state == State::firstKeyOrEnd) {
            close(at + 1);
            return at + 1;
        }
        fail(c == '}' ? QJsonParseError::MissingObject : QJsonParseError::UnterminatedObject);
        return at;
    case State::colon:
        if (c != ':') {
            fail(QJsonParseError::MissingNameSeparator);
            return at;
        }
        m_state = State::value;
        return at + 1;
    case State::firstValueOrEnd:
    case State::value:
        // The same holds in an array: ']' closes it only right after '['.
        if (c == ']' && m_state == State::firstValueOrEnd) {
            close(at + 1);
            return at + 1;
        }
        if (c == '}' || c == ']') {
            fail(QJsonParseError::MissingObject);
            return at;
        }
        return beginValue(at);
    case State::afterValue: {
        const bool inObject = m_frames.back().isObject;
        if (c == ',') {
            m_state = inObject ? State::key : State::value;
            return at + 1;
        }
        if (c == (inObject ? '}' : ']')) {
            close(at + 1);
            return at + 1;
        }
        fail(inObject ? QJsonParseError::UnterminatedObject : QJsonParseError::MissingValueSeparator);
        return at;
    }
    case State::documentEnd:
        // Anything but whitespace after the document has closed fails.
        fail(QJsonParseError::GarbageAtEnd);
        return at;
    default:
        return at;
    }
}

const char* JsonStreamReader::beginValue(const char* at) {
    const char c = *at;
    JsonType type;
    if (c == '{')
        type = JsonType::object;
    else if (c == '[')
        type = JsonType::array;
    else if (c == '"')
        type = JsonType::string;
    else if (c == '-' || c == '.' || isDigit(c))
        type = JsonType::number;
    else if (c == 't' || c == 'f')
        type = JsonType::boolean;
    else if (c == 'n')
        type = JsonType::null;
    else {
        fail(QJsonParseError::IllegalValue);
        return at;
    }
    // The handler is asked only about the document itself or about a value directly inside a
    // reporting container that is not being captured; every other value is just checked.
    const bool reported = m_frames.empty() || reportsInside();
    const Take take = reported ? m_handler.valueBegins(type) : Take::nothing;
    if (take == Take::json) {
        // This is the depth plus one. Inside one frame (size 1) it is 2; an object pushes to 2 and
        // pops back to 1 when it closes, and valueEnded matches 2 == 1 + 1. Deeper values end at
        // larger sizes and never match.
        m_capturing = m_frames.size() + 1;
        m_captureFrom = at;
    }
    switch (type) {
    case JsonType::object:
    case JsonType::array:
        // The depth limit is checked before pushing, so the stack never goes past deepestNesting
        // frames.
        if (m_frames.size() == deepestNesting) {
            fail(QJsonParseError::DeepNesting);
            return at;
        }
        m_frames.push_back({type == JsonType::object, take == Take::inside});
        m_state = type == JsonType::object ? State::firstKeyOrEnd : State::firstValueOrEnd;
        return at + 1;
    case JsonType::string:
        beginString(/*isKey=*/false, take == Take::inside);
        return at + 1;
    case JsonType::number:
        m_state = State::number;
        // The first byte sets the part: "-" waits for digits, "0" must not be followed by a digit,
        // and "." starts straight in the fraction.
        m_number = c == '-'   ? NumberPart::sign
                   : c == '0' ? NumberPart::zero
                   : c == '.' ? NumberPart::fraction
                              : NumberPart::integer;
        m_numberHasDigits = isDigit(c);
        return at + 1;
    default:
        // The first letter has been consumed, so only the rest is matched; any other byte fails as
        // IllegalValue.
        m_literal = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
        m_state = State::literal;
        return at + 1;
    }
}

void JsonStreamReader::beginString(bool isKey, bool keepText) {
    m_stringIsKey = isKey;
    // A key is reported whenever its container reports, even if its text is later dropped for
    // length.
    m_keyReported = isKey && keepText;
    m_keepText = keepText;
    m_utf8Left = 0;
    m_state = State::string;
}

// A run of a string's bytes up to its end, an escape or the end of what has arrived.
const char* JsonStreamReader::stringBytes(const char* at, const char* end) {
    const char* const run = at;
    while (at < end) {
        const unsigned char byte = *at;
        // A quote or backslash ends the run only between characters; inside a multi-byte sequence
        // it fails as a bad continuation byte.
        if (m_utf8Left == 0 && (byte == '"' || byte == '\\')) {
            keepRun(run, at);
            if (byte == '"')
                endString(at + 1);
            else
                m_state = State::escape;
            return at + 1;
        }
        // ASCII bytes pass unchecked; only bytes of multi-byte sequences go through the UTF-8
        // rules.
        if ((byte >= 0x80 || m_utf8Left > 0) && !utf8Byte(byte)) {
            fail(QJsonParseError::IllegalUTF8String);
            return at;
        }
        ++at;
    }
    // The bytes that have arrived are kept. An unfinished UTF-8 sequence continues in the next
    // piece through m_utf8Left and its bounds.
    keepRun(run, end);
    return end;
}

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing past U+10FFFF, no sequence cut short.
bool JsonStreamReader::utf8Byte(unsigned char byte) {
    if (m_utf8Left > 0) {
        // Only the first continuation byte has narrowed bounds, after which they reset to 80–BF.
        // E0 needs A0–BF (no overlong forms), ED needs 80–9F (no surrogates), F0 needs 90–BF, and
        // F4 needs 80–8F (nothing past U+10FFFF).
        if (byte < m_utf8Low || byte > m_utf8High)
            return false;
        --m_utf8Left;
        m_utf8Low = 0x80;
        m_utf8High = 0xbf;
        return true;
    }
    m_utf8Low = 0x80;
    m_utf8High = 0xbf;
    if (byte >= 0xc2 && byte <= 0xdf) {
        m_utf8Left = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        m_utf8Left = 2;
        if (byte == 0xe0)
            m_utf8Low = 0xa0;
        else if (byte == 0xed)
            m_utf8High = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        m_utf8Left = 3;
        if (byte == 0xf0)
            m_utf8Low = 0x90;
        else if (byte == 0xf4)
            m_utf8High = 0x8f;
    } else {
        // C0, C1, F5–FF and a stray continuation byte cannot begin a sequence.
        return false;
    }
    return true;
}

void JsonStreamReader::keepRun(const char* from, const char* to) {
    if (!m_keepText || from == to)
        return;
    m_utf8.append(from, to - from);
    // A key longer than longestKey stops being kept; a key of 65 bytes reaches keyRead empty.
    if (m_stringIsKey && m_utf8.size() + m_text.size() > longestKey) {
        m_keepText = false;
        m_utf8.clear();
        m_text.clear();
    } else if (m_utf8.size() >= kTextPiece && m_utf8Left == 0) {
        flushText();
    }
}

void JsonStreamReader::escaped(char16_t unit) {
    if (!m_keepText)
        return;
    // Pending UTF-8 is converted first so that the escaped unit lands after it, in document order.
    flushText();
    m_text.append(QChar(unit));
    if (m_stringIsKey && m_text.size() > longestKey) {
        m_keepText = false;
        m_text.clear();
    }
}

void JsonStreamReader::flushText() {
    if (m_utf8.isEmpty())
        return;
    m_text += QString::fromUtf8(m_utf8);
    m_utf8.clear();
}

void JsonStreamReader::endString(const char* after) {
    flushText();
    // Exchanging leaves m_text empty for the next string.
    QString text = std::exchange(m_text, {});
    if (m_stringIsKey) {
        m_state = State::colon;
        // A key is followed by its colon and ends no value.
        if (m_keyReported)
            m_handler.keyRead(m_keepText ? std::move(text) : QString());
        return;
    }
    if (m_keepText)
        m_handler.textRead(std::move(text));
    valueEnded(after);
}

const char* JsonStreamReader::numberByte(const char* at) {
    const char c = *at;
    const bool digit = isDigit(c);
    const bool exponent = c == 'e' || c == 'E';
    switch (m_number) {
    case NumberPart::sign:
        if (c == '0')
            m_number = NumberPart::zero;
        else if (digit)
            m_number = NumberPart::integer;
        else if (c == '.')
            m_number = NumberPart::fraction;
        else
            return endNumber(at);
        m_numberHasDigits = digit;
        return at + 1;
    case NumberPart::zero:
    case NumberPart::integer:
        if (c == '.')
            m_number = NumberPart::fraction;
        else if (exponent)
            m_number = NumberPart::exponent;
        else if (!digit || m_number == NumberPart::zero)
            return endNumber(at);
        return at + 1;
    case NumberPart::fraction:
        if (exponent)
            m_number = NumberPart::exponent;
        else if (!digit)
            return endNumber(at);
        // Digits may come from the integer or the fraction, so "." alone or "-.e" has none and
        // fails when it ends.
        m_numberHasDigits = m_numberHasDigits || digit;
        return at + 1;
    case NumberPart::exponent:
        if (c == '+' || c == '-')
            m_number = NumberPart::exponentSign;
        else if (digit)
            m_number = NumberPart::exponentDigits;
        else
            return endNumber(at);
        return at + 1;
    case NumberPart::exponentSign:
    case NumberPart::exponentDigits:
        if (!digit)
            return endNumber(at);
        m_number = NumberPart::exponentDigits;
        return at + 1;
    }
    return at;
}

// The byte at `after` is not part of the number; it is read again in the state that follows.
const char* JsonStreamReader::endNumber(const char* after) {
    // A number that stops after a sign or after "e" or "e+" is incomplete: "1e" fails, while
    // "1e+5" is whole.
    const bool whole = m_numberHasDigits && m_number != NumberPart::sign &&
                       m_number != NumberPart::exponent && m_number != NumberPart::exponentSign;
    if (!whole) {
        fail(QJsonParseError::IllegalNumber);
        return after;
    }
    valueEnded(after);
    return after;
}

void JsonStreamReader::close(const char* after) {
    // The frame is copied before the pop. containerEnds goes only to reporting frames, which keeps
    // the handler's own stack in step.
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    if (frame.reports)
        m_handler.containerEnds();
    valueEnded(after);
}

void JsonStreamReader::valueEnded(const char* after) {
    // The captured value has ended. Its bytes from m_captureFrom in this piece complete the text,
    // which is handed over and leaves m_json empty.
    if (m_capturing == m_frames.size() + 1) {
        m_json.append(m_captureFrom, after - m_captureFrom);
        m_capturing = 0;
        m_handler.jsonRead(std::exchange(m_json, {}));
    }
    // The next state is afterValue, or documentEnd once the outermost container has closed.
    m_state = m_frames.empty() ? State::documentEnd : State::afterValue;
}

} // namespace zepla::ai
