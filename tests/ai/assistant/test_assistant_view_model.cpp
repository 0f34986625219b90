// The assistant view model with a scripted provider: submission texts, the agent loop and its limits,
// chat titles, sessions in every state, attachments, and a model that outlives its window's run.
#include "PdfFixtures.h"
#include "assistant/AssistantViewModel.h"
#include "chat/ChatHistoryStore.h"
#include "core/SerialWriter.h"
#include "core/Wording.h"
#include "providers/BackendAIProvider.h"
#include "support/RedirectingServers.h"
#include "support/ScriptedProvider.h"
#include "support/TestHome.h"
#include "support/TestHttpServer.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zepla;
using namespace zepla::ai;
using namespace zepla::ai::test;

namespace {

// The key that every Harness without its own path stores its chats under; its base name without
// the extension is what documentName reports, as startsWithOneNewChat checks.
const QString documentPath = QStringLiteral("/tmp/zepla-tests/Annual Report.pdf");

// Extracted text stands in for a document: its tools need no window.
AssistantSource source(const QString& path = documentPath, const QString& text = "Quarterly revenue rose.") {
    // A text-only source offers the model just get_full_text and search_text, as
    // submitsTheTrimmedDraft sees in the request, and the default text is what those tools answer
    // in the tool tests.
    return AssistantSource::textOnly({path, text});
}

// Ties a scripted provider to a model on one document. Chat requests take the scripted replies and
// title requests a fixed title, so a test that ignores titles still gets one back.
struct Harness {
    // Unless told otherwise, waits until the stored conversations are in.
    explicit Harness(QList<AIProviderResult> replies, const QString& path = documentPath,
                     bool waitForHistory = true) {
        // Chat requests are answered from these replies; title requests are kept apart, in
        // titleRequests, and answered by the title reply below.
        provider->setReplies(std::move(replies));
        provider->setTitleReply(finalReply("Model Title"));
        // Shared ownership lets a test drop the model while a run is under way and see that it
        // lives until the run ends, as aModelDroppedMidRunFinishesItsRunFirst does.
        model = std::make_shared<AssistantViewModel>(source(path), provider);
        // Stored conversations are read in the background, so most tests poll the event loop until
        // they are in; a test that acts during loading passes false.
        if (waitForHistory)
            QTRY_VERIFY(!model->isLoadingHistory());
    }
    // Submits and waits until the run ends.
    void ask(const QString& question) {
        model->setDraft(question);
        model->submit();
        // submit only starts the run, so the event loop is spun until it is over, bounded by the
        // hang guard so that a run that never ends fails the test instead of stalling it.
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), testsupport::hangGuardMs);
    }
    // Made by its default initializer, before the constructor body runs, so that the body can
    // script it before the model exists.
    std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
    std::shared_ptr<AssistantViewModel> model;
};

// Joins only the text parts; tool uses and tool results are skipped, so a message holding only
// those gives an empty string.
QString textOf(const AIMessage& message) {
    QString text;
    for (const AIContentPart& part : message.parts) {
        if (const auto* t = std::get_if<AIContentPart::Text>(&part.value))
            text += t->text;
    }
    return text;
}

// Lets a test compare the shape of a conversation, such as user then error, without its texts.
QList<AssistantTurn::Role> roles(const QList<AssistantTurn>& turns) {
    QList<AssistantTurn::Role> list;
    for (const AssistantTurn& turn : turns)
        list.append(turn.role);
    return list;
}

using Role = AssistantTurn::Role;
using Delivery = CannedReply::Delivery;

// A real provider whose answered requests are counted, so that a test knows when every request is over.
class CountedProvider : public AIProvider {
public:
    // Wraps any provider and counts each completion it delivers, so that a test can wait until
    // every request, the answer's and the title's, has been answered.
    explicit CountedProvider(std::shared_ptr<const AIProvider> provider) : m_provider(std::move(provider)) {}

    void send(const QList<AIMessage>& history, const QList<AssistantTool>& tools, const QString& system,
              AIModelPreference preference, Completion completion) const override {
        // Passes everything through unchanged except the completion, which is wrapped to bump the
        // count first.
        m_provider->send(
            history, tools, system, preference,
            [answered = m_answered, completion = std::move(completion)](AIProviderResult result) {
                // The counter is captured as a shared pointer, so it stays alive even if the
                // completion outlives this provider. It is bumped just before the completion runs
                // in the same call, so a test polling from the event loop sees the new count only
                // after the model has handled that result.
                ++*answered;
                completion(std::move(result));
            });
    }
    // Read by tests through QTRY_COMPARE, which spins the event loop between reads.
    int answered() const { return *m_answered; }

private:
    std::shared_ptr<const AIProvider> m_provider;
    // Shared with each pending completion, not owned by it alone.
    std::shared_ptr<int> m_answered = std::make_shared<int>(0);
};

// A window's view that takes notes: it counts them and the undo holds taken and still held.
class NoteTakingViewer : public AssistantViewer {
    Q_OBJECT

public:
    // Static and shared across all instances, so counts survive a viewer deleted during a run;
    // tests reset them by hand before use, since nothing else does.
    static inline const auto notesAdded = std::make_shared<int>(0);
    // The number of undo holds taken and not yet released, kept at zero once every hold is let go.
    static inline const auto holds = std::make_shared<int>(0);
    // Every hold ever taken, never decremented, so it counts undo steps across runs.
    static inline const auto holdsTaken = std::make_shared<int>(0);

    // True while any hold from any instance is outstanding.
    bool holding() const { return *holds > 0; }

    // Page 0 is always current and nothing is selected; goToPage does nothing, so only notes and
    // undo holds leave a trace.
    bool hasView() const override { return true; }
    std::optional<int> currentPageIndex() const override { return 0; }
    void goToPage(int) override {}
    QString selectionText() const override { return {}; }
    // The counter is bumped before the emit, so the signal carries the total count so far: the
    // first note after a reset emits 1.
    bool addNote(const QString&, int) override {
        emit noteAdded(++*notesAdded);
        return true;
    }
    // The returned pointer owns no object; its deleter only runs once the last copy is dropped and
    // then decrements the live count, which it captures as a shared pointer so it cannot dangle.
    std::shared_ptr<void> holdUndoStep() override {
        ++*holds;
        ++*holdsTaken;
        return std::shared_ptr<void>(nullptr, [count = holds](void*) { --*count; });
    }

signals:
    // Connected to by tests that check a hold is taken while each note is added or that close the
    // window at a chosen note.
    void noteAdded(int notes);
};

// Returns the full path for attachFile to read; the file is closed when it goes out of scope, so
// its bytes are on disk by then.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

} // namespace

