// The settings window on a preferences file and XDG folders of the test's own: its states, what it stores,
// and the default-viewer row against xdg-mime.
#include "TestWorld.h"
#include "Unprivileged.h"
#include "core/Settings.h"
#include "keys/APIKeyStore.h"
#include "ui/settings/SettingsView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

using namespace zepla;
using ai::APIProviderKind;

namespace {

QPushButton* button(ui::SettingsView& view, const QString& text) {
    for (QPushButton* candidate : view.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

QLineEdit* field(ui::SettingsView& view, const QString& placeholder) {
    for (QLineEdit* candidate : view.findChildren<QLineEdit*>())
        if (candidate->placeholderText() == placeholder)
            return candidate;
    return nullptr;
}

QString queryDefault() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {"query", "default", "application/pdf"});
    if (!query.waitForFinished(testsupport::hangGuardMs) || query.exitCode() != 0)
        return QStringLiteral("<xdg-mime failed>");
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

const QString kBuiltIn = QStringLiteral("Using Zepla's built-in AI — no key needed");
const QString kOwnKey = QStringLiteral("Using your own API key");
const QString kNone = QStringLiteral("No active configuration");

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

    testsupport::TestWorld m_world;

    void writeZeplaEntry() {
        QFile file(m_world.path("data/applications/zepla.desktop"));
        // QVERIFY inside this helper returns only from the helper and marks the test failed; the
        // caller carries on past it.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // MimeType declares application/pdf, which is what lets xdg-mime accept this entry as the
        // PDF default in setAsDefault.
        file.write(
            "[Desktop Entry]\nType=Application\nName=Zepla\nExec=zepla %F\nMimeType=application/pdf;\n");
    }

    // Runs before every test function and every data row, so each one starts with empty
    // preferences.
    void resetPreferences() {
        platform::userSettings()->clear();
        // The sync writes the emptied preferences to disk. This also means the file exists when a
        // test starts, which unusableSettingsFileIsSaidAndNothingClaimsSaved relies on when its
        // QFile::remove must succeed.
        platform::userSettings()->sync();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_world.isValid());
        // Creates the applications folder that writeZeplaEntry writes into, since QFile will not
        // create missing folders.
        QVERIFY(QDir(m_world.path("data")).mkpath("applications"));
    }

    void init() { resetPreferences(); }

    // The window is taller than its sections: the spare height stays below them, so the default-viewer row
    // keeps its label and button on one line.
    void spareHeightStaysBelowTheSections() {
        ui::SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Two section bodies are expected. A body taller than its size hint would mean the spare
        // height was spread into the sections instead of staying below them.
        const QList<QWidget*> bodies = view.findChildren<QWidget*>("settingsSectionBody");
        QCOMPARE(bodies.size(), 2);
        for (QWidget* body : bodies)
            QVERIFY2(body->height() <= body->sizeHint().height(),
                     qPrintable(QString::number(body->height())));
    }

