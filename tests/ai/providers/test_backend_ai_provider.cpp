// The built-in backend provider against a real HTTP server: signed requests and every kind of bad reply.
#include "providers/BackendAIProvider.h"

#include "identity/DeviceIdentity.h"
#include "support/OneReplyServer.h"
#include "support/RedirectingServers.h"
#include "support/ReplyFixtures.h"
#include "support/SendAndWait.h"
#include "support/SignatureCheck.h"
#include "support/TestCertificate.h"
#include "support/TestHome.h"
#include "support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace zepla::ai;
using zepla::ai::test::CannedReply;
using Delivery = zepla::ai::test::CannedReply::Delivery;

// Registers CannedReply with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(zepla::ai::test::CannedReply)

namespace {

// One tool call to go_to_page, whose arguments arrive as a JSON string holding an object rather
// than as an object.
const QByteArray kToolCallReply = R"({"choices":[{"finish_reason":"tool_calls","message":{"content":null,)"
                                  "\"tool_calls\":[{\"id\":\"call_1\",\"type\":\"function\",\"function\":{"
                                  "\"name\":\"go_to_page\",\"arguments\":\"{\\\"page\\\":3}\"}}]}}]}";

// Builds a compact body with one choice that stops with the given content. QJsonDocument escapes
// the text, so any content gives valid JSON.
QByteArray answer(const QString& content) {
    const QJsonObject choice{{"finish_reason", "stop"}, {"message", QJsonObject{{"content", content}}}};
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// Counts the queued calls that the test's thread, the window's thread in the application, runs: signals
// from other threads and work posted to it.
class QueuedCallCounter : public QObject {
public:
    // Installed on the application object for the counter's whole life, so only queued calls made
    // while it exists are counted.
    QueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count() const { return m_count; }

protected:
    // QEvent::MetaCall is the event a queued signal or posted invocation arrives as. Returning
    // false lets every event go on to its receiver, so counting changes nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// Used to put a plain file where the folder belongs, so the key can't be saved.
QString supportFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Zepla";
}

} // namespace

class TestBackendAIProvider : public QObject {
    Q_OBJECT

    std::optional<zepla::ai::test::TestHome> m_home;

private slots:
    void initTestCase() { m_home.emplace(); }

