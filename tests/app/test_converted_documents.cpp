// A converted document is the user's new document: named after its source, saved where the user says (the
// source's folder and name proposed), recorded in Open Recent and the desktop's recent list only once saved;
// its temporary PDF lives in a private folder that goes with its window, at quit, or at the next launch
// after a crash.
#include "LandingTestSupport.h"
#include "ShellFixture.h"
#include "app/DocumentWindow.h"
#include "assistant/AssistantViewModel.h"
#include "core/AppPaths.h"
#include "core/DesktopRecentFiles.h"
#include "core/SerialWriter.h"
#include "ui/landing/RecentDocuments.h"
#include "ui/window/ContentView.h"
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace zepla;

namespace {

app::DocumentWindow* convertAndWait(ShellFixture& shell, const QString& source) {
    const qsizetype before = shell.controller().documents().size();
    shell.delegate().openFiles({source});
    if (!QTest::qWaitFor([&] { return shell.controller().documents().size() > before; },
                         testsupport::hangGuardMs))
        return nullptr;
    return shell.controller().documents().constLast();
}

// Answers the next save dialog with the file it proposes, noting what that was.
struct SaveDialogAnswer {
    QString proposedFolder;
    QString proposedName;
    QTimer timer;

    SaveDialogAnswer() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                timer.stop();
                proposedFolder = dialog->directory().absolutePath();
                proposedName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        timer.start(20);
    }
};

QByteArray png(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    image.save(&bytes, "PNG");
    return bytes.data();
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            files << filesUnder(entry.filePath());
        else if (entry.fileName() != ".lock")
            files << entry.filePath();
    }
    return files;
}

} // namespace

class TestConvertedDocuments : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;

private slots:
    void initTestCase() { usePrivatePreferences(); }
    void cleanup() { closeAlerts(); }

    void ctrlSAsksWhereAndTheSavedFileIsWhatIsRemembered() {
        ShellFixture shell;
        ui::RecentDocuments::clear();
        shell.app->launch({});
        const QString source = writeTestFile(m_files, "notes.txt", "Minutes of the zebra committee.\n");
        app::DocumentWindow* window = convertAndWait(shell, source);
        QVERIFY(window);
        // A new document, named after its source; nothing is remembered of the temporary PDF.
        QCOMPARE(window->filePath(), QString());
        QCOMPARE(window->windowTitle(), QStringLiteral("notes.txt[*]"));
        QVERIFY(!window->isDocumentEdited());
        QVERIFY(ui::RecentDocuments::paths().isEmpty());

        editTitle(*window, "Edited");
        SaveDialogAnswer answer;
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        const QString saved = m_files.filePath("notes.pdf");
        QTRY_VERIFY(QFileInfo::exists(saved) && !window->isSaving());
        QCOMPARE(answer.proposedFolder, QFileInfo(m_files.path()).absoluteFilePath());
        QCOMPARE(answer.proposedName, QStringLiteral("notes.pdf"));
        QCOMPARE(window->filePath(), saved);
        QCOMPARE(window->windowTitle(), QStringLiteral("notes.pdf[*]"));
        QVERIFY(!window->isDocumentEdited());
        QCOMPARE(ui::RecentDocuments::paths(), QStringList{saved});

        // The desktop's recent list names the saved file, never the temporary one.
        platform::SerialWriter::shared().waitUntilIdle();
        QFile list(platform::DesktopRecentFiles::listPath());
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray recent = list.readAll();
        QVERIFY(recent.contains(QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded).toUtf8()));
        QVERIFY(!recent.contains(QFile::encodeName(platform::temporaryRoot())));
    }

    // A converted document's assistant is named after the source; a conversation it holds makes closing the
    // unsaved document ask, as an edit does, since only saving it keeps the conversation.
    void closingAConvertedDocumentWithAConversationAsks() {
        ShellFixture shell;
        shell.app->launch({});
        const QString source = writeTestFile(m_files, "agenda.txt", "Budget first.\n");
        app::DocumentWindow* window = convertAndWait(shell, source);
        QVERIFY(window);
        auto* content = qobject_cast<ui::ContentView*>(window->centralWidget());
        QTRY_VERIFY(content && content->workspace());
        ui::PDFEditorWorkspaceView* workspace = content->workspace();
        QCOMPARE(workspace->assistant().documentName(), QString("agenda"));
        QVERIFY(!window->isDocumentEdited());

        workspace->handleExtractedText("Scanned words");
        QVERIFY(!window->close());
        QTRY_COMPARE(visibleAlerts().size(), 1);
        QVERIFY(visibleAlerts().first()->text().startsWith("Do you want to save the changes"));
        closeAlerts();
    }

    void temporaryFilesGoWithTheirWindowsAndAtQuit() {
        const QString picture = writeTestFile(m_files, "photo.png", png(QSize(40, 30)));
        const QString text = writeTestFile(m_files, "letter.txt", "Dear reader,\n");
        auto shell = std::make_unique<ShellFixture>();
        shell->app->launch({});
        app::DocumentWindow* first = convertAndWait(*shell, picture);
        app::DocumentWindow* second = convertAndWait(*shell, text);
        QVERIFY(first && second);
        const QString firstFolder = QFileInfo(first->convertedPdfPath()).absolutePath();
        const QString secondFolder = QFileInfo(second->convertedPdfPath()).absolutePath();
        const QString run = platform::runTemporaryDirectory().value();
        QCOMPARE(QFileInfo(firstFolder).absolutePath(), run);
        QVERIFY(QFileInfo::exists(first->convertedPdfPath()) &&
                QFileInfo::exists(second->convertedPdfPath()));

        first->close();
        QTRY_VERIFY(!QFileInfo::exists(firstFolder));
        QVERIFY(QFileInfo::exists(second->convertedPdfPath()));

        // Quitting leaves nothing of this run behind.
        shell->controller().terminate();
        QTRY_VERIFY(shell->controller().documents().isEmpty());
        shell.reset();
        QVERIFY(!QFileInfo::exists(secondFolder));
        QVERIFY(!QFileInfo::exists(run));
    }

    void theNextLaunchRemovesWhatACrashedRunLeft() {
        // What a run that crashed left: its folder with a converted document, its lock held by nobody.
        const QString crashed = platform::temporaryRoot() + "/run-crashed";
        QVERIFY(QDir().mkpath(crashed + "/conversion"));
        QFile secret(crashed + "/conversion/secret.pdf");
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("%PDF-1.7\n") > 0);
        secret.close();
        QFile lock(crashed + "/.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        ShellFixture shell;
        shell.app->launch({});
        QVERIFY(!QFileInfo::exists(crashed));
        QVERIFY(filesUnder(platform::temporaryRoot()).isEmpty());
    }
};

QTEST_MAIN(TestConvertedDocuments)
#include "test_converted_documents.moc"
