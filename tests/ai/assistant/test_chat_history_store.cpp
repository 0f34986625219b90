// The chat history file: its exact format and place, a private mode, reading what can be read while
// keeping the original, background saves in order, and two windows on one file.
#include "Unprivileged.h"
#include "chat/ChatHistoryStore.h"
#include "core/SerialWriter.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include <sys/stat.h>

using namespace zepla::ai;
using namespace zepla::ai::test;

namespace {

// The store names its history file after the SHA-256 of this exact string, so changing even the
// case of one character gives a different file.
const QString key = QStringLiteral("/home/ada/Papers/Thesis.pdf");

// Builds one fixed session with a user turn and an assistant turn. The user turn's text holds
// quotes, to test escaping. The time carries 750 milliseconds, which the saved format leaves out,
// so the written text says 09:30:00Z and a reload gives 09:30:00.000.
ChatSession session() {
    return {QUuid("{6f1c2a4e-93b1-4c55-8a3e-0d2b7c9e1f10}"),
            "Thesis questions",
            {{QUuid("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"), AssistantTurn::Role::user, "Why \"this\"?"},
             {QUuid("{11111111-2222-4333-8444-555555555555}"), AssistantTurn::Role::assistant, "Because."}},
            QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 750), Qt::UTC)};
}

// Returns an empty array when the file can't be opened, so a missing or unreadable file compares
// as empty rather than failing here.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Masks with 0777 so only the permission bits remain and the file type bits drop out. If stat
// fails, the zeroed struct makes this return 0.
unsigned mode(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Truncates and writes raw bytes straight to disk, bypassing the store, so tests can plant damaged
// or foreign content where the store expects its own file.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

} // namespace

