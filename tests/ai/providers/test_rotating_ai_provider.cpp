// The user-key provider against a real HTTP server: key order by the hour, hand-over on 401 and 429, models.
#include "providers/RotatingAIProvider.h"

#include "core/Settings.h"
#include "keys/APIKeyStore.h"
#include "support/RedirectingServers.h"
#include "support/SendAndWait.h"
#include "support/TestHome.h"
#include "support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace zepla::ai;
using zepla::ai::test::CannedReply;

// Tests the provider that sends a chat request with the user's stored Ollama Cloud and Groq keys,
// using one local test HTTP server that answers with canned replies and records each request it
// gets. Before each test, init clears user settings, starts a fresh server and points the stored
// Ollama URL at it. Each test then saves key pools, queues replies and calls send, which builds a
// new provider on a fixed clock and waits for its result. The recorded requests show which keys
// went out, in what order, to which path and with what body, and the result shows how the attempt
// ended. Q_DECLARE_METATYPE lets CannedReply serve as a QTest data column.
Q_DECLARE_METATYPE(zepla::ai::test::CannedReply)

namespace {

// The smallest successful reply: one choice that stopped normally with the text Done., which the
// success checks compare against.
const QByteArray kAnswer = R"({"choices":[{"finish_reason":"stop","message":{"content":"Done."}}]})";
// Both services are served by the same test server, so the request path is what tells an Ollama
// request from a Groq one.
const QByteArray kOllamaPath = "/v1/chat/completions";
const QByteArray kGroqPath = "/openai/v1/chat/completions";

// The clock stands 59 minutes into the given hour, so the key order must follow the hour itself
// and not the nearest one. For example, hour 5 gives 5*3600000 + 3540000 ms after the epoch.
RotatingAIProvider::Clock atHour(qint64 hour) {
    return [hour] { return QDateTime::fromMSecsSinceEpoch(hour * 3600 * 1000 + 59 * 60 * 1000, Qt::UTC); };
}

// Saves each key to its service's pool in list order; the rotation tests rely on this order within
// each service.
void savePools(const QStringList& ollama, const QStringList& groq) {
    for (const QString& key : ollama)
        APIKeyStore::save(key, APIProviderKind::ollama);
    for (const QString& key : groq)
        APIKeyStore::save(key, APIProviderKind::groq);
}

// Lists the key of every recorded request in arrival order by stripping the Bearer prefix from its
// authorization header.
QStringList keysUsed(const zepla::ai::test::TestHttpServer& server) {
    QStringList keys;
    for (const zepla::ai::test::ReceivedRequest& request : server.requests())
        keys << QString::fromUtf8(request.headers.value("authorization")).remove("Bearer ");
    return keys;
}

} // namespace

class TestRotatingAIProvider : public QObject {
    Q_OBJECT

    std::optional<zepla::ai::test::TestHome> m_home;
    std::optional<zepla::ai::test::TestHttpServer> m_server;

    // Builds a fresh provider on every call, aimed at the test server's base address and frozen at
    // the given hour, and sends one user message with no tools. The optional result comes back
    // from sendAndWait.
    std::optional<AIProviderResult> send(qint64 hour,
                                         AIModelPreference preference = AIModelPreference::balanced) {
        const RotatingAIProvider provider(m_server->baseAddress(), atHour(hour));
        return zepla::ai::test::sendAndWait(provider, {AIMessage::userText("Hi")}, {}, preference);
    }

private slots:
    // One test home serves the whole run; settings and server are reset per test instead.
    void initTestCase() { m_home.emplace(); }

    // Clearing user settings removes what an earlier test put there, such as the legacy key. The
    // new server starts with an empty request log, and the stored Ollama URL is pointed at it.
    void init() {
        zepla::platform::userSettings()->clear();
        m_server.emplace();
        APIKeyStore::saveURL(m_server->baseAddress().toString() + kOllamaPath);
    }

