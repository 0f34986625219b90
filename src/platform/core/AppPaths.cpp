#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zepla::platform {

namespace {

// A run's folder is named "run-…" only once its lock is held: the lock, released by the system when the
// process ends however it ends, tells a folder in use from one left behind.
constexpr const char* runPrefix = "run-";
constexpr const char* lockName = ".lock";

std::mutex g_runMutex;
QString g_runFolder;
int g_runLock = -1;

FolderError failure(const QString& what, const QString& path) {
    return {QStringLiteral("%1 %2 (%3).").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)))};
}

// The root, made with mode 0700. In the shared temporary folder anyone may make a folder or a link of that
// name first: only a real folder owned by the user is taken.
FolderResult privateRoot() {
    const QString root = temporaryRoot();
    const QByteArray name = QFile::encodeName(root);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return failure(QStringLiteral("No temporary folder could be made at"), root);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return FolderError{
            QStringLiteral("The temporary folder %1 belongs to someone else, so Zepla does not use it.")
                .arg(root)};
    if ((status.st_mode & 0077) && ::chmod(name.constData(), status.st_mode & 0700) != 0)
        return failure(QStringLiteral("The temporary folder could not be closed to others:"), root);
    return root;
}

void releaseRunFolder() {
    if (g_runLock >= 0)
        ::close(g_runLock);
    g_runLock = -1;
    g_runFolder.clear();
}

// Made under a name no cleanup looks at, locked, then renamed: a "run-" folder is never seen unlocked while
// its run is alive.
FolderResult makeRunFolder() {
    const FolderResult root = privateRoot();
    if (!root)
        return root;
    QByteArray pattern = QFile::encodeName(root.value() + QStringLiteral("/.new-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return failure(QStringLiteral("No temporary folder could be made in"), root.value());
    const QString made = QFile::decodeName(pattern);
    const int lock = ::open(QFile::encodeName(made + u'/' + QLatin1String(lockName)).constData(),
                            O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const FolderError why = failure(QStringLiteral("No temporary folder could be made in"), root.value());
        if (lock >= 0)
            ::close(lock);
        QDir(made).removeRecursively();
        return why;
    }
    const QString folder = root.value() + u'/' + QLatin1String(runPrefix) + made.section(u'-', -1);
    if (::rename(pattern.constData(), QFile::encodeName(folder).constData()) != 0) {
        const FolderError why = failure(QStringLiteral("No temporary folder could be made in"), root.value());
        ::close(lock);
        QDir(made).removeRecursively();
        return why;
    }
    g_runFolder = folder;
    g_runLock = lock;
    return folder;
}

FolderResult runFolderLocked() {
    if (!g_runFolder.isEmpty() && QFileInfo(g_runFolder).isDir())
        return g_runFolder;
    // Gone from under us (removed by hand): a new one, with a new lock.
    releaseRunFolder();
    return makeRunFolder();
}

// Whether some living process holds the folder's lock.
bool isInUse(const QString& folder) {
    const int lock =
        ::open(QFile::encodeName(folder + u'/' + QLatin1String(lockName)).constData(), O_RDWR | O_CLOEXEC);
    if (lock < 0)
        return false;
    const bool held = ::flock(lock, LOCK_EX | LOCK_NB) != 0;
    ::close(lock);
    return held;
}

} // namespace

bool ensurePrivateDirectory(const QString& path) {
    QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    // mkdir with the final mode, so the folder is never open to others, not even for an instant.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return QFileInfo(path).isDir();
    return true;
}

void tightenToOwner(const QString& path) {
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0077))
        ::chmod(name.constData(), status.st_mode & 0600);
}

QString applicationSupportDirectory() {
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zepla");
    if (!ensurePrivateDirectory(dir))
        return {};
    // It holds the device key and the chats: a folder made by hand or by an older version, open to others,
    // is closed to them.
    struct stat status {};
    const QByteArray name = QFile::encodeName(dir);
    if (::stat(name.constData(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & 0077))
        ::chmod(name.constData(), status.st_mode & 0700);
    return dir;
}

QString temporaryRoot() {
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("zepla"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("zepla-%1").arg(::getuid()));
}

FolderResult runTemporaryDirectory() {
    const std::lock_guard lock(g_runMutex);
    return runFolderLocked();
}

FolderResult makeTemporaryFolder() {
    const std::lock_guard lock(g_runMutex);
    const FolderResult run = runFolderLocked();
    if (!run)
        return run;
    QByteArray pattern = QFile::encodeName(run.value() + QStringLiteral("/conversion-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return failure(QStringLiteral("No temporary folder could be made in"), run.value());
    return QFile::decodeName(pattern);
}

void removeRunTemporaryFiles() {
    const std::lock_guard lock(g_runMutex);
    if (!g_runFolder.isEmpty())
        QDir(g_runFolder).removeRecursively();
    releaseRunFolder();
}

void removeLeftoverTemporaryFiles() {
    const std::lock_guard lock(g_runMutex);
    const QString root = temporaryRoot();
    struct stat status {};
    if (::lstat(QFile::encodeName(root).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid())
        return;
    const QDir folder(root);
    const QStringList runs = folder.entryList({QLatin1String(runPrefix) + u'*'}, QDir::Dirs | QDir::Hidden);
    for (const QString& run : runs) {
        const QString path = folder.filePath(run);
        if (path != g_runFolder && !isInUse(path))
            QDir(path).removeRecursively();
    }
}

} // namespace zepla::platform
