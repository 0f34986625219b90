// The providers' chat requests: sent, redirected and read on the network thread, each answer handed back to
// the main thread.
#include "providers/ChatCompletionsRequest.h"

#include "codec/ChatReplyReader.h"
#include "providers/HttpPost.h"
#include "providers/NetworkThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace zepla::ai {

namespace {

// The scheme, host and port, with the scheme's default port filled in.
bool isSameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& url) {
        return url.scheme() == QLatin1String("https") ? 443 : 80;
    };
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

AIProviderError refusal(int status, const QUrl& target) {
    return AIProviderError::http(
        status, QStringLiteral("The service redirected the request to another server (%1); it was "
                               "not sent there.")
                    .arg(target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                                QUrl::RemoveFragment)));
}

// Far more redirects than any service needs. A loop is caught before that, at the first address asked for
// twice.
constexpr int kMostRedirects = 20;

AIProviderError redirectLoop(int status) {
    return AIProviderError::http(
        status,
        QStringLiteral("The service keeps redirecting the request (a redirect loop); no answer came."));
}

AIProviderError tooLarge() {
    return AIProviderError::transport(
        QStringLiteral(
            "The AI service's reply is larger than %1 MB, far more than any answer; it was not read.")
            .arg(kLargestReplyBytes / (1024 * 1024)));
}

// A line break in a header value would end the headers early and send the rest as a request of its own;
// keys and signatures are plain printable ASCII, and anything else (a zero-width space pasted with a key)
// would only be refused by the service.
bool isSendableHeaderValue(const QByteArray& value) {
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return (unsigned char)c >= 0x20 && (unsigned char)c < 0x7f; });
}

// A request's completion stays on the main thread, whatever happens on the network thread: it is called
// there and let go there, also when the application ends before the answer.
class PendingCompletion : public QObject {
public:
    explicit PendingCompletion(AIProvider::Completion completion)
        : QObject(QCoreApplication::instance()), m_completion(std::move(completion)) {}

    // Once, from any thread.
    void complete(AIProviderResult result) {
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)]() mutable {
                deleteLater();
                std::exchange(m_completion, nullptr)(std::move(result));
            },
            Qt::QueuedConnection);
    }

private:
    AIProvider::Completion m_completion;
};

// One request from its first POST to its answer, across the hops of the redirects it follows; it lives on
// the network thread.
struct Exchange {
    HTTPHeaders headers;
    QByteArray body;
    std::chrono::milliseconds idle;
    // The endpoint first, then every address redirected to.
    QList<QUrl> visited;
    PendingCompletion* completion;
    QObject* context;
    QTimer* deadline = nullptr;
    QPointer<HttpPost> post;
    int status = 0;
    qint64 received = 0;
    ChatReplyReader reader;
    bool done = false;
};

void finish(const std::shared_ptr<Exchange>& exchange, AIProviderResult result) {
    if (std::exchange(exchange->done, true))
        return;
    exchange->deadline->deleteLater();
    if (exchange->post)
        exchange->post->deleteLater();
    exchange->completion->complete(std::move(result));
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

AIProviderError notOnTheWeb(int status, const QUrl& target) {
    const QString scheme =
        target.scheme().isEmpty() ? QStringLiteral("an address without a scheme") : target.scheme() + u':';
    return AIProviderError::http(
        status, QStringLiteral("The service redirected the request to %1, which is not a web address; it "
                               "was not followed.")
                    .arg(scheme));
}

// Where a redirect leads, or why it is not followed: only to the endpoint's own origin, never to an
// address asked for already, and at most so many times.
Result<QUrl, AIProviderError> redirectTarget(const Exchange& exchange, const QByteArray& field, int status) {
    const QUrl location = QUrl::fromEncoded(field);
    const QUrl target = exchange.visited.last().resolved(location);
    if (!location.isValid() || !target.isValid())
        return notOnTheWeb(status, target);
    if (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))
        return notOnTheWeb(status, target);
    if (!isSameOrigin(exchange.visited.first(), target))
        return refusal(status, target);
    if (exchange.visited.contains(target) || exchange.visited.size() > kMostRedirects)
        return redirectLoop(status);
    return target;
}

void sendHop(const std::shared_ptr<Exchange>& exchange);

