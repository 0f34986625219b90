#include "core/FileWriting.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zepla::platform {

bool writeAll(QFileDevice& file, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return false;
        written += qsizetype(n);
    }
    return true;
}

namespace {

bool writeAllTo(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t step = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

} // namespace

// The temporary file is born with mode 0600 (mkostemp, which also never follows a link), so no byte is ever
// readable by others; rename then replaces the directory entry itself, a link as much as a file.
std::optional<QString> replacePrivateFile(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAllTo(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    ::close(fd);
    if (written && ::rename(temporary.constData(), target.constData()) == 0)
        return std::nullopt;
    if (written)
        error = errno;
    ::unlink(temporary.constData());
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace zepla::platform
