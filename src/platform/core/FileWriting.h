// Writing a whole file's bytes so that a failure names its cause.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFileDevice;

namespace zepla::platform {

// Writes all of `bytes` into `file` (open for writing). A write the system cuts short (a full disk, a file
// size limit) is taken up where it stopped: the next attempt fails with the cause in the file's
// `errorString()` ("No space left on device"), where a short count alone says nothing. False on failure.
bool writeAll(QFileDevice& file, const QByteArray& bytes);

// Puts `bytes` at `path` in one step, readable and writable by the user alone: a new file is written beside
// it and renamed over the path. Whatever stood at the path goes, a symbolic link included, whose target is
// never written; nothing is written anywhere but the path's folder. The system's reason on failure, and
// then nothing at the path has changed.
std::optional<QString> replacePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace zepla::platform
