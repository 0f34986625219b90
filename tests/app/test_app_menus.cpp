// The menus of document and landing windows: their items and shortcuts, and Undo and Redo bound to the
// window's own undo history.
#include "LandingTestSupport.h"
#include "ShellFixture.h"
#include "app/DocumentWindow.h"
#include "app/WelcomeWindow.h"
#include "ui/assistant/AssistantPanel.h"
#include "ui/landing/RecentDocuments.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/ContentView.h"
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

using namespace zepla;

namespace {

// Looks up an action by menu title, then by item text or submenu title, returning null when
// nothing matches. Only the menu bar's menus and their direct items are searched, so Open Recent
// is found by its submenu's title but the entries inside it are not.
QAction* item(QMainWindow* window, const QString& menuTitle, const QString& text) {
    for (QAction* menuAction : window->menuBar()->actions()) {
        // The menu title's '&' markers are removed, so "&File" matches "File". Item texts are
        // compared as they stand, so a row naming an item whose text carries a mnemonic would need
        // its '&'.
        if (menuAction->text().remove('&') != menuTitle)
            continue;
        for (QAction* action : menuAction->menu()->actions())
            if (action->text() == text || (action->menu() && action->menu()->title() == text))
                return action;
    }
    // Null when no menu has the title or none of its items matches. Several tests call members on
    // the result without checking it.
    return nullptr;
}

} // namespace