    // The pools interleave into a, x, b, c, with the single Groq key after the first Ollama key,
    // and that list turns left by hour mod 4. Hour 490002 leaves 2, giving b, c, a, x; hour 5
    // leaves 1, giving x, b, c, a.
    void keysInterleavedAndRotatedByTheHour_data() {
        QTest::addColumn<qint64>("hour");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("hour 0") << qint64(0) << QStringList({"a", "x", "b", "c"});
        QTest::newRow("hour mod 4 = 2") << qint64(490'002) << QStringList({"b", "c", "a", "x"});
        QTest::newRow("hour mod 4 = 1") << qint64(5) << QStringList({"x", "b", "c", "a"});
    }
    void keysInterleavedAndRotatedByTheHour() {
        QFETCH(qint64, hour);
        QFETCH(QStringList, order);
        savePools({"a", "b", "c"}, {"x"});
        const QByteArray rejected = R"({"error":{"message":"invalid key"}})";
        // Four failing replies, one per key and alternating 401 and 429, so every key is tried and
        // the request ends after the fourth.
        m_server->setReplies({{401, rejected}, {429, rejected}, {401, rejected}, {429, rejected}});

        const auto result = send(hour);
        QCOMPARE(keysUsed(*m_server), order);
        // Only the Groq key x may reach the Groq path; every Ollama key goes to the Ollama path on
        // the same server.
        for (const zepla::ai::test::ReceivedRequest& request : m_server->requests())
            QCOMPARE(request.path,
                     request.headers.value("authorization") == "Bearer x" ? kGroqPath : kOllamaPath);
        QVERIFY(result && !result->ok());
        // The error names the service of the last key tried and carries the last status, 429,
        // because the fourth reply is a 429.
        const QString lastLabel = order.last() == "x" ? "Groq" : "Ollama Cloud";
        QCOMPARE(result->error(), AIProviderError::http(429, lastLabel + " key rejected or rate-limited"));
    }

    void oneKeyServesEveryHour() {
        savePools({}, {"only"});
        m_server->setReplies({{200, kAnswer}});
        // With one key, hour mod 1 is always 0, so the same key goes out whatever the hour.
        for (qint64 hour : {0, 1, 7, 1000})
            QVERIFY(send(hour));
        QCOMPARE(keysUsed(*m_server), QStringList({"only", "only", "only", "only"}));
    }

    void rejectedKeyHandsOverSilently() {
        savePools({"o1"}, {"g1"});
        // o1 comes first at hour 0. Its 401 is not surfaced, and g1's success becomes the result.
        m_server->setReplies({{401, R"({"error":"nope"})"}, {200, kAnswer}});
        const auto result = send(0);
        QVERIFY(result && result->ok());
        QCOMPARE(result->value().text, QString("Done."));
        QCOMPARE(keysUsed(*m_server), QStringList({"o1", "g1"}));
    }

    // An empty description skips the text check, so the HTML 429 row is checked by kind only. A
    // 429 with a JSON body hands over instead, as modelsAndBodyPerPreference shows.
    void otherFailuresEndTheRequestAtOnce_data() {
        QTest::addColumn<CannedReply>("first");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::newRow("500") << CannedReply{500, R"({"error":{"message":"overloaded"}})"}
                             << int(AIProviderError::Kind::http) << "API error (500): overloaded";
        QTest::newRow("429 with an HTML body") << CannedReply{429, "<html>slow</html>", "text/html"}
                                               << int(AIProviderError::Kind::invalidJSON) << "";
        QTest::newRow("200 without choices")
            << CannedReply{200, "{}"} << int(AIProviderError::Kind::malformedResponse)
            << "Received an unexpected response from the AI provider.";
    }
    void otherFailuresEndTheRequestAtOnce() {
        QFETCH(CannedReply, first);
        QFETCH(int, kind);
        QFETCH(QString, description);
        savePools({"o1"}, {"g1"});
        // The queued 200 would succeed if it were reached, so a single recorded request proves the
        // first failure stopped the rotation.
        m_server->setReplies({first, {200, kAnswer}});
        const auto result = send(0);
        QVERIFY(result && !result->ok());
        QCOMPARE(int(result->error().kind()), kind);
        if (!description.isEmpty())
            QCOMPARE(result->error().errorDescription(), description);
        QCOMPARE(keysUsed(*m_server), QStringList("o1"));
    }

    // Keys kept by hand or by older versions: white space around a key never reaches the header, and a key
    // with a control character inside is not sent at all, since the line break would end the headers early.
    void keysReachOnlyCleanHeaders_data() {
        // An empty sent value marks a key that must be refused before any request goes out.
        QTest::addColumn<bool>("groq");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sent");
        for (const bool groq : {false, true}) {
            const char* provider = groq ? "Groq" : "Ollama Cloud";
            QTest::addRow("%s: spaces and a line break around", provider) << groq << "  sk-a1 \n"
                                                                          << "sk-a1";
            QTest::addRow("%s: line break inside", provider) << groq << "sk-a1\r\nX-Smuggled: yes"
                                                             << "";
            QTest::addRow("%s: tab inside", provider) << groq << "sk-\ta1"
                                                      << "";
            QTest::addRow("%s: zero-width spaces around", provider) << groq << QString::fromUtf8("\u200bsk-a1\ufeff")
                                                                    << "sk-a1";
            QTest::addRow("%s: zero-width space inside", provider) << groq << QString::fromUtf8("sk-\u200ba1")
                                                                   << "";
        }
    }
    void keysReachOnlyCleanHeaders() {
        QFETCH(bool, groq);
        QFETCH(QString, stored);
        QFETCH(QString, sent);
        // Only the pool under test holds the stored key, so the one request, if any, must carry
        // it.
        savePools(groq ? QStringList() : QStringList{stored}, groq ? QStringList{stored} : QStringList());
        m_server->setReplies({{200, kAnswer}});
        const auto result = send(0);
        QVERIFY(result);
        if (sent.isEmpty()) {
            QVERIFY(!result->ok());
            QCOMPARE(result->error().kind(), AIProviderError::Kind::transport);
            QVERIFY(result->error().errorDescription().contains("line break"));
            QCOMPARE(m_server->requests().size(), 0);
            return;
        }
        QVERIFY(result->ok());
        QCOMPARE(m_server->requests().size(), 1);
        const zepla::ai::test::ReceivedRequest& request = m_server->requests().first();
        QCOMPARE(request.path, groq ? kGroqPath : kOllamaPath);
        QCOMPARE(request.headers.value("authorization"), "Bearer " + sent.toUtf8());
        // QJsonObject keys come out sorted, so this checks that the body has exactly these three
        // fields.
        QCOMPARE(QJsonDocument::fromJson(request.body).object().keys(),
                 QStringList({"messages", "model", "tools"}));
    }

    void unreachableServiceEndsTheRequestAtOnce() {
        savePools({"o1"}, {"g1"});
        // Only the Ollama URL points at a refusing address, while the provider's base address is
        // still the live server. No request reaching that server shows the transport failure kept
        // g1 from being tried.
        APIKeyStore::saveURL(zepla::ai::test::refusingBaseAddress().toString() + kOllamaPath);
        m_server->setReplies({{200, kAnswer}});
        const auto result = send(0);
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().kind(), AIProviderError::Kind::transport);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void modelsAndBodyPerPreference_data() {
        QTest::addColumn<int>("preference");
        QTest::addColumn<QString>("ollamaModel");
        QTest::addColumn<QString>("groqModel");
        // Each preference maps to one model per service. Both are checked because the first
        // request goes to Ollama and the second, after the 429, goes to Groq.
        QTest::newRow("High Perf") << int(AIModelPreference::highPerformance) << "gpt-oss:120b-cloud"
                                   << "llama3-70b-8192";
        QTest::newRow("Balanced") << int(AIModelPreference::balanced) << "gpt-oss:70b-cloud"
                                  << "llama-3.1-8b-instant";
        QTest::newRow("Fast") << int(AIModelPreference::fast) << "gpt-oss:8b-cloud"
                              << "llama3-8b-8192";
    }
    void modelsAndBodyPerPreference() {
        QFETCH(int, preference);
        QFETCH(QString, ollamaModel);
        QFETCH(QString, groqModel);
        savePools({"o1"}, {"g1"});
        // A 429 whose body parses as JSON hands over, so bodies from both services get recorded.
        m_server->setReplies({{429, "{}"}, {200, kAnswer}});
        QVERIFY(send(0, AIModelPreference(preference)));
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(QList<QByteArray>({m_server->requests()[0].path, m_server->requests()[1].path}),
                 QList<QByteArray>({kOllamaPath, kGroqPath}));
        QStringList models;
        for (const zepla::ai::test::ReceivedRequest& request : m_server->requests()) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QCOMPARE(body.keys(), QStringList({"messages", "model", "tools"}));
            QCOMPARE(body["tools"].toArray().size(), 0);
            // Two messages go out although send passes only one user message.
            QCOMPARE(body["messages"].toArray().size(), 2);
            QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
            models << body["model"].toString();
        }
        QCOMPARE(models, QStringList({ollamaModel, groqModel}));
    }

