// The reply reader against Qt's own JSON reader: the same verdict on every body, in whatever pieces it
// arrives, and memory that follows the answer rather than the reply.
#include "codec/ChatReplyReader.h"
#include "codec/OpenAIChatCodec.h"
#include "support/ReplyFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace zepla::ai;

namespace {

// Feeds one reader the body in slices of pieceBytes and takes the result only at the end. The last
// slice is whatever is left, so a 10-byte body in pieces of 4 goes as 4, 4 and 2 bytes. An empty
// body calls finish with nothing read, and what read returns is not looked at here.
AIProviderResult readInPieces(int status, const QByteArray& body, qsizetype pieceBytes) {
    ChatReplyReader reader;
    for (qsizetype at = 0; at < body.size(); at += pieceBytes)
        reader.read(QByteArrayView(body).sliced(at, std::min(pieceBytes, body.size() - at)));
    return reader.finish(status);
}

// Turns a result into one string, so a single QCOMPARE covers the error kind and description, or
// the text, each call's id, name and input, the final flag and the part count. Inputs are written
// compact from a QJsonObject, whose keys come out sorted, so equal inputs always give equal
// strings.
QString described(const AIProviderResult& result) {
    if (!result.ok())
        return QStringLiteral("error %1: %2")
            .arg(int(result.error().kind()))
            .arg(result.error().errorDescription());
    QString calls;
    for (const AIToolCall& call : result.value().toolCalls)
        calls += call.id + u'/' + call.name + u'/' +
                 QString::fromUtf8(QJsonDocument(call.input).toJson(QJsonDocument::Compact)) + u';';
    return QStringLiteral("text '%1' calls [%2] final %3 parts %4")
        .arg(result.value().text, calls)
        .arg(result.value().isFinal)
        .arg(result.value().message.parts.size());
}

} // namespace

