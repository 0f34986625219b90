// Posting one chat-completions request and turning what comes back into a provider result.
#pragma once

#include "core/Result.h"
#include "messages/AIProvider.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

namespace zepla::ai {

// How long a request may take before it fails as timed out: idle, and from start to end. The second keeps a
// service that trickles its answer from holding the assistant.
struct ChatRequestLimits {
    std::chrono::milliseconds idle = std::chrono::seconds(60);
    std::chrono::milliseconds whole = std::chrono::minutes(5);
};

// A reply body beyond this size, far above any real answer, is stopped as it arrives.
inline constexpr qint64 kLargestReplyBytes = 64 * 1024 * 1024;

using HTTPHeaders = QList<std::pair<QByteArray, QByteArray>>;

// A service's base address followed by the path of its chat-completions endpoint.
QUrl endpointAt(const QUrl& baseAddress, const QString& path);

// POSTs `body` as JSON to `endpoint` with the extra headers; called from the main thread, which it never
// holds: the request is sent and its reply read and decoded on the network thread, and `completion` is called
// back on the main thread. No response at all ends in a transport error; a response is read by the codec's
// reply rules as it arrives, and stopped once it passes `kLargestReplyBytes`. Redirects are followed hop by
// hop, each hop posting the body once, only within the endpoint's scheme, host and port; one to anywhere else
// is not followed and ends in an `http` error with the redirect's status. The request is never sent again on
// its own: a connection closed before the answer ends it. A header value holding a line break or another
// control character is never sent: the request fails before it leaves.
void postChatCompletion(const QUrl& endpoint, const HTTPHeaders& headers, const QByteArray& body,
                        ChatRequestLimits limits, AIProvider::Completion completion);

// A request ready to be posted.
struct ChatCompletionsPost {
    QUrl endpoint;
    HTTPHeaders headers;
    QByteArray body;
};

using ChatCompletionsBuild = std::function<Result<ChatCompletionsPost, AIProviderError>()>;

// Runs `build` on a worker, since encoding and signing a long conversation takes longer than a frame, then
// posts what it made from the main thread as `postChatCompletion` does; a build that fails completes with
// its error. `build` must hold data only: it is let go on the worker.
void buildAndPostChatCompletion(ChatCompletionsBuild build, ChatRequestLimits limits,
                                AIProvider::Completion completion);

// Hands `result` to `completion` on a later turn of the main thread's event loop, so that no completion
// ever runs inside the `send` that started it; callable from any thread.
void completeLater(AIProvider::Completion completion, AIProviderResult result);

} // namespace zepla::ai
