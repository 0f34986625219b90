// Document windows: the modified marker, saving, the unsaved-changes prompt, opening a file that is already
// open or damaged, and opening a file into an empty window.
#include "../ui/support/EditorDocuments.h"
#include "LandingTestSupport.h"
#include "ShellFixture.h"
#include "app/DocumentWindow.h"
#include "app/OpenProgress.h"
#include "core/BackgroundSettings.h"
#include "document/ThumbnailCache.h"
#include "document/passwords/PasswordCopies.h"
#include "pdf/PdfBudget.h"
#include "ui/landing/RecentDocuments.h"
#include "ui/passwords/PasswordPromptDialog.h"
#include "ui/passwords/UnlockDocumentView.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <future>
#include <optional>

#include <sys/stat.h>

using namespace zepla;

namespace {

// A save alert names the file once and gives one reason, without saying again that saving failed.
void verifySaveAlert(const QMessageBox& alert, const QString& name) {
    QCOMPARE(alert.text(), QStringLiteral("“%1” could not be saved.").arg(name));
    const QString reason = alert.informativeText();
    QVERIFY2(!reason.isEmpty(), "the alert gives no reason");
    QVERIFY2(!reason.contains("could not be saved"), qPrintable(reason));
}

// An AES-256 copy of a two-page text file cut just before its encryption dictionary (qpdf writes it after
// the pages): the pages stay whole, their content no longer decodes. None when qpdf could not encrypt.
std::optional<QByteArray> encryptedCutBeforeItsKey(ShellFixture& shell) {
    const QString plain = shell.write("plain.pdf", fixtures::makeTextPdf(2, "guarded"));
    const QString encrypted = shell.dir.path() + "/encrypted.pdf";
    if (QProcess::execute("qpdf", {"--encrypt", "pw", "pw", "256", "--", plain, encrypted}) != 0)
        return std::nullopt;
    QFile file(encrypted);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray whole = file.readAll();
    return whole.left(whole.lastIndexOf('\n', whole.lastIndexOf(" obj", whole.lastIndexOf("/Standard"))) + 1);
}

} // namespace

class TestDocumentWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { usePrivatePreferences(); }
    void cleanup() { closeAlerts(); }

    void modifiedMarkerFollowsTheUndoHistory() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("a.pdf[*]"));
        QVERIFY(!window->isWindowModified());
        editTitle(*window, "Changed");
        QTRY_VERIFY(window->isWindowModified());
        window->undoManager().undo();
        QVERIFY(!window->isWindowModified());
        window->undoManager().redo();
        QVERIFY(window->isWindowModified());
    }

    void replacingThePdfByAnOperationMarksTheDocumentModified() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        auto replacement = pdf::Document::open(fixtures::makeTextPdf(1));
        window->document().setPdfDocument(replacement.value());
        QVERIFY(window->isDocumentEdited());
    }

    // A note's text retyped is not in the undo history, yet the close prompt must not lose it.
    void editWithoutUndoMarksTheDocumentModified() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        QVERIFY(!window->isDocumentEdited());
        window->document().announceEditWithoutUndo();
        QVERIFY(window->isDocumentEdited());
        QVERIFY(window->isWindowModified());
    }

    void saveWritesTheFileAndMakesTheDocumentClean() {
        ShellFixture shell;
        const QString path = shell.write("a.pdf");
        app::DocumentWindow* window = openAndWait(shell, path);
        editTitle(*window, "Saved Title");
        QTRY_VERIFY(window->isDocumentEdited());
        bool saved = false;
        window->save([&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved);
        QVERIFY(!window->isWindowModified());
        auto reread = pdf::Document::openFile(path);
        QCOMPARE(reread.value()->infoValue("Title"), QStringLiteral("Saved Title"));
        // Undoing past the save makes it modified again.
        window->undoManager().undo();
        QVERIFY(window->isWindowModified());
    }

    // Annotation edits announce nothing; the document's revision still tells that the file may lack them.
    // The save's worker takes the document when it gets it, so the edit may or may not be in that file: the
    // document stays modified either way, and the next save holds it.
    void anEditMadeWhileSavingKeepsTheDocumentModified() {
        ShellFixture shell;
        const QString path = shell.write("a.pdf");
        app::DocumentWindow* window = openAndWait(shell, path);
        QVERIFY(window);
        editTitle(*window, "Saved Title");
        std::optional<bool> saved;
        window->save([&](bool ok) { saved = ok; });
        auto pdf = window->document().pdfDocument();
        auto note = pdf->createAnnotation(0,
                                          {{"Subtype", pdf::ObjectValue::name("Square")},
                                           {"Rect", pdf::ObjectValue::numbers({10, 10, 50, 50})}},
                                          {});
        QVERIFY(note.ok());
        window->undoManager().registerUndo(
            &window->document(), [pdf, handle = note.value()] { pdf->removeAnnotation(0, handle); });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(*saved);
        QVERIFY(window->isWindowModified());
        saved.reset();
        window->save([&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(*saved);
        QVERIFY(!window->isWindowModified());
        QCOMPARE(pdf::Document::openFile(path).value()->annotations(0).value().size(), size_t(1));
    }

    // A protected file whose startxref points astray, which MuPDF alone would write back unreadable: it
    // saves with its password, and the window is no longer modified. (A save that is refused replaces
    // nothing: see the damaged protected file below.)
    void aRepairableProtectedFileSavesWithItsPassword() {
        ShellFixture shell;
        const QString plain = shell.write("plain.pdf", fixtures::makeTextPdf(3));
        const QString path = shell.dir.filePath("protected.pdf");
        QProcess qpdf;
        qpdf.start("qpdf", {"--allow-weak-crypto", "--encrypt", "pw", "owner", "128", "--use-aes=n", "--",
                            plain, path});
        QVERIFY2(qpdf.waitForFinished(testsupport::hangGuardMs) && qpdf.exitCode() == 0,
                 "qpdf did not run (scripts/setup installs it)");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // startxref three bytes short of the cross-reference table
        const qsizetype at = bytes.lastIndexOf("startxref\n") + 10;
        const QByteArray offset = bytes.mid(at, bytes.indexOf('\n', at) - at);
        bytes.replace(at, offset.size(), QByteArray::number(offset.toLongLong() - 3));
        file.resize(0);
        file.write(bytes);
        file.close();

        app::DocumentWindow* window = openAndWait(shell, path);
        QVERIFY(window);
        auto pdf = pdf::Document::openFile(path).value();
        QVERIFY(pdf->authenticate("pw"));
        window->document().setPdfDocument(pdf);
        QVERIFY(window->isDocumentEdited());
        std::optional<bool> saved;
        window->save([&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(*saved);
        QVERIFY(!window->isWindowModified());
        auto reopened = pdf::Document::openFile(path).value();
        QVERIFY(reopened->isLocked());
        QVERIFY(reopened->authenticate("pw"));
        QCOMPARE(reopened->pageCount(), 3);
        QVERIFY(reopened->pageText(2).value().contains("Page 3"));
    }

    void saveToAnotherPathMovesTheWindowToThatFile() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        const QString target = shell.dir.filePath("new.pdf");
        bool saved = false;
        window->saveTo(target, [&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved);
        QCOMPARE(window->filePath(), target);
        QCOMPARE(window->windowTitle(), QStringLiteral("new.pdf[*]"));
        QCOMPARE(ui::RecentDocuments::paths().first(), target);
        QVERIFY(pdf::Document::openFile(target));
    }

    // The end of a save names the file in the recent files without the UI thread rewriting the preferences
    // file: with the writer held busy the list already has it and the file not; once the writes are waited
    // for, as at quit, the file read afresh (from a copy, as a new run would) has it first.
    void aSaveLeavesThePreferencesFileToTheBackgroundWriter() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        QVERIFY(window);
        const QString preferences =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Zepla/Zepla.conf";
        const auto recentOnDisk = [&] {
            const QString copy = shell.dir.filePath("preferences-copy.conf");
            QFile::remove(copy);
            QFile::copy(preferences, copy);
            return QSettings(copy, QSettings::IniFormat)
                .value(ui::RecentDocuments::preferenceKey)
                .toStringList();
        };
        platform::BackgroundSettings::waitForWrites();
        std::promise<void> release;
        platform::BackgroundSettings::writer().enqueue(
            "elsewhere", [held = release.get_future().share()] { held.wait(); }, false);
        const QString target = shell.dir.filePath("copy.pdf");
        bool saved = false;
        window->saveTo(target, [&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved);
        QCOMPARE(ui::RecentDocuments::paths().first(), target);
        QVERIFY(!recentOnDisk().contains(target));
        release.set_value();
        platform::BackgroundSettings::waitForWrites();
        QCOMPARE(recentOnDisk().value(0), target);
    }

    void saveToAPlaceThatCannotBeWrittenKeepsTheDocumentModified() {
        ShellFixture shell;
        const QString path = shell.write("a.pdf");
        app::DocumentWindow* window = openAndWait(shell, path);
        editTitle(*window, "Unsaved");
        QTRY_VERIFY(window->isDocumentEdited());
        std::optional<bool> saved;
        // Nobody may create files here, not even the administrator.
        window->saveTo("/proc/zepla-test.pdf", [&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(!*saved);
        QVERIFY(window->isWindowModified());
        QCOMPARE(window->filePath(), path);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        verifySaveAlert(*visibleAlerts().first(), "zepla-test.pdf");
    }

    // The alert of a place that cannot be written offers another place.
    void aPlaceThatCannotBeWrittenOffersSaveAs() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        QVERIFY(window);
        editTitle(*window, "Kept");
        window->saveTo("/proc/zepla-test.pdf");
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QMessageBox* alert = visibleAlerts().first();
        QAbstractButton* saveAs = nullptr;
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QStringLiteral("Save As…"))
                saveAs = button;
        QVERIFY2(saveAs, "the alert offers no Save As…");
        QVERIFY(window->isDocumentEdited());
    }

    // Windows open maximised, so that the window manager fits their frames into the screen; restored, they
    // stay within its free area.
    void windowsOpenMaximisedWithinTheScreen() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        QVERIFY(window);
        QVERIFY(window->isMaximized());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.contains(window->normalGeometry()));
        QVERIFY(window->normalGeometry().size() != area.size());
    }

    // Windows of files of the same name say which folder each is in; the name alone comes back when the
    // other window goes.
    void sameNamedFilesAreToldApartByFolder() {
        ShellFixture shell;
        QVERIFY(shell.dir.path().startsWith("/"));
        QVERIFY(QDir(shell.dir.path()).mkpath("2023/Taxes") && QDir(shell.dir.path()).mkpath("2024/Taxes"));
        const QString older = shell.write("2023/Taxes/report.pdf");
        const QString newer = shell.write("2024/Taxes/report.pdf");
        app::DocumentWindow* first = openAndWait(shell, older);
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("report.pdf[*]"));
        app::DocumentWindow* second = openAndWait(shell, newer);
        QVERIFY(second);
        for (const auto& [window, year] : {std::pair(first, "2023"), std::pair(second, "2024")}) {
            const QString title = window->windowTitle();
            QVERIFY2(title.endsWith("[*]") &&
                         labelNamesFolder(title.chopped(3), "report.pdf",
                                          shell.dir.filePath(year + QStringLiteral("/Taxes")),
                                          year + QStringLiteral("/Taxes")),
                     qPrintable(title));
        }
        second->close();
        QTRY_COMPARE(first->windowTitle(), QStringLiteral("report.pdf[*]"));

        // A name too long for a title bar is shortened in its middle, its extension kept.
        const QString longName = QString(240, u'n') + ".pdf";
        app::DocumentWindow* third = openAndWait(shell, shell.write(longName));
        QVERIFY(third);
        const QString title = third->windowTitle().chopped(3);
        QVERIFY2(title.size() <= 96 && title.endsWith("nnn.pdf") && title.contains(u'…'), qPrintable(title));
    }

    void closePromptChoices_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("fileChanges");
        QTest::newRow("Save") << "Save" << true << true;
        QTest::newRow("Don't Save") << "Don’t Save" << true << false;
        QTest::newRow("Cancel") << "Cancel" << false << false;
    }
    void closePromptChoices() {
        QFETCH(QString, choice);
        QFETCH(bool, closes);
        QFETCH(bool, fileChanges);
        ShellFixture shell;
        const QString path = shell.write("a.pdf");
        const QByteArray original = readTestFile(path);
        app::DocumentWindow* window = openAndWait(shell, path);
        QPointer<app::DocumentWindow> alive(window);
        editTitle(*window, "Edited");
        QTRY_VERIFY(window->isDocumentEdited());

        std::optional<bool> closed;
        window->requestClose([&](bool result) { closed = result; });
        QMessageBox* prompt = window->closePrompt();
        QVERIFY(prompt);
        QVERIFY(prompt->text().contains("a.pdf"));
        QVERIFY(alive->isVisible());
        QPushButton* button = nullptr;
        for (QAbstractButton* candidate : prompt->buttons())
            if (candidate->text() == choice)
                button = qobject_cast<QPushButton*>(candidate);
        QVERIFY(button);
        QCOMPARE(prompt->buttons().size(), 3);
        button->click();

        QTRY_VERIFY(closed.has_value());
        QCOMPARE(*closed, closes);
        QCOMPARE(shell.controller().documents().isEmpty(), closes);
        QCOMPARE(readTestFile(path) != original, fileChanges);
        if (!closes)
            QVERIFY(alive && alive->isVisible() && alive->isDocumentEdited());
    }

    void cleanDocumentClosesWithoutAsking() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf"));
        std::optional<bool> closed;
        window->requestClose([&](bool result) { closed = result; });
        QCOMPARE(closed, std::optional<bool>(true));
    }

    // What was kept for a document goes with its window: its thumbnails, and the document itself once the
    // work under way lets it go. What other files keep stays.
    void closingGivesBackWhatWasKeptForTheDocument() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("a.pdf", fixtures::makeTextPdf(12)));
        QVERIFY(window);
        window->show();
        const std::weak_ptr<pdf::Document> gone = window->document().pdfDocument();
        const QString firstThumbnail = document::ThumbnailCache::key(*window->document().pdfDocument(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(document::ThumbnailCache::contains(firstThumbnail),
                                 testsupport::hangGuardMs);
        const QString otherFile = document::ThumbnailCache::recentKey(shell.dir.filePath("b.pdf"));
        document::ThumbnailCache::setObject(otherFile, QImage(4, 4, QImage::Format_RGB32));
        QPointer<app::DocumentWindow> closing = window;
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!closing, testsupport::hangGuardMs);
        QVERIFY(!document::ThumbnailCache::contains(firstThumbnail));
        QVERIFY(document::ThumbnailCache::contains(otherFile));
        QTRY_VERIFY_WITH_TIMEOUT(gone.expired(), testsupport::hangGuardMs);
    }

    void quitStopsAtCancelAndKeepsTheWindows() {
        ShellFixture shell;
        app::DocumentWindow* edited = openAndWait(shell, shell.write("a.pdf"));
        QVERIFY(openAndWait(shell, shell.write("b.pdf")));
        editTitle(*edited, "Edited");
        QTRY_VERIFY(edited->isDocumentEdited());
        shell.controller().terminate();
        QTRY_VERIFY(edited->closePrompt());
        for (QAbstractButton* button : edited->closePrompt()->buttons())
            if (button->text() == "Cancel")
                button->click();
        QTRY_VERIFY(!shell.controller().isTerminating());
        QCOMPARE(shell.controller().documents().size(), 2);
    }

    void openingAFileThatIsOpenBringsItsWindowForward() {
        ShellFixture shell;
        const QString path = shell.write("a.pdf");
        app::DocumentWindow* window = openAndWait(shell, path);
        // Through another spelling of the same file.
        shell.controller().openDocument(shell.dir.path() + "/./a.pdf");
        QTest::qWait(100);
        QCOMPARE(shell.controller().documents().size(), 1);
        QCOMPARE(shell.controller().documents().first(), window);
    }

    void damagedFileIsNamedInAnAlertAndOtherWindowsStay() {
        ShellFixture shell;
        app::DocumentWindow* window = openAndWait(shell, shell.write("good.pdf"));
        editTitle(*window, "Keep me");
        shell.controller().openDocument(shell.write("damaged.pdf", "%PDF-1.7\nthis is not a PDF at all"));
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().contains("damaged.pdf"));
        QCOMPARE(shell.controller().documents().size(), 1);
        QVERIFY(window->isVisible() && window->isDocumentEdited());
    }

    // A name ending in .pdf that stands for no regular file (a device that never ends, a FIFO that never
    // answers, a folder) gets the alert of a file that is not a PDF, without anything being read.
    void whatIsNoRegularFileIsNotAPdf_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/dev/zero") << "zero";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }

    void whatIsNoRegularFileIsNotAPdf() {
        QFETCH(QString, kind);
        ShellFixture shell;
        const QString path = shell.dir.filePath(kind + ".pdf");
        if (kind == "zero")
            QVERIFY(QFile::link("/dev/zero", path));
        else if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(path));
        shell.controller().openDocument(path);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QCOMPARE(visibleAlerts().first()->text(),
                 QStringLiteral("The document “%1.pdf” could not be opened.").arg(kind));
        QCOMPARE(visibleAlerts().first()->informativeText(),
                 QStringLiteral(
                     "The file could not be opened because it is not a PDF document or it is damaged."));
        QVERIFY(shell.controller().documents().isEmpty());
    }

    // An open that takes longer than a second says so in a window of its own, which goes with the open.
    void aLongOpenShowsItsProgress() {
        QWidget parent;
        auto progress = std::make_unique<app::OpenProgress>("Large.pdf", &parent);
        QWidget* window = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((window = parent.findChild<QWidget*>("openProgress")) && window->isVisible(),
                                 testsupport::hangGuardMs);
        QCOMPARE(window->findChild<QLabel*>()->text(), QStringLiteral("Opening “Large.pdf”…"));
        QPointer<QWidget> gone = window;
        progress.reset();
        QVERIFY(gone.isNull());
    }

    // A protected file that lost the trailer holding its file identifier cannot be opened with its password:
    // it opens with an alert and is never written over, whatever the user does. Its pages are ciphertext
    // nothing decrypts any more, so no alert points to an unprotected copy, and that command refuses it.
    void damagedProtectedFileOpensWithAnAlertAndIsNeverSavedOver() {
        ShellFixture shell;
        const QString plain = shell.write("plain.pdf", fixtures::makeTextPdf(40, "guarded"));
        const QString encrypted = shell.dir.path() + "/encrypted.pdf";
        QCOMPARE(QProcess::execute("qpdf", {"--allow-weak-crypto", "--encrypt", "pw", "owner", "128",
                                            "--use-aes=y", "--", plain, encrypted}),
                 0);
        QFile file(encrypted);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray damaged = file.readAll().chopped(500); // the trailer and some of the table
        const QString path = shell.write("Report.pdf", damaged);
        app::DocumentWindow* window = openAndWait(shell, path);
        QVERIFY(window);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().contains("Report.pdf"));
        QVERIFY(visibleAlerts().first()->informativeText().contains("file identifier"));
        QVERIFY(visibleAlerts().first()->informativeText().contains("cannot be saved over"));
        QVERIFY(!visibleAlerts().first()->informativeText().contains("Remove Password"));
        QVERIFY(window->document().wasPasswordProtected());
        closeAlerts();

        editTitle(*window, "Changed");
        bool finished = false, saved = true;
        window->save([&](bool ok) {
            finished = true;
            saved = ok;
        });
        QTRY_VERIFY(finished);
        QVERIFY(!saved);
        QVERIFY(window->isWindowModified());
        QTRY_COMPARE(visibleAlerts().size(), 1);
        verifySaveAlert(*visibleAlerts().first(), "Report.pdf");
        QVERIFY(visibleAlerts().first()->informativeText().contains("cannot be saved over"));
        QVERIFY(!visibleAlerts().first()->informativeText().contains("Remove Password"));
        closeAlerts();
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == damaged);

        // Save As to a new name: nothing is written, and the alert says why.
        const QString copy = shell.dir.path() + "/Copy.pdf";
        std::optional<bool> savedAs;
        window->saveTo(copy, [&](bool ok) { savedAs = ok; });
        QTRY_VERIFY(savedAs.has_value());
        QVERIFY(!*savedAs);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        verifySaveAlert(*visibleAlerts().first(), "Copy.pdf");
        QCOMPARE(visibleAlerts().first()->informativeText(),
                 QStringLiteral("The protected document is damaged and no password can decrypt its pages, so "
                                "it cannot be saved."));
        QVERIFY(!QFile::exists(copy));
        closeAlerts();

        // The unprotected copy is refused with its reason, and nothing is written.
        const QString unlocked = shell.dir.path() + "/Report (Unlocked).pdf";
        const auto outcome =
            document::PasswordCopies::removePassword(*window->document().pdfDocument(), unlocked);
        QCOMPARE(outcome.title, QStringLiteral("Couldn't Save"));
        QVERIFY2(outcome.message.contains("cannot be decrypted or decoded"), qPrintable(outcome.message));
        QVERIFY(!QFile::exists(unlocked));
    }

    // A repaired file whose pages' content does not decode (an AES-256 file that lost its encryption
    // dictionary with its tail) opens read-only: Ctrl+S leaves it byte for byte, Save As to another file
    // writes.
    void undecodableContentIsNeverSavedOver() {
        ShellFixture shell;
        const std::optional<QByteArray> cut = encryptedCutBeforeItsKey(shell);
        QVERIFY(cut);
        const QByteArray damaged = *cut;
        const QString path = shell.write("Report.pdf", damaged);
        app::DocumentWindow* window = openAndWait(shell, path);
        QVERIFY(window);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().contains("Report.pdf"));
        QVERIFY(visibleAlerts().first()->informativeText().contains("content cannot be read"));
        closeAlerts();

        std::optional<bool> saved;
        window->save([&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(!*saved);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        verifySaveAlert(*visibleAlerts().first(), "Report.pdf");
        QVERIFY(visibleAlerts().first()->informativeText().contains("cannot be saved over"));
        closeAlerts();
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QVERIFY(after.readAll() == damaged);

        const QString copy = shell.dir.path() + "/Copy.pdf";
        saved.reset();
        window->saveTo(copy, [&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(*saved);
        QVERIFY(QFile::exists(copy));
    }

    // A page that cannot be read keeps its place, blank, and the window says how many there are.
    void unreadablePageIsCountedInAnAlert() {
        ShellFixture shell;
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] ";
        const QByteArray bytes = fixtures::assemblePdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
             page + ">>", page + "/Junk " + QByteArray(50000, '[') + QByteArray(50000, ']') + " >>",
             page + ">>"});
        app::DocumentWindow* window = openAndWait(shell, shell.write("Nested.pdf", bytes));
        QVERIFY(window);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().contains("Nested.pdf"));
        QCOMPARE(visibleAlerts().first()->informativeText(),
                 QStringLiteral("1 page could not be read. It is shown blank in its place."));
        QCOMPARE(window->document().pdfDocument()->pageCount(), 3);
    }

    // A locked file's pages are read once its password unlocks it in the window: a page that cannot be read
    // is counted in an alert then, and content streams whose dictionary only other readers parse (their
    // /Length lost its slash) are read, their words shown.
    void lockedFileIsReadOnceUnlocked_data() {
        QTest::addColumn<QByteArray>("junk"); // in the middle page's dictionary
        QTest::addColumn<bool>("slashLost");
        QTest::addColumn<QString>("alert");
        QTest::newRow("unreadable page") << QByteArray(300, '[') + QByteArray(300, ']') << false
                                         << "1 page could not be read. It is shown blank in its place.";
        QTest::newRow("content streams without a slash") << QByteArray("[]") << true << QString();
    }

    void lockedFileIsReadOnceUnlocked() {
        QFETCH(QByteArray, junk);
        QFETCH(bool, slashLost);
        QFETCH(QString, alert);
        ShellFixture shell;
        auto content = [](const QByteArray& words) {
            const QByteArray ops = "BT /F1 14 Tf 20 150 Td (" + words + ") Tj ET";
            return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
        };
        auto page = [](int contents, const QByteArray& extra) {
            return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 << /Type "
                   "/Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents " +
                   QByteArray::number(contents) + " 0 R" + extra + " >>";
        };
        const QString plain = shell.write(
            "plain.pdf",
            fixtures::assemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                   "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page(6, {}),
                                   page(7, " /Junk " + junk), page(8, {}), content("Page one"),
                                   content("Page two"), content("Page three")}));
        const QString encrypted = shell.dir.path() + "/Locked.pdf";
        QCOMPARE(QProcess::execute("qpdf", {"--object-streams=disable", "--encrypt", "pw", "pw", "128",
                                            "--use-aes=y", "--", plain, encrypted}),
                 0);
        if (slashLost) {
            QFile file(encrypted);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            QCOMPARE(bytes.count("<< /Length "), 3);
            bytes.replace("<< /Length ", "<<  Length "); // the same width
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        }
        app::DocumentWindow* window = openAndWait(shell, encrypted);
        QVERIFY(window);
        const std::shared_ptr<pdf::Document> pdf = window->document().pdfDocument();
        QVERIFY(pdf->isLocked());
        auto* unlock = window->findChild<ui::UnlockDocumentView*>();
        QVERIFY(unlock);
        auto* password = unlock->findChild<QLineEdit*>();
        QVERIFY(password);
        password->setText("pw");
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(!pdf->isLocked());
        if (alert.isEmpty()) {
            const QStringList words{"Page one", "Page two", "Page three"};
            for (int i = 0; i < 3; ++i)
                QTRY_VERIFY(pdf->pageText(i).value().contains(words[i]));
            QVERIFY(visibleAlerts().isEmpty());
        } else {
            QTRY_COMPARE(visibleAlerts().size(), 1);
            QCOMPARE(visibleAlerts().first()->informativeText(), alert);
        }
        QCOMPARE(pdf->pageCount(), 3);
    }

    // Pages too large to draw (forms that each draw the next ten times, ten deep) are shown blank, and the
    // window says so in words: one alert, however many such pages.
    void pagesTooLargeToDrawAreToldInOneAlert() {
        const pdf::PageBudget budget = pdf::pageBudget();
        const auto restore = qScopeGuard([&] { pdf::setPageBudget(budget); });
        pdf::setPageBudget({64 << 20, std::chrono::seconds(2)}); // met at once by these pages
        ShellFixture shell;
        app::DocumentWindow* window =
            openAndWait(shell, shell.write("Forms.pdf", fixtures::formsTenDeep(2)));
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(
            visibleAlerts().size() == 1 &&
                visibleAlerts().first()->informativeText() ==
                    QStringLiteral("2 pages are too large to draw. They are shown blank in "
                                   "their places; saving keeps them as the file holds them."),
            testsupport::hangGuardMs);
        QCOMPARE(visibleAlerts().first()->text(), QStringLiteral("“Forms.pdf” is damaged."));
        QCOMPARE(window->document().pdfDocument()->pageCount(), 2);
    }

    // A file that opens read-only and also has a page that cannot be read gets one alert that says both,
    // and Return dismisses it.
    void readOnlyWithAnUnreadablePageIsOneAlert() {
        ShellFixture shell;
        const std::optional<QByteArray> cut = encryptedCutBeforeItsKey(shell);
        QVERIFY(cut);
        // Its content does not decode; a page tree found later among the objects adds a page nested beyond
        // reason.
        QByteArray damaged = *cut;
        const qsizetype pagesAt = damaged.indexOf("/Type /Pages");
        const qsizetype objectAt = damaged.lastIndexOf(" 0 obj", pagesAt);
        const QByteArray pagesNumber = damaged.mid(damaged.lastIndexOf('\n', objectAt) + 1,
                                                   objectAt - damaged.lastIndexOf('\n', objectAt) - 1);
        const qsizetype kidsAt = damaged.indexOf("/Kids [", objectAt) + 7;
        const QByteArray kids = damaged.mid(kidsAt, damaged.indexOf(']', kidsAt) - kidsAt);
        damaged += pagesNumber + " 0 obj\n<< /Count 3 /Kids [" + kids +
                   " 900 0 R ] /Type /Pages >>\nendobj\n" + "900 0 obj\n<< /Type /Page /Parent " +
                   pagesNumber + " 0 R /MediaBox [0 0 300 200] /Junk " + QByteArray(50000, '[') +
                   QByteArray(50000, ']') + " >>\nendobj\n";
        app::DocumentWindow* window = openAndWait(shell, shell.write("Report.pdf", damaged));
        QVERIFY(window);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QMessageBox* alert = visibleAlerts().first();
        QCOMPARE(alert->text(), QStringLiteral("“Report.pdf” is damaged."));
        // What the count of unreadable pages finds joins the alert already open.
        QTRY_COMPARE(
            alert->informativeText(),
            QStringLiteral("The document is damaged and its pages’ content cannot be read, so it cannot be "
                           "saved over and opens read-only. 1 page could not be read. It is shown blank in "
                           "its place."));
        QCOMPARE(visibleAlerts().size(), 1);
        QCOMPARE(window->document().pdfDocument()->pageCount(), 3);
        QTRY_VERIFY(QApplication::focusWidget() && alert->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(visibleAlerts().isEmpty());
    }

    void fileWithoutReadablePagesGivesTheDamagedAlertAndNoRecentEntry_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = fixtures::makeTextPdf(3);
        QTest::newRow("empty") << QByteArray();
        // Cut off after the catalog: the page tree never arrives, as in the first kilobytes of a manual.
        QTest::newRow("truncated") << whole.left(whole.indexOf("endobj") + 6);
        QTest::newRow("zero pages") << fixtures::makePdf({});
    }

    void fileWithoutReadablePagesGivesTheDamagedAlertAndNoRecentEntry() {
        QFETCH(QByteArray, bytes);
        ShellFixture shell;
        ui::RecentDocuments::clear();
        const QString path = shell.write("manual.pdf", bytes);
        shell.controller().openDocument(path);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().contains("manual.pdf"));
        QVERIFY(visibleAlerts().first()->informativeText().contains("damaged"));
        QVERIFY(shell.controller().documents().isEmpty());
        QVERIFY(ui::RecentDocuments::paths().isEmpty());
    }

    void vanishedRecentFileLeavesTheListWhenOpened() {
        ShellFixture shell;
        const QString path = shell.write("gone.pdf");
        ui::RecentDocuments::note(path);
        QFile::remove(path);
        shell.controller().openDocument(path);
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().contains("gone.pdf"));
        QVERIFY(!ui::RecentDocuments::paths().contains(path));
    }

    void openInPlaceReplacesTheEmptyDocument() {
        ShellFixture shell;
        app::DocumentWindow* window = shell.controller().newDocument();
        QSignalSpy replaced(window, &app::DocumentWindow::documentReplaced);
        const QString path = shell.write("into.pdf");
        window->openInPlace(path);
        QTRY_COMPARE(replaced.count(), 1);
        QCOMPARE(window->filePath(), path);
        QCOMPARE(window->document().pdfDocument()->pageCount(), 2);
        QVERIFY(!window->isDocumentEdited());
        QCOMPARE(window->windowTitle(), QStringLiteral("into.pdf[*]"));

        // A damaged file changes nothing but says so.
        app::DocumentWindow* empty = shell.controller().newDocument();
        empty->openInPlace(shell.write("bad.pdf", "nothing"));
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(empty->filePath().isEmpty());
        QCOMPARE(empty->document().pdfDocument()->pageCount(), 0);
    }

    // A locked file asks for its password before it goes into the window: cancelled, nothing changes; a
    // wrong password asks again; the right one opens it, remembered as protected.
    void openInPlaceOfALockedFileAsksForItsPasswordFirst() {
        ShellFixture shell;
        const QString path = shell.write("locked.pdf", testsupport::encryptedPdf("secret"));
        app::DocumentWindow* window = shell.controller().newDocument();
        // Answers each prompt as it appears with the next password (a null text cancels).
        QStringList answers;
        int answered = 0;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* prompt = qobject_cast<ui::PasswordPromptDialog*>(QApplication::activeModalWidget());
            if (!prompt || !prompt->isVisible() || answers.isEmpty())
                return;
            const QString text = answers.takeFirst();
            ++answered;
            if (text.isNull())
                return prompt->reject();
            prompt->field()->setText(text);
            prompt->accept();
        });
        answering.start(20);
        const auto answer = [&](const QStringList& passwords) { answers = passwords; };
        answer({QString()});
        window->openInPlace(path);
        QTRY_COMPARE_WITH_TIMEOUT(answered, 1, testsupport::hangGuardMs);
        QCOMPARE(window->document().pdfDocument()->pageCount(), 0);
        QVERIFY(window->filePath().isEmpty());

        QSignalSpy replaced(window, &app::DocumentWindow::documentReplaced);
        answer({"wrong", "secret"});
        window->openInPlace(path);
        QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 1, testsupport::hangGuardMs);
        QCOMPARE(answered, 3);
        QVERIFY(!window->document().pdfDocument()->isLocked());
        QVERIFY(window->document().wasPasswordProtected());
        QCOMPARE(window->filePath(), path);
    }
};

QTEST_MAIN(TestDocumentWindow)
#include "test_document_window.moc"
