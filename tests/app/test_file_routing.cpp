// Files handed to the application go by their first bytes, then the lower-cased extension: PDFs (whatever
// their name) to document windows, convertible files through the importer into document windows of their
// PDF, everything else to a preview window. Every file opened reaches the desktop's recent list.
#include "LandingTestSupport.h"
#include "ShellFixture.h"
#include "app/DocumentWindow.h"
#include "core/AppPaths.h"
#include "core/DesktopRecentFiles.h"
#include "core/SerialWriter.h"
#include "ui/assistant/AssistantPanel.h"
#include "ui/preview/PreviewContentView.h"
#include "ui/preview/PreviewWindowController.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/ToolbarLabeledButton.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace zepla;

// Each private slot below runs as one test; a slot ending in _data adds the rows that its namesake
// reads back with QFETCH, so the namesake runs once per row.
class TestFileRouting : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test in the class, so all of them, every data row included, use the
    // preferences that usePrivatePreferences sets up.
    void initTestCase() { usePrivatePreferences(); }
    // Runs after each test function and after each data row. It closes every alert and every
    // preview window left behind, so the next row starts with visibleAlerts() and
    // openControllers() empty, which the later checks for exactly one window or alert rely on.
    void cleanup() {
        closeAlerts();
        for (ui::PreviewWindowController* preview : ui::PreviewWindowController::openControllers())
            preview->window()->close();
    }

    // Each row names a file and the road it must take: document, import or preview. The PDF rows
    // named .docx, .txt or with no extension show that content decides before the extension does.
    void routesByExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("road");
        QTest::newRow("PDF in capitals") << "REPORT.PDF"
                                         << "document";
        QTest::newRow("pdf") << "paper.pdf"
                             << "document";
        QTest::newRow("markdown in capitals") << "notes.MD"
                                              << "import";
        QTest::newRow("keynote") << "talk.key"
                                 << "preview";
        QTest::newRow("unknown") << "data.xyz"
                                 << "preview";
        QTest::newRow("no extension") << "README"
                                      << "preview";
        QTest::newRow("PDF named .docx") << "report.docx"
                                         << "document";
        QTest::newRow("PDF without extension") << "download"
                                               << "document";
        QTest::newRow("PDF named .txt") << "invoice.txt"
                                        << "document";
    }
    void routesByExtension() {
        QFETCH(QString, name);
        QFETCH(QString, road);
        ShellFixture shell;
        // The content is chosen by road. Import rows get markdown text, preview rows get text that
        // is not a PDF, and document rows take shell.write's default content, which the rows treat
        // as a PDF whatever the name.
        const QString path = road == "import"    ? shell.write(name, "# Notes\n")
                             : road == "preview" ? shell.write(name, "Not a PDF\n")
                                                 : shell.write(name);
        shell.delegate().openFiles({path});
        if (road == "document") {
            QTRY_COMPARE(shell.controller().documents().size(), 1);
            QCOMPARE(shell.controller().documents().first()->filePath(), path);
            QVERIFY(visibleAlerts().isEmpty());
            return;
        }
        if (road == "import") {
            // Conversion runs through the importer, so this waits up to hangGuardMs rather than
            // QTRY's default timeout.
            QTRY_COMPARE_WITH_TIMEOUT(shell.controller().documents().size(), 1, testsupport::hangGuardMs);
            // A new document named after its source, over a PDF in the private temporary folder.
            const app::DocumentWindow* window = shell.controller().documents().first();
            // An imported window has no file path. Its display name is the source's, and its PDF
            // is named from completeBaseName: "notes.MD" gives "notes.pdf".
            QCOMPARE(window->filePath(), QString());
            QCOMPARE(window->displayName(), name);
            const QString pdf = window->convertedPdfPath();
            QCOMPARE(QFileInfo(pdf).fileName(), QFileInfo(name).completeBaseName() + ".pdf");
            QVERIFY(pdf.startsWith(platform::temporaryRoot() + '/'));
            QVERIFY(visibleAlerts().isEmpty());
            return;
        }
        // This is checked without QTRY, so the preview controller must already exist when
        // openFiles returns.
        QCOMPARE(ui::PreviewWindowController::openControllers().size(), 1);
        QCOMPARE(ui::PreviewWindowController::openControllers().first()->window()->windowTitle(), name);
        QVERIFY(shell.controller().documents().isEmpty());
        QVERIFY(visibleAlerts().isEmpty());
    }

    // A preview window has the application's menus and shortcuts: Ctrl+, and the assistant panel's settings
    // button open the settings window, Ctrl+W closes the window, Ctrl+Q is there to quit.
    void previewWindowsTakeTheApplicationsCommands() {
        ShellFixture shell;
        // A presentation LibreOffice cannot read still gets its assistant, over the fixed message.
        shell.delegate().openFiles({shell.write("talk.key", QByteArray(3000, '\x07'))});
        QCOMPARE(ui::PreviewWindowController::openControllers().size(), 1);
        ui::PreviewWindowController* preview = ui::PreviewWindowController::openControllers().first();
        QMainWindow* window = preview->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Returns the shortcut of the first action whose text matches, or an empty sequence when
        // no action does.
        const auto shortcutOf = [window](const QString& text) {
            for (QAction* action : window->findChildren<QAction*>())
                if (action->text() == text)
                    return action->shortcut();
            return QKeySequence();
        };
        QCOMPARE(shortcutOf("Quit"), QKeySequence("Ctrl+Q"));

        // The settings window closes for good (it is made anew each time it opens).
        const auto settingsShown = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<ui::SettingsView*>(top) && top->isVisible())
                    return qobject_cast<ui::SettingsView*>(top);
            return static_cast<ui::SettingsView*>(nullptr);
        };
        QVERIFY(!settingsShown());
        QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(settingsShown());
        settingsShown()->close();

        // The ask button is clicked only once the preview's text is ready, which may take up to
        // longWorkGuardMs.
        QTRY_VERIFY_WITH_TIMEOUT(preview->content()->isTextReady(), testsupport::longWorkGuardMs);
        QTest::mouseClick(preview->content()->askButton(), Qt::LeftButton);
        auto* panel = window->findChild<ui::AssistantPanel*>();
        QVERIFY(panel);
        // A panel that is visible but shows less than assistantWidth does not pass yet.
        QTRY_VERIFY(panel->isVisible() &&
                    panel->visibleRegion().boundingRect().width() == ui::PreviewContentView::assistantWidth);
        QTest::mouseClick(panel->headerButton("AI Assistant Settings…"), Qt::LeftButton);
        QTRY_VERIFY(settingsShown());
        settingsShown()->close();

        // Activates the preview again after the settings window closes, so that Ctrl+W goes to it.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(ui::PreviewWindowController::openControllers().isEmpty());
    }

    // Each row pairs a file that cannot be converted with the reason its alert must give. The
    // alert's informative text is a fixed sentence followed by that reason.
    void failedConversionNamesTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty picture")
            << "empty.png" << QByteArray() << "The picture could not be read: Unsupported image format.";
        QTest::newRow("garbage Word file")
            << "garbage.docx" << QByteArray(5000, 'x') << "LibreOffice could not read this file.";
    }
    void failedConversionNamesTheFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        ShellFixture shell;
        shell.delegate().openFiles({shell.write(name, bytes)});
        // Exactly one alert is expected. The Word row goes through LibreOffice, hence the long
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(visibleAlerts().size(), 1, testsupport::longWorkGuardMs);
        QMessageBox* alert = visibleAlerts().first();
        QCOMPARE(alert->text(), QString("Couldn't Open “%1”").arg(name));
        QCOMPARE(alert->informativeText(), "This file couldn't be converted to a PDF. " + reason);
        QVERIFY(alert->detailedText().isEmpty());
        QVERIFY(shell.controller().documents().isEmpty());
    }

    // As other Linux applications do, each file opened goes on the desktop's recent list with its own
    // type: converted and previewed files as they open, PDFs (by any name) as their windows open.
    void openedFilesReachTheDesktopsRecentList() {
        ShellFixture shell;
        const QString notes = shell.write("notes.md", "# Notes\n");
        const QString table = shell.write("table.csv", "a,b\n1,2\n");
        const QString pdf = shell.write("report.docx");
        shell.delegate().openFiles({notes, table, pdf});
        // Waits for two document windows (the imported notes and the PDF named .docx), then for
        // the shared writer to go idle, so the list on disk holds every entry before it is read.
        QTRY_COMPARE_WITH_TIMEOUT(shell.controller().documents().size(), 2, testsupport::hangGuardMs);
        platform::SerialWriter::shared().waitUntilIdle();
        QDomDocument list;
        QFile file(platform::DesktopRecentFiles::listPath());
        // Parsing with namespace processing on is what lets elementsByTagNameNS find mime-type
        // under the shared-mime-info namespace.
        QVERIFY(file.open(QIODevice::ReadOnly) && list.setContent(&file, true));
        QHash<QString, QString> types;
        const QDomNodeList bookmarks = list.elementsByTagName("bookmark");
        // Maps each bookmark's local path to the type attribute of its first mime-type element. A
        // later bookmark for the same path replaces an earlier one.
        for (int i = 0; i < bookmarks.size(); ++i) {
            const QDomElement bookmark = bookmarks.at(i).toElement();
            types[QUrl(bookmark.attribute("href")).toLocalFile()] =
                bookmark
                    .elementsByTagNameNS("http://www.freedesktop.org/standards/shared-mime-info", "mime-type")
                    .at(0)
                    .toElement()
                    .attribute("type");
        }
        // report.docx must be listed as application/pdf, going by its content rather than its
        // name.
        QCOMPARE(types.value(notes), "text/markdown");
        QCOMPARE(types.value(table), "text/csv");
        QCOMPARE(types.value(pdf), "application/pdf");
    }

    void emptyListOpensNothing() {
        ShellFixture shell;
        shell.delegate().openFiles({});
        // The short wait lets any queued work run before checking that nothing opened.
        QTest::qWait(20);
        QVERIFY(shell.controller().documents().isEmpty());
        QVERIFY(visibleAlerts().isEmpty());
    }
};

// Creates the QApplication and runs the slots in the order they are declared, with initTestCase
// first and cleanup after each test.
QTEST_MAIN(TestFileRouting)
#include "test_file_routing.moc"
