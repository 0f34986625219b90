// Built-in backend requests: one body, made and signed on a worker and sent byte for byte as it is.
#include "providers/BackendAIProvider.h"

#include "codec/OpenAIChatCodec.h"
#include "identity/DeviceIdentity.h"

#include <QDateTime>

namespace zepla::ai {

// ZEPLA_BACKEND_URL is a macro fixed at build time.
QUrl BackendAIProvider::defaultBaseAddress() {
    return QUrl(QStringLiteral(ZEPLA_BACKEND_URL));
}

// endpointAt drops trailing slashes from the base path before appending, so "…/base/" and "…/base"
// give the same endpoint.
BackendAIProvider::BackendAIProvider(const QUrl& baseAddress, ChatRequestLimits limits)
    : m_endpoint(endpointAt(baseAddress, QStringLiteral("/api/v1/chat/completions"))), m_limits(limits) {}

// Tool specifications are encoded here on the calling thread. History, system and preference are
// copied into the closure, which runs on a pool worker.
void BackendAIProvider::send(const QList<AIMessage>& history, const QList<AssistantTool>& tools,
                             const QString& system, AIModelPreference preference,
                             Completion completion) const {
    // The tools' specifications are taken here: the tools themselves stay on the main thread.
    buildAndPostChatCompletion(
        [endpoint = m_endpoint, history, toolSpecs = OpenAIChatCodec::encodeToolSpecs(tools), system,
         preference]() -> Result<ChatCompletionsPost, AIProviderError> {
            // The signature covers exactly these bytes, and the same array is what gets posted.
            // Encoding the body again after this point would break verification.
            const QByteArray body = OpenAIChatCodec::serialize({
                {QStringLiteral("messages"), OpenAIChatCodec::encodeMessages(history, system)},
                {QStringLiteral("tools"), toolSpecs},
                {QStringLiteral("preference"), rawValue(preference)},
            });
            // One value is both signed and sent in the timestamp header, so the two always agree.
            const qint64 timestampMillis = QDateTime::currentMSecsSinceEpoch();

            // The first call may create and write the key file under locks, which is one reason
            // this runs off the main thread.
            const auto key = DeviceIdentity::privateKey();
            if (!key)
                return AIProviderError::deviceIdentity(key.error().errorDescription());
            const auto signature = DeviceIdentity::sign(key.value(), body, timestampMillis);
            if (!signature)
                return AIProviderError::deviceIdentity(signature.error().errorDescription());

            const HTTPHeaders headers{
                {"X-Device-Public-Key", DeviceIdentity::publicKeyBase64(key.value()).toLatin1()},
                {"X-Device-Timestamp", QByteArray::number(timestampMillis)},
                {"X-Device-Signature", signature.value().toLatin1()},
            };
            // postChatCompletion still checks these header values before anything is sent.
            return ChatCompletionsPost{endpoint, headers, body};
        },
        m_limits, std::move(completion));
}

} // namespace zepla::ai
