#include "app/DocumentWindow.h"

#include "app/Alerts.h"
#include "app/DocumentController.h"
#include "app/DocumentFile.h"
#include "app/OpenProgress.h"
#include "app/SaveProgressCover.h"
#include "core/Background.h"
#include "core/LaunchTrace.h"
#include "document/passwords/PDFUnlocker.h"
#include "ui/landing/RecentDocuments.h"
#include "ui/passwords/PasswordPromptDialog.h"
#include "ui/theme/Colors.h"
#include "ui/theme/DialogSizing.h"
#include "ui/window/ContentView.h"
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

#include <utility>

namespace zepla::app {

// What the window shows over its document.
using Content = ui::ContentView;

DocumentWindow::DocumentWindow(std::unique_ptr<document::PDFEditorDocument> document, const QString& filePath,
                               DocumentController& controller, std::optional<FileIdentity> identity)
    : m_document(std::move(document)), m_filePath(filePath), m_controller(controller) {
    connect(&m_undoManager, &platform::UndoManager::cleanChanged, this, &DocumentWindow::updateTitle);
    connect(m_document.get(), &document::PDFEditorDocument::pdfDocumentReplaced, this, [this] {
        if (m_replacingDocument)
            return;
        m_editedWithoutUndo = true;
        updateTitle();
    });
    connect(m_document.get(), &document::PDFEditorDocument::editedWithoutUndo, this, [this] {
        m_editedWithoutUndo = true;
        updateTitle();
    });
    connect(m_document.get(), &document::PDFEditorDocument::changed, this, &DocumentWindow::canSaveChanged);
    connect(m_document.get(), &document::PDFEditorDocument::pdfDocumentReplaced, this,
            &DocumentWindow::canSaveChanged);
    connect(this, &DocumentWindow::savingChanged, this, &DocumentWindow::canSaveChanged);
    setCentralWidget(makeContent());
    makeFileNoticeBar();
    // While a save runs the file is ours to change; what the save left is looked at when it ends.
    connect(&m_fileWatch, &FileWatch::touched, this, [this] {
        if (!m_saving)
            updateFileNotice();
    });
    setFileOnDisk(m_filePath, identity);
    updateTitle();
}

DocumentWindow::~DocumentWindow() {
    // The content refers to the document, so it goes first.
    delete takeCentralWidget();
}

void DocumentWindow::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    platform::LaunchTrace::reached("document window painted");
}

QWidget* DocumentWindow::makeContent() {
    auto* content = new Content(*m_document, m_undoManager, m_filePath, this);
    connect(content, &Content::openInPlaceRequested, this, &DocumentWindow::openInPlace);
    connect(content, &Content::settingsRequested, this, &DocumentWindow::settingsRequested);
    // Pages are found too large while they are painted: the alert comes after the paint.
    connect(content, &Content::pageTooLargeToDraw, this, &DocumentWindow::tellPageTooLarge,
            Qt::QueuedConnection);
    connect(this, &DocumentWindow::filePathChanged, content, &Content::setFilePath);
    return content;
}

QString DocumentWindow::displayName() const {
    const QString path = namingPath();
    return path.isEmpty() ? tr("Untitled") : QFileInfo(path).fileName();
}

void DocumentWindow::setTitleLabel(const QString& label) {
    m_titleLabel = label;
    m_titleLabelPath = namingPath();
    updateTitle();
}

void DocumentWindow::setConvertedFrom(const QString& sourcePath, const QString& pdfPath) {
    m_sourcePath = QFileInfo(sourcePath).absoluteFilePath();
    m_convertedPdfPath = pdfPath;
    if (auto* content = qobject_cast<Content*>(centralWidget()))
        content->setSourcePath(m_sourcePath);
    updateTitle();
}

bool DocumentWindow::isDocumentEdited() const {
    return m_editedWithoutUndo || !m_undoManager.isClean();
}

void DocumentWindow::updateTitle() {
    const bool labelled = !m_titleLabel.isEmpty() && m_titleLabelPath == namingPath();
    setWindowTitle((labelled ? m_titleLabel : displayName()) + QStringLiteral("[*]"));
    setWindowFilePath(m_filePath);
    const bool edited = isDocumentEdited();
    if (edited != isWindowModified()) {
        setWindowModified(edited);
        emit documentEditedChanged(edited);
    }
}

void DocumentWindow::setFilePath(const QString& path) {
    m_filePath = QFileInfo(path).absoluteFilePath();
    updateTitle();
    emit filePathChanged(m_filePath);
}

