// State, sessions and submission of the assistant view model.
#include "assistant/AssistantViewModel.h"

#include "assistant/AttachmentReader.h"
#include "assistant/SystemPrompts.h"
#include "chat/ChatHistoryStore.h"
#include "keys/APIKeyStore.h"
#include "providers/BackendAIProvider.h"
#include "providers/RotatingAIProvider.h"
#include "tools/AssistantToolFactory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zepla::ai {

namespace {

// Sorts by updatedAt, latest first. The sort is stable, so sessions with equal times keep the
// order they had before, such as a new session placed at the front.
void sortNewestFirst(QList<ChatSession>& sessions) {
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const ChatSession& a, const ChatSession& b) { return a.updatedAt > b.updatedAt; });
}

} // namespace

// Only checks whether any Ollama or Groq key is stored. With no key for either, the built-in
// backend is used. Each call makes a new provider.
std::shared_ptr<const AIProvider> AssistantViewModel::selectProvider() {
    if (!APIKeyStore::allKeys(APIProviderKind::ollama).isEmpty() ||
        !APIKeyStore::allKeys(APIProviderKind::groq).isEmpty())
        return std::make_shared<RotatingAIProvider>();
    return std::make_shared<BackendAIProvider>();
}

// m_tools is built from m_source, which the class declares earlier, so m_source is already set
// when makeTools reads it.
AssistantViewModel::AssistantViewModel(AssistantSource source, std::shared_ptr<const AIProvider> provider)
    : m_documentName(QStringLiteral("Untitled PDF")), m_source(source),
      m_tools(AssistantToolFactory::makeTools(m_source)),
      m_provider(std::move(provider)),
      m_systemPrompt(source.isTextOnly() ? SystemPrompts::preview() : SystemPrompts::document()) {
    // A session is current from the start, so a question asked before the history arrives has a
    // session to land in. adoptHistory later decides whether to keep it.
    m_sessions = {ChatSession::make()};
    m_currentSessionID = m_sessions.first().id;
    const QString filePath = source.filePath();
    // Without a file there is no document key. No history is read, and saveSessions does nothing
    // until adoptFilePath supplies a key.
    if (filePath.isEmpty())
        return;
    m_documentKey = filePath;
    m_documentName = QFileInfo(filePath).completeBaseName();
    // Set before the load starts, so any save asked for from now on waits in saveSessions.
    m_isLoadingHistory = true;
    // The history is read on the writer's thread, and this model may go with its window meanwhile. A
    // continuation with this model as its context would post to it from that thread, racing its deletion
    // here; the application outlives both, and the guard is read on this thread only.
    ChatHistoryStore::load(filePath).then(
        QCoreApplication::instance(),
        [self = QPointer<AssistantViewModel>(this)](const ChatHistoryStore::ChatHistory& stored) {
            // The guard is null once the model is gone, and the loaded history is then dropped.
            if (self)
                self->adoptHistory(stored.sessions, stored.unreadableCopy);
        });
}

void AssistantViewModel::adoptHistory(QList<ChatSession> loaded, const QString& unreadableCopy) {
    // unreadableCopy names the set-aside copy of the file. It is non-empty only when part of the
    // stored history could not be decoded.
    if (!unreadableCopy.isEmpty())
        m_historyNotice =
            tr("Some saved chats of “%1” could not be read and are left out. The original chat history is "
               "kept in “%2”.")
                .arg(m_documentName, unreadableCopy);
    m_isLoadingHistory = false;
    // A model counts as untouched when no turn is shown and no save is waiting. Only then may the
    // loaded sessions replace the placeholder session.
    const bool untouched = m_turns.isEmpty() && !m_saveWaitsForHistory;
    if (!loaded.isEmpty()) {
        if (untouched) {
            // The latest session: the first of equals in file order, which the stable sort keeps first.
            m_sessions = std::move(loaded);
            sortNewestFirst(m_sessions);
            showSession(m_sessions.first());
        } else {
            // The current session keeps its ID and turns and sits beside the stored ones after the
            // sort.
            m_sessions += loaded;
            sortNewestFirst(m_sessions);
        }
        emit sessionsChanged();
    }
    // Emitted even when nothing was loaded, so observers always see loading end.
    emit isLoadingHistoryChanged(false);
    // The flag is cleared before saving. m_isLoadingHistory is already false, so the save is
    // written now instead of being deferred again. For example, a question asked during loading is
    // written together with the loaded sessions.
    if (std::exchange(m_saveWaitsForHistory, false))
        saveSessions();
    // Let go from the event loop, not from inside the model's own call.
    if (m_keptUntilLoaded)
        QTimer::singleShot(0, [kept = std::exchange(m_keptUntilLoaded, nullptr)] {});
}

