// The reply rules of the chat-completions codec, applied to a reply as it is read: every value the turn does
// not need is checked and passed over, so a reply of a million small values costs no more than its answer.
#include "codec/ChatReplyReader.h"

#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace zepla::ai {

using Take = JsonStreamReader::Take;

// The peak is taken once per piece, after it is read: everything handed over so far (m_held only
// grows) plus what the JSON reader still buffers for a value it has not yet handed over.
bool ChatReplyReader::read(QByteArrayView bytes) {
    const bool ok = m_json.read(bytes);
    m_mostHeld = std::max(m_mostHeld, m_held + m_json.heldBytes());
    return ok;
}

// The grammar is judged first, then the document must be an object, and only then does the status
// choose. A status of -1 or 404 gives an HTTP error; for example, a 500 whose body has no error
// text gives "Unknown error".
AIProviderResult ChatReplyReader::finish(int status) {
    if (!m_json.finish())
        return AIProviderError::invalidJSON(m_json.errorString());
    if (!m_isObject)
        return AIProviderError::malformedResponse();
    // Any 2xx reply is read as a turn, even when it also carries an error key.
    if (status >= 200 && status <= 299)
        return turn();
    return AIProviderError::http(status, m_errorText.value_or(QStringLiteral("Unknown error")));
}

AIProviderResult ChatReplyReader::turn() const {
    // A turn needs choices to be an array with at least one element, every element an object, and
    // the first choice's message an object; "choices":[] fails here.
    if (!m_choicesIsArray || m_choiceCount == 0 || !m_choicesAreObjects || !m_messageIsObject)
        return AIProviderError::malformedResponse();
    AIAgentTurn turn;
    turn.text = m_content.value_or(QString());
    if (m_toolCallsAreObjects)
        turn.toolCalls = m_toolCalls;
    turn.message.role = AIRole::assistant;
    if (!turn.text.isEmpty())
        turn.message.parts.append(AIContentPart::text(turn.text));
    for (const AIToolCall& call : turn.toolCalls)
        turn.message.parts.append(AIContentPart{call});
    // An absent finish_reason compares unequal, so a reply with calls but no finish_reason is
    // final; only the exact text "tool_calls" with at least one kept call asks for another round.
    turn.isFinal = turn.toolCalls.isEmpty() || m_finishReason != QStringLiteral("tool_calls");
    return turn;
}

Take ChatReplyReader::inside(Role role) {
    m_frames.push_back({role, {}});
    return Take::inside;
}

Take ChatReplyReader::text(Text target) {
    m_textTarget = target;
    return Take::inside;
}

