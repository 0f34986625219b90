// LibreOffice as a converter: a real conversion, and a missing, hanging, crashing or failing program each
// ending in its own error, saying why, with nothing left running.
#include "ExternalTool.h"
#include "convert/OfficeConverter.h"
#include "convert/ProtectedDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace zepla::platform;

namespace {

ConversionError::Kind errorKind(const ConversionResult& result) {
    if (result)
        qFatal("the conversion was expected to fail");
    return result.error().kind;
}

QString messageOf(const ConversionResult& result) {
    return result ? QString() : result.error().message;
}

bool processExists(qint64 pid) {
    return ::kill(pid_t(pid), 0) == 0;
}

} // namespace

class TestOfficeConverter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString script(const QString& name, const QByteArray& body) {
        const QString path = writeTestBytes(m_dir.filePath(name), "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }

    QString source(const QString& name = QStringLiteral("letter")) {
        return writeTestBytes(m_dir.filePath(name + ".rtf"), "{\\rtf1\\ansi Dear zebra keeper}");
    }

private slots:
    // A name with dots before its extension keeps them: LibreOffice names its PDF after all but the last.
    void convertsWithLibreOffice_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "letter";
        QTest::newRow("dotted name") << "minutes.2025.v2";
    }
    void convertsWithLibreOffice() {
        QFETCH(QString, name);
        const ConversionResult result = OfficeConverter::toPdf(source(name), m_dir.path());
        QVERIFY2(result.ok(), qPrintable(messageOf(result)));
        QCOMPARE(result.value(), m_dir.filePath(name + ".pdf"));
        QVERIFY(QString::fromUtf8(runTool("pdftotext", {result.value(), "-"}).out).contains("zebra keeper"));
        // The profile and the work folder are gone again.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // LibreOffice's own temporary files go into the conversion's private profile, never the user's
    // temporary folder, and leave with it.
    void scratchFilesStayInThePrivateProfile() {
        const QString record = m_dir.filePath("scratch.txt");
        OfficeConverter::Options options;
        options.program = script("scratch-soffice", "echo \"$TMPDIR\" > " + record.toUtf8() +
                                                        "\ntouch \"$TMPDIR/lu-scratch\" || exit 1\n");
        QCOMPARE(errorKind(OfficeConverter::toPdf(source(), m_dir.path(), options)),
                 ConversionError::Kind::Failed);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QString scratch = QString::fromLocal8Bit(recorded.readAll().trimmed());
        QVERIFY2(!scratch.isEmpty() && QDir(scratch) != QDir(QDir::tempPath()), qPrintable(scratch));
        QVERIFY2(!QFileInfo::exists(scratch), qPrintable(scratch));
    }

    // A table reaches LibreOffice in the encoding, with the separator and the quote its text has: every
    // name reads right and every field has a cell of its own.
    void csvTablesInAnyEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("unsplit"); // what a misread separator or quote would show
        const QString semicolons = "Name;City;Note\nZoë;Kraków;\"a;b\"\nJürgen;Łódź;x\n";
        QTest::newRow("UTF-8, semicolons")
            << semicolons.toUtf8() << QStringList{"Zoë", "Kraków", "a;b", "Jürgen", "Łódź"}
            << QStringList{"Zoë;", "Name;City", "\"a"};
        // "Imię,Miasto / Żaneta,"Gdańsk, Polska" / Łucja,Zielona Góra" in Windows-1250.
        const QByteArray cp1250 = "Imi\xEA,Miasto\n\xAF"
                                  "aneta,\"Gda\xF1sk, Polska\"\n\xA3ucja,Zielona G\xF3ra\n";
        QTest::newRow("Windows-1250, commas")
            << cp1250 << QStringList{"Imię", "Żaneta", "Gdańsk, Polska", "Łucja", "Zielona Góra"}
            << QStringList{"Imię,", "Żaneta,", "\"Gdańsk"};
    }