// QtTest runs init before each test function and cleanup after it, so every test starts with a
// fresh TestHome and never sees files left by another test.
class TestChatHistoryStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    // The second session has no turns, so it must come out as "turns":[]. Sessions are written in
    // the order given, not sorted by updatedAt.
    void writesTheExactFormatPrivately() {
        ChatHistoryStore::save({session(),
                                {QUuid("{22222222-2222-4333-8444-555555555555}"),
                                 "New Chat",
                                 {},
                                 QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC)}},
                               key);
        // save only queues the write on a background writer, so the file may not exist until this
        // returns.
        ChatHistoryStore::waitForWrites();
        const QString path = ChatHistoryStore::fileURL(key);
        // toHex yields 64 lowercase hex digits, which become the whole file name before ".json".
        const QString digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
        QCOMPARE(QFileInfo(path).fileName(), digest + ".json");
        QVERIFY(path.endsWith("/Zepla/Chats/" + digest + ".json"));
        // Identifiers are written in upper case without braces. Embedded quotes are escaped as \".
        // Keys appear in the order id, title, turns, updatedAt.
        QCOMPARE(fileBytes(path),
                 QByteArray(
                     "[{\"id\":\"6F1C2A4E-93B1-4C55-8A3E-0D2B7C9E1F10\",\"title\":\"Thesis questions\","
                     "\"turns\":[{\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\",\"role\":\"user\","
                     "\"text\":\"Why \\\"this\\\"?\"},{\"id\":\"11111111-2222-4333-8444-555555555555\","
                     "\"role\":\"assistant\",\"text\":\"Because.\"}],\"updatedAt\":\"2025-03-01T09:30:00Z\"},"
                     "{\"id\":\"22222222-2222-4333-8444-555555555555\",\"title\":\"New Chat\",\"turns\":[],"
                     "\"updatedAt\":\"2025-02-01T08:00:00Z\"}]"));
        // The file is private to its owner (0600) and so is the folder holding it (0700).
        QCOMPARE(mode(path), 0600u);
        QCOMPARE(mode(QFileInfo(path).path()), 0700u);

        const QList<ChatSession> loaded = loadNow(key).sessions;
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded[0].turns, session().turns);
        // The reloaded time is exactly 09:30:00.000, so the 750 ms from session() were dropped on
        // save.
        QCOMPARE(loaded[0].updatedAt, QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
    }

    void namesOneFilePerPath() {
        QCOMPARE(ChatHistoryStore::fileURL(key), ChatHistoryStore::fileURL(key));
        // Paths differing only in case name different files, because the hash is taken over the
        // exact bytes.
        QVERIFY(ChatHistoryStore::fileURL(key) != ChatHistoryStore::fileURL(key.toLower()));
    }

    // With no file yet, a load reports no sessions and no kept copy, and still creates the folder,
    // so a later save has somewhere to write.
    void aMissingFileLoadsEmptyAndMakesTheFolder() {
        const ChatHistoryStore::ChatHistory history = loadNow(key);
        QVERIFY(history.sessions.isEmpty());
        QVERIFY(history.unreadableCopy.isEmpty());
        QVERIFY(QFileInfo(QFileInfo(ChatHistoryStore::fileURL(key)).path()).isDir());
    }

    // Only the conversations that are not in the format are left out; the file itself stays as it was and
    // a copy of it is kept beside it before any save can replace it.
    void readsWhatItCanAndKeepsTheOriginal_data() {
        // Each row gives the raw bytes to plant and how many sessions a load should still recover
        // from them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("readable");
        const QByteArray good = ChatHistoryStore::encode({session()});
        // Cutting the encoded text in half leaves invalid JSON, so nothing is readable.
        QTest::newRow("truncated") << good.left(good.size() / 2) << 0;
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << 0;
        // The top level must be an array. An object, even an empty one, yields nothing.
        QTest::newRow("an object") << QByteArray(R"({"sessions":[]})") << 0;
        QTest::newRow("system role") << QByteArray(good).replace(R"("role":"user")", R"("role":"system")")
                                     << 0;
        // Only whole-second UTC times are accepted: a fractional second or a missing zone makes
        // the session unreadable.
        QTest::newRow("fractional seconds") << QByteArray(good).replace("09:30:00Z", "09:30:00.5Z") << 0;
        QTest::newRow("date without zone") << QByteArray(good).replace("09:30:00Z", "09:30:00") << 0;
        QTest::newRow("bad identifier") << QByteArray(good).replace("6F1C2A4E-", "6F1C2A4E") << 0;
        QTest::newRow("missing title") << QByteArray(good).replace(R"("title":"Thesis questions",)", "") << 0;
        QTest::newRow("number as text")
            << QByteArray(good).replace(R"("text":"Because.")", R"("text":7)") << 0;
        // Strips the outer brackets, leaving the text of one session object to splice into
        // hand-built arrays.
        const QByteArray one = good.mid(1, good.size() - 2);
        const QByteArray systemRole = QByteArray(one).replace(R"("role":"user")", R"("role":"system")");
        // The middle element fails on its role, so only the first and third sessions are read. Bad
        // entries are skipped one by one, not the whole file.
        QTest::newRow("one of three bad") << "[" + one + "," + systemRole + "," + one + "]" << 2;
        QTest::newRow("a number among them") << "[" + one + ",7," + one + "]" << 2;
    }
    void readsWhatItCanAndKeepsTheOriginal() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, readable);
        const QString path = ChatHistoryStore::fileURL(key);
        writeBytes(path, bytes);
        const ChatHistoryStore::ChatHistory history = loadNow(key);
        QCOMPARE(history.sessions.size(), readable);
        for (const ChatSession& loaded : history.sessions)
            QCOMPARE(loaded.turns, session().turns);
        // chopped(5) removes ".json", so the copy of <digest>.json is named
        // <digest>.unreadable.json.
        QCOMPARE(history.unreadableCopy, path.chopped(5) + ".unreadable.json");
        // The copy is made by the background writer, so its contents can only be checked after
        // waiting.
        ChatHistoryStore::waitForWrites();
        // Loading never rewrites the damaged original; only a later save may.
        QCOMPARE(fileBytes(path), bytes);
        QCOMPARE(fileBytes(history.unreadableCopy), bytes);
        QCOMPARE(mode(history.unreadableCopy), 0600u);

        // Saving replaces the file; a second damaged file never replaces the first kept copy.
        ChatHistoryStore::save(history.sessions, key);
        ChatHistoryStore::waitForWrites();
        QCOMPARE(ChatHistoryStore::decode(fileBytes(path)).sessions, history.sessions);
        // A second damaged file finds the first copy's name taken, so it is kept as
        // .unreadable-2.json and the first copy is left untouched.
        writeBytes(path, "garbage");
        const QString second = loadNow(key).unreadableCopy;
        QCOMPARE(second, path.chopped(5) + ".unreadable-2.json");
        ChatHistoryStore::waitForWrites();
        QCOMPARE(fileBytes(history.unreadableCopy), bytes);
        QCOMPARE(fileBytes(second), QByteArray("garbage"));
    }

    // A file the user cannot read is moved aside whole before any save, never written over.
    void movesAnUnreadableFileAside() {
        ZEPLA_RUN_AS_ORDINARY_USER();
        const QString path = ChatHistoryStore::fileURL(key);
        const QByteArray bytes = ChatHistoryStore::encode({session()});
        writeBytes(path, bytes);
        // Leaves the owner with write permission only, so the load cannot read the file at all.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        // Guards against running as a user who can read anything, where this test would prove
        // nothing.
        QVERIFY2(!QFile(path).open(QIODevice::ReadOnly), "an ordinary user reads a file kept from them");
        const ChatHistoryStore::ChatHistory history = loadNow(key);
        QVERIFY(history.sessions.isEmpty());
        ChatHistoryStore::save({}, key);
        ChatHistoryStore::waitForWrites();
        // The moved file keeps the owner-write-only mode it had, so read permission is granted
        // before checking its bytes.
        QFile::setPermissions(history.unreadableCopy, QFileDevice::ReadOwner);
        QCOMPARE(fileBytes(history.unreadableCopy), bytes);
        // Saving an empty list writes the two bytes "[]".
        QCOMPARE(fileBytes(path), QByteArray("[]"));
    }

    // Saves happen in the background in the order they were asked for; a load comes after them without the
    // caller waiting for them.
    void savesAndLoadsInOrderInTheBackground() {
        // The semaphore starts with no permits, so this job blocks the writer on this file's path
        // until released. Its last argument is false, so later writes for the same path cannot
        // replace it.
        QSemaphore gate;
        zepla::platform::SerialWriter::shared().enqueue(
            ChatHistoryStore::fileURL(key), [&gate] { gate.acquire(); }, false);
        for (int n = 1; n <= 50; ++n) {
            ChatSession numbered = session();
            numbered.title = QString::number(n);
            // Fifty saves queue up behind the blocked job; only the outcome of the last one
            // matters.
            ChatHistoryStore::save({numbered}, key);
        }
        QFuture<ChatHistoryStore::ChatHistory> loading = ChatHistoryStore::load(key);
        QThread::msleep(20);
        // After 20 ms the load is still unfinished, showing it waits behind the queued saves
        // rather than reading the file early.
        QVERIFY(!loading.isFinished());
        gate.release();
        // result() blocks until the load runs after the saves, and it sees the fiftieth title.
        QCOMPARE(loading.result().sessions[0].title, QString("50"));
        ChatHistoryStore::waitForWrites();
        QCOMPARE(ChatHistoryStore::decode(fileBytes(ChatHistoryStore::fileURL(key))).sessions[0].title,
                 QString("50"));
    }

    // What was queued is done, in order, before the writer goes away (as at quit); a waiting write is
    // replaced by a newer one for the same file, never by one for another file.
    void theWriterFinishesItsQueueInOrder() {
        std::vector<QString> done;
        {
            // The writer lives only in this block; its destructor must run every queued job before
            // this scope ends.
            zepla::platform::SerialWriter writer;
            writer.enqueue(
                "slow",
                [&] {
                    QThread::msleep(50);
                    done.push_back("slow");
                },
                false);
            // Each of a1 to a3 may be replaced by a newer job under the same name "a", so only the
            // newest one still waiting runs.
            for (int n = 1; n <= 3; ++n)
                writer.enqueue(
                    "a", [&done, n] { done.push_back("a" + QString::number(n)); }, true);
            writer.enqueue(
                "b", [&] { done.push_back("b"); }, true);
            writer.enqueue(
                "a", [&] { done.push_back("a4"); }, true);
        }
        // "slow" runs first while a1 to a3 wait. a4 replaces them, keeping their place ahead of
        // "b", so the order is slow, a4, b, and a1 to a3 never run.
        QCOMPARE(done, (std::vector<QString>{"slow", "a4", "b"}));
    }

    // A symbolic link put in the place of a history file, or of the copy of a damaged one, is replaced by
    // the write; what it points at, here outside the Chats folder, is never written.
    void linksAreReplacedNeverWrittenThrough_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("asUnreadableCopy");
        QTest::newRow("history file linked to a file") << true << false;
        QTest::newRow("history file linked to nothing yet") << false << false;
        QTest::newRow("copy of a damaged file linked to nothing yet") << false << true;
    }
    void linksAreReplacedNeverWrittenThrough() {
        QFETCH(bool, targetExists);
        QFETCH(bool, asUnreadableCopy);
        QTemporaryDir outside;
        const QString target = outside.filePath("notes.txt");
        if (targetExists)
            writeBytes(target, "the user's own notes");
        const QString path = ChatHistoryStore::fileURL(key);
        QString link = path;
        if (asUnreadableCopy) {
            // A file that isn't in the format makes the load pick a copy name, and the link
            // planted at that name must then be replaced.
            writeBytes(path, R"([{"id":"not a session"}])");
            // Same as chopping five characters: swaps ".json" for ".unreadable.json".
            link = path.chopped(int(QString(".json").size())) + ".unreadable.json";
        }
        // QFile::link creates a symbolic link at link pointing to target, which may not exist yet.
        QVERIFY(QFile::link(target, link));
        if (asUnreadableCopy)
            QCOMPARE(loadNow(key).unreadableCopy, link);
        ChatHistoryStore::save({session()}, key);
        ChatHistoryStore::waitForWrites();

        // When the target didn't exist, the save must not have created it by following the link.
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists)
            QCOMPARE(fileBytes(target), QByteArray("the user's own notes"));
        // Both names now hold regular private files, so the links were replaced instead of
        // followed.
        for (const QString& written : {path, link}) {
            QVERIFY(!QFileInfo(written).isSymLink());
            QCOMPARE(mode(written), 0600u);
        }
        QCOMPARE(loadNow(key).sessions.size(), 1);
    }

    // A program that quits while a history of megabytes is being written leaves it written whole.
    void aSaveUnderWayAtQuitIsFinished() {
        const qsizetype answer = 5'000'000;
        QProcess writer;
        // Runs a separate program that saves a history whose answer is this many characters long,
        // for this key, and then quits.
        writer.start(QStringLiteral(QUIT_WRITER), {key, QString::number(answer)});
        QVERIFY(writer.waitForFinished(testsupport::hangGuardMs));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        const ChatHistoryStore::ChatHistory saved = loadNow(key);
        // No kept copy means the file parsed completely, so it was not left half-written.
        QVERIFY(saved.unreadableCopy.isEmpty());
        QCOMPARE(saved.sessions.size(), 1);
        QCOMPARE(saved.sessions[0].turns.size(), 2);
        QCOMPARE(saved.sessions[0].turns[1].text.size(), answer);
    }

    // A logout's SIGTERM, a Ctrl+C or a closed terminal while a save is under way: the program quits as it
    // does from its menu, and the history is written whole.
    void aSaveUnderWayAtATerminationSignalIsFinished_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSaveUnderWayAtATerminationSignalIsFinished() {
        QFETCH(int, number);
        // A long answer keeps the save under way when the signal arrives.
        const qsizetype answer = 20'000'000;
        QProcess writer;
        writer.start(QStringLiteral(QUIT_WRITER), {key, QString::number(answer), "signal"});
        QVERIFY(writer.waitForStarted(testsupport::hangGuardMs));
        // The helper prints "asked" once its save is requested; signalling before that would test
        // nothing.
        while (!writer.canReadLine())
            QVERIFY(writer.waitForReadyRead(testsupport::hangGuardMs));
        QCOMPARE(writer.readLine(), QByteArray("asked\n"));
        QCOMPARE(::kill(pid_t(writer.processId()), number), 0);
        QVERIFY(writer.waitForFinished(testsupport::hangGuardMs));
        // A process killed by the signal would show CrashExit, so NormalExit with code 0 shows the
        // signal led to an orderly quit.
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        const ChatHistoryStore::ChatHistory saved = loadNow(key);
        QCOMPARE(saved.sessions.size(), 1);
        QCOMPARE(saved.sessions[0].turns[1].text.size(), answer);
    }

    void acceptsUnknownKeysAndLowerCaseIdentifiers() {
        ChatHistoryStore::save({session()}, key);
        ChatHistoryStore::waitForWrites();
        const QString path = ChatHistoryStore::fileURL(key);
        // Lower-cases the session's identifier and adds a key the format doesn't define.
        writeBytes(path, fileBytes(path)
                             .replace("6F1C2A4E", "6f1c2a4e")
                             .replace(R"("title")", R"("pinned":true,"title")"));
        const ChatHistoryStore::ChatHistory history = loadNow(key);
        QCOMPARE(history.sessions.size(), 1);
        QCOMPARE(history.sessions[0].id, session().id);
        // Unknown keys and lower-case identifiers don't count as damage, so no copy is kept.
        QVERIFY(history.unreadableCopy.isEmpty());
    }

    void theLastSaveWins() {
        ChatSession first = session();
        ChatSession second = session();
        second.title = "From the other window";
        ChatHistoryStore::save({first}, key);
        ChatHistoryStore::save({second}, key);
        // No wait is needed: the load is queued after both saves and sees the second.
        QCOMPARE(loadNow(key).sessions[0].title, QString("From the other window"));
    }

    // Another instance holds the file's lock while it writes: a save waits for it, then merges with what that
    // instance wrote instead of writing over it.
    void aSaveWaitsForAnotherInstanceAndKeepsItsTurns() {
        const QString path = ChatHistoryStore::fileURL(key);
        // The store's lock sits beside the history file, at its path plus ".lock".
        QLockFile otherInstance(path + ".lock");
        QVERIFY(otherInstance.lock());
        ChatSession mine = session();
        mine.id = QUuid::createUuid();
        ChatHistoryStore::save({mine}, key);
        QThread::msleep(100);
        // After 100 ms no file exists, so the save is still waiting for the lock held above.
        QVERIFY2(!QFileInfo::exists(path), "the save did not wait for the lock");
        // Stands in for the other instance writing its own session while it holds the lock.
        writeBytes(path, ChatHistoryStore::encode({session()}));
        otherInstance.unlock();
        ChatHistoryStore::waitForWrites();
        // The merged result lists this save's session first and then the one already on disk. Both
        // sides are compared after an encode and decode, so they are checked in saved form.
        QCOMPARE(ChatHistoryStore::decode(fileBytes(path)).sessions,
                 ChatHistoryStore::decode(ChatHistoryStore::encode({mine, session()})).sessions);
    }
};

// The main function needs no GUI. The moc include is required because a Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestChatHistoryStore)
#include "test_chat_history_store.moc"