// A redirect is followed from here, before its body; an answer is read as it arrives, stopped at once past
// the size limit, whether its length is told in advance or not.
bool headArrived(const std::shared_ptr<Exchange>& exchange, const HttpPost::Head& head) {
    if (exchange->done)
        return false;
    const std::optional<QByteArray> location = head.field("location");
    if (isRedirect(head.status) && location) {
        exchange->post->deleteLater();
        auto target = redirectTarget(*exchange, *location, head.status);
        if (!target) {
            finish(exchange, target.error());
            return false;
        }
        exchange->visited.append(target.value());
        sendHop(exchange);
        return false;
    }
    if (head.field("content-length").value_or(QByteArray()).toLongLong() > kLargestReplyBytes) {
        finish(exchange, tooLarge());
        return false;
    }
    exchange->status = head.status;
    return true;
}

bool bodyArrived(const std::shared_ptr<Exchange>& exchange, QByteArrayView bytes) {
    if (exchange->done)
        return false;
    exchange->received += bytes.size();
    if (exchange->received > kLargestReplyBytes) {
        finish(exchange, tooLarge());
        return false;
    }
    exchange->reader.read(bytes);
    return true;
}

void sendHop(const std::shared_ptr<Exchange>& exchange) {
    HttpPost::Events events{
        [exchange](const HttpPost::Head& head) { return headArrived(exchange, head); },
        [exchange](QByteArrayView bytes) { return bodyArrived(exchange, bytes); },
        [exchange](std::optional<AIProviderError> error) {
            finish(exchange,
                   error ? AIProviderResult(*std::move(error)) : exchange->reader.finish(exchange->status));
        },
    };
    exchange->post = new HttpPost(exchange->visited.last(), exchange->headers, exchange->body, exchange->idle,
                                  std::move(events), exchange->context);
}

} // namespace

QUrl endpointAt(const QUrl& baseAddress, const QString& path) {
    QUrl endpoint = baseAddress;
    QString basePath = baseAddress.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    endpoint.setPath(basePath + path);
    return endpoint;
}

void postChatCompletion(const QUrl& endpoint, const HTTPHeaders& headers, const QByteArray& body,
                        ChatRequestLimits limits, AIProvider::Completion completion) {
    HTTPHeaders sent{{"Content-Type", "application/json"}};
    for (const auto& [name, value] : headers) {
        if (!isSendableHeaderValue(value))
            return completeLater(
                std::move(completion),
                AIProviderError::transport(
                    QStringLiteral("The request was not sent: its %1 holds a line break, a control character "
                                   "or an invisible one such as a zero-width space. Enter the API key again "
                                   "in Settings.")
                        .arg(QString::fromLatin1(name))));
        sent.append({name, value});
    }
    // The thread first, so that it has ended before the application lets the completion go.
    QObject* context = networkThreadContext();
    auto* pending = new PendingCompletion(std::move(completion));
    QMetaObject::invokeMethod(context, [endpoint, sent = std::move(sent), body, limits, pending, context] {
        auto exchange = std::make_shared<Exchange>();
        exchange->headers = sent;
        exchange->body = body;
        exchange->idle = limits.idle;
        exchange->visited = {endpoint};
        exchange->completion = pending;
        exchange->context = context;
        // The idle limit alone lets a service that sends a byte now and then hold the request for ever.
        exchange->deadline = new QTimer(context);
        exchange->deadline->setSingleShot(true);
        QObject::connect(exchange->deadline, &QTimer::timeout, context,
                         [exchange] { finish(exchange, HttpPost::timedOut()); });
        exchange->deadline->start(limits.whole);
        sendHop(exchange);
    });
}

void buildAndPostChatCompletion(ChatCompletionsBuild build, ChatRequestLimits limits,
                                AIProvider::Completion completion) {
    QThreadPool::globalInstance()->start(
        [build = std::move(build), limits, completion = std::move(completion)]() mutable {
            auto built = build();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [built = std::move(built), limits, completion = std::move(completion)]() mutable {
                    if (!built)
                        return completion(built.error());
                    const ChatCompletionsPost& post = built.value();
                    postChatCompletion(post.endpoint, post.headers, post.body, limits, std::move(completion));
                },
                Qt::QueuedConnection);
        });
}

void completeLater(AIProvider::Completion completion, AIProviderResult result) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [completion = std::move(completion), result = std::move(result)] { completion(result); },
        Qt::QueuedConnection);
}

} // namespace zepla::ai