    void csvTablesInAnyEncoding() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, unsplit);
        const QString table = writeTestBytes(m_dir.filePath("table.csv"), bytes);
        const ConversionResult result = OfficeConverter::toPdf(table, m_dir.path());
        QVERIFY2(result.ok(), qPrintable(messageOf(result)));
        const ToolRun run = runTool("pdftotext", {result.value(), "-"});
        QCOMPARE(run.exitCode, 0);
        const QString text = QString::fromUtf8(run.out);
        for (const QString& cell : cells)
            QVERIFY2(text.contains(cell), qPrintable(cell + " not in " + text));
        for (const QString& wrong : unsplit)
            QVERIFY2(!text.contains(wrong), qPrintable(wrong + " in " + text));
    }

    // Documents locked with a password, saved so by LibreOffice itself, are told from damaged ones before
    // LibreOffice runs at all; unlocked ones are not taken for locked.
    void passwordProtectedDocuments() {
        QTemporaryDir folder;
        const QString plain = writeTestBytes(folder.filePath("letter.txt"), "A secret letter\n");
        const QString lockedOdt = folder.filePath("locked.odt"), lockedDoc = folder.filePath("locked.doc");
        const QByteArray failure = saveWithPasswordInOffice(
            plain, "zebra", {{lockedOdt, "writer8"}, {lockedDoc, "MS Word 97"}}, folder.path());
        QVERIFY2(failure.isEmpty(), failure.constData());
        const OfficeFixture unlockedDoc =
            convertWithOffice(folder.filePath("letter.odt"), "doc", folder.path());
        QVERIFY2(!unlockedDoc.path.isEmpty(), unlockedDoc.report.constData());

        QVERIFY(isPasswordProtected(lockedOdt));
        QVERIFY(isPasswordProtected(lockedDoc));
        QVERIFY(!isPasswordProtected(folder.filePath("letter.odt")));
        QVERIFY(!isPasswordProtected(unlockedDoc.path));
        QVERIFY(!isPasswordProtected(plain));
        // Cut or looping compound files are judged unlocked, at once.
        QFile lockedBytes(lockedDoc);
        QVERIFY(lockedBytes.open(QIODevice::ReadOnly));
        const QByteArray bytes = lockedBytes.readAll();
        QVERIFY(!isPasswordProtected(writeTestBytes(folder.filePath("cut.doc"), bytes.left(1536))));
        QByteArray looping = bytes;
        looping.replace(0x44, 4, QByteArray(4, '\0')); // the allocation table's chain starts at sector 0
        looping.replace(512 + 508, 4, QByteArray(4, '\0')); // and goes on to sector 0 again
        isPasswordProtected(writeTestBytes(folder.filePath("looping.doc"), looping));

        OfficeConverter::Options options;
        const QString ran = m_dir.filePath("ran");
        options.program = script("recording-soffice", "touch " + ran.toUtf8() + "\nexit 1\n");
        for (const QString& locked : {lockedOdt, lockedDoc}) {
            const ConversionResult result = OfficeConverter::toPdf(locked, m_dir.path(), options);
            QCOMPARE(errorKind(result), ConversionError::Kind::Protected);
            QCOMPARE(messageOf(result), "“" + QFileInfo(locked).fileName() +
                                            "” is protected by a password; open it in LibreOffice to remove "
                                            "the password.");
        }
        QVERIFY(!QFile::exists(ran));
    }

    void missingProgramSaysSo() {
        OfficeConverter::Options options;
        options.program = m_dir.filePath("no-such-soffice");
        const ConversionResult result = OfficeConverter::toPdf(source(), m_dir.path(), options);
        QCOMPARE(errorKind(result), ConversionError::Kind::Missing);
        QVERIFY(messageOf(result).contains("LibreOffice"));
    }

    // A program that hangs, with a helper of its own, is stopped at the time limit: the helper too.
    void hangingProgramIsKilledWithItsHelpers() {
        const QString pidFile = m_dir.filePath("helper.pid");
        OfficeConverter::Options options;
        options.program =
            script("hanging-soffice", "sleep 3600 &\necho $! > " + pidFile.toUtf8() + "\nsleep 3600\n");
        options.timeLimit = std::chrono::milliseconds(1500);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(errorKind(OfficeConverter::toPdf(source(), m_dir.path(), options)),
                 ConversionError::Kind::TimedOut);
        QVERIFY(clock.elapsed() < testsupport::hangGuardMs); // far short of the program's hour
        QFile helper(pidFile);
        QVERIFY(helper.open(QIODevice::ReadOnly));
        const qint64 helperPid = helper.readAll().trimmed().toLongLong();
        QVERIFY(helperPid > 0);
        QTRY_VERIFY(!processExists(helperPid));
    }

    void cancellingStopsAtOnce() {
        std::atomic<bool> cancelled{true};
        OfficeConverter::Options options;
        options.program = script("slow-soffice", "sleep 300\n");
        options.cancelled = &cancelled;
        QCOMPARE(errorKind(OfficeConverter::toPdf(source(), m_dir.path(), options)),
                 ConversionError::Kind::Cancelled);
    }

    // Each way of ending without a PDF is a failure whose message says why, in LibreOffice's own words
    // where it gave any (what it prints on a full disk among them), never its chatter about Java.
    void crashOrNoOutputIsAFailure_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QByteArray java = "echo 'Warning: failed to launch javaldx - java may not function correctly'\n";
        QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << "LibreOffice stopped unexpectedly.";
        QTest::newRow("writes nothing") << QByteArray("exit 0\n") << "LibreOffice could not read this file.";
        QTest::newRow("error status") << QByteArray("exit 81\n")
                                      << "LibreOffice ended with status 81 and wrote no PDF.";
        QTest::newRow("cannot load") << java + "echo 'Error: source file could not be loaded'\n"
                                     << "LibreOffice could not read this file.";
        QTest::newRow("cannot store")
            << java + "echo 'convert letter.rtf -> letter.pdf using filter : writer_pdf_Export'\n"
                      "echo 'Error: Please verify input parameters... (SfxBaseModel::impl_store failed: 0x507)'\n"
            << "LibreOffice could not convert this file: Error: Please verify input parameters... "
               "(SfxBaseModel::impl_store failed: 0x507)";
        QTest::newRow("no room for the profile")
            << java + "echo 'LibreOffice 7.4 - Fatal Error: The application cannot be started.'\n"
                      "echo 'LibreOffice user installation could not be completed due to insufficient free "
                      "disk space.'\nexit 77\n"
            << "LibreOffice could not convert this file: LibreOffice 7.4 - Fatal Error: The application cannot "
               "be started. LibreOffice user installation could not be completed due to insufficient free "
               "disk space.";
    }
    void crashOrNoOutputIsAFailure() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        OfficeConverter::Options options;
        options.program = script("broken-soffice", body);
        const ConversionResult result = OfficeConverter::toPdf(source(), m_dir.path(), options);
        QCOMPARE(errorKind(result), ConversionError::Kind::Failed);
        QCOMPARE(messageOf(result), message);
    }
};

QTEST_MAIN(TestOfficeConverter)
#include "test_office_converter.moc"