AssistantViewModel::~AssistantViewModel() = default;

void AssistantViewModel::setSourceName(const QString& filePath) {
    // Ignored once the document has a key, since the name then follows that file.
    if (m_documentKey || filePath.isEmpty())
        return;
    m_documentName = QFileInfo(filePath).completeBaseName();
    emit documentNameChanged(m_documentName);
}

void AssistantViewModel::adoptFilePath(const QString& filePath) {
    if (m_documentKey || filePath.isEmpty())
        return;
    m_documentKey = filePath;
    m_documentName = QFileInfo(filePath).completeBaseName();
    emit documentNameChanged(m_documentName);
    // No load was ever started for a model without a file, so this save is written at once under
    // the new key.
    saveSessions();
}

std::optional<QString> AssistantViewModel::takeHistoryNotice() {
    // The second call returns nothing, because the notice is cleared as it is taken.
    return std::exchange(m_historyNotice, std::nullopt);
}

void AssistantViewModel::setDraft(const QString& draft) {
    // Equal values return without a signal, so observers are not notified for no change.
    if (draft == m_draft)
        return;
    m_draft = draft;
    emit draftChanged(m_draft);
}

void AssistantViewModel::setModelPreference(AIModelPreference preference) {
    if (preference == m_modelPreference)
        return;
    m_modelPreference = preference;
    emit modelPreferenceChanged(preference);
}

void AssistantViewModel::appendTurn(const AssistantTurn& turn) {
    m_turns.append(turn);
    emit turnsChanged();
}

void AssistantViewModel::appendErrorTurn(const QString& text) {
    appendTurn({QUuid::createUuid(), AssistantTurn::Role::error, text});
}

void AssistantViewModel::setRunning(bool running) {
    if (running == m_isRunning)
        return;
    m_isRunning = running;
    emit isRunningChanged(running);
}

void AssistantViewModel::setAttachment(std::optional<QString> name, std::optional<QString> content) {
    // Compared before the moves, because the arguments are empty afterwards.
    const bool nameChanged = name != m_attachmentName;
    const bool contentChanged = content != m_attachmentContent;
    m_attachmentName = std::move(name);
    m_attachmentContent = std::move(content);
    if (nameChanged)
        emit attachmentNameChanged(m_attachmentName);
    if (contentChanged)
        emit attachmentContentChanged(m_attachmentContent);
}

void AssistantViewModel::submit() {
    const QString text = m_draft.trimmed();
    // Attachment content alone is enough to submit, but a name without content is not. While
    // running, nothing is submitted, so one agent loop runs at a time.
    if ((text.isEmpty() && !m_attachmentContent) || m_isRunning)
        return;
    setDraft(QString());
    QString bubble = text;
    QString modelText = text;
    // bubble is what the conversation shows, and modelText is what the provider gets. For example,
    // an empty draft with "notes.txt" attached shows "Attached file: notes.txt", while the model
    // gets the file between "---" lines followed by the request to summarize it.
    if (m_attachmentName && m_attachmentContent) {
        const QString& name = *m_attachmentName;
        if (text.isEmpty())
            bubble = QStringLiteral("Attached file: ") + name;
        modelText = QStringLiteral("Context from attached file '") + name + QStringLiteral("':\n---\n") +
                    *m_attachmentContent + QStringLiteral("\n---\n\n") +
                    (text.isEmpty() ? QStringLiteral("Summarize or explain this attached file.") : text);
        // Cleared once folded in, so the attachment goes with this question only.
        setAttachment(std::nullopt, std::nullopt);
    }
    appendTurn({QUuid::createUuid(), AssistantTurn::Role::user, bubble});
    // Appended directly, not rebuilt from the turns, because the model text holds the attachment
    // that the bubble lacks. A later showSession rebuilds m_history from bubbles only.
    m_history.append(AIMessage::userText(modelText));
    // Saved before the request is sent, so the question is stored however the run ends.
    persistCurrentSession();
    setRunning(true);
    runAgentLoop();
}

void AssistantViewModel::attachFile(const QString& filePath) {
    const auto attached = AttachmentReader::read(filePath);
    if (!attached)
        appendErrorTurn(attached.error());
    else if (attached.value())
        setAttachment(attached.value()->name, attached.value()->content);
}