    // A settings file that cannot keep anything (a folder in its place, or one without write access): the
    // window says so when it opens and at Save, and claims nothing was saved.
    void unusableSettingsFileIsSaidAndNothingClaimsSaved_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("folder") << true;
        QTest::newRow("read-only") << false;
    }
    void unusableSettingsFileIsSaidAndNothingClaimsSaved() {
        ZEPLA_RUN_AS_ORDINARY_USER();
        QFETCH(bool, folder);
        // This must be the file platform::userSettings() writes. init's sync has created it, so
        // the remove below can only fail when that link is broken.
        const QString path =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Zepla/Zepla.conf";
        QVERIFY(QFile::remove(path));
        // The folder row puts a directory where the file should be. The other row makes an empty
        // file that only its owner may read.
        if (folder)
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile(path).open(QIODevice::WriteOnly) && QFile::setPermissions(path, QFile::ReadOwner));
        // Runs on every exit, including a failed QVERIFY. removeRecursively undoes the folder row,
        // and setPermissions plus remove undo the read-only row; each step does nothing harmful in
        // the other row.
        const auto restore = qScopeGuard([&] {
            QDir(path).removeRecursively();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(path);
        });

        ui::SettingsView view;
        // The window already reports the path at construction, before any Save.
        QVERIFY2(view.errorText().contains(path), qPrintable(view.errorText()));
        field(view, "Enter API Key...")->setText("sk-lost");
        button(view, "Save")->click();
        QVERIFY(view.errorText().endsWith("Nothing was saved."));
        QVERIFY(!view.justSaved());
        QVERIFY(!view.isKeySaved());
        // A typed but unsaved key reads as "No active configuration", the same state
        // typingAndSavingAKey sees before its first Save.
        QCOMPARE(view.statusText(), kNone);
        button(view, "Use Zepla's AI")->click();
        QVERIFY(view.errorText().endsWith("Nothing was saved."));
        QVERIFY(!view.justSaved());
        // The failed switch to the built-in AI leaves the typed key in the field rather than
        // clearing it.
        QCOMPARE(field(view, "Enter API Key...")->text(), QString("sk-lost"));
    }

    void freshStateUsesBuiltInAI() {
        ui::SettingsView view;
        QVERIFY(field(view, "Enter API Key...")->text().isEmpty());
        QCOMPARE(field(view, "Enter API Key...")->echoMode(), QLineEdit::Password);
        QCOMPARE(field(view, "Enter API URL...")->text(), ai::APIKeyStore::defaultOllamaURL());
        QVERIFY(!button(view, "Save")->isEnabled());
        QVERIFY(!button(view, "Use Zepla's AI")->isEnabled());
        QCOMPARE(view.statusText(), kBuiltIn);
        QCOMPARE(view.width(), 640);
        QCOMPARE(view.minimumHeight(), 560);
    }

    void typingAndSavingAKey() {
        ui::SettingsView view;
        QLineEdit* key = field(view, "Enter API Key...");
        // Only white space keeps Save disabled and the status on the built-in AI, as if nothing
        // were typed.
        QTest::keyClicks(key, "  \t ");
        QVERIFY(!button(view, "Save")->isEnabled());
        QCOMPARE(view.statusText(), kBuiltIn);
        key->clear();
        // Any non-blank text enables Save and drops the status to kNone before anything is stored.
        QTest::keyClicks(key, " first ");
        QVERIFY(button(view, "Save")->isEnabled());
        QCOMPARE(view.statusText(), kNone);
        QTest::mouseClick(button(view, "Save"), Qt::LeftButton);
        QVERIFY(view.justSaved());
        QCOMPARE(view.statusText(), kOwnKey);
        // Stored trimmed as "first".
        QCOMPARE(ai::APIKeyStore::allKeys(APIProviderKind::ollama), QStringList{"first"});
        // The field itself still holds " first " with the cursor at the end. Backspace removes the
        // trailing space and X makes " firstx", stored as "firstx". Had Save rewritten the field
        // to "first", the result would be "firsx".
        QTest::keyClick(key, Qt::Key_Backspace);
        QTest::keyClick(key, Qt::Key_X);
        QVERIFY(!view.justSaved());
        QTest::mouseClick(button(view, "Save"), Qt::LeftButton);
        // A second Save appends to the pool, oldest first, and keeps the earlier key.
        QCOMPARE(ai::APIKeyStore::allKeys(APIProviderKind::ollama), (QStringList{"first", "firstx"}));

        ui::SettingsView reopened;
        // The reopened window shows the first key of the pool, not the newer "firstx".
        QCOMPARE(field(reopened, "Enter API Key...")->text(), QStringLiteral("first"));
        QCOMPARE(reopened.statusText(), kOwnKey);
        QVERIFY(button(reopened, "Use Zepla's AI")->isEnabled());
    }

    // A pasted key keeps nothing around it; one with a control character inside is refused, since it would
    // break the request's headers, and so is white space alone, which would be kept as an empty key.
    void keysAreSavedTrimmedOrRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stored");
        // Every refused row also expects an empty pool, so nothing is stored on refusal.
        QTest::addColumn<QString>("refusal"); // a part of the error line; empty when the key is saved
        QTest::newRow("white space and a line break around") << "  sk-a1 \n" << QStringList{"sk-a1"} << "";
        QTest::newRow("line break inside") << "sk-a1\nsk-b2" << QStringList{} << "control character";
        QTest::newRow("tab inside") << "sk-a1\tb2" << QStringList{} << "control character";
        QTest::newRow("escape inside") << "sk-a1\x1b" << QStringList{} << "control character";
        // QString::trimmed alone would keep these, since U+200B is a format character, not white
        // space, so this row checks that the window strips it itself.
        QTest::newRow("zero-width space around")
            << QString::fromUtf8("\u200bsk-a1\u200b") << QStringList{"sk-a1"} << "";
        QTest::newRow("zero-width space inside")
            << QString::fromUtf8("sk-\u200ba1") << QStringList{} << "zero-width space";
        QTest::newRow("space inside") << "sk-a1 b2" << QStringList{} << "a space";
        QTest::newRow("white space alone") << " \n " << QStringList{} << "only white space";
    }
    void keysAreSavedTrimmedOrRefused() {
        QFETCH(QString, typed);
        QFETCH(QStringList, stored);
        QFETCH(QString, refusal);
        ui::SettingsView view;
        field(view, "Enter API Key...")->setText(typed);
        QTest::mouseClick(button(view, "Save"), Qt::LeftButton);
        QCOMPARE(ai::APIKeyStore::allKeys(APIProviderKind::ollama), stored);
        QCOMPARE(view.justSaved(), refusal.isEmpty());
        QCOMPARE(view.errorText().isEmpty(), refusal.isEmpty());
        // An empty refusal is contained in any string, so for saved rows this check passes
        // trivially; the isEmpty comparison above does the work there.
        QVERIFY(view.errorText().contains(refusal));
    }

    // The preferences hold API keys: only their owner may read them.
    void preferencesFileIsPrivate() {
        ui::SettingsView view;
        QTest::keyClicks(field(view, "Enter API Key..."), "secret");
        QTest::mouseClick(button(view, "Save"), Qt::LeftButton);
        const auto settings = platform::userSettings();
        settings->sync();
        // The mask drops Qt's separate Owner bits, which repeat the user bits for the file's
        // owner. What remains must be exactly read and write for the user and nothing for group or
        // other.
        QCOMPARE(QFileInfo(settings->fileName()).permissions() & 0x0FFF,
                 QFileDevice::Permissions(QFile::ReadUser | QFile::WriteUser));
    }

    void addressThatIsNoURLIsRejected_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("words") << "not a url";
        QTest::newRow("no scheme") << "ollama.com/v1/chat/completions";
        QTest::newRow("other scheme") << "ftp://ollama.com/";
    }
    void addressThatIsNoURLIsRejected() {
        QFETCH(QString, url);
        ui::SettingsView view;
        QLineEdit* address = field(view, "Enter API URL...");
        address->setText(url);
        QTest::keyClicks(field(view, "Enter API Key..."), "key");
        QTest::mouseClick(button(view, "Save"), Qt::LeftButton);
        QVERIFY(view.errorText().contains("not a web address"));
        QVERIFY(!view.justSaved());
        QVERIFY(ai::APIKeyStore::allKeys(APIProviderKind::ollama).isEmpty());
        // A rejected address stores neither the key nor the URL.
        QVERIFY(!platform::userSettings()->contains("zepla.customAPIURL"));

        // The key typed earlier is still in the field, so only the address changes for this second
        // Save.
        address->setText("http://127.0.0.1:11434/v1/chat/completions");
        QTest::mouseClick(button(view, "Save"), Qt::LeftButton);
        QVERIFY(view.errorText().isEmpty());
        QCOMPARE(ai::APIKeyStore::loadURL(), QStringLiteral("http://127.0.0.1:11434/v1/chat/completions"));
    }

    void useBuiltInAIClearsBothPools_data() {
        QTest::addColumn<bool>("fieldHoldsText");
        QTest::newRow("key in field") << true;
        QTest::newRow("empty field") << false;
    }
    void useBuiltInAIClearsBothPools() {
        QFETCH(bool, fieldHoldsText);
        // A key in the Groq pool plus a custom URL, with nothing in the Ollama pool, shows that
        // both are cleared.
        ai::APIKeyStore::save("groq-key", APIProviderKind::groq);
        ai::APIKeyStore::saveURL("https://example.com/v1/chat/completions");
        ui::SettingsView view;
        // A Groq key alone is used by the assistant, so the window counts it too.
        QCOMPARE(view.statusText(), kOwnKey);
        QVERIFY(button(view, "Use Zepla's AI")->isEnabled());
        if (fieldHoldsText)
            QTest::keyClicks(field(view, "Enter API Key..."), "typed");
        QTest::mouseClick(button(view, "Use Zepla's AI"), Qt::LeftButton);
        QVERIFY(field(view, "Enter API Key...")->text().isEmpty());
        QCOMPARE(field(view, "Enter API URL...")->text(), ai::APIKeyStore::defaultOllamaURL());
        QVERIFY(ai::APIKeyStore::allKeys(APIProviderKind::groq).isEmpty());
        // After the switch, loadURL gives the default Ollama address again, not the custom one.
        QCOMPARE(ai::APIKeyStore::loadURL(), ai::APIKeyStore::defaultOllamaURL());
        QCOMPARE(view.statusText(), kBuiltIn);
        // Emptying a field that held text is a change of the key, which takes the mark away again.
        QCOMPARE(view.justSaved(), !fieldHoldsText);
        // The visible "savedMark" widget follows justSaved.
        QCOMPARE(!view.findChild<QWidget*>("savedMark")->isHidden(), !fieldHoldsText);
        QVERIFY(!button(view, "Use Zepla's AI")->isEnabled());
    }

    // "Use Zepla's AI" is the accented button: filled with the brand blue, where "Save" is a plain one.
    void useZeplasAIIsTheProminentButton() {
        ui::SettingsView view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::keyClicks(field(view, "Enter API Key..."), "typed");
        const auto fill = [&view](const QString& text) {
            QPushButton* target = button(view, text);
            // Samples six pixels in from the left at mid-height: inside the button's fill and
            // clear of its centred label.
            return target->grab().toImage().pixelColor(6, target->height() / 2);
        };
        QVERIFY(button(view, "Use Zepla's AI")->isEnabled());
        // The test asserts this fill is the brand blue; the Save check below only requires a
        // different colour.
        QCOMPARE(fill("Use Zepla's AI").name(), QStringLiteral("#00c2ff"));
        QVERIFY(fill("Save").name() != QStringLiteral("#00c2ff"));
    }

    void oneSharedWindow() {
        ui::SettingsView* first = ui::SettingsView::showShared();
        // A second showShared call returns the same window instead of creating another.
        QCOMPARE(ui::SettingsView::showShared(), first);
        QVERIFY(first->isVisible());
        first->close();
        QTRY_VERIFY(!first->isVisible());
    }

    // Without the desktop entry the desktop cannot take Zepla as the default: the button stays. With it, the
    // row turns into the "your default" mark and xdg-mime reports the entry.
    void setAsDefault() {
        const QString entry = m_world.path("data/applications/zepla.desktop");
        QFile::remove(entry);
        // With no entry and no default set, xdg-mime exits 0 and prints nothing. That yields an
        // empty string, never the failure marker.
        QCOMPARE(queryDefault(), QString());
        {
            ui::SettingsView view;
            QVERIFY(!view.isDefaultPDFViewer());
            QTest::mouseClick(button(view, "Set as Default"), Qt::LeftButton);
            // The button enabled again marks the end of the attempt; the row must still not claim
            // the default.
            QTRY_VERIFY(button(view, "Set as Default")->isEnabled());
            QVERIFY(!view.isDefaultPDFViewer());
        }
        writeZeplaEntry();
        QFile list(m_world.path("config/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A different application already holds the default, so the window has to replace it, not
        // fill an empty slot.
        list.write("[Default Applications]\napplication/pdf=other.desktop\n");
        list.close();
        ui::SettingsView view;
        QTest::mouseClick(button(view, "Set as Default"), Qt::LeftButton);
        QTRY_VERIFY(view.isDefaultPDFViewer());
        // Page 1 of the row's stacked widget is the "your default" mark that replaces the button.
        QCOMPARE(view.findChild<QStackedWidget*>()->currentIndex(), 1);
        QCOMPARE(queryDefault(), QStringLiteral("zepla.desktop"));
        ui::SettingsView reopened;
        // A new window learns the state from xdg-mime on its own, and asynchronously, hence the
        // QTRY.
        QTRY_VERIFY(reopened.isDefaultPDFViewer());
    }

    // On a busy desktop xdg-mime answers late: the window opens without waiting for it (the query is still
    // running when the window exists) and takes the answer whenever it comes.
    void aLateAnswerOfXdgMimeStillCounts() {
        writeZeplaEntry();
        QFile list(m_world.path("config/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write("[Default Applications]\napplication/pdf=zepla.desktop\n");
        list.close();
        // The real xdg-mime already reports Zepla, so the window's only obstacle is the delay
        // added below.
        QCOMPARE(queryDefault(), QStringLiteral("zepla.desktop"));

        // An xdg-mime that answers only once the test lets it, after the window exists.
        QTemporaryDir slow;
        // Resolved before PATH changes, so the script can exec the real tool by absolute path
        // instead of finding itself again.
        const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
        QFile script(slow.filePath("xdg-mime"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script records its pid in "pid", polls for "go" every 0.05 s, then execs the real
        // tool with the same arguments. The exec keeps the same pid, so the kill check below
        // targets the running query.
        script.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(slow.filePath("pid")) +
                     "\"\nwhile [ ! -e \"" + QFile::encodeName(slow.filePath("go")) +
                     "\" ]; do sleep 0.05; done\nexec \"" + QFile::encodeName(xdgMime) + "\" \"$@\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        // Putting the script's folder first in PATH makes the window's xdg-mime lookup find the
        // script; the guard below puts PATH back on every exit.
        qputenv("PATH", QFile::encodeName(slow.path()) + ':' + path);
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        ui::SettingsView view;
        // The answer has not come yet, so the window cannot know it is the default.
        QVERIFY(!view.isDefaultPDFViewer());
        // Waits for a non-empty file, not just an existing one, so a pid that is still being
        // written is never read.
        QTRY_VERIFY(QFileInfo(slow.filePath("pid")).size() > 0);
        QFile pidFile(slow.filePath("pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // Signal 0 sends nothing and only checks that the process exists, so 0 means the query is
        // still waiting on the window's behalf.
        QVERIFY2(::kill(pidFile.readAll().trimmed().toInt(), 0) == 0, "the window gave up on xdg-mime");
        // Creating "go" ends the script's wait loop and lets the real query answer.
        QFile(slow.filePath("go")).open(QIODevice::WriteOnly);
        QTRY_VERIFY(view.isDefaultPDFViewer());
        QCOMPARE(view.findChild<QStackedWidget*>()->currentIndex(), 1);
    }
};

QTEST_MAIN(TestSettingsView)
#include "test_settings_view.moc"
