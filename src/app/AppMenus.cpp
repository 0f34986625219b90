/*
 * Builds the menu bar of a window: File, Edit, View and Help menus, wired to the document
 * controller, the window's own document when there is one, the window's central widget and the
 * updater. With a null document, Save, Save As, Undo and Redo stay disabled and no document signal
 * is connected. Items tied to a document follow its signals and those of its undo manager, so
 * their enabled state stays current without rebuilding the menus. The View items reach the content
 * by method name at run time, so content without those methods leaves them disabled.
 */
#include "app/AppMenus.h"

#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "app/FileLabels.h"
#include "app/UpdaterController.h"
#include "ui/landing/RecentDocuments.h"
#include "ui/settings/SettingsView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace zepla::app::AppMenus {

namespace {

// An empty key sequence, the default, leaves the item without a shortcut.
QAction* add(QMenu* menu, const QString& text, const QKeySequence& shortcut = {}) {
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    return action;
}

// Rebuilt each time it opens, from the list in the preferences; a file that has gone is listed but greyed
// out. Files of the same name show their folders; long names are shortened, the whole path is the tooltip.
void fillOpenRecent(QMenu* menu, DocumentController& controller) {
    // Clearing first keeps each opening from adding a second copy of the list; the actions added
    // below are the menu's own, so they and their connections go with it.
    menu->clear();
    const QStringList paths = ui::RecentDocuments::paths();
    // Labels are read by the same index as paths, so there must be one label per path, in the same
    // order.
    const QStringList labels = FileLabels::distinguishingLabels(paths, FileLabels::menuLength);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // Checked at each opening, so a file that reappears is enabled again the next time the
        // menu shows.
        const bool present = QFileInfo::exists(path);
        // A menu takes "&" for the mnemonic that follows it.
        QString text = QString(labels[i]).replace(u'&', QStringLiteral("&&"));
        if (!present)
            text = QMenu::tr("%1 (not found)").arg(text);
        QAction* action = menu->addAction(text);
        action->setToolTip(path);
        action->setEnabled(present);
        // The path is captured by value, so each item opens its own file whatever the list holds
        // later.
        QObject::connect(action, &QAction::triggered, &controller,
                         [&controller, path] { controller.openDocument(path); });
    }
    if (!paths.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(QMenu::tr("Clear Menu"));
    clear->setEnabled(!paths.isEmpty());
    // Only the stored list is emptied; the menu shows the change on its next opening, when it is
    // rebuilt.
    QObject::connect(clear, &QAction::triggered, [] { ui::RecentDocuments::clear(); });
}

void fileMenu(QMainWindow& window, DocumentController& controller, DocumentWindow* document) {
    QMenu* menu = window.menuBar()->addMenu(QMenu::tr("&File"));
    QObject::connect(add(menu, QMenu::tr("New"), QKeySequence::New), &QAction::triggered, &controller,
                     [&controller] { controller.newDocument(); });
    QObject::connect(add(menu, QMenu::tr("Open…"), QKeySequence::Open), &QAction::triggered, &controller,
                     [&controller, &window] { controller.runOpenDialog(&window); });
    QMenu* recent = menu->addMenu(QMenu::tr("Open Recent"));
    QObject::connect(recent, &QMenu::aboutToShow, recent,
                     [recent, &controller] { fillOpenRecent(recent, controller); });
    // Filled once now as well as on each showing, so the submenu is not empty before it first
    // opens.
    fillOpenRecent(recent, controller);
    menu->addSeparator();
    QObject::connect(add(menu, QMenu::tr("Close"), QKeySequence(QStringLiteral("Ctrl+W"))),
                     &QAction::triggered, &window, &QWidget::close);
    QAction* save = add(menu, QMenu::tr("Save"), QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* saveAs = add(menu, QMenu::tr("Save As…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    save->setEnabled(document && document->canSave());
    // Save As needs what Save needs, so it copies Save's state here and follows canSave below.
    saveAs->setEnabled(save->isEnabled());
    if (document) {
        QObject::connect(save, &QAction::triggered, document, [document] { document->save(); });
        QObject::connect(saveAs, &QAction::triggered, document, [document] { document->saveAs(); });
        // The menu is the context, so this connection ends when the menu does.
        QObject::connect(document, &DocumentWindow::canSaveChanged, menu, [save, saveAs, document] {
            save->setEnabled(document->canSave());
            saveAs->setEnabled(document->canSave());
        });
    }
    menu->addSeparator();
    QAction* quit = add(menu, QMenu::tr("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, &controller, &DocumentController::terminate);
}

void editMenu(QMainWindow& window, DocumentController& controller, DocumentWindow* document) {
    QMenu* menu = window.menuBar()->addMenu(QMenu::tr("&Edit"));
    QAction* undo = add(menu, QMenu::tr("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
    QAction* redo = add(menu, QMenu::tr("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    undo->setEnabled(false);
    redo->setEnabled(false);
    if (document) {
        // Taken once as a pointer so the refresh lambda and the connections below can share it.
        platform::UndoManager* undoManager = &document->undoManager();
        // A save in progress holds the document: undoing waits until it is done.
        const auto refresh = [undo, redo, undoManager, document] {
            undo->setEnabled(!document->isSaving() && undoManager->canUndo());
            redo->setEnabled(!document->isSaving() && undoManager->canRedo());
        };
        refresh();
        QObject::connect(undo, &QAction::triggered, undoManager, &platform::UndoManager::undo);
        QObject::connect(redo, &QAction::triggered, undoManager, &platform::UndoManager::redo);
        // The items depend on the undo manager and on the saving state, so each of the three
        // signals reruns the same refresh.
        QObject::connect(undoManager, &platform::UndoManager::canUndoChanged, menu, refresh);
        QObject::connect(undoManager, &platform::UndoManager::canRedoChanged, menu, refresh);
        QObject::connect(document, &DocumentWindow::savingChanged, menu, refresh);
    }
    menu->addSeparator();
    QAction* settings = add(menu, QMenu::tr("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")));
    settings->setMenuRole(QAction::PreferencesRole);
    // Found by name by views that open the settings, such as the assistant panel.
    settings->setObjectName(QStringLiteral("openSettings"));
    // Each trigger connects again; Qt::UniqueConnection keeps the shared view's quit request from
    // reaching terminate more than once.
    QObject::connect(settings, &QAction::triggered, &window, [&controller] {
        QObject::connect(ui::SettingsView::showShared(), &ui::SettingsView::quitRequested, &controller,
                         &DocumentController::terminate, Qt::UniqueConnection);
    });
    // The document's own request goes through the same action, so both paths open the settings the
    // same way.
    if (document)
        QObject::connect(document, &DocumentWindow::settingsRequested, settings, &QAction::trigger);
}

// A View item that calls `method` of the window's content, enabled while the content's `can` method says
// it can. The content binds the item's keys in the window itself (the workspace toolbar does), so the item
// shows them and takes them only while the menu has the keyboard, never competing with the content.
void addContentItem(QMenu* menu, QMainWindow& window, const QString& text, const QKeySequence& shortcut,
                    const char* method, const char* can) {
    QAction* item = add(menu, text, shortcut);
    item->setShortcutContext(Qt::WidgetShortcut);
    // The lookup needs the full signature and the call the bare name: "canToggleSidebar" is looked
    // up as "canToggleSidebar()".
    const QByteArray canSignature = QByteArray(can) + "()";
    // The content is fetched at each call, so a central widget replaced after the menus were built
    // is still the one asked.
    const auto contentCan = [&window, canSignature, can] {
        QWidget* content = window.centralWidget();
        bool able = false;
        // Checked first so content without the method counts as unable rather than failing the
        // call; a successful call that returns false also leaves the item disabled.
        return content && content->metaObject()->indexOfMethod(canSignature.constData()) >= 0 &&
               QMetaObject::invokeMethod(content, can, Q_RETURN_ARG(bool, able)) && able;
    };
    // Re-asked at every opening, since the content's answer can change between showings.
    QObject::connect(menu, &QMenu::aboutToShow, item, [item, contentCan] { item->setEnabled(contentCan()); });
    item->setEnabled(contentCan());
    // Asked again on trigger, since the content may have changed since the menu last showed.
    QObject::connect(item, &QAction::triggered, &window, [&window, contentCan, method] {
        if (contentCan())
            QMetaObject::invokeMethod(window.centralWidget(), method);
    });
}

// The sidebar and the assistant belong to the window's content; their items work while the content says it
// can toggle them.
void viewMenu(QMainWindow& window) {
    QMenu* menu = window.menuBar()->addMenu(QMenu::tr("&View"));
    addContentItem(menu, window, QMenu::tr("Toggle Sidebar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S),
                   "toggleSidebar", "canToggleSidebar");
    addContentItem(menu, window, QMenu::tr("Toggle Assistant"), QKeySequence(Qt::CTRL | Qt::Key_K),
                   "toggleAssistant", "canToggleAssistant");
}

void helpMenu(QMainWindow& window, UpdaterController& updater) {
    QMenu* menu = window.menuBar()->addMenu(QMenu::tr("&Help"));
    QAction* about = add(menu, QMenu::tr("About Zepla"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, &window, [&window] {
        QMessageBox::about(&window, QMenu::tr("About Zepla"),
                           QMenu::tr("<b>Zepla</b> %1<p>Highlight, draw, and ask AI about your PDFs.</p>")
                               .arg(QCoreApplication::applicationVersion()));
    });
    QAction* check = add(menu, QMenu::tr("Check for Updates…"));
    // Follows the updater from here on, through the signal connected next.
    check->setEnabled(updater.canCheckForUpdates());
    QObject::connect(&updater, &UpdaterController::canCheckForUpdatesChanged, check, &QAction::setEnabled);
    QObject::connect(check, &QAction::triggered, &updater, &UpdaterController::checkForUpdates);
}

} // namespace

void install(QMainWindow& window, DocumentController& controller, UpdaterController& updater,
             DocumentWindow* document) {
    // The order of the calls is the order of the menus in the bar: File, Edit, View, Help.
    fileMenu(window, controller, document);
    editMenu(window, controller, document);
    viewMenu(window);
    helpMenu(window, updater);
}

} // namespace zepla::app::AppMenus
