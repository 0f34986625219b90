// Text files in whatever encoding they were written, decoded by one detector for every text the
// application reads or hands on: a byte-order mark first, then the charset an HTML or XML file declares,
// then UTF-8 when the bytes are valid UTF-8, and otherwise ICU's charset detection weighed with the
// plausibility of each reading and the user's language.
#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace zepla::platform {

struct DecodedText {
    QString text;
    QString encoding; // as ICU names it ("UTF-8", "windows-1250", ...)
};

// The text of the bytes, without a byte-order mark. For markup (HTML, XML) the charset its head declares
// is taken when the bytes convert cleanly from it, and markup is looked past when detecting. Short texts
// say little about their encoding: among readings that look equally likely, the legacy encoding of
// `hint`'s language wins (Windows-1250 for Polish, Shift_JIS for Japanese, Windows-1252 for most western
// languages). An error in words for the user when no encoding fits.
Result<DecodedText, QString> decodeText(const QByteArray& bytes, bool isMarkup = false,
                                        const QLocale& hint = QLocale());

} // namespace zepla::platform
