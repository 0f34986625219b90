/*
 * Shows a one-time modal offer to make Zepla the default PDF viewer. promptIfNeeded asks the
 * handler whether Zepla already is the default and, if not, passes to showWhenNoOtherAlert, which
 * waits until no other dialog is on screen before showing the offer. The offer carries kOfferName
 * as its object name, which is how visibleOffer finds it and otherAlert tells it apart. Either
 * answer sets the prompted flag in the user settings.
 */
#include "app/DefaultPDFPrompt.h"

#include "core/DefaultPDFHandler.h"
#include "core/Settings.h"
#include "core/Wording.h"
#include "ui/theme/DialogSizing.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace zepla::app::DefaultPDFPrompt {

namespace {

namespace Handler = platform::DefaultPDFHandler;

// Object name given to the offer box, matched by otherAlert and visibleOffer among the top-level
// widgets.
const QString kOfferName = QStringLiteral("defaultPDFViewerOffer");

bool wasAnswered() {
    return platform::userSettings()->value(QLatin1String(Handler::hasPromptedKey), false).toBool();
}

void showOffer() {
    auto* box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Zepla"),
                        QApplication::translate("DefaultPDFPrompt", "Make Zepla Your Default PDF Viewer?"));
    box->setObjectName(kOfferName);
    box->setInformativeText(platform::adaptWording(QApplication::translate(
        "DefaultPDFPrompt", "PDFs will open in Zepla automatically when you double-click "
                            "them in Finder, Mail, or anywhere else.")));
    QPushButton* setAsDefault = box->addButton(QApplication::translate("DefaultPDFPrompt", "Set as Default"),
                                               QMessageBox::AcceptRole);
    box->addButton(QApplication::translate("DefaultPDFPrompt", "Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(setAsDefault);
    ui::sizeAlertToText(*box);
    // The box deletes itself when closed, so the pointer captured below is valid only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // Runs for either button and for a window closed unanswered, so every outcome sets and syncs
    // the flag; only the accept button asks the handler to change the default.
    QObject::connect(box, &QMessageBox::finished, box, [box, setAsDefault] {
        const auto settings = platform::userSettings();
        settings->setValue(QLatin1String(Handler::hasPromptedKey), true);
        settings->sync();
        if (box->clickedButton() == setAsDefault)
            Handler::setAsDefault();
    });
    box->show();
}

// An alert or other dialog of the user's on screen (an error met at launch, say), or null.
QDialog* otherAlert() {
    // The active modal dialog comes first; a visible message box that is not modal also counts.
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        modal && modal->objectName() != kOfferName)
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->isVisible() && box->objectName() != kOfferName)
            return box;
    return nullptr;
}

// The offer is modal: shown over another alert it would block that alert, so it waits until none is left.
void showWhenNoOtherAlert() {
    // Checked again because the offer may have been answered or shown while this call waited.
    if (wasAnswered() || visibleOffer())
        return;
    if (QDialog* alert = otherAlert()) {
        QObject::connect(
            alert, &QDialog::finished, qApp, [] { QTimer::singleShot(0, qApp, showWhenNoOtherAlert); },
            Qt::SingleShotConnection);
        return;
    }
    showOffer();
}

} // namespace

void promptIfNeeded() {
    if (wasAnswered() || visibleOffer())
        return;
    Handler::queryIsDefault([](bool isDefault) {
        if (!isDefault)
            showWhenNoOtherAlert();
    });
}

QMessageBox* visibleOffer() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == kOfferName && box->isVisible())
            return box;
    return nullptr;
}

} // namespace zepla::app::DefaultPDFPrompt