class TestChatReplyReader : public QObject {
    Q_OBJECT

private slots:
    void agreesWithQtsReader_data() {
        QTest::addColumn<QByteArray>("body");
        // The rows fall into four groups: answers and calls of many shapes, keys given twice, keys
        // long or escaped with values to skip, and documents Qt refuses. The last two rows nest
        // 1024 and 1025 arrays, so whatever depth Qt stops at, the reader must stop there too.
        const QList<QByteArray> bodies{
            // Answers and calls.
            "{\"choices\":[{\"message\":{\"content\":\"Hello \\u00e9\\ud83d\\ude00 \\\"q\\\" \\\\ \\/ "
            "\\n\",\"tool_calls\":null},\"finish_reason\":\"stop\"}]}",
            "{\"id\":\"x\",\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":null,"
            "\"tool_calls\":[{\"id\":\"c1\",\"type\":\"function\",\"function\":{\"name\":\"add_note\","
            "\"arguments\":\"{\\\"page\\\":2,\\\"text\\\":\\\"Σ ≥ "
            "0\\\"}\"}},{\"id\":\"c2\",\"function\":{\"name\":\"go_to_page\",\"arguments\":{\"page\":7,"
            "\"deep\":{\"a\":[1,2.5e3,-0.5,true,null]}}}}]},\"finish_reason\":\"tool_calls\"}],\"usage\":{"
            "\"total_tokens\":12}}",
            R"({"choices":[{"message":{"tool_calls":[{"id":"a","function":{}},{"id":"b","function":"go"},{"id":7,"function":{"name":"x"}},{"id":"c","function":{"name":"s","arguments":5}}]},"finish_reason":"tool_calls"}]})",
            R"({"choices":[{"message":{"tool_calls":[{"id":"c","function":{"name":"n"}},3]},"finish_reason":"tool_calls"}]})",
            R"({"choices":[{"message":{"content":"first"}},{"message":{"content":"second"}}]})",
            R"({"choices":[{"message":{"content":"a"}},1]})", R"({"choices":[{"message":"hi"}]})",
            R"({"choices":[]})", R"({"choices":{"message":{}}})", "{}", "[]",
            "\xef\xbb\xbf{\"choices\":[{\"message\":{\"content\":\"after a byte-order mark\"}}]}",
            // A key given twice counts by its last value, at every level.
            R"({"choices":[{"message":{"content":"kept"}}],"choices":7})",
            R"({"choices":[{"message":{"content":"one","content":2,"tool_calls":[{"id":"c","function":{"name":"n"}}]}}]})",
            R"({"choices":[{"message":{"tool_calls":[{"id":"c","id":"d","function":{"name":"n","name":"m","arguments":"{}","arguments":{"p":1}}}]},"finish_reason":"tool_calls","finish_reason":1}]})",
            R"({"error":{"message":"Slow down"}})", R"({"error":"Slow down","error":{"message":5}})",
            R"({"error":{"message":"a","message":"b"}})",
            // Keys long and odd, and values of every kind passed over.
            "{\"" + QByteArray(300, 'k') +
                "\":1,\"choic\\u0065s\":[{\"message\":{\"content\":\"escaped "
                "key\"}}],\"n\":[-1.5e-3,0,1E+2,.5,1.]}",
            // Broken documents: the reason is Qt's.
            "", " ", "<html><body>Bad gateway</body></html>", "5", "\"text\"", "{", "[", "{\"a\"",
            "{\"a\":", "{\"a\":1,", "{\"a\":1,}", "[1,]", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "[1 2]", "{1:2}",
            "{\"a\":tru}", "[01]", "[-]", "[1e]", "[\"\\u12\"]", "[\"\xff\"]", "[\"\xc0\xaf\"]",
            "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]", "[\"\xe2\x82\"]", "{} x", "[] []", "{\"a\":1}x",
            "{\"a\":[}", "{\"a\":{]", "[}", "{]", "{,}", "[,]", "{\"a\"}", "{\"a\":}", "[1,,2]", "[nul]",
            "[nulll]", "[\"abc", "{\"choices\":[{\"message\":{\"content\":\"x\"}}]}\n  ",
            QByteArray(1024, '[') + QByteArray(1024, ']'), QByteArray(1025, '[') + QByteArray(1025, ']')};
        // Rows are named by their index, so a failing body is found by its place in the list.
        for (qsizetype i = 0; i < bodies.size(); ++i)
            QTest::addRow("%lld", qlonglong(i)) << bodies[i];
    }
    // Qt's reader decides what the document is; the codec's rules then apply to its reading of it.
    void agreesWithQtsReader() {
        QFETCH(QByteArray, body);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        // Both a success status and an error status are tried, so the reading of choices and the
        // reading of an error object are each held to Qt's verdict.
        for (const int status : {200, 429}) {
            const AIProviderResult read = OpenAIChatCodec::interpretReply(status, body);
            // When Qt refuses the body, the codec must refuse it too, for either status, as
            // invalidJSON carrying Qt's own errorString.
            if (error.error != QJsonParseError::NoError) {
                QVERIFY2(!read.ok(), qPrintable(described(read)));
                QCOMPARE(described(read), described(AIProviderError::invalidJSON(error.errorString())));
                continue;
            }
            // Qt's own writing of what it read: each key once, every value in its plainest form.
            const AIProviderResult expected =
                OpenAIChatCodec::interpretReply(status, document.toJson(QJsonDocument::Compact));
            QCOMPARE(described(read), described(expected));
        }
    }

