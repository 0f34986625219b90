#include "convert/TextEncoding.h"

#include "core/Owned.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace zepla::platform {

namespace {

using Detector = Owned<UCharsetDetector, ucsdet_close>;
using Converter = Owned<UConverter, ucnv_close>;

// Detection and weighing read this much of a file; the winner then converts all of it.
constexpr qsizetype sampleBytes = 64 * 1024;
// Where an HTML or XML file declares its charset.
constexpr qsizetype declarationBytes = 4096;

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The bytes in `encoding`, or nothing when a byte has no character there. With `sample` set the bytes
// are a file's beginning, and a character cut at their end is no fault.
std::optional<QString> convertFrom(const QByteArray& encoding, const QByteArray& bytes, bool sample = false) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(encoding.constData(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // A byte the encoding has no character for stops the conversion rather than slipping in silently.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QString text(bytes.size() * 2 + 2, Qt::Uninitialized);
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status) && !(sample && status == U_TRUNCATED_CHAR_FOUND))
        return std::nullopt;
    text.truncate(length);
    return text;
}

struct Candidate {
    QByteArray encoding;
    int confidence = 0; // ICU's, 0 to 100; 0 for encodings it did not name
};

// ICU's readings of the bytes, likeliest first.
std::vector<Candidate> detectAll(const QByteArray& bytes, bool isMarkup) {
    UErrorCode status = U_ZERO_ERROR;
    Detector detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return {};
    ucsdet_enableInputFilter(detector.get(), isMarkup);
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    std::vector<Candidate> candidates;
    for (int32_t i = 0; U_SUCCESS(status) && i < count; ++i)
        if (const char* name = ucsdet_getName(matches[i], &status); U_SUCCESS(status) && name)
            candidates.push_back({name, ucsdet_getConfidence(matches[i], &status)});
    return candidates;
}

// The encoding that texts of this language were written in before UTF-8.
QByteArray legacyEncoding(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Bosnian:
    case QLocale::Romanian:
        return "windows-1250";
    case QLocale::Serbian:
        return locale.script() == QLocale::LatinScript ? "windows-1250" : "windows-1251";
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
        return "windows-1251";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return "windows-1254";
    case QLocale::Hebrew:
        return "windows-1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return "windows-1256";
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return "windows-1257";
    case QLocale::Vietnamese:
        return "windows-1258";
    case QLocale::Thai:
        return "windows-874";
    case QLocale::Japanese:
        return "Shift_JIS";
    case QLocale::Korean:
        return "EUC-KR";
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalChineseScript ? "Big5" : "GB18030";
    default:
        return "windows-1252";
    }
}

// Characters no text means to hold: the C1 controls, private-use and unassigned code points, and the
// replacement character. (ASCII's controls read alike in every candidate and tell none apart.)
bool isImplausible(char32_t c) {
    if ((c >= 0x80 && c < 0xA0) || c == 0xFFFD)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_PrivateUse || category == QChar::Other_NotAssigned;
}

// Scripts that share words: Japanese mixes kanji and kana, Korean hangul and hanja.
int scriptGroup(char32_t c) {
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return QChar::Script_Han;
    default:
        return QChar::script(c);
    }
}

bool sameWriting(char32_t a, char32_t b) {
    const auto neutral = [](char32_t c) {
        return QChar::script(c) == QChar::Script_Common || QChar::script(c) == QChar::Script_Inherited;
    };
    return neutral(a) || neutral(b) || scriptGroup(a) == scriptGroup(b);
}

// How natural the non-ASCII characters of a reading look, 0 to 1, or a negative number when the reading
// holds characters no text means to hold. A wrong single-byte reading puts symbols inside words ("Za¿ó³æ"),
// a wrong multi-byte one letters of another script ("Gr鲞e"); a right reading puts letters among letters of
// their own script.
double plausibility(const QString& text) {
    const QList<uint> points = text.toUcs4();
    int natural = 0, odd = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (isImplausible(c))
            return -1;
        if (c < 0x80)
            continue;
        const char32_t before = i > 0 ? points[i - 1] : ' ',
                       after = i + 1 < points.size() ? points[i + 1] : ' ';
        const bool letterBefore = QChar::isLetter(before), letterAfter = QChar::isLetter(after);
        if (QChar::isLetter(c) || QChar::isMark(c)) {
            const bool fits =
                (!letterBefore || sameWriting(c, before)) && (!letterAfter || sameWriting(c, after));
            (fits ? natural : odd) += 1;
        } else if (letterBefore && letterAfter) {
            ++odd;
        }
    }
    // One misplaced character says more than several that fit: most letters of a wrong single-byte reading
    // are still letters.
    constexpr int oddWeight = 3;
    return natural + odd == 0 ? 1.0 : double(natural) / (natural + oddWeight * odd);
}