void AssistantViewModel::removeAttachment() {
    setAttachment(std::nullopt, std::nullopt);
}

void AssistantViewModel::persistCurrentSession() {
    const auto current = std::find_if(m_sessions.begin(), m_sessions.end(),
                                      [&](const ChatSession& s) { return s.id == m_currentSessionID; });
    // Nothing is saved when the current ID is missing from the list.
    if (current == m_sessions.end())
        return;
    current->turns = m_turns;
    current->updatedAt = QDateTime::currentDateTimeUtc();
    const auto firstQuestion = std::find_if(m_turns.cbegin(), m_turns.cend(), [](const AssistantTurn& t) {
        return t.role == AssistantTurn::Role::user;
    });
    // Only a session still carrying the new-chat title gets a local title and one AI title
    // request. Once renamed, later saves ask for none.
    if (current->title == ChatSession::newChatTitle() && firstQuestion != m_turns.cend()) {
        current->title = title(firstQuestion->text);
        requestAITitle(current->id, firstQuestion->text);
    }
    // updatedAt just changed, so this session moves to the front.
    sortNewestFirst(m_sessions);
    emit sessionsChanged();
    saveSessions();
}

void AssistantViewModel::saveSessions() {
    if (!m_documentKey)
        return;
    // The save is deferred until adoptHistory, which makes it once the stored sessions are in.
    if (m_isLoadingHistory) {
        m_saveWaitsForHistory = true;
        if (!m_keptUntilLoaded)
            m_keptUntilLoaded = weak_from_this().lock();
        return;
    }
    // The writer carries this window's ID and deleted sessions, which the store uses to merge with
    // what is on disk.
    ChatHistoryStore::save(m_sessions, *m_documentKey, m_historyWriter);
}

void AssistantViewModel::showSession(const ChatSession& session) {
    const bool idChanged = session.id != m_currentSessionID;
    m_currentSessionID = session.id;
    m_turns = session.turns;
    m_history = history(m_turns);
    // The ID signal fires only on a real switch. turnsChanged always fires, because the same
    // session may be reshown with new turns.
    if (idChanged)
        emit currentSessionIDChanged(m_currentSessionID);
    emit turnsChanged();
}

void AssistantViewModel::startNewConversation() {
    if (m_isRunning)
        return;
    // The old session is saved first, so its turns are stored before it stops being current.
    persistCurrentSession();
    m_sessions.prepend(ChatSession::make());
    emit sessionsChanged();
    showSession(m_sessions.first());
    setDraft(QString());
}

void AssistantViewModel::switchToSession(const QUuid& id) {
    if (m_isRunning || id == m_currentSessionID)
        return;
    // The current session is saved even when the target is not found. The current session then
    // stays as it was.
    persistCurrentSession();
    const auto target = std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                                     [&](const ChatSession& s) { return s.id == id; });
    if (target != m_sessions.cend())
        showSession(*target);
}

bool AssistantViewModel::canDeleteSession(const QUuid& id) const {
    // Refuses only the current session while a run is in progress. Every other case is allowed.
    return !(m_isRunning && id == m_currentSessionID);
}

void AssistantViewModel::deleteSession(const QUuid& id) {
    if (!canDeleteSession(id))
        return;
    m_sessions.removeIf([&](const ChatSession& s) { return s.id == id; });
    // Recorded so the merge on disk drops this session and any copy made of it, instead of
    // restoring it from the file.
    m_historyWriter.deleted.insert(id);
    if (id == m_currentSessionID) {
        // Deleting the last session adds a fresh one, so a current session always exists.
        if (m_sessions.isEmpty())
            m_sessions.append(ChatSession::make());
        showSession(m_sessions.first());
    }
    emit sessionsChanged();
    saveSessions();
}

QList<AIMessage> AssistantViewModel::history(const QList<AssistantTurn>& turns) {
    QList<AIMessage> messages;
    for (const AssistantTurn& turn : turns) {
        // Error turns are shown only and are never sent to the provider.
        if (turn.role == AssistantTurn::Role::error)
            continue;
        // Every turn that is not a user or error turn is sent as an assistant message.
        const AIRole role = turn.role == AssistantTurn::Role::user ? AIRole::user : AIRole::assistant;
        messages.append({role, {AIContentPart::text(turn.text)}});
    }
    return messages;
}

} // namespace zepla::ai
