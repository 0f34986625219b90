// The agent loop of the assistant view model: sends the history, runs the tools a reply asks for, feeds
// their results back, and ends with the answer, an error, or the step limit.
#include "assistant/AssistantViewModel.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace zepla::ai {

namespace {

const QString emptyAnswerText = QStringLiteral("Done.");
const QString stepLimitText =
    QStringLiteral("That took too many steps to resolve — try rephrasing your request.");
const QString closedDocumentText =
    QStringLiteral("The document was closed before the answer was finished, so the assistant stopped.");

// Told to the model with the last result of a reply whose calls past the limit were dropped.
QString notRunText(qsizetype dropped) {
    return QStringLiteral("Not run: the other %1 tool calls of this reply; one reply may ask for at most %2.")
        .arg(dropped)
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

// The reply with its text and only its first `calls` tool calls. A history holding a call without its result
// is refused by the services on every later request, and they take no answer for many calls at once: the
// calls that will not be answered one by one (a final reply's, those past the limit) are left out of it.
AIMessage withFirstToolCalls(const AIMessage& message, qsizetype calls) {
    AIMessage kept{message.role, {}};
    for (const AIContentPart& part : message.parts) {
        if (!std::holds_alternative<AIContentPart::ToolUse>(part.value) || calls-- > 0)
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
        m_history.append(reply.toolCalls.isEmpty() ? reply.message : withFirstToolCalls(reply.message, 0));
        return finishRun({QUuid::createUuid(), AssistantTurn::Role::assistant,
                          reply.text.isEmpty() ? emptyAnswerText : reply.text});
    }
    // Calls past the limit are dropped, from the history too; the last result tells the model so.
    const qsizetype dropped = std::max<qsizetype>(reply.toolCalls.size() - maxToolCallsPerReply, 0);
    m_history.append(dropped > 0 ? withFirstToolCalls(reply.message, maxToolCallsPerReply) : reply.message);
    if (m_source.isClosed())
        return finishRunForClosedDocument();
    auto round = std::make_shared<ToolRound>(
        ToolRound{step, reply.toolCalls.first(reply.toolCalls.size() - dropped), {AIRole::user, {}}, dropped});
    if (dropped > 0)
        m_droppedCallsNote = droppedCallsNote(reply.toolCalls.size());
    round->undoStep = m_source.holdUndoStep();
    runToolCalls(round);
}

// One call after another, in the reply's order; a call whose work runs on a worker is waited for. Calls that
// answer at once are walked through in a loop, a few at a time: the rest follow on a later turn of the event
// loop, so that a reply asking for many notes leaves the window answering, and a document closed meanwhile
// ends the run before the next call.
void AssistantViewModel::runToolCalls(const std::shared_ptr<ToolRound>& round) {
    round->looping = true;
    for (int ranInSlice = 0; round->results.parts.size() < round->calls.size(); ++ranInSlice) {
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
    if (round->dropped > 0) {
        auto& last = std::get<AIContentPart::ToolResult>(round->results.parts.last().value);
        last.content += QStringLiteral("\n\n") + notRunText(round->dropped);
    }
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