// Registers the reply type so QFETCH can take it from a data column.
Q_DECLARE_METATYPE(zepla::ai::test::CannedReply)

class TestAssistantViewModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private slots:
    // Each test gets its own home folder, so stored chats never carry over from one test to the
    // next.
    void init() { m_home = std::make_unique<TestHome>(); }
    // Dropping the home after each test removes what that test stored.
    void cleanup() { m_home.reset(); }

    void startsWithOneNewChat() {
        Harness h({finalReply("Hi")});
        QCOMPARE(h.model->sessions().size(), 1);
        QCOMPARE(h.model->sessions()[0].title, QString("New Chat"));
        QCOMPARE(h.model->currentSessionID(), h.model->sessions()[0].id);
        // The name is the file's base name without its extension.
        QCOMPARE(h.model->documentName(), QString("Annual Report"));
        QCOMPARE(h.model->modelPreference(), AIModelPreference::highPerformance);
        // A source with an empty path stands for a document that was never saved.
        auto unsaved = std::make_shared<AssistantViewModel>(source(QString()), h.provider);
        QCOMPARE(unsaved->documentName(), QString("Untitled PDF"));
    }

    void sendsTheSystemPromptOfItsSource() {
        // Reads a prompt as shipped in the prompts folder, giving an empty string if the file is
        // missing so the checks below fail plainly.
        const auto resource = [](const QString& name) {
            QFile file(QStringLiteral(PROMPTS_DIR "/") + name);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString document = resource("document.txt");
        QVERIFY(document.startsWith(
            "You are the AI assistant embedded in Zepla, a Linux PDF reader and annotator. "
            "You help the user navigate, understand, and mark up the open PDF using natural "
            "language.\n\nRules:\n- If asked what model"));
        // Pins the document prompt at thirteen lines, so a rule added or dropped is noticed.
        QCOMPARE(document.split('\n').size(), 13);
        QVERIFY(document.endsWith("literal syntax."));
        // The text-only source's prompt is the document prompt, a blank line and the preview
        // prompt.
        const QString preview = document + "\n\n" + resource("preview.txt");
        for (const QString& prompt : {document, preview}) {
            // Wording adapted for the platform must leave each prompt as it is, so nothing in them
            // depends on that adaptation.
            QCOMPARE(zepla::platform::adaptWording(prompt), prompt);
            // None of the listed names may appear in either prompt.
            for (const char* name : {"macOS", "Spotlight", "QuickLook", "Quick Look"})
                QVERIFY2(!prompt.contains(name), name);
        }

        Harness h({finalReply("ok")});
        QCOMPARE(h.model->systemPrompt(), preview);
        h.ask("Hello");
        QCOMPARE(h.provider->requests()[0].system, preview);
        // A PDF source with no document, viewer or path still gets the document prompt and its
        // seven tools.
        const AssistantViewModel pdfModel(AssistantSource::pdf({}), h.provider);
        QCOMPARE(pdfModel.systemPrompt(), document);
        QCOMPARE(pdfModel.tools().size(), 7);
    }

    void submitsTheTrimmedDraft() {
        Harness h({finalReply("An answer")});
        // A draft of whitespace alone is not sent and stays as typed; no turn is made.
        h.model->setDraft(" \n  \n");
        h.model->submit();
        QCOMPARE(h.model->draft(), QString(" \n  \n"));
        QVERIFY(h.model->turns().isEmpty());

        QSignalSpy running(h.model.get(), &AssistantViewModel::isRunningChanged);
        // Leading and trailing whitespace is trimmed both in the turn shown and in the text sent,
        // and the draft is cleared.
        h.ask("  What changed?\n");
        QCOMPARE(h.model->draft(), QString());
        QCOMPARE(h.model->turns()[0].text, QString("What changed?"));
        QCOMPARE(h.model->turns()[1].text, QString("An answer"));
        // Running changes twice per run: once at the start and once at the end.
        QCOMPARE(running.size(), 2);
        const auto& request = h.provider->requests()[0];
        QCOMPARE(textOf(request.history[0]), QString("What changed?"));
        // A text-only source sends the text tools alone.
        QCOMPARE(request.toolNames, (QStringList{"get_full_text", "search_text"}));
        // With no choice made, requests ask for the high-performance model.
        QCOMPARE(request.preference, AIModelPreference::highPerformance);
    }

    void foldsTheAttachmentIntoTheQuestion() {
        QTemporaryDir dir;
        const QString notes = writeFile(dir, "notes.txt", "line one\nline two\n");
        Harness h({finalReply("Summary")});
        h.model->attachFile(notes);
        QCOMPARE(h.model->attachmentName(), std::optional<QString>("notes.txt"));
        QCOMPARE(h.model->attachmentContent(), std::optional<QString>("line one\nline two\n"));
        // An empty question with a pending attachment is still sent: the bubble only names the
        // file, while the request carries its text between dashes and a default instruction.
        h.ask("");
        QCOMPARE(h.model->turns()[0].text, QString("Attached file: notes.txt"));
        QCOMPARE(textOf(h.provider->requests()[0].history[0]),
                 QString("Context from attached file 'notes.txt':\n---\nline one\nline two\n\n---\n\n"
                         "Summarize or explain this attached file."));
        // The attachment is spent by the submission and cleared.
        QVERIFY(!h.model->attachmentName() && !h.model->attachmentContent());

        h.model->attachFile(notes);
        h.ask("Which line is first?");
        QCOMPARE(h.model->turns()[2].text, QString("Which line is first?"));
        // The second question is the third message of the history sent: user, assistant, then the
        // new user message.
        QCOMPARE(textOf(h.provider->requests()[1].history[2]),
                 QString("Context from attached file 'notes.txt':\n---\nline one\nline two\n\n---\n\n"
                         "Which line is first?"));
        // A session loaded again sends the bubble, never the attached text.
        h.model->startNewConversation();
        // Switching back rebuilds the history from the stored turns, which hold the bubble's text
        // alone.
        h.model->switchToSession(h.model->sessions()[1].id);
        QCOMPARE(textOf(h.model->history()[0]), QString("Attached file: notes.txt"));
    }

    void readsAttachments() {
        QTemporaryDir dir;
        Harness h({finalReply("ok")});
        fixtures::DocSpec spec;
        // Twenty-five one-line pages, so that the cap on pages read from a PDF is crossed.
        for (int i = 1; i <= 25; ++i)
            spec.pages.append({QStringLiteral("Sheet %1").arg(i)});
        h.model->attachFile(writeFile(dir, "Long.PDF", fixtures::makePdf(spec)));
        QCOMPARE(h.model->attachmentName(), std::optional<QString>("Long.PDF"));
        QStringList pages;
        for (int i = 1; i <= 10; ++i)
            pages << QStringLiteral("Sheet %1\n").arg(i);
        // Only the first ten pages are read, each page's text followed by a newline.
        QCOMPARE(h.model->attachmentContent(), std::optional<QString>(pages.join("")));

        // Blank, unreadable and broken files leave the pending one as it is.
        h.model->attachFile(writeFile(dir, "blank.txt", " \n\t\n"));
        // A path that does not exist; like the blank and broken files, it adds no turn and
        // replaces nothing.
        h.model->attachFile(dir.filePath("missing.txt"));
        h.model->attachFile(writeFile(dir, "broken.pdf", "not a pdf"));
        QCOMPARE(h.model->attachmentName(), std::optional<QString>("Long.PDF"));
        QVERIFY(h.model->turns().isEmpty());

        // Bytes that are not valid UTF-8 are refused with an error turn, and the earlier
        // attachment stays pending.
        h.model->attachFile(writeFile(dir, "latin1.txt", "caf\xe9 cr\xe8me"));
        QCOMPARE(h.model->attachmentName(), std::optional<QString>("Long.PDF"));
        QCOMPARE(roles(h.model->turns()), QList<Role>{Role::error});
        QCOMPARE(h.model->turns()[0].text,
                 QString("'latin1.txt' is not UTF-8 text, so it cannot be attached."));

        // Past the tools' limit the text is cut with a note.
        h.model->attachFile(writeFile(dir, "huge.txt", QByteArray(70000, 'z')));
        QCOMPARE(*h.model->attachmentContent(),
                 QString(60000, u'z') +
                     "\n\n[Attachment truncated — only its first 60000 characters are included.]");
        // Removing clears the name and the content together.
        h.model->removeAttachment();
        QVERIFY(!h.model->attachmentName() && !h.model->attachmentContent());
    }

    void runsToolCallsInOrder() {
        // Three calls: a search, a tool the text-only source lacks, and arguments that are not
        // JSON.
        Harness h({toolCallReply({{"c1", "search_text", R"({"query":"revenue"})"},
                                  {"c2", "go_to_page", R"({"page":2})"},
                                  {"c3", "get_full_text", "not json"}},
                                 "Let me look."),
                   finalReply("")});
        h.ask("Find revenue");
        // One request for the tool calls and one more after their results; the final reply ends
        // the run.
        QCOMPARE(h.provider->requests().size(), 2);
        const QList<AIMessage>& sent = h.provider->requests()[1].history;
        // The second request sends the question, the assistant's tool calls and one message of
        // their results.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[1].role, AIRole::assistant);
        // Results come back in the calls' order; the unknown tool gets a message instead of a
        // result, and get_full_text, which needs no arguments, runs despite the bad JSON.
        QCOMPARE(sent[2].parts,
                 (QList<AIContentPart>{AIContentPart::toolResult("c1", "…Quarterly revenue rose.…"),
                                       AIContentPart::toolResult("c2", "Unknown tool 'go_to_page'."),
                                       AIContentPart::toolResult("c3", "Quarterly revenue rose.")}));
        // Intermediate text is never shown; an empty final answer reads "Done.".
        QCOMPARE(roles(h.model->turns()), (QList<Role>{Role::user, Role::assistant}));
        // An empty final answer is shown as "Done.".
        QCOMPARE(h.model->turns()[1].text, QString("Done."));
        // The four messages are the question, the tool calls, their results and the final answer.
        QCOMPARE(h.model->history().size(), 4);
    }

    // A service may ask for any number of calls in one reply: the first hundred run, a few in each turn of
    // the event loop so that the window keeps answering between them (a heartbeat sees the count of notes
    // grow), and the rest are dropped: the history sent next holds the first hundred calls and their results
    // alone, the last result telling the model of the others, and the answer says so.
    void aFloodOfToolCallsRunsInSlicesUpToTheLimit() {
        // Far past the limit, so that running every call would be seen at once.
        const int count = 10'000;
        const int limit = AssistantViewModel::maxToolCallsPerReply;
        QList<ToolCallSpec> calls;
        for (int i = 0; i < count; ++i)
            calls.append({QStringLiteral("c%1").arg(i), "add_note", R"({"page": 1, "text": "note"})"});
        // A one-page PDF, so that add_note on page 1 succeeds.
        auto document = pdf::Document::open(fixtures::makeTextPdf(1, "page")).value();
        auto* viewer = new NoteTakingViewer;
        *NoteTakingViewer::notesAdded = 0;
        Harness h({toolCallReply(calls), finalReply("All noted")});
        // Only a PDF source with a viewer offers add_note, so the harness's text-only model is
        // replaced before anything is asked.
        h.model = std::make_shared<AssistantViewModel>(
            AssistantSource::pdf({document, viewer, documentPath}), h.provider);
        // The new model reads the stored conversations again, so the test waits once more.
        QTRY_VERIFY(!h.model->isLoadingHistory());
        QSet<int> countsSeenBetween;
        QTimer heartbeat;
        // An interval of zero fires on each turn of the event loop, so a count strictly between
        // zero and the limit can only be seen if the loop turns between slices.
        heartbeat.setInterval(0);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            if (*NoteTakingViewer::notesAdded > 0 && *NoteTakingViewer::notesAdded < limit)
                countsSeenBetween.insert(*NoteTakingViewer::notesAdded);
        });
        heartbeat.start();
        h.ask("Note it again and again");
        heartbeat.stop();
        QCOMPARE(*NoteTakingViewer::notesAdded, limit);
        // Each boundary between slices leaves a count for the heartbeat: with slices of ten, the
        // hundred calls would leave nine counts between 0 and 100, hence one less than the number
        // of slices.
        QVERIFY2(countsSeenBetween.size() >= limit / AssistantViewModel::toolCallsPerSlice - 1,
                 qPrintable(QString::number(countsSeenBetween.size())));
        QCOMPARE(h.provider->requests().size(), 2);
        // The assistant's message in the next request keeps just the calls that ran.
        const QList<AIContentPart>& asked = h.provider->requests()[1].history[1].parts;
        QCOMPARE(asked.size(), limit);
        // The last call kept is the one just before the limit, with ids counted from zero.
        QCOMPARE(std::get<AIContentPart::ToolUse>(asked.last().value).id, QStringLiteral("c%1").arg(limit - 1));
        const QList<AIContentPart>& results = h.provider->requests()[1].history[2].parts;
        QCOMPARE(results.size(), limit);
        QCOMPARE(results[limit - 2],
                 AIContentPart::toolResult(QStringLiteral("c%1").arg(limit - 2), "Added a note on page 1."));
        // The final result carries the note on the rest: with 10000 calls and a limit of 100, it
        // says 9900 were not run.
        QCOMPARE(results[limit - 1],
                 AIContentPart::toolResult(QStringLiteral("c%1").arg(limit - 1),
                                           QStringLiteral("Added a note on page 1.\n\nNot run: the other %1 tool "
                                                          "calls of this reply; one reply may ask for at most %2.")
                                               .arg(count - limit)
                                               .arg(limit)));
        // The answer gains a sentence for the user, the total written as the default locale writes
        // numbers.
        QCOMPARE(h.model->turns().last().text,
                 QStringLiteral("All noted\n\nOnly the first %1 of the %2 actions the assistant asked for at "
                                "once were carried out; the rest were skipped.")
                     .arg(limit)
                     .arg(QLocale().toString(count)));
        // The viewer was made by hand for this run, so it is deleted by hand once the run is over.
        delete viewer;

        // A reply within the limit runs whole and carries no note.
        Harness within({toolCallReply(calls.mid(0, limit)), finalReply("Again")}, QString());
        within.ask("Once more");
        // A reply with exactly the limit runs every call, and its results message holds all of
        // them.
        QCOMPARE(within.provider->requests().last().history.last().parts.size(), limit);
        QCOMPARE(within.model->turns().last().text, QString("Again"));
    }

    // The note on skipped calls is read by the user: its counts are written as the user's locale writes
    // numbers, as the rest of the window's texts are.
    void theSkippedCallsNoteWritesCountsAsTheLocaleDoes_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("counts");
        // English groups thousands with a comma, German with a full stop and French with a narrow
        // no-break space.
        QTest::newRow("en_US") << QLocale("en_US") << "the first 100 of the 1,500 actions";
        QTest::newRow("de_DE") << QLocale("de_DE") << "the first 100 of the 1.500 actions";
        QTest::newRow("fr_FR") << QLocale("fr_FR") << QString("the first 100 of the 1\u202F500 actions");
    }
    void theSkippedCallsNoteWritesCountsAsTheLocaleDoes() {
        QFETCH(QLocale, locale);
        QFETCH(QString, counts);
        // The default locale is saved first and restored by the guard, even when a failing
        // comparison leaves the test early.
        const QLocale before;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QList<ToolCallSpec> calls;
        // Calls to a missing tool only return a message, so 1500 of them run fast while still
        // crossing the limit.
        for (int i = 0; i < 1500; ++i)
            calls.append({QStringLiteral("c%1").arg(i), "no_such_tool", "{}"});
        Harness h({toolCallReply(calls), finalReply("Done")});
        h.ask("Do it all");
        QCOMPARE(h.model->turns().last().text,
                 QStringLiteral("Done\n\nOnly %1 the assistant asked for at once were carried out; the rest "
                                "were skipped.")
                     .arg(counts));
    }

    // Closing the window between two slices of notes ends the run there: no later call runs, no request
    // follows, and the conversation is saved with a turn that says why. The notes of one reply share one
    // undo step, held from the first call to the last.
    void closingTheWindowEndsTheRunBetweenCalls() {
        *NoteTakingViewer::notesAdded = 0;
        *NoteTakingViewer::holdsTaken = 0;
        // A three-page PDF, so that notes on page 1 succeed.
        auto document = pdf::Document::open(fixtures::makeTextPdf(3, "page")).value();
        auto* viewer = new NoteTakingViewer;
        // Made with no replies, since its model is replaced by one on a PDF source once the script
        // is set.
        Harness h({});
        QList<ToolCallSpec> calls;
        // Forty calls, which span more than one slice, so the window can be closed between two of
        // them.
        for (int i = 0; i < 40; ++i)
            calls.append({QStringLiteral("n%1").arg(i), "add_note", R"({"page": 1, "text": "note"})"});
        h.provider->setReplies({toolCallReply(calls), finalReply("Never")});
        h.model = std::make_shared<AssistantViewModel>(
            AssistantSource::pdf({document, viewer, documentPath}), h.provider);
        QTRY_VERIFY(!h.model->isLoadingHistory());
        // Every note must be added inside a hold. The first note of the second slice schedules the
        // viewer for deletion; deleteLater runs at the next turn of the event loop, so the rest of
        // that slice still runs and the notes stop at two slices.
        connect(viewer, &NoteTakingViewer::noteAdded, viewer, [&](int notes) {
            QVERIFY(viewer->holding());
            if (notes == AssistantViewModel::toolCallsPerSlice + 1)
                viewer->deleteLater();
        });
        h.ask("Annotate every line");
        // The run ends when the window is gone, so no request follows the tool results.
        QCOMPARE(h.provider->requests().size(), 1);
        QCOMPARE(roles(h.model->turns()), (QList<Role>{Role::user, Role::error}));
        QCOMPARE(h.model->turns().last().text,
                 QString("The document was closed before the answer was finished, so the assistant stopped."));
        // The error turn is saved with the question, as the model shows it.
        QCOMPARE(loadNow(documentPath).sessions[0].turns, h.model->turns());
        QCOMPARE(*NoteTakingViewer::notesAdded, AssistantViewModel::toolCallsPerSlice * 2);
        // The hold taken for the notes is released even though the run was cut short.
        QCOMPARE(*NoteTakingViewer::holds, 0);

        // A reply that the window outlives runs every note inside one hold.
        *NoteTakingViewer::notesAdded = 0;
        // This viewer stays alive for the whole run.
        auto* kept = new NoteTakingViewer;
        Harness again({toolCallReply(calls), finalReply("Noted")});
        again.model = std::make_shared<AssistantViewModel>(
            AssistantSource::pdf({document, kept, documentPath}), again.provider);
        QTRY_VERIFY(!again.model->isLoadingHistory());
        connect(kept, &NoteTakingViewer::noteAdded, kept, [&] { QVERIFY(kept->holding()); });
        again.ask("Annotate again");
        QCOMPARE(*NoteTakingViewer::notesAdded, 40);
        // The count was not reset, so two means one hold in the cut run and one here, covering all
        // forty notes.
        QCOMPARE(*NoteTakingViewer::holdsTaken, 2);
        QCOMPARE(*NoteTakingViewer::holds, 0);
        QCOMPARE(again.model->turns().last().text, QString("Noted"));
        delete kept;
    }

    void stopsAfterTenRequests() {
        // The only reply is a tool call, and each of the ten requests gets one, so only the cap on
        // requests ends the loop.
        Harness h({toolCallReply({{"c", "get_full_text", "{}"}})});
        h.ask("Loop forever");
        QCOMPARE(h.provider->requests().size(), 10);
        QCOMPARE(roles(h.model->turns()), (QList<Role>{Role::user, Role::error}));
        QCOMPARE(h.model->turns()[1].text,
                 QString("That took too many steps to resolve — try rephrasing your request."));
        // The tenth reply's tools ran and their results stay in the history.
        QCOMPARE(h.model->history().size(), 1 + 10 * 2);
        QCOMPARE(h.model->history().last().parts[0],
                 AIContentPart::toolResult("c", "Quarterly revenue rose."));
    }

    void aFailureKeepsTheStepsBeforeIt() {
        Harness h({toolCallReply({{"a", "get_full_text", "{}"}}),
                   toolCallReply({{"b", "get_full_text", "{}"}}), failure(500, "Server exploded"),
                   finalReply("Fine now")});
        h.ask("First");
        // The two tool-call replies were answered, then the third request failed and ended the
        // run.
        QCOMPARE(h.provider->requests().size(), 3);
        // The error turn's text is the error's description, as the provider error gives it.
        QCOMPARE(h.model->turns()[1].role, Role::error);
        QCOMPARE(h.model->turns()[1].text, AIProviderError::http(500, "Server exploded").errorDescription());
        // The failure adds nothing to the history: the question and two pairs of tool calls and
        // results make five.
        QCOMPARE(h.model->history().size(), 5);
        h.ask("Second");
        // The next question is sent after those five messages, never after the error.
        QCOMPARE(h.provider->requests()[3].history.size(), 6);
        QCOMPARE(textOf(h.provider->requests()[3].history[5]), QString("Second"));
        // The error turn is saved with the rest of the session.
        const auto stored = loadNow(documentPath).sessions;
        // The error turn is stored with the others, where the history sent leaves it out.
        QCOMPARE(roles(stored[0].turns), (QList<Role>{Role::user, Role::error, Role::user, Role::assistant}));
    }

    void readsThePreferenceForEveryRequest() {
        Harness h({toolCallReply({{"a", "get_full_text", "{}"}}), finalReply("done")});
        // Holding the provider keeps the first request pending, so the preference can change
        // between the first request and the second.
        h.provider->hold();
        h.model->setDraft("Question");
        h.model->submit();
        QTRY_COMPARE(h.provider->requests().size(), 1);
        h.model->setModelPreference(AIModelPreference::fast);
        h.provider->release();
        QTRY_VERIFY(!h.model->isRunning());
        QCOMPARE(h.provider->requests()[0].preference, AIModelPreference::highPerformance);
        // The preference is read when each request is made, not once per question.
        QCOMPARE(h.provider->requests()[1].preference, AIModelPreference::fast);
    }

    void aFinalReplyKeepsOnlyItsTextInTheHistory() {
        // A final reply that also asks for tools ends the run; its calls are not run and are kept
        // out of the history.
        Harness h({finalReplyWithToolCalls("Here it is", {{"x", "search_text", R"({"query":"a"})"}}),
                   finalReply("Second answer")});
        h.ask("One");
        QCOMPARE(h.model->turns()[1].text, QString("Here it is"));
        QCOMPARE(h.model->history()[1], (AIMessage{AIRole::assistant, {AIContentPart::text("Here it is")}}));
        h.ask("Two");
        // The next request sends that reply as it is stored, text alone.
        QCOMPARE(h.provider->requests()[1].history[1], h.model->history()[1]);
    }

    void titlesConversations_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // Eleven characters repeated four times and cut to 42, which is the longest title kept
        // whole.
        const QString fortyTwo = QString("abcdefghij ").repeated(4).left(42);
        QTest::newRow("trimmed, line feed joined") << "  Hello\nworld  "
                                                   << "Hello world";
        QTest::newRow("42 stays") << fortyTwo << fortyTwo;
        // At 43 the title is cut back to the last space within the limit: the 33-character text
        // before it loses its trailing space, leaving 32 characters and an ellipsis.
        QTest::newRow("43 is cut at a space")
            << fortyTwo + "x" << QString("abcdefghij ").repeated(3).left(32) + "…";
        // Sixty characters whose only space is the 31st, so the cut keeps the thirty "a"s.
        const QString sixty = QString(30, u'a') + " " + QString(29, u'b');
        QTest::newRow("last space is 31st") << sixty << QString(30, u'a') + "…";
        // Without a space, the title is cut hard at 42 characters.
        QTest::newRow("no space") << QString(50, u'w') << QString(42, u'w') + "…";
        // An "e" with a combining accent counts as one character, so 42 of them stay whole though
        // they are 84 code units.
        QTest::newRow("42 clusters of two code points")
            << QString("e\u0301").repeated(42) << QString("e\u0301").repeated(42);
        QTest::newRow("43 clusters") << QString("e\u0301").repeated(43)
                                     << QString("e\u0301").repeated(42) + "…";
        // A tab is no place to cut: 51 characters are cut hard at 42, the tab kept inside.
        QTest::newRow("tab does not count as a space") << QString(20, u'a') + "\t" + QString(30, u'b')
                                                       << QString(20, u'a') + "\t" + QString(21, u'b') + "…";
    }
    void titlesConversations() {
        QFETCH(QString, message);
        QFETCH(QString, title);
        QCOMPARE(AssistantViewModel::title(message), title);
    }

    void theModelsTitleReplacesTheLocalOne() {
        Harness h({finalReply("Answer")});
        // The model's title is trimmed before it replaces the local one.
        h.provider->setTitleReply(finalReply("  Revenue Growth Question \n"));
        h.ask("Why did revenue grow so much faster than costs during the last quarter?");
        QTRY_COMPARE(h.model->sessions()[0].title, QString("Revenue Growth Question"));
        QCOMPARE(h.provider->titleRequests().size(), 1);
        const auto& request = h.provider->titleRequests()[0];
        // Titles ask for the fast model and send no tools.
        QCOMPARE(request.preference, AIModelPreference::fast);
        QVERIFY(request.toolNames.isEmpty());
        QCOMPARE(
            textOf(request.history[0]),
            QString(
                "Write a short chat title (3 to 6 words, no quotes, no trailing punctuation) summarizing "
                "this message:\n\nWhy did revenue grow so much faster than costs during the last quarter?"));
        QCOMPARE(loadNow(documentPath).sessions[0].title, QString("Revenue Growth Question"));

        // A second document, so its stored history is apart from the first.
        Harness blank({finalReply("Answer")}, "/tmp/zepla-tests/other.pdf");
        blank.provider->setTitleReply(finalReply(" \n "));
        blank.ask("Short question here");
        QTRY_COMPARE(blank.provider->titleRequests().size(), 1);
        // Lets the delivered blank title be handled before checking that the local title stayed.
        QCoreApplication::processEvents();
        QCOMPARE(blank.model->sessions()[0].title, QString("Short question here"));

        // A service that answers with pages instead of a title gets a title's length of it, on one line.
        Harness wordy({finalReply("Answer")}, "/tmp/zepla-tests/wordy.pdf");
        // Line breaks become spaces and the text is cut at the last space within the limit: the
        // run of "x"s has none, so "Revenue Growth" and an ellipsis remain.
        wordy.provider->setTitleReply(finalReply("Revenue\nGrowth " + QString(1'000'000, u'x')));
        wordy.ask("Short question here");
        QTRY_COMPARE(wordy.model->sessions()[0].title, QString("Revenue Growth…"));
    }

    void aTitleForADeletedSessionIsDropped() {
        Harness h({finalReply("Answer")});
        // The title reply is held back until the session it is for has been deleted.
        h.provider->holdTitles();
        h.ask("A question whose conversation goes away");
        const QUuid doomed = h.model->currentSessionID();
        h.model->startNewConversation();
        h.model->deleteSession(doomed);
        const QList<ChatSession> before = loadNow(documentPath).sessions;
        QSignalSpy sessionsChanged(h.model.get(), &AssistantViewModel::sessionsChanged);
        h.provider->releaseTitles();
        // The title did reach the model, yet nothing changed, in memory or on disk.
        QTRY_COMPARE(h.provider->deliveredTitles(), 1);
        QCOMPARE(sessionsChanged.size(), 0);
        QCOMPARE(h.model->sessions().size(), 1);
        QCOMPARE(h.model->sessions()[0].title, QString("New Chat"));
        QCOMPARE(loadNow(documentPath).sessions, before);
    }

    void managesSessions() {
        Harness h({finalReply("A1"), finalReply("A2")});
        QSignalSpy sessionsChanged(h.model.get(), &AssistantViewModel::sessionsChanged);
        h.ask("First question");
        const QUuid first = h.model->currentSessionID();

        // Switching to the session shown does nothing, not even a save.
        sessionsChanged.clear();
        // Switching to the session already shown emits nothing and saves nothing.
        h.model->switchToSession(first);
        QCOMPARE(sessionsChanged.size(), 0);

        h.model->setDraft("half typed");
        // A new conversation also clears the draft typed in the old one.
        h.model->startNewConversation();
        QCOMPARE(h.model->draft(), QString());
        QCOMPARE(h.model->sessions().size(), 2);
        QVERIFY(h.model->turns().isEmpty());
        const QUuid second = h.model->currentSessionID();
        // The newest session is listed first.
        QCOMPARE(h.model->sessions()[0].id, second);
        // Not stored until something is asked in it.
        QCOMPARE(loadNow(documentPath).sessions.size(), 1);

        h.model->switchToSession(first);
        QCOMPARE(h.model->turns().size(), 2);
        QCOMPARE(h.model->history().size(), 2);
        // An unknown id is ignored and the current session stays.
        h.model->switchToSession(QUuid::createUuid());
        QCOMPARE(h.model->currentSessionID(), first);

        // Deleting another session keeps the current one.
        h.model->startNewConversation();
        const QUuid fresh = h.model->currentSessionID();
        h.model->switchToSession(first);
        h.model->deleteSession(second);
        QCOMPARE(h.model->sessions().size(), 2);
        QCOMPARE(h.model->currentSessionID(), first);
        QCOMPARE(h.model->turns().size(), 2);
        // Deleting the current one shows the newest that remains.
        h.model->deleteSession(first);
        QCOMPARE(h.model->currentSessionID(), fresh);
        QVERIFY(h.model->turns().isEmpty() && h.model->history().isEmpty());
        // Deleting the only one leaves a fresh "New Chat", saved alone.
        h.model->deleteSession(fresh);
        QCOMPARE(h.model->sessions().size(), 1);
        QCOMPARE(h.model->sessions()[0].title, QString("New Chat"));
        QVERIFY(h.model->turns().isEmpty() && h.model->history().isEmpty());
        const auto stored = loadNow(documentPath).sessions;
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].id, h.model->currentSessionID());
    }

    void deletingTheCurrentSessionDuringARunIsRefused() {
        Harness h({finalReply("Answer")});
        h.ask("Earlier");
        h.model->startNewConversation();
        const QUuid other = h.model->sessions()[1].id;
        h.provider->hold();
        h.model->setDraft("Now");
        h.model->submit();
        const QUuid current = h.model->currentSessionID();
        // The session a run is writing into cannot be deleted while the run lasts.
        QVERIFY(!h.model->canDeleteSession(current));
        h.model->deleteSession(current);
        // Starting a new conversation and switching are ignored during a run too, so the answer
        // lands where it was asked.
        h.model->startNewConversation();
        h.model->switchToSession(other);
        QCOMPARE(h.model->currentSessionID(), current);
        // Other sessions can go.
        QVERIFY(h.model->canDeleteSession(other));
        // Other sessions can still be deleted mid-run.
        h.model->deleteSession(other);
        QCOMPARE(h.model->sessions().size(), 1);
        h.provider->release();
        QTRY_VERIFY(!h.model->isRunning());
        QCOMPARE(h.model->turns().last().text, QString("Answer"));
        // The run's answer is saved with its question once it arrives.
        QCOMPARE(loadNow(documentPath).sessions[0].turns.size(), 2);
    }

    void reopensTheLatestSession() {
        // A reference time, parsed as UTC; the older session is a minute before it.
        const QDateTime second = QDateTime::fromString("2025-03-01T09:30:00Z", Qt::ISODate);
        const ChatSession older{
            QUuid::createUuid(), "Older", {{QUuid::createUuid(), Role::user, "q0"}}, second.addSecs(-60)};
        const ChatSession tieA{QUuid::createUuid(),
                               "Tie A",
                               {{QUuid::createUuid(), Role::user, "q"},
                                {QUuid::createUuid(), Role::error, "failed"},
                                {QUuid::createUuid(), Role::assistant, "a"}},
                               second};
        const ChatSession tieB{QUuid::createUuid(), "Tie B", {}, second};
        ChatHistoryStore::save({older, tieA, tieB}, documentPath);
        Harness h({finalReply("x")});
        // Of two sessions stored at the same time, the one stored first is opened and listed
        // first.
        QCOMPARE(h.model->currentSessionID(), tieA.id);
        QCOMPARE(h.model->sessions()[0].id, tieA.id);
        QCOMPARE(h.model->sessions()[1].id, tieB.id);
        QCOMPARE(h.model->sessions()[2].id, older.id);
        QCOMPARE(h.model->turns(), tieA.turns);
        // The history sent from a reopened session is rebuilt from its turns without the error
        // turn.
        QCOMPARE(h.model->history(), (QList<AIMessage>{AIMessage::userText("q"),
                                                       {AIRole::assistant, {AIContentPart::text("a")}}}));
    }

    void aBadHistoryFileIsKeptBesideTheNewOne() {
        const QString path = ChatHistoryStore::fileURL(documentPath);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // An id that is not a UUID makes the whole file unreadable.
            file.write(R"([{"id":"not-a-uuid","title":"x","turns":[],"updatedAt":"2025-03-01T09:30:00Z"}])");
        }
        Harness h({finalReply("A")});
        QCOMPARE(h.model->sessions().size(), 1);
        QCOMPARE(h.model->sessions()[0].title, QString("New Chat"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Loading leaves the unreadable file in place; it is only replaced by the next save.
        QVERIFY(file.readAll().contains("not-a-uuid"));
        file.close();
        const std::optional<QString> notice = h.model->takeHistoryNotice();
        QVERIFY(notice);
        // The copy sits beside the file, its ".json" ending replaced by ".unreadable.json".
        const QString copy = path.chopped(5) + ".unreadable.json";
        QVERIFY2(notice->contains(copy), qPrintable(*notice));
        // The notice is handed out once; taking it again gives nothing.
        QVERIFY(!h.model->takeHistoryNotice());
        h.ask("Now it is replaced");
        // After a save the file holds only the new conversation, while the copy keeps the old
        // bytes.
        QCOMPARE(loadNow(documentPath).sessions.size(), 1);
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().contains("not-a-uuid"));
    }

    // What is asked or shown before the stored conversations are in stays current and goes on beside them,
    // in the file too, also when the window is gone by the time they are read. With nothing asked, the
    // latest stored conversation is shown once they are in.
    void aQuestionAskedWhileLoadingJoinsTheStoredConversations_data() {
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("windowCloses");
        QTest::newRow("nothing asked") << false << false;
        QTest::newRow("asked") << true << false;
        QTest::newRow("asked, window closed") << true << true;
    }
    void aQuestionAskedWhileLoadingJoinsTheStoredConversations() {
        QFETCH(bool, asks);
        QFETCH(bool, windowCloses);
        const ChatSession stored{QUuid::createUuid(),
                                 "Stored",
                                 {{QUuid::createUuid(), Role::user, "Earlier"}},
                                 QDateTime::fromString("2025-03-01T09:30:00Z", Qt::ISODate)};
        ChatHistoryStore::save({stored}, documentPath);
        // A job on the shared serial writer for this file waits on the semaphore, and the history
        // read stays pending until gate.release().
        QSemaphore gate;
        platform::SerialWriter::shared().enqueue(
            ChatHistoryStore::fileURL(documentPath), [&gate] { gate.acquire(); }, false);
        Harness h({finalReply("Answered early")}, documentPath, false);
        QVERIFY(h.model->isLoadingHistory());
        // Until the stored conversations are in, there is one fresh, empty session.
        QCOMPARE(h.model->sessions().size(), 1);
        QVERIFY(h.model->turns().isEmpty());
        if (asks)
            h.ask("Asked early");
        const QUuid early = h.model->currentSessionID();
        // Tracks whether the model object itself is destroyed, not just whether the test still
        // holds it.
        QPointer<AssistantViewModel> alive(h.model.get());
        QSignalSpy loaded(h.model.get(), &AssistantViewModel::isLoadingHistoryChanged);
        // The test drops its reference while the history is still loading.
        if (windowCloses)
            h.model.reset();
        gate.release();
        if (windowCloses) {
            // Once the load ends, nothing keeps the dropped model, and it is destroyed.
            QTRY_VERIFY(!alive);
        } else {
            QTRY_COMPARE(loaded.size(), 1);
            QVERIFY(!h.model->isLoadingHistory());
            QCOMPARE(h.model->sessions().size(), asks ? 2 : 1);
            QCOMPARE(h.model->sessions().last().id, stored.id);
            // A conversation asked in before the load stays current; with nothing asked, the
            // stored one is shown.
            QCOMPARE(h.model->currentSessionID(), asks ? early : stored.id);
            QCOMPARE(h.model->turns().size(), asks ? 2 : 1);
        }
        const QList<ChatSession> file = loadNow(documentPath).sessions;
        QCOMPARE(file.size(), asks ? 2 : 1);
        // In every case the stored conversation stays as it was, after any conversation asked in
        // early.
        QCOMPARE(file.last(), stored);
        if (asks)
            QCOMPARE(file.first().turns.last().text, QString("Answered early"));
    }

    // Two windows or instances on one file: each save merges with the file as it is on disk, so neither loses
    // the other's conversations, and a conversation both went on with is kept twice, once as each left it.
    void twoWindowsOnOneFileKeepEachOthersTurns() {
        // The turns of each stored conversation, whichever window saved last.
        const auto storedTurns = [] {
            QHash<QUuid, QList<AssistantTurn>> turns;
            for (const ChatSession& session : loadNow(documentPath).sessions)
                turns.insert(session.id, session.turns);
            return turns;
        };
        // Two models on the same path stand for two windows.
        Harness one({finalReply("From one")});
        Harness two({finalReply("From two")});
        one.ask("Asked in one");
        two.ask("Asked in two");
        one.ask("Again in one");
        const QUuid first = one.model->currentSessionID();
        const QUuid second = two.model->currentSessionID();
        QCOMPARE(storedTurns(), (QHash<QUuid, QList<AssistantTurn>>{{first, one.model->turns()},
                                                                    {second, two.model->turns()}}));

        // Both open the latest conversation (either, saved within one second), and both go on with it.
        const QHash<QUuid, QList<AssistantTurn>> before = storedTurns();
        Harness three({finalReply("From three")});
        Harness four({finalReply("From four")});
        const QUuid shared = three.model->currentSessionID();
        // Whichever of the two conversations the new models opened, the other is the one neither
        // goes on with.
        const QUuid other = shared == first ? second : first;
        QVERIFY(shared == first || shared == second);
        QCOMPARE(four.model->currentSessionID(), shared);
        three.ask("Asked in three");
        four.ask("Asked in four");
        QHash<QUuid, QList<AssistantTurn>> stored = storedTurns();
        // Three stored conversations: the shared one as three left it, the other as it was, and a
        // copy holding four's turns.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.value(shared), three.model->turns());
        QCOMPARE(stored.value(other), before.value(other));
        const QList<QUuid> ids = stored.keys();
        // The copy is the only id that is neither of the first two conversations.
        const QUuid copy = *std::find_if(ids.cbegin(), ids.cend(),
                                         [&](const QUuid& id) { return id != first && id != second; });
        QCOMPARE(stored.value(copy), four.model->turns());

        // Each goes on saving into its own: the copy is replaced, never made again, and a deletion holds.
        four.ask("Again in four");
        // A deletion by one window holds in the file even though the other window kept it in
        // memory.
        four.model->deleteSession(other);
        QCOMPARE(storedTurns(), (QHash<QUuid, QList<AssistantTurn>>{{shared, three.model->turns()},
                                                                    {copy, four.model->turns()}}));
    }

    // A document without a file, converted from another, is named after that file; once saved as a file, its
    // conversations go into that file's history, under its name. A document with a file keeps its own.
    void aConvertedDocumentsConversationsMoveWithItsSave() {
        // No path: the conversation lives in memory until a file is adopted.
        Harness h({finalReply("Decided")}, QString());
        QSignalSpy renamed(h.model.get(), &AssistantViewModel::documentNameChanged);
        // A document without a file takes its name from its source's base name.
        h.model->setSourceName("/tmp/zepla-tests/Minutes.docx");
        QCOMPARE(h.model->documentName(), QString("Minutes"));
        h.ask("What was decided?");
        // Adopting a path moves the conversations into that file's history and renames the
        // document after it.
        h.model->adoptFilePath(documentPath);
        QCOMPARE(h.model->documentName(), QString("Annual Report"));
        // One rename from the source name, one from the adopted path.
        QCOMPARE(renamed.size(), 2);
        QCOMPARE(loadNow(documentPath).sessions.value(0).turns, h.model->turns());

        // A document that already has a file keeps its name and history: a later path or source
        // name changes nothing.
        h.model->adoptFilePath("/tmp/zepla-tests/Elsewhere.pdf");
        h.model->setSourceName("/tmp/zepla-tests/Minutes.docx");
        QCOMPARE(h.model->documentName(), QString("Annual Report"));
        QVERIFY(loadNow("/tmp/zepla-tests/Elsewhere.pdf").sessions.isEmpty());
    }

    void anUnsavedDocumentKeepsItsChatsInMemory() {
        Harness h({finalReply("A")}, QString());
        h.ask("Question");
        QCOMPARE(h.model->sessions()[0].turns.size(), 2);
        // Nothing is written to the chats folder for a document without a file.
        QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Zepla/Chats")
                    .entryList(QDir::Files)
                    .isEmpty());
    }

    void everyFailureOfTheServiceBecomesAnErrorTurn_data() {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<bool>("refused");
        // A tool-call reply, cut short below by closing the connection before the end.
        const QByteArray toolCall =
            R"({"choices":[{"finish_reason":"tool_calls","message":{"tool_calls":[)"
            R"({"id":"c","type":"function","function":{"name":"x","arguments":"{}"}}]}}]})";
        QTest::newRow("401") << CannedReply{401, R"({"error":{"message":"Bad device"}})"} << false;
        QTest::newRow("429") << CannedReply{429, R"({"error":"Slow down"})"} << false;
        QTest::newRow("500") << CannedReply{500, "{}"} << false;
        QTest::newRow("HTML") << CannedReply{200, "<html>Gateway</html>", "text/html"} << false;
        QTest::newRow("cut JSON") << CannedReply{200, toolCall, "application/json", Delivery::closeDelimited}
                                  << false;
        // The server never answers, so the 500 ms request limit set below ends the request.
        QTest::newRow("time-out") << CannedReply{200, {}, {}, Delivery::silent} << false;
        // No server is reached at all: the address refuses connections.
        QTest::newRow("refused") << CannedReply{} << true;
    }
    void everyFailureOfTheServiceBecomesAnErrorTurn() {
        QFETCH(CannedReply, reply);
        QFETCH(bool, refused);
        TestHttpServer server;
        server.setReplies({reply});
        const QUrl address = refused ? refusingBaseAddress() : server.baseAddress();
        auto model = std::make_shared<AssistantViewModel>(
            source(),
            std::make_shared<BackendAIProvider>(address, ChatRequestLimits{std::chrono::milliseconds(500)}));
        model->setDraft("Anyone there?");
        model->submit();
        QTRY_VERIFY_WITH_TIMEOUT(!model->isRunning(), testsupport::hangGuardMs);
        QCOMPARE(roles(model->turns()), (QList<Role>{Role::user, Role::error}));
        QVERIFY(!model->turns()[1].text.isEmpty());
        const auto stored = loadNow(documentPath).sessions;
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].turns, model->turns());
        // The title request fails too, so the local title made from the question stays.
        QCOMPARE(stored[0].title, QString("Anyone there?"));
    }

    // Both requests of a first question, the answer's and the title's, meet the redirect; neither follows it.
    void theQuestionAndItsTitleStayWithTheService() {
        RedirectingServers servers(RedirectingServers::Target::otherHost,
                                   R"({"choices":[{"message":{"content":"Leaked"}}]})");
        // The counter tells when both the answer's and the title's requests have been answered.
        auto provider = std::make_shared<CountedProvider>(
            std::make_shared<BackendAIProvider>(servers.configured.baseAddress()));
        auto model = std::make_shared<AssistantViewModel>(source(), provider);
        QTRY_VERIFY(!model->isLoadingHistory());
        model->setDraft("Where is the proof?");
        model->submit();
        // Two answers: the question's and the title's.
        QTRY_COMPARE_WITH_TIMEOUT(provider->answered(), 2, testsupport::hangGuardMs);
        QVERIFY(!model->isRunning());
        QCOMPARE(servers.configured.requests().size(), 2);
        // Neither request went to the host the redirect pointed at.
        QCOMPARE(servers.requestsElsewhere(), 0);
        QCOMPARE(roles(model->turns()), (QList<Role>{Role::user, Role::error}));
        // The redirect's status shows as an API error.
        QVERIFY2(model->turns()[1].text.startsWith("API error (307): "), qPrintable(model->turns()[1].text));
        QCOMPARE(model->sessions()[0].title, QString("Where is the proof?"));
    }

    void aModelDroppedMidRunFinishesItsRunFirst() {
        Harness h({finalReply("Late answer")});
        h.provider->hold();
        h.model->setDraft("Question");
        h.model->submit();
        QPointer<AssistantViewModel> alive(h.model.get());
        h.model.reset();
        // Though the test dropped it, the model lives while its run is under way.
        QVERIFY(alive);
        h.provider->release();
        // Once the held reply is released and the run ends, the model is destroyed.
        QTRY_VERIFY(!alive);
        const auto stored = loadNow(documentPath).sessions;
        // The late answer is still saved before the model goes.
        QCOMPARE(stored[0].turns.last().text, QString("Late answer"));
    }
};

// Runs the tests with a core application and no windowing system.
QTEST_GUILESS_MAIN(TestAssistantViewModel)
#include "test_assistant_view_model.moc"
