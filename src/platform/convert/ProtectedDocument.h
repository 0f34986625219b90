// Office documents locked with a password. LibreOffice running headless cannot ask for the password and
// says only that it could not load such a file, as it says of a damaged one; the file itself tells.
#pragma once

#include <QString>

namespace zepla::platform {

// True when the file is an OpenDocument file whose parts are encrypted, a Word, Excel or PowerPoint 97
// file marked as encrypted, or an Office Open XML file (.docx, .xlsx, ...) wrapped in an encrypted
// package. Reads the file; false when it cannot be read or is none of these.
bool isPasswordProtected(const QString& path);

} // namespace zepla::platform
