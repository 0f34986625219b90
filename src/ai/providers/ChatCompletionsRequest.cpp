// The shared network session of the providers and the line between a transport failure and a response.
#include "providers/ChatCompletionsRequest.h"

#include "codec/OpenAIChatCodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace zepla::ai {

namespace {

// One session for the whole application, owned by it so that it goes before Qt's own teardown.
QNetworkAccessManager& sharedSession() {
    static QPointer<QNetworkAccessManager> session;
    if (!session)
        session = new QNetworkAccessManager(QCoreApplication::instance());
    return *session;
}

// Qt reports HTTP error statuses as reply errors too; only errors of the network layer, or no status at
// all, mean that no response came back. A body cut short by a closed connection is one of them.
bool isTransportFailure(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    const bool networkLayer = error != QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError;
    return networkLayer || !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// Why this side stopped a request, set before it is aborted; Qt reports every abort alike.
struct Stop {
    std::optional<AIProviderError> reason;
};

AIProviderError timedOut() {
    return AIProviderError::transport(QStringLiteral("The request timed out."));
}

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

// What can be told without the body; nothing when the body is to be read.
std::optional<AIProviderError> failureWithoutBody(QNetworkReply& reply, const Stop& stop) {
    if (stop.reason)
        return stop.reason;
    // Besides the stops above, only Qt's idle timer cancels a request.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return timedOut();
    // The connection closed after the question was sent and before any answer; Qt's own retry found the body
    // gone, as meant.
    if (reply.error() == QNetworkReply::ContentReSendError)
        return AIProviderError::transport(
            QStringLiteral("The connection to the AI service closed before it answered. The question was not "
                           "sent again, so that it is not answered twice; ask again to retry."));
    // The service answered and then closed the connection before its body was whole.
    if (reply.error() == QNetworkReply::RemoteHostClosedError &&
        reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return AIProviderError::invalidJSON(reply.errorString());
    if (isTransportFailure(reply))
        return AIProviderError::transport(reply.errorString());
    return std::nullopt;
}

// A reply's body, taken as it arrives in slices small enough for a frame, one slice a turn of the event
// loop: a long answer arrives in lumps of megabytes, whose copying alone would hold the window. Once the
// reply has finished and all of it is taken, the pieces go to `whenWhole`, to be joined and read on a worker.
struct BodyReader {
    static constexpr qint64 sliceBytes = 256 * 1024;

    explicit BodyReader(QNetworkReply* reply) : reply(reply) {}

    QNetworkReply* reply;
    QByteArrayList pieces;
    bool sliceScheduled = false;
    // Set once the reply has finished well.
    std::function<void(QByteArrayList)> whenWhole;
};

void takeSlice(const std::shared_ptr<BodyReader>& body);

void scheduleSlice(const std::shared_ptr<BodyReader>& body) {
    if (std::exchange(body->sliceScheduled, true))
        return;
    QTimer::singleShot(0, body->reply, [body] { takeSlice(body); });
}

void takeSlice(const std::shared_ptr<BodyReader>& body) {
    body->sliceScheduled = false;
    QNetworkReply* reply = body->reply;
    if (reply->bytesAvailable() > 0)
        body->pieces.append(reply->read(std::min(reply->bytesAvailable(), BodyReader::sliceBytes)));
    if (reply->bytesAvailable() > 0)
        return scheduleSlice(body);
    if (body->whenWhole) {
        reply->deleteLater();
        std::exchange(body->whenWhole, nullptr)(std::move(body->pieces));
    }
}

// The request's body, which Qt may rewind only once the service has answered. Qt posts a request again on
// its own when the connection closes before an answer; after the service has read the question that could
// mean a second answer and a second charge. A body it cannot rewind makes it fail instead. (Qt rewinds the
// body on a 307 or 308 too, after the answer, to follow it; the redirect is followed here, not by Qt.)
class OneTimeBody : public QIODevice {
public:
    explicit OneTimeBody(QByteArray bytes) : m_bytes(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    void allowRewind() { m_rewindable = true; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read; }
    bool reset() override {
        if (!m_rewindable)
            return false;
        m_read = 0;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - m_read);
        if (n <= 0)
            return -1;
        std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
    bool m_rewindable = false;
};

// One request from its first POST to its answer, across the hops of the redirects it follows.
struct Exchange {
    QNetworkRequest request;
    QByteArray body;
    // The endpoint first, then every address redirected to.
    QList<QUrl> visited;
    QDeadlineTimer whole;
    AIProvider::Completion completion;
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

AIProviderError notOnTheWeb(int status, const QUrl& target) {
    const QString scheme = target.scheme().isEmpty() ? QStringLiteral("an address without a scheme")
                                                     : target.scheme() + u':';
    return AIProviderError::http(
        status, QStringLiteral("The service redirected the request to %1, which is not a web address; it "
                               "was not followed.")
                    .arg(scheme));
}

// Where a redirect leads, or why it is not followed: only to the endpoint's own origin, never to an
// address asked for already, and at most so many times.
Result<QUrl, AIProviderError> redirectTarget(const Exchange& exchange, const QNetworkReply& reply, int status) {
    const QUrl location = QUrl::fromEncoded(reply.rawHeader("Location").trimmed());
    const QUrl target = reply.url().resolved(location);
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

void receive(const std::shared_ptr<Exchange>& exchange, QNetworkReply* reply,
             const std::shared_ptr<BodyReader>& received, const Stop& stop) {
    if (const std::optional<AIProviderError> failure = failureWithoutBody(*reply, stop)) {
        reply->deleteLater();
        return exchange->completion(*failure);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status) && reply->hasRawHeader("Location")) {
        reply->deleteLater();
        auto target = redirectTarget(*exchange, *reply, status);
        if (!target)
            return exchange->completion(target.error());
        exchange->visited.append(target.value());
        return sendHop(exchange);
    }
    received->whenWhole = [status, completion = std::move(exchange->completion)](QByteArrayList pieces) mutable {
        // The completion moves along whole, so that whatever it holds is let go on the main thread.
        QThreadPool::globalInstance()->start(
            [status, pieces = std::move(pieces), completion = std::move(completion)]() mutable {
                completeLater(std::move(completion), OpenAIChatCodec::interpretReply(status, pieces.join()));
            });
    };
    scheduleSlice(received);
}

void sendHop(const std::shared_ptr<Exchange>& exchange) {
    QNetworkRequest request = exchange->request;
    request.setUrl(exchange->visited.last());
    auto* body = new OneTimeBody(exchange->body);
    QNetworkReply* reply = sharedSession().post(request, body);
    body->setParent(reply);
    auto stop = std::make_shared<Stop>();
    const auto stopWith = [reply, stop](AIProviderError reason) {
        if (stop->reason)
            return;
        stop->reason = std::move(reason);
        reply->abort();
    };
    // The idle timer alone lets a service that sends a byte now and then hold the request for ever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [stopWith] { stopWith(timedOut()); });
    deadline->start(std::chrono::duration_cast<std::chrono::milliseconds>(exchange->whole.remainingTimeAsDuration()));
    // Counted as it arrives, before Qt's buffer or ours can grow past the limit by more than a lump.
    const auto checkSize = [stopWith](qint64 received) {
        if (received > kLargestReplyBytes)
            stopWith(tooLarge());
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, checkSize] {
        // Qt hands the answer's head over before it asks to rewind the body for a redirect.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            body->allowRewind();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [checkSize](qint64 received, qint64) { checkSize(received); });
    auto received = std::make_shared<BodyReader>(reply);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [received] { scheduleSlice(received); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [exchange, reply, deadline, received, stop] {
        deadline->stop();
        receive(exchange, reply, received, *stop);
    });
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
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    for (const auto& [name, value] : headers) {
        if (!isSendableHeaderValue(value))
            return completeLater(
                std::move(completion),
                AIProviderError::transport(
                    QStringLiteral("The request was not sent: its %1 holds a line break, a control character "
                                   "or an invisible one such as a zero-width space. Enter the API key again "
                                   "in Settings.")
                        .arg(QString::fromLatin1(name))));
        request.setRawHeader(name, value);
    }
    request.setTransferTimeout(int(limits.idle.count()));
    // Streamed as it is, so that Qt keeps no copy it could send again.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // The headers carry the key or the device's signature: redirects are followed here, hop by hop, and only
    // within the endpoint's own origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    sendHop(std::make_shared<Exchange>(
        Exchange{std::move(request), body, {endpoint}, QDeadlineTimer(limits.whole), std::move(completion)}));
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
