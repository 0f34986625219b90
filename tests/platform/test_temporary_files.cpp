// Temporary files stay private and go away: the root folder is the runtime folder's or a private one in the
// temporary folder, 0700 all the way down; a folder of someone else's is refused; a run's folder goes at
// quit, and the next launch removes what runs that died left, never the folder of a run still going.
#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace zepla::platform;

namespace {

int modeOf(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return status.st_mode & 0777;
}

} // namespace

class TestTemporaryFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A fresh world for each case: its own runtime and temporary folders, and no run folder of before.
    void setWorld(bool withRuntime) {
        removeRunTemporaryFiles();
        static int world = 0;
        const QString base = m_dir.filePath(QString::number(++world));
        QDir().mkpath(base + "/tmp");
        QDir().mkpath(base + "/runtime");
        qputenv("TMPDIR", QFile::encodeName(base + "/tmp"));
        if (withRuntime)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/runtime"));
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private slots:
    void cleanup() { removeRunTemporaryFiles(); }

    void foldersArePrivateUnderTheRightRoot_data() {
        QTest::addColumn<bool>("withRuntime");
        QTest::addColumn<QString>("rootName");
        QTest::newRow("XDG_RUNTIME_DIR set") << true << "runtime/zepla";
        QTest::newRow("no XDG_RUNTIME_DIR") << false << QStringLiteral("tmp/zepla-%1").arg(::getuid());
    }
    void foldersArePrivateUnderTheRightRoot() {
        QFETCH(bool, withRuntime);
        QFETCH(QString, rootName);
        setWorld(withRuntime);
        QVERIFY2(temporaryRoot().endsWith("/" + rootName), qPrintable(temporaryRoot()));

        const auto first = makeTemporaryFolder();
        const auto second = makeTemporaryFolder();
        QVERIFY2(first && second, qPrintable(first ? QString() : first.error().message));
        QVERIFY(first.value() != second.value());
        const QString run = runTemporaryDirectory().value();
        QCOMPARE(QFileInfo(first.value()).absolutePath(), run);
        QCOMPARE(QFileInfo(run).absolutePath(), temporaryRoot());
        for (const QString& folder : {temporaryRoot(), run, first.value(), second.value()})
            QCOMPARE(modeOf(folder), 0700);

        removeRunTemporaryFiles();
        QVERIFY(!QFileInfo::exists(run));
        QVERIFY(!QFileInfo::exists(first.value()));
        // A later conversion starts a new run folder.
        const auto later = makeTemporaryFolder();
        QVERIFY(later && QFileInfo(later.value()).isDir());
        QVERIFY(runTemporaryDirectory().value() != run);
    }

    void anOpenRootIsClosedAndALinkIsRefused() {
        setWorld(false);
        QVERIFY(QDir().mkpath(temporaryRoot()));
        QVERIFY(QFile::setPermissions(temporaryRoot(), QFileDevice::Permissions(0x7755)));
        QCOMPARE(modeOf(temporaryRoot()), 0755);
        QVERIFY(makeTemporaryFolder());
        QCOMPARE(modeOf(temporaryRoot()), 0700);

        // Someone put a link where the root goes, pointing at a folder of their choosing.
        setWorld(false);
        const QString bait = m_dir.filePath("bait");
        QVERIFY(QDir().mkpath(bait));
        QVERIFY(QFile::link(bait, temporaryRoot()));
        const auto refused = makeTemporaryFolder();
        QVERIFY(!refused);
        QVERIFY2(refused.error().message.contains(temporaryRoot()), qPrintable(refused.error().message));
        QVERIFY(QDir(bait).isEmpty());
    }

    void theNextLaunchRemovesWhatEndedRunsLeft() {
        setWorld(true);
        const auto ours = makeTemporaryFolder();
        QVERIFY(ours);
        // A run that is still going holds its lock (here another process holds it)...
        const QString alive = temporaryRoot() + "/run-alive";
        QVERIFY(QDir().mkpath(alive + "/conversion"));
        QProcess holder;
        holder.start("flock", {alive + "/.lock", "cat"});
        QVERIFY(holder.waitForStarted());
        // ...and flock holds it once the lock file is there and cannot be taken.
        QTRY_VERIFY(QFileInfo::exists(alive + "/.lock") &&
                    QProcess::execute("flock", {"-n", alive + "/.lock", "true"}) != 0);
        // ...while runs that crashed left their folders, with or without a lock file.
        const QString crashed = temporaryRoot() + "/run-crashed";
        QVERIFY(QDir().mkpath(crashed + "/conversion"));
        QFile lock(crashed + "/.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        const QString crashedEarly = temporaryRoot() + "/run-early";
        QVERIFY(QDir().mkpath(crashedEarly));

        removeLeftoverTemporaryFiles();
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(!QFileInfo::exists(crashedEarly));
        QVERIFY(QFileInfo::exists(alive + "/conversion"));
        QVERIFY(QFileInfo::exists(ours.value()));

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished());
        removeLeftoverTemporaryFiles();
        QVERIFY(!QFileInfo::exists(alive));
        QVERIFY(QFileInfo::exists(ours.value()));
    }
};

QTEST_GUILESS_MAIN(TestTemporaryFiles)
#include "test_temporary_files.moc"
