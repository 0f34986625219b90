#include "convert/TextEncoding.h"

#include "core/Owned.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <optional>

namespace zepla::platform {

namespace {

using Detector = Owned<UCharsetDetector, ucsdet_close>;
using Converter = Owned<UConverter, ucnv_close>;

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The likeliest encoding of the bytes, or an empty name.
QByteArray detect(const QByteArray& bytes, bool isMarkup) {
    UErrorCode status = U_ZERO_ERROR;
    Detector detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return {};
    ucsdet_enableInputFilter(detector.get(), isMarkup);
    ucsdet_setText(detector.get(), bytes.constData(), int32_t(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector.get(), &status);
    if (U_FAILURE(status) || !match)
        return {};
    const char* name = ucsdet_getName(match, &status);
    return U_SUCCESS(status) && name ? QByteArray(name) : QByteArray();
}

std::optional<QString> convertFrom(const QByteArray& encoding, const QByteArray& bytes) {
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
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

} // namespace

Result<DecodedText, QString> decodeText(const QByteArray& bytes, bool isMarkup) {
    // A byte-order mark says what it is; Qt reads UTF-16 and UTF-32 marks without help.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
        marked && *marked != QStringConverter::Utf8) {
        QStringDecoder decoder(*marked);
        QString text = decoder(bytes);
        if (!decoder.hasError())
            return DecodedText{text, QString::fromLatin1(decoder.name())};
    }
    if (std::optional<QString> text = strictUtf8(bytes)) {
        if (text->startsWith(QChar(0xFEFF)))
            text->remove(0, 1);
        return DecodedText{*text, QStringLiteral("UTF-8")};
    }
    // Text that is not UTF-8 was most likely written in a single-byte encoding of its writer's system;
    // Windows-1252 reads every Latin-1 text as Latin-1 does and is the fallback when detection is unsure.
    for (const QByteArray& encoding : {detect(bytes, isMarkup), QByteArray("windows-1252")}) {
        if (encoding.isEmpty() || encoding.startsWith("UTF-8"))
            continue;
        if (std::optional<QString> text = convertFrom(encoding, bytes))
            return DecodedText{*text, QString::fromLatin1(encoding)};
    }
    return QStringLiteral("The file's text encoding could not be recognised.");
}

} // namespace zepla::platform
