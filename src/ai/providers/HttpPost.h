// One POST over an HTTP/1.1 connection of its own, its answer handed over as it arrives. Reading the head
// here, not in Qt's network stack, bounds it: a head of megabytes, or header lines without end, is stopped
// at once instead of being read a byte at a time until the request times out.
#pragma once

#include "messages/AIProviderError.h"
#include "providers/ChatCompletionsRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace zepla::ai {

class HttpPost : public QObject {
public:
    struct Head {
        int status = 0;
        // Names in lower case, in the order sent.
        HTTPHeaders fields;

        std::optional<QByteArray> field(QByteArrayView name) const;
    };

    // Called on the post's thread. `head` and `body` stop the post by returning false: nothing more is read
    // and `end` is not called.
    struct Events {
        // The head of the answer; informational (1xx) heads are passed over.
        std::function<bool(const Head&)> head;
        // The next bytes of the body, its transfer coding taken off.
        std::function<bool(QByteArrayView)> body;
        // The body is whole (no error), or the post failed; called once.
        std::function<void(std::optional<AIProviderError>)> end;
    };

    // Far above the head of any real service, which is a few kilobytes.
    static constexpr qsizetype largestHead = 256 * 1024;

    // Connects to `url` (http or https, the system's certificates) and sends `body` with the headers once;
    // the post never sends it again. It fails as timed out once nothing moves either way for `idle`.
    HttpPost(const QUrl& url, const HTTPHeaders& headers, const QByteArray& body,
             std::chrono::milliseconds idle, Events events, QObject* parent);

    static AIProviderError timedOut();

private:
    enum class Stage { head, lengthBody, chunkSize, chunkData, chunkDataEnd, trailers, bodyToClose, done };

    void readAvailable();
    bool consume(QByteArrayView bytes);
    qsizetype takeHead(QByteArrayView bytes);
    bool beginBody();
    qsizetype takeLine(QByteArrayView bytes, std::optional<QByteArray>& line);
    bool chunkSizeRead(const QByteArray& line);
    bool deliver(QByteArrayView bytes);
    void connectionEnded();
    void finish(std::optional<AIProviderError> error);
    void stop();

    QTcpSocket* m_socket;
    QTimer m_idle;
    Events m_events;
    bool m_connected = false;
    Stage m_stage = Stage::head;
    QByteArray m_head;
    QByteArray m_line;
    qint64 m_left = 0;
};

} // namespace zepla::ai
