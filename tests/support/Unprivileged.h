// Permission cases mean an ordinary user, and the superuser reads and writes any file: run as root (as in
// CI), such a case runs again in a child of the same test program as the user nobody, in a world of that
// user's own, and passes, fails or skips with it. Begin the case with ZEPLA_RUN_AS_ORDINARY_USER().
// The build tree may sit where nobody cannot enter (a clone in root's private home), so the world lies in
// /tmp and holds a copy of the test program and of every library it loaded that nobody could not reach.
#pragma once

#include "ExternalProgram.h"
#include "TestWorld.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

inline constexpr uid_t ordinaryUser = 65534; // nobody
inline constexpr gid_t ordinaryGroup = 65534;

// Whether a user who is neither owner nor in the group can read the file: every folder above it open to
// others for search, the file open to them for reading.
inline bool openToOthers(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(info.st_mode & S_IROTH))
        return false;
    for (QString folder = QFileInfo(path).absolutePath();; folder = QFileInfo(folder).absolutePath()) {
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        if (folder == QDir::rootPath())
            return true;
    }
}

// Copies the shared libraries this process has loaded from places others cannot reach into a folder.
inline bool copyUnreachableLibraries(const QString& into) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    QSet<QString> copied;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0 || !line.contains(".so"))
            continue;
        const QString library = QFile::decodeName(line.mid(slash));
        if (copied.contains(library) || openToOthers(library))
            continue;
        copied.insert(library);
        if (!QFile::copy(library, into + QLatin1Char('/') + QFileInfo(library).fileName()))
            return false;
    }
    return true;
}

// False when this process is no superuser and the case should run here; true when it ran in the child, the
// child's verdict recorded here.
inline bool ranAsOrdinaryUser() {
    if (::geteuid() != 0)
        return false;
    TestWorld world(QStringLiteral("/tmp"));
    if (!world.isValid()) {
        QTest::qFail("no folder for the ordinary user's world", __FILE__, __LINE__);
        return true;
    }
    const QString root = world.path(QString());
    const QDir rootDir(root);
    const QString program =
        world.path(QStringLiteral("bin/") + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const QString fonts = world.path(QStringLiteral("fonts.conf"));
    if (!rootDir.mkpath(QStringLiteral("bin")) || !rootDir.mkpath(QStringLiteral("lib")) ||
        !rootDir.mkpath(QStringLiteral("tmp")) ||
        !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        !copyUnreachableLibraries(world.path(QStringLiteral("lib"))) ||
        (qEnvironmentVariableIsSet("FONTCONFIG_FILE") &&
         !QFile::copy(qEnvironmentVariable("FONTCONFIG_FILE"), fonts))) {
        QTest::qFail("cannot copy the test program for the ordinary user", __FILE__, __LINE__);
        return true;
    }
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        if (::lchown(QFile::encodeName(it.next()).constData(), ordinaryUser, ordinaryGroup) != 0)
            QTest::qFail("cannot hand the world to the ordinary user", __FILE__, __LINE__);
    if (::chown(QFile::encodeName(root).constData(), ordinaryUser, ordinaryGroup) != 0)
        QTest::qFail("cannot hand the world to the ordinary user", __FILE__, __LINE__);
    const QByteArray function = QTest::currentTestFunction();
    const QByteArray tag = QTest::currentDataTag();
    const QString testCase = QString::fromLocal8Bit(tag.isEmpty() ? function : function + ':' + tag);
    // How Qt Test names the case in its verdict lines: "PASS   : TestClass::function(tag)", a skip's reason
    // after it.
    const QByteArray named = "::" + function + '(' + tag + ')';
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), world.path(QStringLiteral("lib")));
    environment.insert(QStringLiteral("TMPDIR"), world.path(QStringLiteral("tmp")));
    if (environment.contains(QStringLiteral("FONTCONFIG_FILE")))
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
    const ProgramRun child = runProgram(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(ordinaryUser), QStringLiteral("--regid=%1").arg(ordinaryGroup),
         QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral("env"),
         QStringLiteral("--chdir=") + root, program, testCase},
        environment, longWorkGuardMs);
    const auto verdict = [&](const QByteArray& word) {
        for (const QByteArray& line : child.out.split('\n'))
            if (line.startsWith(word + "   : ") && line.contains(named))
                return true;
        return false;
    };
    if (!child.succeeded())
        QTest::qFail(child.report().constData(), __FILE__, __LINE__);
    else if (verdict("SKIP"))
        QTest::qSkip(child.out.constData(), __FILE__, __LINE__);
    else if (!verdict("PASS"))
        QTest::qFail("the case did not run as the ordinary user:\n" + child.out, __FILE__, __LINE__);
    return true;
}

} // namespace testsupport

#define ZEPLA_RUN_AS_ORDINARY_USER()                                                                         \
    do {                                                                                                     \
        if (::testsupport::ranAsOrdinaryUser())                                                              \
            return;                                                                                          \
    } while (false)