// Each test builds its own ShellFixture, so windows and controllers never carry from one test to
// the next. The recent list does carry over, which is why tests that read it clear it first.
class TestAppMenus : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test and before any ShellFixture writes its default-viewer
    // answer to the user settings.
    void initTestCase() { usePrivatePreferences(); }
    // Runs after every test function and every data row, so an alert left open by a failing row
    // cannot sit over the next one.
    void cleanup() { closeAlerts(); }

    // Columns: the menu title, the item text, the expected shortcut ("" is an empty key sequence,
    // meaning no shortcut), and whether the item is enabled on a freshly made window with no
    // pages.
    void itemsAndShortcuts_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("new") << "File"
                             << "New"
                             << "Ctrl+N" << true;
        QTest::newRow("open") << "File"
                              << "Open…"
                              << "Ctrl+O" << true;
        // A submenu, matched through its menu's title, so its empty shortcut and enabled state are
        // those of the submenu's own action.
        QTest::newRow("open recent") << "File"
                                     << "Open Recent"
                                     << "" << true;
        QTest::newRow("close") << "File"
                               << "Close"
                               << "Ctrl+W" << true;
        // A new window's document has no pages: there is nothing to save yet.
        QTest::newRow("save") << "File"
                              << "Save"
                              << "Ctrl+S" << false;
        QTest::newRow("save as") << "File"
                                 << "Save As…"
                                 << "Ctrl+Shift+S" << false;
        QTest::newRow("quit") << "File"
                              << "Quit"
                              << "Ctrl+Q" << true;
        // Undo and Redo start disabled because the new window's history is empty.
        QTest::newRow("undo") << "Edit"
                              << "Undo"
                              << "Ctrl+Z" << false;
        QTest::newRow("redo") << "Edit"
                              << "Redo"
                              << "Ctrl+Shift+Z" << false;
        QTest::newRow("settings") << "Edit"
                                  << "Settings…"
                                  << "Ctrl+," << true;
        // Disabled on the page-less window. The two toggle tests below find these items enabled
        // once a PDF is open and the View menu is about to show.
        QTest::newRow("sidebar") << "View"
                                 << "Toggle Sidebar"
                                 << "Ctrl+Alt+S" << false;
        QTest::newRow("assistant") << "View"
                                   << "Toggle Assistant"
                                   << "Ctrl+K" << false;
        QTest::newRow("about") << "Help"
                               << "About Zepla"
                               << "" << true;
        QTest::newRow("updates") << "Help"
                                 << "Check for Updates…"
                                 << "" << false;
    }
    void itemsAndShortcuts() {
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        ShellFixture shell;
        app::DocumentWindow* window = shell.controller().newDocument();
        QAction* action = item(window, menu, text);
        QVERIFY(action);
        // The expected text is parsed as a portable key sequence, so the comparison does not
        // depend on how the platform spells the keys.
        QCOMPARE(action->shortcut(), QKeySequence(shortcut));
        QCOMPARE(action->isEnabled(), enabled);
    }

    void toggleSidebarShowsAndHidesThePageSidebarOfAWorkspace() {
        ShellFixture shell;
        const QString path = shell.write("pages.pdf");
        shell.controller().openDocument(path);
        // openDocument returns before the window exists; the check polls until the controller
        // knows the path.
        QTRY_VERIFY(shell.controller().documentFor(path));
        app::DocumentWindow* window = shell.controller().documentFor(path);
        auto* content = qobject_cast<ui::ContentView*>(window->centralWidget());
        QVERIFY(content && content->workspace());
        QAction* toggle = item(window, "View", "Toggle Sidebar");
        // The View menu's aboutToShow is emitted by hand, as opening the menu would emit it. The
        // next check relies on this to find the toggle enabled.
        emit qobject_cast<QMenu*>(toggle->parent())->aboutToShow();
        QVERIFY(toggle->isEnabled());
        // The thumbnails start shown: the first trigger hides them and the second shows them
        // again.
        toggle->trigger();
        QVERIFY(!content->workspace()->showThumbnails());
        toggle->trigger();
        QVERIFY(content->workspace()->showThumbnails());
    }

    void toggleAssistantShowsAndHidesTheAssistantPanelOfAWorkspace() {
        ShellFixture shell;
        const QString path = shell.write("heron.pdf");
        shell.controller().openDocument(path);
        QTRY_VERIFY(shell.controller().documentFor(path));
        app::DocumentWindow* window = shell.controller().documentFor(path);
        auto* content = qobject_cast<ui::ContentView*>(window->centralWidget());
        QVERIFY(content && content->workspace());
        QAction* toggle = item(window, "View", "Toggle Assistant");
        emit qobject_cast<QMenu*>(toggle->parent())->aboutToShow();
        QVERIFY(toggle->isEnabled());
        // The assistant starts hidden, the reverse of the sidebar. Once shown, the workspace's
        // panel must be an AssistantPanel.
        toggle->trigger();
        QVERIFY(content->workspace()->showAssistant());
        QVERIFY(qobject_cast<ui::AssistantPanel*>(content->workspace()->assistantPanel()));
        toggle->trigger();
        QVERIFY(!content->workspace()->showAssistant());
    }

    // Two windows, with the edit registered only in the first, so the second's Undo staying
    // disabled shows that each menu follows its own window's history.
    void undoAndRedoWorkOnTheWindowsOwnHistory() {
        ShellFixture shell;
        app::DocumentWindow* first = shell.controller().newDocument();
        app::DocumentWindow* second = shell.controller().newDocument();
        int value = 0;
        std::function<void(int)> set = [&](int next) {
            const int before = value;
            value = next;
            // Undoing calls set(0), which registers set(1) while the undo runs. That registration
            // is what enables Redo. The lambda captures `set` and `value` by reference, and both
            // live until the test returns.
            first->undoManager().registerUndo(first, [&, before] { set(before); });
        };
        set(1);
        // Polled, since the item's enabled state may change only after events are processed.
        QTRY_VERIFY(item(first, "Edit", "Undo")->isEnabled());
        QVERIFY(!item(second, "Edit", "Undo")->isEnabled());
        item(first, "Edit", "Undo")->trigger();
        QCOMPARE(value, 0);
        QVERIFY(item(first, "Edit", "Redo")->isEnabled());
        item(first, "Edit", "Redo")->trigger();
        QCOMPARE(value, 1);
    }

    // An empty window (File ▸ New) writes nothing, keeps its title and stays off the recent list; a PDF
    // opened into it can be saved.
    void emptyWindowSavesNothingUntilItHasPages() {
        ShellFixture shell;
        // The recent list outlives each ShellFixture, so it is cleared before the check that the
        // empty window leaves it empty.
        ui::RecentDocuments::clear();
        app::DocumentWindow* window = shell.controller().newDocument();
        const QString title = window->windowTitle();
        for (const char* text : {"Save", "Save As…"})
            QVERIFY(!item(window, "File", text)->isEnabled());
        // As the unsaved-changes prompt would save it.
        const QString target = shell.dir.filePath("empty.pdf");
        // saveTo answers through its callback, which may run later. The optional tells "not
        // answered yet" apart from "failed".
        std::optional<bool> saved;
        window->saveTo(target, [&](bool ok) { saved = ok; });
        QTRY_VERIFY(saved.has_value());
        QVERIFY(!*saved);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(window->windowTitle(), title);
        QVERIFY(ui::RecentDocuments::paths().isEmpty());

        // The PDF loads into the same window. Save becomes enabled once the window has pages,
        // polled for the same reason as Undo above.
        window->openInPlace(shell.write("pages.pdf"));
        QTRY_VERIFY(item(window, "File", "Save")->isEnabled());
        QVERIFY(item(window, "File", "Save As…")->isEnabled());
    }

    void landingWindowHasNoDocumentCommands() {
        ShellFixture shell;
        // Launching with no files shows the landing window, whose menus offer New but no Save or
        // Undo.
        shell.app->launch({});
        QTRY_VERIFY(shell.delegate().welcomeWindow());
        app::WelcomeWindow* landing = shell.delegate().welcomeWindow();
        for (const char* text : {"Save", "Save As…"})
            QVERIFY(!item(landing, "File", text)->isEnabled());
        QVERIFY(!item(landing, "Edit", "Undo")->isEnabled());
        QVERIFY(item(landing, "File", "New")->isEnabled());
    }

    // The settings window has no menu bar, yet takes the keys every window takes: Ctrl+W and Escape close
    // it, Ctrl+Q quits.
    void theSettingsWindowTakesTheWindowKeys() {
        ShellFixture shell;
        shell.app->launch({});
        QTRY_VERIFY(shell.delegate().welcomeWindow());
        QAction* settings = item(shell.delegate().welcomeWindow(), "Edit", "Settings…");
        // Triggers the item and takes the shared settings view. It returns null if the window does
        // not become active in time. The QPointer turns null once the view is deleted, so a view
        // that is only hidden would fail the check below.
        const auto openSettings = [settings] {
            settings->trigger();
            QPointer<ui::SettingsView> view = ui::SettingsView::showShared();
            return QTest::qWaitForWindowActive(view) ? view : nullptr;
        };
        for (const QKeySequence& keys : {QKeySequence("Ctrl+W"), QKeySequence(Qt::Key_Escape)}) {
            QPointer<ui::SettingsView> view = openSettings();
            QVERIFY(view);
            // The keys go to the focused widget when there is one, as typing would, or else to the
            // view itself.
            QTest::keySequence(view->focusWidget() ? view->focusWidget() : view.get(), keys);
            QTRY_VERIFY2(view.isNull(), qPrintable(keys.toString()));
        }
        QPointer<ui::SettingsView> view = openSettings();
        QVERIFY(view);
        // Ctrl+Q starts quitting at once. The view is then closed by hand, since it is still open.
        QTest::keySequence(view->focusWidget() ? view->focusWidget() : view.get(), QKeySequence("Ctrl+Q"));
        QVERIFY(shell.controller().isTerminating());
        view->close();
    }

    void openRecentListsTheRecentFilesAndGreysOutVanishedOnes() {
        ShellFixture shell;
        ui::RecentDocuments::clear();
        const QString present = shell.write("present.pdf");
        // vanished.pdf is noted but never written, and is noted before present.pdf, so the newer
        // present.pdf comes first in the menu.
        ui::RecentDocuments::note(shell.dir.filePath("vanished.pdf"));
        ui::RecentDocuments::note(present);
        app::DocumentWindow* window = shell.controller().newDocument();
        QMenu* recent = item(window, "File", "Open Recent")->menu();
        emit recent->aboutToShow();
        const QList<QAction*> actions = recent->actions();
        QCOMPARE(actions[0]->text(), QStringLiteral("present.pdf"));
        QVERIFY(actions[0]->isEnabled());
        // Only the start is checked, since the label of a missing file carries more after its
        // name.
        QVERIFY(actions[1]->text().startsWith("vanished.pdf"));
        QVERIFY(!actions[1]->isEnabled());

        actions[0]->trigger();
        QTRY_VERIFY(shell.controller().documentFor(present));
        // The last entry is the one that empties the list.
        recent->actions().constLast()->trigger(); // Clear Menu
        QVERIFY(ui::RecentDocuments::paths().isEmpty());
    }

    // Files of one name tell their folders; a name too long for the menu is shortened in its middle.
    void openRecentTellsSameNamedFilesApartAndShortensLongNames() {
        ShellFixture shell;
        ui::RecentDocuments::clear();
        // "Work & Play" holds an ampersand, which a menu would read as a mnemonic unless it is
        // doubled.
        QVERIFY(QDir(shell.dir.path()).mkpath("Holiday") && QDir(shell.dir.path()).mkpath("Work & Play"));
        const QString longName = QString(240, u'x') + ".pdf";
        // Noted in this order, so the menu lists them newest first: the long name, then Work &
        // Play, then Holiday.
        for (const QString& name : {QString("Holiday/photo.pdf"), QString("Work & Play/photo.pdf"), longName})
            ui::RecentDocuments::note(shell.write(name));
        app::DocumentWindow* window = shell.controller().newDocument();
        QMenu* recent = item(window, "File", "Open Recent")->menu();
        emit recent->aboutToShow();
        const QList<QAction*> actions = recent->actions();
        const QString longText = actions[0]->text();
        // The 244-character name must come down to 64 characters or fewer, keep its ending, and
        // show '…' where its middle was cut.
        QVERIFY2(longText.size() <= 64 && longText.endsWith("xxx.pdf") && longText.contains(u'…'),
                 qPrintable(longText));
        QVERIFY2(labelNamesFolder(actions[1]->text(), "photo.pdf", shell.dir.filePath("Work && Play"),
                                  "Work && Play"),
                 qPrintable(actions[1]->text()));
        QVERIFY2(labelNamesFolder(actions[2]->text(), "photo.pdf", shell.dir.filePath("Holiday"), "Holiday"),
                 qPrintable(actions[2]->text()));
        // The tooltip is the full path with a single '&', since only the label is escaped for the
        // menu.
        QCOMPARE(actions[1]->toolTip(), shell.dir.filePath("Work & Play/photo.pdf"));
    }
};

QTEST_MAIN(TestAppMenus)
#include "test_app_menus.moc"