    // Pieces may end anywhere: inside a key, an escape, a UTF-8 sequence, a number or a literal.
    void readsPiecesEndingAnywhere() {
        // The body mixes a byte-order mark, two-, three- and four-byte UTF-8, escapes, calls whose
        // arguments are an object and a string, and a closing array of literals, so the slices cut
        // through each kind of token.
        const QByteArray body =
            "\xef\xbb\xbf"
            "{\"choices\":[{\"message\":{\"content\":\"Σ\\u00e9 😀 \\\"q\\\" \",\"tool_calls\":["
            R"({"id":"c1","function":{"name":"add_note","arguments":{"page":12,"text":"é"}}},)"
            "{\"id\":\"c2\",\"function\":{\"name\":\"go_to_page\",\"arguments\":\"{\\\"page\\\":-1.5e2}\"}}]}"
            ","
            R"("finish_reason":"tool_calls"}],"usage":[null,true,false,0.25]})";
        const QString whole = described(OpenAIChatCodec::interpretReply(200, body));
        // Guards that the whole body really read as calls, so the loop below compares successes
        // and not two equal failures.
        QVERIFY(whole.contains("calls [c1/add_note/"));
        // Every piece size from 1 to 17 is tried; with size 1, each byte boundary is a cut.
        for (qsizetype piece = 1; piece <= 17; ++piece)
            QCOMPARE(described(readInPieces(200, body, piece)), whole);
        // The body stops three bytes into add_note, inside an open string. Whether fed in pieces
        // of 1 or of 5, the reader must give the codec's own verdict on the same truncated bytes.
        const QByteArray cut = body.left(body.indexOf("add_note") + 3);
        for (qsizetype piece : {1, 5})
            QCOMPARE(described(readInPieces(200, cut, piece)),
                     described(OpenAIChatCodec::interpretReply(200, cut)));
    }

    // Memory follows the text kept: the answer, the calls, the error; not the count of values around them.
    void holdsTheAnswerNotTheReply() {
        const QByteArray body = zepla::ai::test::replyOfSmallValues(63 * 1024 * 1024);
        // Confirms the fixture really is past 60 MB, so the bound on held bytes below is met
        // against a large reply.
        QVERIFY(body.size() > 60 * 1024 * 1024);
        ChatReplyReader reader;
        constexpr qsizetype piece = 64 * 1024;
        for (qsizetype at = 0; at < body.size(); at += piece)
            QVERIFY(reader.read(QByteArrayView(body).sliced(at, std::min(piece, body.size() - at))));
        // mostHeldBytes is the peak the reader held at one time: it must stay under 1024 bytes
        // after reading over 60 MB, and the value is printed when it does not.
        QVERIFY2(reader.mostHeldBytes() < 1024, qPrintable(QString::number(reader.mostHeldBytes())));
        const AIProviderResult result = reader.finish(200);
        QVERIFY(result.ok());
        QCOMPARE(result.value().text, QString("Short answer."));
        QCOMPARE(result.value().toolCalls.size(), 1);
        QCOMPARE(result.value().toolCalls.first().input, QJsonObject({{"page", 3}}));

        // A long answer is held about once, not once per piece nor twice over.
        const QString answer(4 * 1024 * 1024, u'é');
        ChatReplyReader longAnswer;
        // Each é is one two-byte UTF-16 unit and two bytes in UTF-8, so 4,194,304 of them take 8
        // MiB either way.
        const QByteArray longBody = OpenAIChatCodec::serialize(
            {{"choices", QJsonArray{QJsonObject{{"message", QJsonObject{{"content", answer}}}}}}});
        for (qsizetype at = 0; at < longBody.size(); at += piece)
            longAnswer.read(QByteArrayView(longBody).sliced(at, std::min(piece, longBody.size() - at)));
        // The bound is answer.size() * 2 + 4 * piece = 8,388,608 + 262,144 = 8,650,752 bytes: room
        // for one copy of the answer and four pieces, but not for a second copy.
        QVERIFY2(longAnswer.mostHeldBytes() < answer.size() * 2 + 4 * piece,
                 qPrintable(QString::number(longAnswer.mostHeldBytes())));
        // The whole answer must come back unchanged even though the 64 KB pieces may end between
        // the two bytes of an é.
        QCOMPARE(longAnswer.finish(200).value().text, answer);
    }
};

// QTEST_GUILESS_MAIN supplies a main with a QCoreApplication and no GUI. The moc include below is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestChatReplyReader)
#include "test_chat_reply_reader.moc"
