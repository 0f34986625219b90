// Text files in whatever encoding they were written: UTF-8 and UTF-16 as they say, others (Latin-1,
// Windows-1252 and the rest) recognised by ICU's charset detection and converted.
#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace zepla::platform {

struct DecodedText {
    QString text;
    QString encoding; // the name of the encoding it was read in, as ICU names it ("UTF-8", "ISO-8859-1", ...)
};

// The text of the bytes, without a byte-order mark. Valid UTF-8 is taken as UTF-8; otherwise the likeliest
// encoding is detected (markup is looked past for HTML) and the bytes converted from it. An error in words
// for the user when no encoding fits.
Result<DecodedText, QString> decodeText(const QByteArray& bytes, bool isMarkup = false);

} // namespace zepla::platform
