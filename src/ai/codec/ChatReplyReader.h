// Reading a chat-completions reply as its bytes arrive into the turn it means, keeping only the parts of it
// a turn is made of: the first choice's text and finish reason, its tool calls, the error's message.
#pragma once

#include "codec/JsonStreamReader.h"
#include "messages/AIProvider.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace zepla::ai {

class ChatReplyReader : private JsonStreamReader::Handler {
public:
    ChatReplyReader() = default;
    ChatReplyReader(const ChatReplyReader&) = delete;
    ChatReplyReader& operator=(const ChatReplyReader&) = delete;

    // Reads the next bytes of the body; false once it cannot be JSON, whatever follows.
    bool read(QByteArrayView bytes);

    // What the whole body means for a response of HTTP status `status` (-1 when it was no HTTP response),
    // by the reply rules of the chat-completions codec.
    AIProviderResult finish(int status);

    // The most bytes held at any time for what is kept, the reader's own buffers included: it follows the
    // text of the answer, its tool calls and the error message, not the size of the reply.
    qsizetype mostHeldBytes() const { return m_mostHeld; }

private:
    enum class Role : std::uint8_t {
        reply,
        error,
        choices,
        firstChoice,
        message,
        toolCalls,
        toolCall,
        function
    };
    // Where the text of the string being read goes.
    enum class Text : std::uint8_t { error, content, finishReason, callId, callName, arguments };

    struct Frame {
        Role role;
        QString key;
        qsizetype values = 0;
    };

    struct PendingCall {
        std::optional<QString> id;
        bool functionIsObject = false;
        std::optional<QString> name;
        // The JSON text of the arguments: the string given, or the object as it was written.
        QByteArray arguments;
    };

    JsonStreamReader::Take valueBegins(JsonType type) override;
    void keyRead(QString key) override;
    void textRead(QString text) override;
    void jsonRead(QByteArray json) override;
    void containerEnds() override;

    JsonStreamReader::Take inside(Role role);
    JsonStreamReader::Take text(Text target);
    AIProviderResult turn() const;

    JsonStreamReader m_json{*this};
    std::vector<Frame> m_frames;
    Text m_textTarget = Text::content;
    qsizetype m_held = 0;
    qsizetype m_mostHeld = 0;

    // What the reply says, as far as a turn goes. A key given twice counts by its last value, as when a
    // reply is read whole.
    bool m_isObject = false;
    std::optional<QString> m_errorText;
    bool m_choicesIsArray = false;
    bool m_choicesAreObjects = true;
    qsizetype m_choiceCount = 0;
    bool m_messageIsObject = false;
    std::optional<QString> m_content;
    std::optional<QString> m_finishReason;
    bool m_toolCallsAreObjects = false;
    QList<AIToolCall> m_toolCalls;
    PendingCall m_call;
};

} // namespace zepla::ai
