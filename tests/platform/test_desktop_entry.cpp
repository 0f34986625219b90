// The desktop entry a program run from its build folder writes for itself: valid for the desktop whatever
// its path holds, with the icon beside it, and never over an entry it did not write.
#include "core/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla::platform;

namespace {

// Returns an empty array when the file cannot be opened, so a missing entry or icon reads as empty
// and fails the content checks.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first so a test can place a file anywhere under the temporary data
// folder; a failed open makes QVERIFY leave only this helper, not the calling test.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestDesktopEntry : public QObject {
    Q_OBJECT

private slots:
    void entryIsValidForAnyProgramPath_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // Bare where it can be: xdg-mime takes the entry's first word as the program, quotes and all.
        QTest::newRow("plain") << QString("/opt/zepla/build/src/app/zepla")
                               << QString("Exec=/opt/zepla/build/src/app/zepla %F");
        // A lone % would start a field code in Exec, so the entry doubles it, and the path can
        // then stay unquoted.
        QTest::newRow("percent") << QString("/tmp/100%/zepla") << QString("Exec=/tmp/100%%/zepla %F");
        // A space would split the program into two arguments, so the path is quoted.
        QTest::newRow("spaces") << QString("/home/ann/my builds/zepla")
                                << QString("Exec=\"/home/ann/my builds/zepla\" %F");
        // Inside quotes, $, ` and " each take a backslash, and the string-value escaping then
        // doubles that backslash. In the file each appears as two backslashes before the
        // character.
        QTest::newRow("shell characters")
            << QString("/tmp/a$b`c\"d/zepla") << QString("Exec=\"/tmp/a\\\\$b\\\\`c\\\\\"d/zepla\" %F");
        // One backslash in the path becomes two from the quoting rule, then four from the
        // string-value escaping.
        QTest::newRow("backslash") << QString("/tmp/back\\slash/zepla")
                                   << QString("Exec=\"/tmp/back\\\\\\\\slash/zepla\" %F");
        // UTF-8 characters need no quoting, so the path stays bare.
        QTest::newRow("non-ascii") << QString("/home/zoë/Études/zepla")
                                   << QString("Exec=/home/zoë/Études/zepla %F");
        // An apostrophe is a reserved character in Exec, so the path is quoted though nothing in
        // it is escaped.
        QTest::newRow("quote") << QString("/home/ann/it's/zepla")
                               << QString("Exec=\"/home/ann/it's/zepla\" %F");
    }
    void entryIsValidForAnyProgramPath() {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir dataHome;
        // A nullopt result means success; a failure comes back as a message, as the last case
        // shows.
        QCOMPARE(DesktopEntry::installForBuildRun(program, dataHome.path()), std::nullopt);
        const QString entry = dataHome.filePath("applications/zepla.desktop");
        const QString text = QString::fromUtf8(read(entry));
        // Matching whole lines rather than a substring makes the expected Exec line the complete
        // one, with nothing before or after it.
        QVERIFY2(text.split('\n').contains(exec), qPrintable(text));
        QVERIFY(text.contains("\nMimeType=application/pdf;\n"));
        QVERIFY(text.contains("\nIcon=zepla\n"));

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {entry});
        // False also when the tool is not installed, hence the hint naming the package.
        QVERIFY2(validate.waitForFinished(testsupport::hangGuardMs),
                 "desktop-file-validate did not run (desktop-file-utils)");
        const QByteArray said = validate.readAll();
        QCOMPARE(validate.exitStatus(), QProcess::NormalExit);
        // The validator can print warnings and still exit 0, so any output at all fails the case.
        QVERIFY2(validate.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());

        QVERIFY(read(dataHome.filePath("icons/hicolor/scalable/apps/zepla.svg")).startsWith("<svg"));
    }

    void anEntryOfABuildRunFollowsTheProgram() {
        QTemporaryDir dataHome;
        // A second call with another path must replace the entry that the first call wrote, since
        // the first one came from a build run too.
        QCOMPARE(DesktopEntry::installForBuildRun("/old/build/zepla", dataHome.path()), std::nullopt);
        QCOMPARE(DesktopEntry::installForBuildRun("/new/build/zepla", dataHome.path()), std::nullopt);
        // DesktopEntry::text gives the exact expected bytes, so nothing may remain from the old
        // path.
        QCOMPARE(QString::fromUtf8(read(dataHome.filePath("applications/zepla.desktop"))),
                 DesktopEntry::text("/new/build/zepla"));
    }

    // An installed entry (or the user's own) is not a build run's to replace; nor is the icon then written.
    void anotherEntryIsLeftAlone() {
        QTemporaryDir dataHome;
        const QString entry = dataHome.filePath("applications/zepla.desktop");
        const QByteArray installed =
            "[Desktop Entry]\nType=Application\nName=Zepla\nExec=\"/usr/local/bin/zepla\" %F\n";
        write(entry, installed);
        // Finding a foreign entry is not an error, so the call still returns nullopt while leaving
        // the entry byte for byte as it was.
        QCOMPARE(DesktopEntry::installForBuildRun("/home/ann/build/zepla", dataHome.path()), std::nullopt);
        QCOMPARE(read(entry), installed);
        QVERIFY(!QFile::exists(dataHome.filePath("icons/hicolor/scalable/apps/zepla.svg")));
    }

    void anUnwritableDataFolderIsReported() {
        QTemporaryDir dataHome;
        // A plain file named applications blocks creating that folder, which forces the write to
        // fail.
        write(dataHome.filePath("applications"), "a file where the folder should be");
        const auto error = DesktopEntry::installForBuildRun("/home/ann/build/zepla", dataHome.path());
        QVERIFY(error);
        // The message has to name the folder it could not create.
        QVERIFY2(error->contains(dataHome.filePath("applications")), qPrintable(*error));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "test_desktop_entry.moc"