// Decides, for each value the reader reports, what the turn makes of it; a value of another type than the
// rules ask for counts as absent.
Take ChatReplyReader::valueBegins(JsonType type) {
    const bool object = type == JsonType::object;
    const bool array = type == JsonType::array;
    const bool string = type == JsonType::string;
    // No frame means the value is the document itself; only an object is looked into, and anything
    // else leaves m_isObject false for finish.
    if (m_frames.empty()) {
        m_isObject = object;
        return object ? inside(Role::reply) : Take::nothing;
    }
    Frame& parent = m_frames.back();
    // The count numbers the elements of an array; in an object it is counted too but not used.
    const qsizetype index = parent.values++;
    const QString& key = parent.key;
    switch (parent.role) {
    case Role::reply:
        // A later "choices" wipes everything an earlier one set, so the last occurrence is the one
        // that counts.
        if (key == QLatin1String("choices")) {
            m_choicesIsArray = array;
            m_choicesAreObjects = true;
            m_choiceCount = 0;
            m_messageIsObject = false;
            m_content.reset();
            m_finishReason.reset();
            m_toolCallsAreObjects = false;
            m_toolCalls.clear();
            return array ? inside(Role::choices) : Take::nothing;
        }
        if (key == QLatin1String("error")) {
            m_errorText.reset();
            return object ? inside(Role::error) : string ? text(Text::error) : Take::nothing;
        }
        return Take::nothing;
    case Role::error:
        if (key == QLatin1String("message")) {
            m_errorText.reset();
            return string ? text(Text::error) : Take::nothing;
        }
        return Take::nothing;
    case Role::choices:
        // For example, after three elements the count is 3; one non-object element anywhere clears
        // the objects flag, and only element 0 is looked into.
        m_choiceCount = index + 1;
        m_choicesAreObjects = m_choicesAreObjects && object;
        return object && index == 0 ? inside(Role::firstChoice) : Take::nothing;
    case Role::firstChoice:
        if (key == QLatin1String("message")) {
            m_messageIsObject = object;
            m_content.reset();
            m_toolCallsAreObjects = false;
            m_toolCalls.clear();
            return object ? inside(Role::message) : Take::nothing;
        }
        if (key == QLatin1String("finish_reason")) {
            m_finishReason.reset();
            return string ? text(Text::finishReason) : Take::nothing;
        }
        return Take::nothing;
    case Role::message:
        if (key == QLatin1String("content")) {
            m_content.reset();
            return string ? text(Text::content) : Take::nothing;
        }
        if (key == QLatin1String("tool_calls")) {
            m_toolCallsAreObjects = array;
            m_toolCalls.clear();
            return array ? inside(Role::toolCalls) : Take::nothing;
        }
        return Take::nothing;
    case Role::toolCalls:
        // One element of another type drops every call; none need be kept from then on.
        m_toolCallsAreObjects = m_toolCallsAreObjects && object;
        if (!m_toolCallsAreObjects) {
            m_toolCalls.clear();
            return Take::nothing;
        }
        // Each element starts from an empty call, so an id or name from the previous element
        // cannot carry over.
        m_call = {};
        return inside(Role::toolCall);
    case Role::toolCall:
        if (key == QLatin1String("id")) {
            m_call.id.reset();
            return string ? text(Text::callId) : Take::nothing;
        }
        if (key == QLatin1String("function")) {
            m_call.functionIsObject = object;
            m_call.name.reset();
            m_call.arguments.clear();
            return object ? inside(Role::function) : Take::nothing;
        }
        return Take::nothing;
    case Role::function:
        if (key == QLatin1String("name")) {
            m_call.name.reset();
            return string ? text(Text::callName) : Take::nothing;
        }
        if (key == QLatin1String("arguments")) {
            m_call.arguments.clear();
            // An arguments object is taken as its raw JSON text; an array, number or null leaves
            // the arguments empty.
            return string ? text(Text::arguments) : object ? Take::json : Take::nothing;
        }
        return Take::nothing;
    }
    return Take::nothing;
}

void ChatReplyReader::keyRead(QString key) {
    // Keys arrive only for containers taken inside, which are exactly the frames on m_frames.
    m_frames.back().key = std::move(key);
}

void ChatReplyReader::textRead(QString text) {
    // Two bytes per UTF-16 unit, never taken back: content "hi" given twice counts 8.
    m_held += text.size() * 2;
    switch (m_textTarget) {
    case Text::error:
        m_errorText = std::move(text);
        return;
    case Text::content:
        m_content = std::move(text);
        return;
    case Text::finishReason:
        m_finishReason = std::move(text);
        return;
    case Text::callId:
        m_call.id = std::move(text);
        return;
    case Text::callName:
        m_call.name = std::move(text);
        return;
    case Text::arguments:
        // A string is kept as UTF-8 so that both forms of arguments are parsed the same way when
        // the call ends.
        m_call.arguments = text.toUtf8();
        return;
    }
}

void ChatReplyReader::jsonRead(QByteArray json) {
    m_held += json.size();
    m_call.arguments = std::move(json);
}

// A call is kept when it has a string id, a function object and a string name; its arguments are an object,
// or the JSON text of one, or else empty.
void ChatReplyReader::containerEnds() {
    // Every reported container end pops a frame, matching the push made in inside().
    const Role role = m_frames.back().role;
    m_frames.pop_back();
    if (role != Role::toolCall || !m_toolCallsAreObjects || !m_call.id || !m_call.functionIsObject ||
        !m_call.name)
        return;
    // Arguments that are empty, not JSON or not an object yield an empty object; for example,
    // "oops" gives {}.
    m_toolCalls.append({*m_call.id, *m_call.name, QJsonDocument::fromJson(m_call.arguments).object()});
}

} // namespace zepla::ai
