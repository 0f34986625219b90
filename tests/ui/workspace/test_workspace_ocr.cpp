// Text recognition from the workspace: the toolbar's OCR Page on a scanned page (one undo step, the text
// copied and shown), and the sidebar's whole-document recognition with its progress, Cancel, the item kept
// disabled while it runs, and the outcome in the sidebar's alert.
#include "../../document/ocr/ScannedPages.h"
#include "../support/EditorDocuments.h"
#include "annotations/ToolState.h"
#include "core/UndoManager.h"
#include "pdfview/coordinator/PDFViewCoordinator.h"
#include "ui/sidebar/ThumbnailSidebar.h"
#include "ui/theme/ToolbarLabeledButton.h"
#include "ui/toolbar/WorkspaceToolbar.h"
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace zepla;
using namespace zepla::ui;

namespace {

// Builds an unsaved PDF of `pages` pages through scanned::append, page N (counting from 1)
// carrying the line "Scanned page number N of the test"; the tests later find that line on the
// clipboard, in a turn or in a page's text.
QByteArray scannedPdf(int pages) {
    auto pdf = pdf::Document::createEmpty();
    for (int i = 0; i < pages; ++i)
        scanned::append(*pdf, {{QStringLiteral("Scanned page number %1 of the test").arg(i + 1)}});
    return pdf->save().value();
}

// A workspace over the document made from `bytes`, with no file path, shown at a fixed size and
// waited on until exposed before any test touches it.
struct Window {
    explicit Window(const QByteArray& bytes)
        : document(testsupport::editorDocument(bytes)),
          workspace(*document, undoManager, toolState, QString()) {
        workspace.resize(1300, 900);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
    }
    ThumbnailSidebar& sidebar() { return *qobject_cast<ThumbnailSidebar*>(workspace.sidebar()); }
    // The page tools' item that asks for the recognition of the whole document.
    QAction* recognizeItem() {
        // Matched by the item's exact visible text, ellipsis character included; if no item
        // matches, qFatal ends the whole test run.
        for (QAction* action : sidebar().pageToolsMenu()->actions()) {
            if (action->text() == QStringLiteral("Recognize Text (OCR)…"))
                return action;
        }
        qFatal("no Recognize Text item");
    }
    // Declared before `workspace`, so the undo manager, tool state and document exist when the
    // workspace is built on them and outlive it when the Window is destroyed.
    platform::UndoManager undoManager;
    annotations::ToolState toolState;
    std::unique_ptr<document::PDFEditorDocument> document;
    PDFEditorWorkspaceView workspace;
};

} // namespace

class TestWorkspaceOCR : public QObject {
    Q_OBJECT

private slots:
    // Test mode sends anything written through QStandardPaths to test locations instead of the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void ocrPageOnAScanReplacesItOnceAndShowsTheText() {
        Window w(scannedPdf(1));
        // Each extracted text reaches the assistant as one assistantTurnRequested signal, so the
        // spy's count says how many times the text was shown.
        QSignalSpy turns(&w.workspace, &PDFEditorWorkspaceView::assistantTurnRequested);
        // The scanned page's handle before recognition; after the undo the same handle must be
        // back.
        const pdf::PageHandle scan = w.document->pdfDocument()->page(0);
        QTest::mouseClick(w.workspace.toolbar()->ocrButton(), Qt::LeftButton);
        // Recognition runs without blocking the test, so it waits up to the hang guard for the one
        // turn.
        QTRY_COMPARE_WITH_TIMEOUT(turns.count(), 1, testsupport::hangGuardMs);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Scanned page number 1 of the test"));
        // The shown turn is the clipboard text under the "Extracted text:" heading and a blank
        // line.
        QCOMPARE(turns.at(0).at(0).toString(), "Extracted text:\n\n" + QApplication::clipboard()->text());
        QCoreApplication::processEvents();
        w.undoManager.undo();
        // One undo brings back the original page and leaves nothing more to undo, so replacing the
        // page took a single undo step.
        QCOMPARE(w.document->pdfDocument()->page(0), scan);
        QVERIFY(!w.undoManager.canUndo());
    }

    void documentRecognitionShowsProgressAndReportsTheCount() {
        Window w(scannedPdf(3));
        w.recognizeItem()->trigger();
        QProgressDialog* progress = w.workspace.documentRecognitionProgress();
        // The progress dialog is up and the item disabled as soon as the item is triggered.
        QVERIFY(progress && progress->isVisible());
        QVERIFY(!w.recognizeItem()->isEnabled());
        // Asking again while it runs starts nothing more.
        emit w.sidebar().ocrDocumentRequested();
        // A second request while recognition runs keeps the same dialog instead of opening
        // another.
        QCOMPARE(w.workspace.documentRecognitionProgress(), progress);
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() >= 1, testsupport::hangGuardMs);
        QVERIFY(progress->labelText().contains(QStringLiteral("of 3 pages done")));
        // Only when ZEPLA_SCREENSHOT_DIR is set are the dialog and the screen saved as images
        // there.
        if (const QString folder = qEnvironmentVariable("ZEPLA_SCREENSHOT_DIR"); !folder.isEmpty()) {
            progress->grab().save(folder + QStringLiteral("/ocr-progress.png"));
            QGuiApplication::primaryScreen()->grabWindow(0).save(folder +
                                                                 QStringLiteral("/ocr-progress-screen.png"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.sidebar().pendingAlert().has_value(), testsupport::hangGuardMs);
        QCOMPARE(w.sidebar().pendingAlert()->title, QStringLiteral("Recognition Complete"));
        QCOMPARE(w.sidebar().pendingAlert()->message,
                 QStringLiteral("Added a searchable text layer to 3 pages."));
        // After the alert the item is enabled again, the dialog is gone and page 3 holds its
        // recognised text.
        QVERIFY(w.recognizeItem()->isEnabled());
        QVERIFY(!w.workspace.documentRecognitionProgress());
        QVERIFY(w.document->pdfDocument()->pageText(2).value().contains("number 3"));

        // Every page has its layer now.
        w.recognizeItem()->trigger();
        // With no page left to recognise, the alert is already there right after the trigger, with
        // no wait.
        QCOMPARE(w.sidebar().pendingAlert()->title, QStringLiteral("Nothing to Recognize"));
        QCOMPARE(w.sidebar().pendingAlert()->message, QStringLiteral("Every page already has a text layer."));
    }

    void cancellingTheProgressChangesNothing() {
        Window w(scannedPdf(2));
        const pdf::PageHandle first = w.document->pdfDocument()->page(0);
        w.recognizeItem()->trigger();
        QProgressDialog* progress = w.workspace.documentRecognitionProgress();
        QVERIFY(progress);
        // The dialog's first push button is taken to be its Cancel button.
        QPushButton* cancel = progress->findChild<QPushButton*>();
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!w.workspace.documentRecognitionProgress());
        QVERIFY(w.recognizeItem()->isEnabled());
        QVERIFY(!w.sidebar().pendingAlert());
        // Waits for recognition work already in the pool, then delivers its queued events, so the
        // checks below see anything a cancelled run could still have changed.
        document::recognitionPool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(w.document->pdfDocument()->page(0), first);
        QVERIFY(!w.undoManager.canUndo());
    }
};

QTEST_MAIN(TestWorkspaceOCR)
#include "test_workspace_ocr.moc"