// The readings worth weighing: ICU's, then the user's legacy encoding and the common ones ICU may not name
// for a short text.
std::vector<Candidate> candidates(const QByteArray& sample, bool isMarkup, const QByteArray& preferred) {
    std::vector<Candidate> all;
    const bool hasNul = sample.contains('\0');
    for (const Candidate& candidate : detectAll(sample, isMarkup))
        // Without a byte-order mark UTF-16 and UTF-32 texts are full of zero bytes; valid UTF-8 never
        // reaches here.
        if (!candidate.encoding.startsWith("UTF-8") && (hasNul || !candidate.encoding.startsWith("UTF-")))
            all.push_back(candidate);
    for (const QByteArray& encoding : {preferred, QByteArray("windows-1252"), QByteArray("Shift_JIS"),
                                       QByteArray("GB18030"), QByteArray("Big5"), QByteArray("EUC-KR")})
        if (std::none_of(all.begin(), all.end(), [&](const Candidate& c) { return c.encoding == encoding; }))
            all.push_back({encoding, 0});
    return all;
}

// A reading's weight: ICU's confidence, how natural the text looks, and the user's language.
constexpr double naturalWeight = 40, preferredWeight = 15;

std::optional<DecodedText> detected(const QByteArray& bytes, bool isMarkup, const QLocale& hint) {
    const QByteArray sample = bytes.left(sampleBytes);
    const bool whole = sample.size() == bytes.size();
    const QByteArray preferred = legacyEncoding(hint);
    std::vector<std::pair<double, QByteArray>> weighed;
    for (const Candidate& candidate : candidates(sample, isMarkup, preferred)) {
        const std::optional<QString> text = convertFrom(candidate.encoding, sample, !whole);
        const double natural = text ? plausibility(*text) : -1;
        if (natural < 0)
            continue;
        weighed.emplace_back(candidate.confidence + naturalWeight * natural +
                                 (candidate.encoding == preferred ? preferredWeight : 0),
                             candidate.encoding);
    }
    // The heaviest first; among equals ICU's order stands.
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [weight, encoding] : weighed)
        if (std::optional<QString> text = convertFrom(encoding, bytes))
            return DecodedText{*text, QString::fromLatin1(encoding)};
    return std::nullopt;
}

// A declared charset as browsers read it: Latin-1 and ASCII declarations mean Windows-1252.
QByteArray effectiveCharset(QByteArray declared) {
    declared = declared.toLower();
    if (declared == "iso-8859-1" || declared == "latin1" || declared == "us-ascii" || declared == "ascii" ||
        declared == "iso8859-1")
        return "windows-1252";
    return declared;
}

// The charset an HTML head (<meta charset> or <meta http-equiv="Content-Type">) or an XML declaration
// names, as written; empty when there is none.
QByteArray declaredCharset(const QByteArray& bytes) {
    const QString head = QString::fromLatin1(bytes.left(declarationBytes));
    static const QRegularExpression xml(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\b[^>]*\bcharset\s*=\s*["']?\s*([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* pattern : {&xml, &meta})
        if (const QRegularExpressionMatch match = pattern->match(head); match.hasMatch())
            return match.captured(1).toLatin1();
    return {};
}

} // namespace

Result<DecodedText, QString> decodeText(const QByteArray& bytes, bool isMarkup, const QLocale& hint) {
    // A byte-order mark says what it is; Qt reads UTF-16 and UTF-32 marks without help.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
        marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        QString text = decoder(bytes);
        if (!decoder.hasError())
            return DecodedText{text, QString::fromLatin1(decoder.name())};
    }
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    if (isMarkup && !utf8Mark)
        if (const QByteArray declared = effectiveCharset(declaredCharset(bytes)); !declared.isEmpty())
            if (std::optional<QString> text = convertFrom(declared, bytes))
                return DecodedText{*text, QString::fromLatin1(declared)};
    if (std::optional<QString> text = strictUtf8(bytes)) {
        if (text->startsWith(QChar(0xFEFF)))
            text->remove(0, 1);
        return DecodedText{*text, QStringLiteral("UTF-8")};
    }
    if (std::optional<DecodedText> text = detected(bytes, isMarkup, hint))
        return *text;
    return QStringLiteral("The file's text encoding could not be recognised.");
}

} // namespace zepla::platform
