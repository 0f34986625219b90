// A file being converted to PDF belongs to the application: its document opens whatever windows close
// meanwhile, and quitting during the conversion stops it without asking and leaves no temporary files.
#include "ExternalTool.h"
#include "LandingTestSupport.h"
#include "ShellFixture.h"
#include "app/DocumentWindow.h"
#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>

using namespace zepla;

namespace {

// Every file and folder in the private temporary folder, which this test has to itself, but the run's own
// folder and its lock.
QStringList temporaryEntries(const QString& folder = platform::temporaryRoot()) {
    // Searches each folder in turn. A ".lock" is skipped at any depth. A folder whose name starts
    // with "run-" is left off the list but still searched, so what a conversion puts inside the
    // run's folder counts.
    QStringList entries;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == ".lock")
            continue;
        if (!entry.fileName().startsWith("run-"))
            entries << entry.filePath();
        if (entry.isDir())
            entries << temporaryEntries(entry.filePath());
    }
    return entries;
}

// The progress window of a conversion, wherever it is.
QProgressDialog* conversionProgress() {
    // Searches every widget, not only top-level ones, and returns the first progress dialog titled
    // "Converting", or null when there is none.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget);
            progress && progress->windowTitle() == "Converting")
            return progress;
    return nullptr;
}

} // namespace

// The .docx is made once, in initTestCase, and every test and data row converts that same file.
class TestConversionsOutliveWindows : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    QString m_docx;

private slots:
    void initTestCase() {
        usePrivatePreferences();
        // The Word file is produced from a text file by an office conversion. If no path comes
        // back, the report explains why, and a failed initTestCase keeps every test from running.
        const QString text =
            writeTestBytes(m_files.filePath("letter.txt"), "Dear reader,\nthis letter became a Word file.\n");
        const OfficeFixture docx = convertWithOffice(text, "docx", m_files.path());
        QVERIFY2(!docx.path.isEmpty(), docx.report.constData());
        m_docx = docx.path;
    }
    void cleanup() { closeAlerts(); }

    void convertedDocumentOpensWhenTheLandingCloses_data() {
        QTest::addColumn<bool>("oneLaunch");
        QTest::newRow("a PDF opened from the landing window meanwhile") << false;
        QTest::newRow("both files in one launch") << true;
    }
    void convertedDocumentOpensWhenTheLandingCloses() {
        QFETCH(bool, oneLaunch);
        ShellFixture shell;
        const QString pdf = shell.write("other.pdf");
        if (oneLaunch) {
            // Both files are given at launch, with no landing window shown first.
            shell.app->launch({m_docx, pdf});
        } else {
            shell.app->launch({});
            QTRY_VERIFY(shell.delegate().welcomeWindow() && shell.delegate().welcomeWindow()->isVisible());
            // Held as a QPointer so that the landing window's deletion can be observed.
            QPointer<QWidget> landing = shell.delegate().welcomeWindow();
            shell.delegate().openFiles({m_docx});
            // Checked without polling: the progress window is up as soon as openFiles returns.
            QVERIFY(conversionProgress());
            shell.delegate().openFiles({pdf});
            // The PDF's window takes over and the landing window is gone, while LibreOffice still runs.
            QTRY_VERIFY(landing.isNull());
            QVERIFY(shell.controller().documentFor(pdf));
            QVERIFY2(conversionProgress(), "the conversion went with the landing window");
        }
        // Conversion takes time, so this polls up to the hang guard for both windows.
        QTRY_COMPARE_WITH_TIMEOUT(shell.controller().documents().size(), 2, testsupport::hangGuardMs);
        QStringList names;
        for (const app::DocumentWindow* window : shell.controller().documents())
            names << window->displayName();
        // Sorted because the order in which the two windows appear is not fixed.
        names.sort();
        QCOMPARE(names, (QStringList{"letter.docx", "other.pdf"}));
        QVERIFY(visibleAlerts().isEmpty());
        QVERIFY(!conversionProgress());
        QVERIFY(!shell.controller().isTerminating());
    }

    void quittingMidConversionAsksNothingAndLeavesNoTemporaryFiles_data() {
        QTest::addColumn<bool>("fromProgressWindow");
        QTest::newRow("Quit") << false;
        QTest::newRow("Ctrl+Q in the progress window") << true;
    }
    void quittingMidConversionAsksNothingAndLeavesNoTemporaryFiles() {
        QFETCH(bool, fromProgressWindow);
        ShellFixture shell;
        shell.app->launch({});
        // A snapshot taken before the conversion starts, which quitting must restore exactly.
        const QStringList before = temporaryEntries();
        shell.delegate().openFiles({m_docx});
        // LibreOffice is at work once its private profile fills.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString& entry : temporaryEntries())
                    if (QFileInfo(entry).fileName().startsWith("office-profile") &&
                        !QDir(entry + "/user").isEmpty())
                        return true;
                return false;
            }(),
            60000);
        QVERIFY(!temporaryEntries().isEmpty());
        if (fromProgressWindow) {
            QTRY_VERIFY(conversionProgress() && conversionProgress()->isVisible());
            QProgressDialog* progress = conversionProgress();
            progress->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(progress));
            // Ctrl+Q typed in the progress window must reach the quit command, which marks the
            // controller as terminating before keyClick returns.
            QTest::keyClick(progress, Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(shell.controller().isTerminating());
        } else {
            shell.controller().terminate();
        }
        // Right after quitting there is no alert, and the temporary entries are back to the
        // snapshot.
        QVERIFY(visibleAlerts().isEmpty());
        QCOMPARE(temporaryEntries(), before);
        QVERIFY(!conversionProgress());
        // Checked again after a pause, so that a conversion ending late can neither open a
        // document nor leave files behind.
        QTest::qWait(200);
        QVERIFY(shell.controller().documents().isEmpty());
        QCOMPARE(temporaryEntries(), before);
    }
};

QTEST_MAIN(TestConversionsOutliveWindows)
#include "test_conversions_outlive_windows.moc"
