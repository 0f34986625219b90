// Encoding of requests and decoding of replies in the chat-completions format.
#include "codec/OpenAIChatCodec.h"

#include "codec/ChatReplyReader.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace zepla::ai::OpenAIChatCodec {

namespace {

// Every message kind starts from this role and content pair; the assistant form then adds
// tool_calls to it.
QJsonObject wireMessage(const QString& role, const QString& content) {
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

QJsonObject wireToolCall(const AIToolCall& call) {
    // The arguments go as a JSON string rather than a nested object: the input is serialized
    // compactly, so an input {"path":"a"} is sent as the text {"path":"a"}.
    const QJsonObject function{{QStringLiteral("name"), call.name},
                               {QStringLiteral("arguments"), QString::fromUtf8(serialize(call.input))}};
    return {{QStringLiteral("id"), call.id},
            {QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("function"), function}};
}

// Text parts are joined with no separator, so "Hel" and "lo" become "Hello". Tool uses become
// tool_calls in their order, and other part kinds are skipped. The result is always exactly one
// message, whose content may be empty.
QJsonArray encodeAssistant(const AIMessage& message) {
    QString content;
    QJsonArray toolCalls;
    for (const AIContentPart& part : message.parts) {
        if (const auto* text = std::get_if<AIContentPart::Text>(&part.value))
            content += text->text;
        else if (const auto* use = std::get_if<AIContentPart::ToolUse>(&part.value))
            toolCalls.append(wireToolCall(*use));
    }
    QJsonObject wire = wireMessage(QStringLiteral("assistant"), content);
    // With no tool uses the field is left out entirely rather than sent as an empty array.
    if (!toolCalls.isEmpty())
        wire.insert(QStringLiteral("tool_calls"), toolCalls);
    return {wire};
}

// A user message that carries tool results stands for those results alone.
QJsonArray encodeUser(const AIMessage& message) {
    // Each tool result becomes its own "tool" message, in the order of the parts.
    QJsonArray results;
    QStringList texts;
    for (const AIContentPart& part : message.parts) {
        if (const auto* result = std::get_if<AIContentPart::ToolResult>(&part.value)) {
            results.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("tool")},
                                       {QStringLiteral("tool_call_id"), result->id},
                                       {QStringLiteral("content"), result->content}});
        } else if (const auto* text = std::get_if<AIContentPart::Text>(&part.value)) {
            texts.append(text->text);
        }
    }
    // Once any tool result is present, the message's text parts are dropped.
    if (!results.isEmpty())
        return results;
    // Without results the texts are joined by line breaks, so "a" and "b" give "a\nb"; a message
    // with no text gives a user message with empty content.
    return {wireMessage(QStringLiteral("user"), texts.join(QLatin1Char('\n')))};
}

QJsonArray encode(const AIMessage& message) {
    // Any role other than assistant is encoded by the user rules.
    return message.role == AIRole::assistant ? encodeAssistant(message) : encodeUser(message);
}

} // namespace

QByteArray serialize(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonArray encodeMessages(const QList<AIMessage>& history, const QString& system) {
    // The system message always comes first, even for an empty prompt.
    QJsonArray messages{wireMessage(QStringLiteral("system"), system)};
    for (const AIMessage& message : history) {
        for (const QJsonValue& wire : encode(message))
            messages.append(wire);
    }
    return messages;
}

QJsonArray encodeToolSpecs(const QList<AssistantTool>& tools) {
    QJsonArray specs;
    for (const AssistantTool& tool : tools) {
        const QJsonObject function{{QStringLiteral("name"), tool.name},
                                   {QStringLiteral("description"), tool.description},
                                   {QStringLiteral("parameters"), tool.inputSchema}};
        specs.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")},
                                 {QStringLiteral("function"), function}});
    }
    return specs;
}

// The same rules as for a reply read from the network, applied to the object's JSON text.
AIProviderResult decodeResponse(const QJsonObject& reply) {
    // Status 200 sends the object through the reader's success path. The object is turned back
    // into JSON text first, so it is judged exactly like a body read from the network.
    return interpretReply(200, serialize(reply));
}

AIProviderResult interpretReply(int status, const QByteArray& body) {
    // The whole body is fed in one read before finish looks at the status.
    ChatReplyReader reader;
    reader.read(body);
    return reader.finish(status);
}

} // namespace zepla::ai::OpenAIChatCodec