    // A key goes only to its service's own scheme, host and port; a redirect elsewhere ends the request,
    // and the next key is not tried with it either.
    void keysStayWithTheirOrigin_data() {
        using Target = zepla::ai::test::RedirectingServers::Target;
        QTest::addColumn<Target>("target");
        QTest::newRow("same origin") << Target::sameOrigin;
        QTest::newRow("another port") << Target::otherPort;
        QTest::newRow("another host") << Target::otherHost;
    }
    void keysStayWithTheirOrigin() {
        using Target = zepla::ai::test::RedirectingServers::Target;
        QFETCH(Target, target);
        zepla::ai::test::RedirectingServers servers(target, kAnswer);
        APIKeyStore::saveURL(servers.configured.baseAddress().toString() + kOllamaPath);
        savePools({"a", "b"}, {});
        // The provider is aimed at the redirecting server, not the shared test server.
        const RotatingAIProvider provider(servers.configured.baseAddress(), atHour(0));
        const auto result = zepla::ai::test::sendAndWait(provider, {AIMessage::userText("Hi")});
        QVERIFY(result);
        QCOMPARE(servers.requestsElsewhere(), 0);
        // Within the same origin the 307 is followed: the second request keeps key a, goes to the
        // moved path and repeats the first body byte for byte.
        if (target == Target::sameOrigin) {
            QVERIFY(result->ok());
            QCOMPARE(keysUsed(servers.configured), QStringList({"a", "a"}));
            QCOMPARE(servers.configured.requests()[1].path, QByteArray("/moved/chat/completions"));
            QCOMPARE(servers.configured.requests()[1].body, servers.configured.requests()[0].body);
            return;
        }
        // Off origin, the 307 itself becomes the error, its description names the target's
        // authority, and key b is never sent.
        QVERIFY(!result->ok());
        QCOMPARE(result->error().status(), 307);
        QVERIFY2(result->error().errorDescription().contains(servers.target().authority()),
                 qPrintable(result->error().errorDescription()));
        QCOMPARE(keysUsed(servers.configured), QStringList({"a"}));
    }

    void legacyKeyIsUsed() {
        // Only the old single-key setting is present, and it still serves as a key.
        zepla::platform::userSettings()->setValue("quibrane.ollamaAPIKey", "legacy");
        m_server->setReplies({{200, kAnswer}});
        QVERIFY(send(3));
        QCOMPARE(keysUsed(*m_server), QStringList("legacy"));
    }

    // init left no keys, so the request fails with a pointer to the settings before any network
    // call.
    void noKeysAtAll() {
        const auto result = send(0);
        QVERIFY(result && !result->ok());
        QCOMPARE(result->error().errorDescription(),
                 QString::fromUtf8("Add your Ollama Cloud or Groq API key in Edit ▸ Settings… to use Ask."));
        QCOMPARE(m_server->requests().size(), 0);
    }
};

// Builds main on a QCoreApplication rather than a GUI application.
QTEST_GUILESS_MAIN(TestRotatingAIProvider)
#include "test_rotating_ai_provider.moc"