    void repliesThatAreAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("toolCalls");
        QTest::addColumn<bool>("isFinal");
        // A tool call leaves the text empty and isFinal false; a plain answer is final and has no
        // calls.
        QTest::newRow("tool call") << kToolCallReply << "" << 1 << false;
        QTest::newRow("plain answer") << answer("Page 3 explains it.") << "Page 3 explains it." << 0 << true;
        // 10 MB is well under the 64 MB body limit that badReplies names, so the answer must come
        // through whole.
        QTest::newRow("10 MB answer")
            << answer(QString(10 * 1024 * 1024, 'x')) << QString(10 * 1024 * 1024, 'x') << 0 << true;
    }
    void repliesThatAreAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(int, toolCalls);
        QFETCH(bool, isFinal);
        zepla::ai::test::TestHttpServer server;
        server.setReplies({{200, body}});
        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                         {AIMessage::userText("Where is the proof?")});
        QVERIFY(result);
        // On failure, the error's description is printed.
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().errorDescription()));
        QCOMPARE(result->value().text, text);
        QCOMPARE(result->value().toolCalls.size(), toolCalls);
        QCOMPARE(result->value().isFinal, isFinal);
    }

    void badReplies_data() {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");

        using Kind = AIProviderError::Kind;
        // Kinds are kept as int in the column and compared as int below.
        const int http = int(Kind::http);
        // An empty expected description means only that some text must be shown; the exact wording
        // is not fixed for that row.
        const QString anyText;
        // A 200 whose body is valid JSON but not an answer, such as an empty choices list or a
        // bare array, is malformed rather than invalid JSON.
        QTest::newRow("200 with empty choices")
            << CannedReply{200, R"({"choices":[]})"} << false << int(Kind::malformedResponse)
            << "Received an unexpected response from the AI provider.";
        QTest::newRow("200 with an array") << CannedReply{200, "[]"} << false << int(Kind::malformedResponse)
                                           << "Received an unexpected response from the AI provider.";
        // For error statuses, the text comes from an error object's message or from a plain error
        // string. With neither, "Unknown error" is shown, with the status in front in every case.
        QTest::newRow("401 error object") << CannedReply{401, R"({"error":{"message":"Bad device"}})"}
                                          << false << http << "API error (401): Bad device";
        QTest::newRow("401 error string") << CannedReply{401, R"({"error":"Bad device"})"} << false << http
                                          << "API error (401): Bad device";
        QTest::newRow("401 empty object")
            << CannedReply{401, "{}"} << false << http << "API error (401): Unknown error";
        QTest::newRow("429 error object") << CannedReply{429, R"({"error":{"message":"Slow down"}})"} << false
                                          << http << "API error (429): Slow down";
        QTest::newRow("429 error string")
            << CannedReply{429, R"({"error":"Slow down"})"} << false << http << "API error (429): Slow down";
        QTest::newRow("429 empty object")
            << CannedReply{429, "{}"} << false << http << "API error (429): Unknown error";
        QTest::newRow("500") << CannedReply{500, R"({"error":"boom"})"} << false << http
                             << "API error (500): boom";
        // A body that is not JSON gives invalidJSON whatever its status, with the JSON reader's
        // reason in brackets.
        QTest::newRow("HTML 502") << CannedReply{502, "<html><body>Bad Gateway</body></html>", "text/html"}
                                  << false << int(Kind::invalidJSON)
                                  << "The AI service sent a reply that could not be read (illegal value)";
        QTest::newRow("10 MB of HTML")
            << CannedReply{500, "<html>" + QByteArray(10 * 1024 * 1024, 'x'), "text/html"} << false
            << int(Kind::invalidJSON) << anyText;
        // A body shorter than its declared length fails with "Connection closed". A body ended by
        // the connection closing is parsed as far as it goes and fails inside its cut string.
        QTest::newRow("body cut short of its length")
            << CannedReply{200, kToolCallReply, "application/json", Delivery::cutShort} << false
            << int(Kind::invalidJSON)
            << "The AI service sent a reply that could not be read (Connection closed)";
        QTest::newRow("body ended by closing mid-JSON")
            << CannedReply{200, kToolCallReply, "application/json", Delivery::closeDelimited} << false
            << int(Kind::invalidJSON)
            << "The AI service sent a reply that could not be read (unterminated string)";
        // A default CannedReply serves nothing, because this row sends to an address that refuses
        // the connection.
        QTest::newRow("connection refused") << CannedReply{} << true << int(Kind::transport) << anyText;
        // The server accepts but never replies, so only the short limits set in badReplies end the
        // wait.
        QTest::newRow("never answers") << CannedReply{200, {}, {}, Delivery::silent} << false
                                       << int(Kind::transport) << "The request timed out.";
        // Never idle long enough for the idle timer, and never done.
        QTest::newRow("answer trickling in")
            << CannedReply{200, answer(QString(100'000, 'x')), "application/json", Delivery::trickle} << false
            << int(Kind::transport) << "The request timed out.";
        // 100 MB of spaces would be valid JSON whitespace. The size limit stops the read, as the
        // transport kind and the message show.
        QTest::newRow("100 MB body")
            << CannedReply{200, QByteArray(100 * 1024 * 1024, ' ')} << false << int(Kind::transport)
            << "The AI service's reply is larger than 64 MB, far more than any answer; it was not read.";
        // No length told in advance: the bytes are counted as they come.
        QTest::newRow("100 MB body in chunks")
            << CannedReply{200, QByteArray(100 * 1024 * 1024, ' '), "application/json", Delivery::chunked}
            << false << int(Kind::transport)
            << "The AI service's reply is larger than 64 MB, far more than any answer; it was not read.";
        const QString headTooLarge =
            "The AI service's reply has headers larger than 256 KB, far more than any "
            "service sends; it was not read.";
        // One 10 MB header line is past the 256 KB head limit, and so is a head that keeps sending
        // lines and never ends.
        QTest::newRow("10 MB header") << CannedReply{200,
                                                     answer("ok"),
                                                     "application/json",
                                                     Delivery::whole,
                                                     {"X-Padding: " + QByteArray(10 * 1024 * 1024, 'a')}}
                                      << false << int(Kind::transport) << headTooLarge;
        QTest::newRow("header lines without end")
            << CannedReply{200, {}, "application/json", Delivery::endlessHead} << false
            << int(Kind::transport) << headTooLarge;
        // The server sends the endpoint back to its own path, so following the redirect would
        // never end; the provider gives up with a 307 error.
        QTest::newRow("redirect loop")
            << CannedReply{307, {}, "text/plain", Delivery::whole, {"Location: /api/v1/chat/completions"}}
            << false << http
            << "API error (307): The service keeps redirecting the request (a redirect loop); no answer "
               "came.";
        // Makes two rows, one for a file: Location and one for a data: Location. Neither is a web
        // address, so neither is followed.
        for (const QByteArray scheme : {"file", "data"}) {
            const QByteArray location = scheme == "file" ? "file:///etc/passwd" : "data:,{}";
            QTest::newRow(("redirect to " + scheme).constData())
                << CannedReply{307, {}, "text/plain", Delivery::whole, {"Location: " + location}} << false
                << http
                << QString::fromLatin1("API error (307): The service redirected the request to " + scheme +
                                       ":, which is not a web address; it was not followed.");
        }
    }
    void badReplies() {
        QFETCH(CannedReply, reply);
        QFETCH(bool, refused);
        QFETCH(int, kind);
        QFETCH(QString, description);
        zepla::ai::test::TestHttpServer server;
        server.setReplies({reply});
        // The refused row uses an address nothing listens on; every other row talks to the server
        // set up above.
        const QUrl address = refused ? zepla::ai::test::refusingBaseAddress() : server.baseAddress();
        // Only the rows about a slow service meet short time limits; the others have the real ones and end on
        // their own however slowly a busy machine moves their bytes (100 MB took over 2 s on the loopback).
        const bool slowService = reply.delivery == CannedReply::Delivery::silent ||
                                 reply.delivery == CannedReply::Delivery::trickle;
        // Rows other than the slow ones get default ChatRequestLimits.
        const BackendAIProvider provider(
            address, slowService ? ChatRequestLimits{std::chrono::milliseconds(500), std::chrono::seconds(2)}
                                 : ChatRequestLimits{});

        const auto result = zepla::ai::test::sendAndWait(provider, {AIMessage::userText("Hi")});
        QVERIFY(result);
        QVERIFY(!result->ok());
        QCOMPARE(int(result->error().kind()), kind);
        const QString shown = result->error().errorDescription();
        // Every error must show some text, even in rows that don't fix its wording.
        QVERIFY(!shown.isEmpty());
        if (!description.isEmpty())
            QCOMPARE(shown, description);
    }

    // A reply is read and decoded, or stopped at the size limit, on the network thread: the window's thread
    // runs the same few queued calls for a reply of 63 MB as for one of a line, and none of its reading.
    void repliesAreReadOffTheWindowsThread_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        // Builds a full HTTP/1.1 response with a Content-Length, which OneReplyServer sends byte
        // for byte.
        const auto head = [](const QByteArray& body) {
            return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        QTest::newRow("a line") << head(answer("Short answer.")) << "Short answer.";
        // The same small-values fixture the reply-reader test reads with under 1 KB held. Here it
        // shows that the window's thread does none of that reading.
        QTest::newRow("63 MB of small values")
            << head(zepla::ai::test::replyOfSmallValues(63 * 1024 * 1024)) << "Short answer.";
        // With no Content-Length and no chunking, the body runs until the server closes, so the
        // provider must count bytes and stop at 64 MB.
        QTest::newRow("past the size limit, no length told")
            << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" +
                   QByteArray(100 * 1024 * 1024, ' ')
            << "The AI service's reply is larger than 64 MB, far more than any answer; it was not read.";
    }
    void repliesAreReadOffTheWindowsThread() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, outcome);
        zepla::ai::test::OneReplyServer server(reply);
        // Made before send, so both queued calls of this request are counted.
        QueuedCallCounter queuedCalls;
        std::optional<AIProviderResult> result;
        // send gets the messages, no tools, a system prompt, a preference and a callback; the
        // callback only stores the result.
        BackendAIProvider(server.baseAddress())
            .send({AIMessage::userText("Hi")}, {}, "You are a test.", AIModelPreference::balanced,
                  [&result](AIProviderResult received) { result = std::move(received); });
        // Spins the event loop for up to 60 s; this is what lets the queued calls run on this
        // thread.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 60000);
        QCOMPARE(result->ok() ? result->value().text : result->error().errorDescription(), outcome);
        // The signed request handed back from its worker, and the answer.
        QCOMPARE(queuedCalls.count(), 2);
    }

    // The answer as services frame it on the wire, byte for byte.
    void framingsOfTheAnswer_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("outcome");
        const QByteArray body = answer("Framed.");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        // A hand-built chunked body: a first chunk of 10 bytes, its size "a" in hex followed by an
        // extension, then the rest with its size in hex, then the zero chunk and a trailer header
        // before the final blank line. A 60-byte body, for example, would go as chunks of size a
        // and 32.
        const QByteArray chunks = QByteArray::number(10, 16) + ";name=value\r\n" + body.left(10) + "\r\n" +
                                  QByteArray::number(body.size() - 10, 16) + "\r\n" + body.mid(10) +
                                  "\r\n0\r\nX-Trailer: 1\r\n\r\n";
        // A 100 Continue interim response comes first and must be passed over to reach the real
        // 200.
        QTest::newRow("interim answer first")
            << "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: " + QByteArray::number(body.size()) +
                   "\r\n\r\n" + body
            << "Framed.";
        QTest::newRow("chunks with extensions and trailers")
            << head + "Transfer-Encoding: chunked\r\n\r\n" + chunks << "Framed.";
        // An HTTP/1.0 head with bare line feeds and no carriage returns must still be read.
        QTest::newRow("bare line feeds")
            << "HTTP/1.0 200 OK\nContent-Type: application/json\nContent-Length: " +
                   QByteArray::number(body.size()) + "\n\n" + body
            << "Framed.";
        // "zz" is not a hex size, so the framing is broken at the first chunk.
        QTest::newRow("length in the chunks' place")
            << head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + body
            << "The AI service's reply is garbled (its chunked framing is broken); it was not read.";
        // The chunk claims 2 bytes, but what follows those two bytes is not the CRLF that ends a
        // chunk.
        QTest::newRow("a chunk longer than it said")
            << head + "Transfer-Encoding: chunked\r\n\r\n2\r\n" + body + "\r\n0\r\n\r\n"
            << "The AI service's reply is garbled (its chunked framing is broken); it was not read.";
        // An SSH banner has no HTTP status line.
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n")
                                  << "The AI service's reply is not an HTTP response; it was not read.";
    }
    void framingsOfTheAnswer() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, outcome);
        zepla::ai::test::OneReplyServer server(reply);
        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                         {AIMessage::userText("Hi")});
        QVERIFY(result);
        QCOMPARE(result->ok() ? result->value().text : result->error().errorDescription(), outcome);
    }

    void requestIsSignedOverTheBytesSent() {
        zepla::ai::test::TestHttpServer server;
        server.setReplies({{200, answer("ok")}});
        // Taken before sending, so the timestamp header must fall between this value and the time
        // of the check.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                         {AIMessage::userText("Summarise ∑ page 2")}, {},
                                                         AIModelPreference::fast);
        QVERIFY(result && result->ok());
        QCOMPARE(server.requests().size(), 1);
        const zepla::ai::test::ReceivedRequest& request = server.requests().first();

        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/v1/chat/completions"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // QJsonObject::keys comes back sorted, so this checks the set of three keys, not their
        // order on the wire.
        QCOMPARE(body.keys(), QStringList({"messages", "preference", "tools"}));
        QCOMPARE(body["preference"].toString(), QString("Fast"));
        QCOMPARE(body["tools"], QJsonValue(QJsonArray()));
        QCOMPARE(body["messages"].toArray().size(), 2);
        // The bytes sent are exactly Qt's compact writing of what they hold, which fixes the bytes
        // the signature covers.
        QCOMPARE(request.body, QJsonDocument(body).toJson(QJsonDocument::Compact));

        const QByteArray timestamp = request.headers.value("x-device-timestamp");
        QVERIFY(timestamp.toLongLong() >= before &&
                timestamp.toLongLong() <= QDateTime::currentMSecsSinceEpoch());
        // The message is rebuilt from the received header and body, so a signature over any other
        // bytes would fail.
        const QByteArray message =
            timestamp + "." + QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex();
        const QByteArray publicKey = request.headers.value("x-device-public-key");
        QVERIFY(zepla::ai::test::verifiesDeviceSignature(publicKey, message,
                                                         request.headers.value("x-device-signature")));
        const auto key = DeviceIdentity::privateKey();
        QVERIFY(key.ok());
        // The key in the header is the device key stored on disk.
        QCOMPARE(QString::fromLatin1(publicKey), DeviceIdentity::publicKeyBase64(key.value()));
    }

    // The signature headers go only to the endpoint's own scheme, host and port.
    void redirectsStayWithinTheEndpointsOrigin_data() {
        using Target = zepla::ai::test::RedirectingServers::Target;
        QTest::addColumn<Target>("target");
        QTest::newRow("same origin") << Target::sameOrigin;
        QTest::newRow("another port") << Target::otherPort;
        QTest::newRow("another host") << Target::otherHost;
    }
    void redirectsStayWithinTheEndpointsOrigin() {
        using Target = zepla::ai::test::RedirectingServers::Target;
        QFETCH(Target, target);
        zepla::ai::test::RedirectingServers servers(target, answer("ok"));
        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(servers.configured.baseAddress()),
                                                         {AIMessage::userText("Where is the proof?")});
        QVERIFY(result);
        // In every row, no request reaches any server but the configured one.
        QCOMPARE(servers.requestsElsewhere(), 0);
        const auto& requests = servers.configured.requests();
        if (target != Target::sameOrigin) {
            QVERIFY(!result->ok());
            QCOMPARE(result->error().kind(), AIProviderError::Kind::http);
            QCOMPARE(result->error().status(), 307);
            const QString authority = servers.target().authority();
            QCOMPARE(result->error().errorDescription(),
                     "API error (307): The service redirected the request to another server (http://" +
                         authority + "); it was not sent there.");
            // Only the first request was made; the redirect to another origin was not followed.
            QCOMPARE(requests.size(), 1);
            return;
        }
        QVERIFY(result->ok());
        // Within the same origin, the redirect is followed once to /moved, with the same body and
        // all three signature headers unchanged, so the signature was not made again.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].path, QByteArray("/moved/chat/completions"));
        QCOMPARE(requests[1].body, requests[0].body);
        for (const QByteArray header : {"x-device-public-key", "x-device-timestamp", "x-device-signature"})
            QCOMPARE(requests[1].headers.value(header), requests[0].headers.value(header));
    }

    // Every hop of a chain within the origin is followed, relative or absolute, and each posts the body once.
    void followsAChainOfRedirectsWithinTheOrigin() {
        zepla::ai::test::TestHttpServer server;
        // An absolute Location built from the server's own address keeps this hop within the one
        // origin.
        const QByteArray absoluteHop = server.baseAddress().toEncoded() + "/second/chat/completions";
        server.setResponder([&](const zepla::ai::test::ReceivedRequest& request) -> CannedReply {
            if (request.path == "/api/v1/chat/completions")
                return {307, {}, "text/plain", Delivery::whole, {"Location: /first/chat/completions"}};
            if (request.path == "/first/chat/completions")
                return {308, {}, "text/plain", Delivery::whole, {"Location: " + absoluteHop}};
            // Relative to /second/chat/completions, ../third/chat/completions resolves to
            // /second/third/chat/completions: the base's folder is /second/chat/, and .. drops
            // chat/.
            if (request.path == "/second/chat/completions")
                return {307, {}, "text/plain", Delivery::whole, {"Location: ../third/chat/completions"}};
            // Any other path, which here is only the last hop, gives the answer.
            return {200, answer("Found it")};
        });
        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                         {AIMessage::userText("Where is the proof?")});
        QVERIFY(result);
        QVERIFY2(result->ok(), qPrintable(result->ok() ? QString() : result->error().errorDescription()));
        QCOMPARE(result->value().text, QString("Found it"));
        const auto& requests = server.requests();
        // Four requests are made: the endpoint, then the first, second and third hops.
        QCOMPARE(requests.size(), 4);
        QCOMPARE(requests[3].path, QByteArray("/second/third/chat/completions"));
        for (const auto& request : requests) {
            // 307 and 308 keep the method and the body, so each hop is a POST of the same bytes
            // with the same signature.
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.body, requests[0].body);
            QCOMPARE(request.headers.value("x-device-signature"),
                     requests[0].headers.value("x-device-signature"));
        }
    }

    // A service that read the question and dropped the connection may be answering it: it is not asked again,
    // and the user reads why the answer did not come.
    void aDroppedConnectionIsNotAskedAgain() {
        zepla::ai::test::TestHttpServer server;
        // A second reply is queued so that a retry would succeed with "Asked twice"; the single
        // request counted below shows none was made.
        server.setReplies({{200, {}, {}, Delivery::dropped}, {200, answer("Asked twice")}});
        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                         {AIMessage::userText("Charge me once")});
        QVERIFY(result);
        QVERIFY(!result->ok());
        QCOMPARE(result->error().kind(), AIProviderError::Kind::transport);
        QCOMPARE(server.requests().size(), 1);
        // Prints the description the user would read, for inspection in the log.
        qInfo() << result->error().errorDescription();
    }

    void deletedKeyIsReplacedForTheNextRequest() {
        zepla::ai::test::TestHttpServer server;
        server.setReplies({{200, answer("ok")}});
        // One provider serves both requests, so the new key must be picked up on each send, not
        // only when the provider is made.
        const BackendAIProvider provider(server.baseAddress());
        QVERIFY(zepla::ai::test::sendAndWait(provider, {AIMessage::userText("one")}));
        QVERIFY(QFile::remove(DeviceIdentity::keyFilePath()));
        QVERIFY(zepla::ai::test::sendAndWait(provider, {AIMessage::userText("two")}));
        QCOMPARE(server.requests().size(), 2);
        // The two requests carry different public keys, so the key was read again for the second
        // request.
        QVERIFY(server.requests()[0].headers.value("x-device-public-key") !=
                server.requests()[1].headers.value("x-device-public-key"));
    }

    void unsavableKeySendsNothing() {
        QDir(supportFolder()).removeRecursively();
        // A plain file where the support folder should be, so the key can't be saved.
        QFile blocker(supportFolder());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        zepla::ai::test::TestHttpServer server;
        server.setReplies({{200, answer("ok")}});

        const auto result = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                         {AIMessage::userText("Hi")});
        // The file is removed before the checks, because a failed QVERIFY returns at once and
        // would leave the file to block later tests.
        QFile::remove(supportFolder());
        QVERIFY(result);
        QVERIFY(!result->ok());
        QCOMPARE(result->error().kind(), AIProviderError::Kind::deviceIdentity);
        QVERIFY(result->error().errorDescription().startsWith("Couldn't save the device signing key ("));
        // The server saw nothing: without a saved key, no request is sent.
        QCOMPARE(server.requests().size(), 0);
    }

    // Over https the service's certificate is checked before anything is sent. (Last: it trusts the test's
    // certificate for the rest of the process.)
    void certificatesAreCheckedBeforeTheQuestionLeaves() {
        // An https server with the test's certificate, which the process does not yet trust.
        zepla::ai::test::TestHttpServer server(QHostAddress::LocalHost,
                                               zepla::ai::test::TestHttpServer::Scheme::https);
        server.setReplies({{200, answer("Over TLS")}});
        const auto refused = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                          {AIMessage::userText("Secret")});
        QVERIFY(refused);
        QVERIFY(!refused->ok());
        QCOMPARE(refused->error().kind(), AIProviderError::Kind::transport);
        QVERIFY(!refused->error().errorDescription().isEmpty());
        // The refusal came before any request reached the server.
        QCOMPARE(server.requests().size(), 0);

        zepla::ai::test::trustLoopbackCertificate();
        const auto trusted = zepla::ai::test::sendAndWait(BackendAIProvider(server.baseAddress()),
                                                          {AIMessage::userText("Secret")});
        QVERIFY(trusted);
        QVERIFY2(trusted->ok(), qPrintable(trusted->ok() ? QString() : trusted->error().errorDescription()));
        QCOMPARE(trusted->value().text, QString("Over TLS"));
        // Once the certificate is trusted, the same server answers and sees exactly one request.
        QCOMPARE(server.requests().size(), 1);
        // Logs the refusal's description, which this test only requires to be non-empty.
        qInfo() << refused->error().errorDescription();
    }
};

QTEST_GUILESS_MAIN(TestBackendAIProvider)
#include "test_backend_ai_provider.moc"