bool DocumentWindow::canSave() const {
    return !m_saving && m_document->pdfDocument()->pageCount() > 0;
}

void DocumentWindow::save(std::function<void(bool)> done) {
    if (m_filePath.isEmpty())
        return saveAs(std::move(done));
    saveTo(m_filePath, std::move(done));
}

std::optional<QString> DocumentWindow::askSavePath() {
    QFileDialog dialog(this, tr("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(tr("PDF documents (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (!m_filePath.isEmpty()) {
        dialog.selectFile(m_filePath);
    } else if (!m_sourcePath.isEmpty()) {
        // A converted document goes beside the file it came from, under that file's name.
        const QFileInfo source(m_sourcePath);
        dialog.setDirectory(source.absolutePath());
        dialog.selectFile(source.completeBaseName() + QStringLiteral(".pdf"));
    } else {
        dialog.selectFile(displayName() + QStringLiteral(".pdf"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void DocumentWindow::saveAs(std::function<void(bool)> done) {
    // Refused before a path is asked for, with the reason.
    if (!canSave())
        return saveTo(m_filePath, std::move(done));
    if (const auto path = askSavePath())
        return saveTo(*path, std::move(done));
    if (done)
        done(false);
}

void DocumentWindow::saveTo(const QString& path, std::function<void(bool)> done) {
    if (!canSave()) {
        if (!m_saving)
            showAlert(this, tr("A document with no pages cannot be saved."),
                      tr("Add pages to it, or close it without saving."));
        if (done)
            done(false);
        return;
    }
    m_saving = true;
    emit savingChanged(true);
    // What the bytes will hold: this PDF at this revision. Every edit of any kind bumps the revision.
    PendingSave save{path, m_document->pdfDocument(), m_document->pdfDocument()->revision(), std::move(done)};
    // Only the window's own file is held to what it was; another file chosen in Save As is the user's word.
    const bool ownFile = !m_filePath.isEmpty() && QFileInfo(path) == QFileInfo(m_filePath);
    if (!ownFile && save.pdf->isProtectionDamaged()) {
        // Its unprotected copy helps only where the pages' content can be read without the password.
        showAlert(this, tr("“%1” could not be saved.").arg(QFileInfo(path).fileName()),
                  save.pdf->isContentDamaged()
                      ? tr("The protected document is damaged and no password can decrypt its pages, so it "
                           "cannot be saved.")
                      : tr("The protected document is damaged and can only be saved as an unprotected copy, "
                           "with Remove Password (Decrypt)… in the page tools."));
        return endSave(save, false);
    }
    if (ownFile && save.pdf->isContentDamaged()) {
        showAlert(
            this, tr("“%1” could not be saved.").arg(QFileInfo(path).fileName()),
            tr("The document is damaged and its pages’ content cannot be read, so it cannot be saved over."));
        return endSave(save, false);
    }
    write(std::move(save), m_document->snapshotWriter(), ownFile ? m_fileIdentity : std::nullopt);
}

void DocumentWindow::write(PendingSave save, document::PDFEditorDocument::FileWriter writer,
                           std::optional<FileIdentity> expected) {
    m_cover = std::make_unique<SaveProgressCover>(*centralWidget(), QFileInfo(save.path).fileName());
    DocumentFile::save(save.path, std::move(writer), expected, this,
                       [this, save](DocumentFile::WriteResult result) {
                           m_cover.reset();
                           switch (result.status) {
                           case DocumentFile::WriteResult::Status::written:
                               return saved(save, result.identity);
                           case DocumentFile::WriteResult::Status::changedOnDisk:
                               return askAboutChangedFile(save);
                           case DocumentFile::WriteResult::Status::failed:
                               return reportSaveFailure(save, result.reason);
                           }
                       });
}

void DocumentWindow::reportSaveFailure(const PendingSave& save, const QString& reason) {
    const QString title = tr("“%1” could not be saved.").arg(QFileInfo(save.path).fileName());
    // Damaged protection may be found only by the save itself: the alert names the one way left. A file
    // that opened without asking for a password was not counted as protected then, so the page tools would
    // still hold that way shut.
    if (save.pdf->isProtectionDamaged() && save.pdf == m_document->pdfDocument())
        m_document->setWasPasswordProtected(true);
    if (save.pdf->isProtectionDamaged() && !save.pdf->isContentDamaged()) {
        showAlert(
            this, title,
            tr("%1 Remove Password (Decrypt)… in the page tools saves an unprotected copy.").arg(reason));
        return endSave(save, false);
    }
    // A place that cannot take the file (a read-only folder, a full disk) is no dead end: another may.
    QMessageBox* alert = showAlert(this, title, reason);
    QPushButton* saveAsButton = alert->addButton(tr("Save As…"), QMessageBox::AcceptRole);
    connect(alert, &QMessageBox::finished, this, [this, alert, saveAsButton] {
        if (alert->clickedButton() == saveAsButton)
            saveAs();
    });
    endSave(save, false);
}

void DocumentWindow::saved(const PendingSave& save, std::optional<FileIdentity> identity) {
    // An edit made after the bytes were taken is not in the file; what the save itself put in is.
    if (m_document->pdfDocument() == save.pdf &&
        save.pdf->revision() == save.pdf->revisionSaved(save.revision)) {
        m_editedWithoutUndo = false;
        m_undoManager.setClean();
    }
    setFilePath(save.path);
    setFileOnDisk(m_filePath, identity);
    ui::RecentDocuments::note(m_filePath);
    endSave(save, true);
}

void DocumentWindow::askAboutChangedFile(PendingSave save) {
    auto* prompt =
        new QMessageBox(QMessageBox::Warning, windowTitle(),
                        tr("“%1” was changed by another application.").arg(QFileInfo(save.path).fileName()),
                        QMessageBox::NoButton, this);
    prompt->setObjectName(QStringLiteral("changedOnDiskPrompt"));
    prompt->setInformativeText(tr("Overwrite replaces its version with yours; Save As… keeps both."));
    QPushButton* overwrite = prompt->addButton(tr("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = prompt->addButton(tr("Save As…"), QMessageBox::AcceptRole);
    QPushButton* cancel = prompt->addButton(tr("Cancel"), QMessageBox::RejectRole);
    prompt->setDefaultButton(cancel);
    prompt->setEscapeButton(cancel);
    ui::sizeAlertToText(*prompt);
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowModality(Qt::WindowModal);
    connect(prompt, &QMessageBox::finished, this, [this, prompt, overwrite, saveAs, save]() mutable {
        QAbstractButton* choice = prompt->clickedButton();
        // The copy is made again where the answer sends it: a large document is never held in memory.
        if (choice == overwrite)
            return write(std::move(save), m_document->snapshotWriter(), std::nullopt);
        if (choice == saveAs) {
            if (const auto path = askSavePath()) {
                save.path = *path;
                return write(std::move(save), m_document->snapshotWriter(), std::nullopt);
            }
        }
        endSave(save, false);
    });
    prompt->open();
}

void DocumentWindow::endSave(const PendingSave& save, bool saved) {
    m_saving = false;
    emit savingChanged(false);
    updateFileNotice();
    if (save.done)
        save.done(saved);
    // A close that waited for this save goes on, or does not happen.
    if (std::exchange(m_closeWhenSaved, false)) {
        if (saved)
            close();
        else
            finishClose(false);
    }
}

void DocumentWindow::setFileOnDisk(const QString& path, std::optional<FileIdentity> identity) {
    m_fileIdentity = identity;
    m_fileWatch.setPath(path);
    updateFileNotice();
}

void DocumentWindow::makeFileNoticeBar() {
    m_noticeBar = new QToolBar(this);
    m_noticeBar->setObjectName(QStringLiteral("fileNotice"));
    m_noticeBar->setMovable(false);
    m_noticeBar->setFloatable(false);
    m_noticeBar->toggleViewAction()->setEnabled(false);
    m_noticeBar->setAutoFillBackground(true);
    QPalette tint = m_noticeBar->palette();
    tint.setColor(QPalette::Window, ui::Color::markerAmber().lighter(160));
    m_noticeBar->setPalette(tint);
    m_notice = new QLabel(m_noticeBar);
    m_notice->setContentsMargins(8, 4, 8, 4);
    m_noticeBar->addWidget(m_notice);
    addToolBar(Qt::TopToolBarArea, m_noticeBar);
    m_noticeBar->hide();
}

QString DocumentWindow::fileNotice() const {
    return m_noticeBar->isHidden() ? QString() : m_notice->text();
}

void DocumentWindow::updateFileNotice() {
    const auto onDisk = m_fileIdentity ? FileIdentity::ofPath(m_filePath) : std::nullopt;
    QString notice;
    if (m_fileIdentity && !onDisk)
        notice = tr("“%1” was deleted or moved by another application. Your changes are kept here; "
                    "saving writes the file again.")
                     .arg(displayName());
    else if (m_fileIdentity && *onDisk != *m_fileIdentity)
        notice = tr("“%1” was changed by another application. Your changes are kept here; saving asks "
                    "before replacing it.")
                     .arg(displayName());
    m_notice->setText(notice);
    m_noticeBar->setVisible(!notice.isEmpty());
}

void DocumentWindow::openInPlace(const QString& path) {
    if (m_controller.bringForward(path))
        return;
    auto progress = std::make_shared<OpenProgress>(QFileInfo(path).fileName(), this);
    DocumentFile::read(path, this, [this, path, progress](DocumentFile::ReadResult read) mutable {
        progress.reset();
        if (!read)
            return m_controller.showOpenFailure(path, read.error());
        auto& opened = read.value();
        // A locked file asks for its password before it replaces anything; cancelling changes nothing.
        const bool unlocked = document::PDFUnlocker::promptAndUnlock(
            *opened.document->pdfDocument(), [this](bool afterWrongPassword) {
                return ui::PasswordPromptDialog::ask(this, afterWrongPassword);
            });
        if (!unlocked)
            return;
        m_replacingDocument = true;
        m_document->setPdfDocument(opened.document->pdfDocument());
        m_document->setWasPasswordProtected(opened.document->wasPasswordProtected());
        m_replacingDocument = false;
        m_undoManager.removeAllActions();
        m_undoManager.setClean();
        m_editedWithoutUndo = false;
        setFilePath(path);
        setFileOnDisk(m_filePath, opened.identity);
        ui::RecentDocuments::note(m_filePath);
        emit documentReplaced();
        warnAboutDamage();
    });
}

namespace {

// What the window says of a damaged document at open, in one alert: what is wrong, and what the user can and
// cannot do with it. Empty when there is nothing to say.
std::pair<QString, QString> damageAlert(const pdf::Document& pdf, const QString& name, int unreadable) {
    const QString blank =
        unreadable == 1
            ? DocumentWindow::tr("1 page could not be read. It is shown blank in its place.")
            : DocumentWindow::tr("%1 pages could not be read. They are shown blank in their places.")
                  .arg(unreadable);
    // An unprotected copy is pointed to only where it can hold the pages' content.
    if (pdf.isProtectionDamaged()) {
        QString message =
            pdf.isContentDamaged()
                ? DocumentWindow::tr(
                      "The file identifier that its password needs is lost with the damaged end "
                      "of the file, so no password can decrypt it and its pages’ content cannot "
                      "be read: it cannot be saved over and opens read-only.")
                : DocumentWindow::tr(
                      "The file identifier that its password needs is lost with the damaged end "
                      "of the file, so no password can decrypt it: it cannot be saved over and "
                      "opens read-only. Remove Password (Decrypt)… in the page tools saves an "
                      "unprotected copy.");
        if (unreadable > 0)
            message += QLatin1Char(' ') + blank;
        return {DocumentWindow::tr("“%1” is a damaged protected document.").arg(name), message};
    }
    if (pdf.isContentDamaged()) {
        QString message =
            DocumentWindow::tr("The document is damaged and its pages’ content cannot be read, so "
                               "it cannot be saved over and opens read-only.");
        if (unreadable > 0)
            message += QLatin1Char(' ') + blank;
        return {DocumentWindow::tr("“%1” is damaged.").arg(name), message};
    }
    if (unreadable > 0)
        return {DocumentWindow::tr("“%1” is damaged.").arg(name), blank};
    return {};
}

} // namespace

void DocumentWindow::warnAboutDamage() {
    const QString name = QFileInfo(m_filePath).fileName();
    // What is known at once is said at once. Counting the unreadable pages reads every page object, a while
    // on a long file: a worker counts, and what it finds goes into the same alert while it is open, so the
    // window says everything in one place. Blank pages then stand in for the unreadable ones, and pages that
    // only the file's objects held take their places: the views read the pages again.
    std::shared_ptr<pdf::Document> counted = m_document->pdfDocument();
    QPointer<QMessageBox> alert;
    if (const auto [title, message] = damageAlert(*counted, name, 0); !title.isEmpty())
        alert = showAlert(this, title, message);
    if (!counted->isLocked())
        return countUnreadablePages(counted, name, alert);
    // A locked document's pages cannot be read before its password unlocks it: they are counted then.
    auto* untilUnlocked = new QObject(this);
    connect(m_document.get(), &document::PDFEditorDocument::changed, untilUnlocked,
            [this, counted, name, alert, untilUnlocked] {
                if (m_document->pdfDocument() == counted && counted->isLocked())
                    return;
                untilUnlocked->deleteLater();
                if (m_document->pdfDocument() == counted)
                    countUnreadablePages(counted, name, alert);
            });
}

void DocumentWindow::countUnreadablePages(const std::shared_ptr<pdf::Document>& counted, const QString& name,
                                          const QPointer<QMessageBox>& alert) {
    const quint64 revision = counted->revision();
    platform::inBackground<int>([counted] { return counted->unreadablePageCount(); }, this,
                                [this, counted, name, revision, alert](int unreadable) {
                                    if (m_document->pdfDocument() != counted)
                                        return;
                                    if (counted->revision() != revision)
                                        m_document->announceChange();
                                    if (unreadable == 0)
                                        return;
                                    const auto [title, message] = damageAlert(*counted, name, unreadable);
                                    if (!alert)
                                        return void(showAlert(this, title, message));
                                    alert->setInformativeText(message);
                                    ui::sizeAlertToText(*alert);
                                });
}

void DocumentWindow::tellPageTooLarge(int pageIndex) {
    const std::shared_ptr<pdf::Document> pdf = m_document->pdfDocument();
    if (pageIndex < 0 || pageIndex >= pdf->pageCount())
        return;
    if (m_tooLarge.serial != pdf->serial())
        m_tooLarge = {pdf->serial(), {}, {}, false};
    m_tooLarge.pages.insert(pdf->page(pageIndex).objectNumber());
    const int pages = int(m_tooLarge.pages.size());
    const QString message =
        pages == 1 ? tr("1 page is too large to draw. It is shown blank in its place; saving keeps it as the "
                        "file holds it.")
                   : tr("%1 pages are too large to draw. They are shown blank in their places; saving keeps "
                        "them as the file holds them.")
                         .arg(pages);
    if (m_tooLarge.alert) {
        m_tooLarge.alert->setInformativeText(message);
        return ui::sizeAlertToText(*m_tooLarge.alert);
    }
    // One alert tells of them all: pages found after it was dismissed are not told of again.
    if (std::exchange(m_tooLarge.told, true))
        return;
    m_tooLarge.alert = showAlert(this, tr("“%1” is damaged.").arg(displayName()), message);
}

void DocumentWindow::requestClose(std::function<void(bool)> done) {
    m_closeCallback = std::move(done);
    close();
}

void DocumentWindow::finishClose(bool closed) {
    if (auto callback = std::exchange(m_closeCallback, nullptr))
        callback(closed);
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (m_saving) {
        // The write in progress finishes first; the window closes when it succeeds.
        m_closeWhenSaved = true;
        return event->ignore();
    }
    // A document without a file whose assistant holds a conversation is asked about as an edited one: saving
    // it is what keeps the conversation.
    const Content* content = qobject_cast<const Content*>(centralWidget());
    const bool conversationAtStake =
        content && content->workspace() && content->workspace()->holdsUnsavedConversation();
    if (m_closeApproved || !(isDocumentEdited() || conversationAtStake)) {
        event->accept();
        emit closed();
        return finishClose(true);
    }
    event->ignore();
    askToSave();
}

void DocumentWindow::askToSave() {
    if (m_closePrompt)
        return;
    m_closePrompt =
        new QMessageBox(QMessageBox::Warning, windowTitle(),
                        tr("Do you want to save the changes made to the document “%1”?").arg(displayName()),
                        QMessageBox::NoButton, this);
    m_closePrompt->setInformativeText(tr("Your changes will be lost if you don’t save them."));
    QPushButton* saveButton = m_closePrompt->addButton(tr("Save"), QMessageBox::AcceptRole);
    QPushButton* discardButton = m_closePrompt->addButton(tr("Don’t Save"), QMessageBox::DestructiveRole);
    m_closePrompt->addButton(tr("Cancel"), QMessageBox::RejectRole);
    m_closePrompt->setDefaultButton(saveButton);
    ui::sizeAlertToText(*m_closePrompt);
    m_closePrompt->setAttribute(Qt::WA_DeleteOnClose);
    m_closePrompt->setWindowModality(Qt::WindowModal);
    connect(m_closePrompt, &QMessageBox::finished, this, [this, saveButton, discardButton] {
        QAbstractButton* choice = m_closePrompt->clickedButton();
        m_closePrompt = nullptr;
        const auto closeNow = [this] {
            m_closeApproved = true;
            close();
        };
        if (choice == discardButton)
            return closeNow();
        if (choice != saveButton)
            return finishClose(false);
        save([this, closeNow](bool saved) {
            if (saved)
                closeNow();
            else
                finishClose(false);
        });
    });
    m_closePrompt->open();
}

} // namespace zepla::app
