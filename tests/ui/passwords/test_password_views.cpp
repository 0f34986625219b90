// The password views with real encrypted files: the unlock view (wrong, then right), the set-password
// sheet's rules and what it writes, and the modal prompt.
#include "../support/EditorDocuments.h"
#include "PdfFixtures.h"
#include "document/PDFEditorDocument.h"
#include "document/passwords/PDFUnlocker.h"
#include "ui/passwords/PasswordPromptDialog.h"
#include "ui/passwords/SetPasswordSheet.h"
#include "ui/passwords/UnlockDocumentView.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zepla;
using namespace zepla::ui;

namespace {

// Builds an editor document over an encrypted fixture PDF that opens only with `password`; the 2
// is passed unchanged to testsupport::encryptedPdf.
std::unique_ptr<document::PDFEditorDocument> lockedDocument(const QString& password) {
    return testsupport::editorDocument(testsupport::encryptedPdf(password, 2));
}

// Answers the next modal dialog: types `text` into its field and presses `button`.
void answerNextPrompt(const QString& text, const QString& button) {
    // Queued before the dialog exists because the caller next makes a call that shows a modal
    // dialog and blocks in it; the zero-delay timer fires inside that dialog's event loop, where
    // activeModalWidget finds it.
    QTimer::singleShot(0, [text, button] {
        auto* dialog = qobject_cast<PasswordPromptDialog*>(QApplication::activeModalWidget());
        // Inside this lambda a failing QVERIFY or QCOMPARE records the failure for the running
        // test function and leaves only the lambda.
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->field(), text);
        // Buttons are matched by their exact visible text, so `button` must equal the label, such
        // as "Unlock" or "Cancel"; every button with that text is clicked.
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == button)
                b->click();
        }
    });
}

} // namespace

class TestPasswordViews : public QObject {
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths hand out separate test locations, so anything the views store
    // stays out of the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs a wrong password and then the right one through the same view. The wrong one must leave
    // the document locked, show the note and emit no change. The right one, entered with Return,
    // must unlock and emit exactly one change.
    void unlockViewSaysWhenThePasswordIsWrong() {
        auto document = lockedDocument("hunter2");
        QVERIFY(document->pdfDocument()->isLocked());
        UnlockDocumentView view(*document);
        view.show();
        // The spy is created after the view so it counts only what typing and clicking cause.
        QSignalSpy changed(document.get(), &document::PDFEditorDocument::changed);
        QCOMPARE(view.passwordField()->echoMode(), QLineEdit::Password);
        // The button stays disabled while the field is empty; typing a character enables it.
        QVERIFY(!view.unlockButton()->isEnabled());

        QTest::keyClicks(view.passwordField(), "hunter3");
        QVERIFY(view.unlockButton()->isEnabled());
        QTest::mouseClick(view.unlockButton(), Qt::LeftButton);
        QVERIFY(view.wrongPassword());
        QVERIFY(view.findChild<QLabel*>() != nullptr);
        QLabel* wrong = nullptr;
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == "That password didn't work.")
                wrong = label;
        QVERIFY(wrong);
        // The whole line shows, nothing of it clipped.
        QTRY_VERIFY(wrong->height() >= wrong->heightForWidth(wrong->width()));
        QVERIFY(wrong->width() >= wrong->fontMetrics().horizontalAdvance(wrong->text()));
        // The rejected text stays in the field so it can be corrected rather than retyped.
        QCOMPARE(view.passwordField()->text(), QString("hunter3"));
        QVERIFY(document->pdfDocument()->isLocked());
        QCOMPARE(changed.size(), 0);

