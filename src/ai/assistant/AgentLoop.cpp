// The agent loop of the assistant view model: sends the history, runs the tools a reply asks for, feeds
// their results back, and ends with the answer, an error, or the step limit.
#include "assistant/AssistantViewModel.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>

namespace zepla::ai {

namespace {

const QString emptyAnswerText = QStringLiteral("Done.");
const QString stepLimitText =
    QStringLiteral("That took too many steps to resolve — try rephrasing your request.");
const QString closedDocumentText =
    QStringLiteral("The document was closed before the answer was finished, so the assistant stopped.");

QString notRunText() {
    return QStringLiteral("Not run: one reply may ask for at most %1 tool calls.")
        .arg(AssistantViewModel::maxToolCallsPerReply);
}

// Read by the user: the counts are written as the user's locale writes numbers ("10,000", "10.000").
QString droppedCallsNote(qsizetype asked) {
    const QLocale locale;
    return QStringLiteral("Only the first %1 of the %2 actions the assistant asked for at once were carried "
                          "out; the rest were skipped.")
        .arg(locale.toString(AssistantViewModel::maxToolCallsPerReply), locale.toString(qlonglong(asked)));
}

void runTool(const QList<AssistantTool>& tools, const AIToolCall& call, AssistantTool::Done done) {
    for (const AssistantTool& tool : tools) {
        if (tool.name == call.name)
            return tool.execute(call.input, std::move(done));
    }
    done(QStringLiteral("Unknown tool '%1'.").arg(call.name));
}

// A final reply's tool calls are never answered, and a history holding unanswered calls is refused by the
// services on every later request: only the reply's text is kept.
AIMessage withoutToolCalls(const AIMessage& message) {
    AIMessage kept{message.role, {}};
    for (const AIContentPart& part : message.parts) {
        if (std::holds_alternative<AIContentPart::Text>(part.value))
            kept.parts.append(part);
    }
    return kept;
}

} // namespace

void AssistantViewModel::runAgentLoop() {
    sendStep(0);
}

void AssistantViewModel::sendStep(int step) {
    // The run keeps the model alive when it is shared; the guard covers a model owned otherwise.
    auto completion = [self = weak_from_this().lock(), guard = QPointer(this),
                       step](AIProviderResult result) {
        if (guard)
            guard->handleReply(step, std::move(result));
    };
    m_provider->send(m_history, m_tools, m_systemPrompt, m_modelPreference, std::move(completion));
}

void AssistantViewModel::handleReply(int step, AIProviderResult result) {
    if (!result)
        return finishRun({QUuid::createUuid(), AssistantTurn::Role::error, result.error().errorDescription()});
    const AIAgentTurn& reply = result.value();
    if (reply.isFinal) {
        m_history.append(reply.toolCalls.isEmpty() ? reply.message : withoutToolCalls(reply.message));
        return finishRun({QUuid::createUuid(), AssistantTurn::Role::assistant,
                          reply.text.isEmpty() ? emptyAnswerText : reply.text});
    }
    m_history.append(reply.message);
    if (m_source.isClosed())
        return finishRunForClosedDocument();
    auto round = std::make_shared<ToolRound>(ToolRound{step, reply.toolCalls, {AIRole::user, {}}});
    // Every call gets a result, or the services refuse the history; those beyond the limit are answered
    // without being run.
    if (round->calls.size() > maxToolCallsPerReply) {
        m_droppedCallsNote = droppedCallsNote(round->calls.size());
        round->toRun = maxToolCallsPerReply;
    } else {
        round->toRun = round->calls.size();
    }
    round->undoStep = m_source.holdUndoStep();
    runToolCalls(round);
}

// One call after another, in the reply's order; a call whose work runs on a worker is waited for. Calls that
// answer at once are walked through in a loop, a few at a time: the rest follow on a later turn of the event
// loop, so that a reply asking for many notes leaves the window answering, and a document closed meanwhile
// ends the run before the next call.
void AssistantViewModel::runToolCalls(const std::shared_ptr<ToolRound>& round) {
    round->looping = true;
    for (int ranInSlice = 0; round->results.parts.size() < round->toRun; ++ranInSlice) {
        if (m_source.isClosed()) {
            round->looping = false;
            return finishRunForClosedDocument();
        }
        if (ranInSlice == toolCallsPerSlice) {
            round->looping = false;
            QTimer::singleShot(0, this, [self = weak_from_this().lock(), this, round] { runToolCalls(round); });
            return;
        }
        const qsizetype next = round->results.parts.size();
        const AIToolCall& call = round->calls.at(next);
        runTool(
            m_tools, call,
            [self = weak_from_this().lock(), guard = QPointer(this), round, id = call.id](QString result) {
                round->results.parts.append(AIContentPart::toolResult(id, std::move(result)));
                if (!round->looping && guard)
                    guard->runToolCalls(round);
            });
        if (round->results.parts.size() == next) {
            round->looping = false;
            return;
        }
    }
    round->looping = false;
    finishToolRound(round);
}

void AssistantViewModel::finishToolRound(const std::shared_ptr<ToolRound>& round) {
    round->undoStep.reset();
    for (qsizetype i = round->toRun; i < round->calls.size(); ++i)
        round->results.parts.append(AIContentPart::toolResult(round->calls.at(i).id, notRunText()));
    m_history.append(std::move(round->results));
    if (round->step + 1 >= maxProviderRequests)
        return finishRun({QUuid::createUuid(), AssistantTurn::Role::error, stepLimitText});
    if (m_source.isClosed())
        return finishRunForClosedDocument();
    sendStep(round->step + 1);
}

void AssistantViewModel::finishRunForClosedDocument() {
    finishRun({QUuid::createUuid(), AssistantTurn::Role::error, closedDocumentText});
}

void AssistantViewModel::finishRun(AssistantTurn closingTurn) {
    if (const std::optional<QString> note = std::exchange(m_droppedCallsNote, std::nullopt))
        closingTurn.text += QStringLiteral("\n\n") + *note;
    appendTurn(closingTurn);
    persistCurrentSession();
    setRunning(false);
}

} // namespace zepla::ai