        // keyClicks appends to what is there, so the wrong text is cleared first.
        view.passwordField()->clear();
        QTest::keyClicks(view.passwordField(), "hunter2");
        QTest::keyClick(view.passwordField(), Qt::Key_Return);
        QVERIFY(!document->pdfDocument()->isLocked());
        QCOMPARE(changed.size(), 1);
        // The document still reports it was protected after the unlock succeeded.
        QVERIFY(document->wasPasswordProtected());
    }

    // Return reaches the unlock even though the button is disabled for an empty field; the empty
    // password does not match "x", so the view reports it wrong.
    void returnInAnEmptyFieldTriesTheEmptyPassword() {
        auto document = lockedDocument("x");
        UnlockDocumentView view(*document);
        QTest::keyClick(view.passwordField(), Qt::Key_Return);
        QVERIFY(view.wrongPassword());
        QVERIFY(document->pdfDocument()->isLocked());
    }

    // The message column holds the expected label text, empty when none is shown. A mismatch is
    // reported only once the confirmation has text, as in "only first" against "only second".
    // Matching is case-sensitive: "abc" against "ABC" cannot be saved.
    void sheetSavesOnlyMatchingPasswords_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<QString>("message");
        QTest::newRow("both empty") << ""
                                    << "" << false << "";
        QTest::newRow("only first") << "abc"
                                    << "" << false << "";
        QTest::newRow("only second") << ""
                                     << "abc" << false << "Passwords don't match.";
        QTest::newRow("differ") << "abc"
                                << "abd" << false << "Passwords don't match.";
        QTest::newRow("case differs") << "abc"
                                      << "ABC" << false << "Passwords don't match.";
        QTest::newRow("same") << "abc"
                              << "abc" << true << "";
    }
    void sheetSavesOnlyMatchingPasswords() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(bool, canSave);
        QFETCH(QString, message);
        // The sheet is given the opened document and the name "Report", from which it proposes the
        // save name checked in sheetWritesAProtectedCopy.
        SetPasswordSheet sheet(pdf::Document::open(fixtures::makeTextPdf(1)).value(), "Report");
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        QCOMPARE(sheet.passwordField()->echoMode(), QLineEdit::Password);
        QCOMPARE(sheet.confirmField()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(sheet.passwordField(), password);
        QTest::keyClicks(sheet.confirmField(), confirmation);
        QCOMPARE(sheet.canSave(), canSave);
        QCOMPARE(sheet.saveButton()->isEnabled(), canSave);
        // An empty label text is turned into a null QString so it compares equal to the empty
        // message column.
        QCOMPARE(sheet.messageLabel()->text().isEmpty() ? QString() : sheet.messageLabel()->text(), message);
    }

    // Every wrapped line of the sheet's texts is shown whole, above the first field, also once the sheet
    // says the passwords don't match.
    void sheetShowsItsWholeExplanation() {
        SetPasswordSheet sheet(pdf::Document::open(fixtures::makeTextPdf(1)).value(), "Report");
        sheet.show();
        // Waiting for exposure makes the sizes checked below the real laid-out ones.
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto* explanation = sheet.findChild<QLabel*>("explanation");
        QVERIFY(explanation);
        QVERIFY(explanation->text().startsWith("Anyone opening the saved copy"));
        // Requires the explanation to wrap onto more than one line at its width, so the clipping
        // check below actually tests wrapped text.
        QVERIFY(explanation->heightForWidth(explanation->width()) > explanation->fontMetrics().lineSpacing());
        // The same checks run twice: first with no message, then after the mismatch message
        // appears and takes room in the layout.
        for (const bool mismatch : {false, true}) {
            if (mismatch) {
                QTest::keyClicks(sheet.passwordField(), "one");
                QTest::keyClicks(sheet.confirmField(), "two");
                QTRY_VERIFY(sheet.messageLabel()->isVisible());
                // Lets the layout resize the other labels after the message label became visible.
                QApplication::processEvents();
            }
            for (const QLabel* label : sheet.findChildren<QLabel*>())
                if (label->isVisible() && label->wordWrap())
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                             qPrintable(label->text()));
            QVERIFY(explanation->geometry().bottom() < sheet.passwordField()->geometry().top());
        }
    }

    // Saves three times from one sheet. A cancelled panel and an unwritable path both leave the
    // sheet open, and only a writable path closes it with Accepted.
    void sheetWritesAProtectedCopy() {
        auto open = pdf::Document::open(fixtures::makeTextPdf(3)).value();
        SetPasswordSheet sheet(open, "Report");
        QTemporaryDir dir;
        QStringList proposed;
        QString answer; // the panel is cancelled first
        // Replaces the save panel with this lambda: it records each proposed file name and returns
        // `answer` as the chosen path. Capturing by reference makes later changes to `answer` take
        // effect.
        sheet.setSavePanel([&](const QString& name) {
            proposed << name;
            return answer;
        });
        sheet.show();
        QTest::keyClicks(sheet.passwordField(), "s3cret");
        QTest::keyClicks(sheet.confirmField(), "s3cret");
        QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
        // The proposal is the document name plus " (Protected).pdf", asked for once by this first
        // click.
        QCOMPARE(proposed, QStringList{"Report (Protected).pdf"});
        QVERIFY(sheet.isVisible());
        QCOMPARE(dir.isValid(), true);
        QVERIFY(QDir(dir.path()).isEmpty());

        // A folder that does not exist, so writing fails; the sheet stays open, shows the error
        // and keeps the typed password.
        answer = "/nonexistent-folder/Report (Protected).pdf";
        QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.messageLabel()->text(),
                 QString("Couldn't write the encrypted copy to that location."));
        QCOMPARE(sheet.passwordField()->text(), QString("s3cret"));

        answer = dir.filePath("Report (Protected).pdf");
        QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QVERIFY(!sheet.isVisible());
        QProcess qpdf;
        // qpdf's --requires-password check exits with 0 only when the file needs a password to
        // open.
        qpdf.start("qpdf", {"--requires-password", answer});
        QVERIFY(qpdf.waitForFinished(testsupport::hangGuardMs));
        QCOMPARE(qpdf.exitCode(), 0);
        auto copy = pdf::Document::openFile(answer).value();
        QVERIFY(copy->authenticate("s3cret"));
        QCOMPARE(copy->pageCount(), 3);
        // The sheet writes an encrypted copy; the document it was given stays unencrypted.
        QVERIFY(!open->isEncrypted());
    }

    // promptAndUnlock calls the callback with afterWrong false first and with true after a
    // rejected password. The first dialog gets "wrong" and the second gets "right", so exactly two
    // prompts are made.
    void promptAsksAgainAfterAWrongPassword() {
        auto document = lockedDocument("right");
        // Answers only the first dialog; the answer for the second is queued inside the callback
        // once afterWrong is true.
        answerNextPrompt("wrong", "Unlock");
        int prompts = 0;
        bool sawWrongNote = false;
        const bool unlocked =
            document::PDFUnlocker::promptAndUnlock(*document->pdfDocument(), [&](bool afterWrong) {
                ++prompts;
                if (afterWrong) {
                    // Queued ahead of the answer below, so it reads the second dialog's labels
                    // while that dialog is still open.
                    QTimer::singleShot(0, [&] {
                        for (QLabel* l : QApplication::activeModalWidget()->findChildren<QLabel*>())
                            sawWrongNote |= l->text() == "That password didn't work.";
                    });
                    answerNextPrompt("right", "Unlock");
                }
                // Shows the modal prompt with no parent and blocks until one of the queued answers
                // closes it.
                return PasswordPromptDialog::ask(nullptr, afterWrong);
            });
        QVERIFY(unlocked);
        QCOMPARE(prompts, 2);
        QVERIFY(sawWrongNote);
        QVERIFY(!document->pdfDocument()->isLocked());
    }

    void cancellingThePromptLeavesTheDocumentLocked() {
        auto document = lockedDocument("right");
        // The typed text is discarded by Cancel; promptAndUnlock then returns false without asking
        // again.
        answerNextPrompt("typed", "Cancel");
        const bool unlocked =
            document::PDFUnlocker::promptAndUnlock(*document->pdfDocument(), [](bool afterWrong) {
                return PasswordPromptDialog::ask(nullptr, afterWrong);
            });
        QVERIFY(!unlocked);
        QVERIFY(document->pdfDocument()->isLocked());
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot in declaration order.
QTEST_MAIN(TestPasswordViews)
#include "test_password_views.moc"
