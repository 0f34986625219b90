// The canned HTTP responder of the provider tests.
#include "support/TestHttpServer.h"

#include "support/TestCertificate.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace zepla::ai::test {

namespace {

constexpr QByteArrayView kHeaderEnd = "\r\n\r\n";

// Any status under 300 gets the phrase OK and any other gets Error: 404 gives "HTTP/1.1 404
// Error\r\n".
QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + (status < 300 ? " OK" : " Error") + "\r\n";
}

} // namespace

TestHttpServer::TestHttpServer(const QHostAddress& address, Scheme scheme) : m_scheme(scheme) {
    if (scheme == Scheme::https) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(loopbackCertificate().certificate);
        configuration.setPrivateKey(loopbackCertificate().key);
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // Over https a connection is pending once its handshake is over.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &TestHttpServer::accept);
    // No port is given, so the system picks one; baseAddress reads it back from the server.
    m_server->listen(address);
}

// Open connections close with the server; their signals must not reach the half-destroyed responder.
TestHttpServer::~TestHttpServer() {
    // The accepted sockets are children of the server, so findChildren reaches each connection
    // that is still open.
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

QUrl TestHttpServer::baseAddress() const {
    return QUrl(QStringLiteral("%1://%2:%3")
                    .arg(m_scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"),
                         m_server->serverAddress().toString())
                    .arg(m_server->serverPort()));
}

void TestHttpServer::setReplies(QList<CannedReply> replies) {
    // Replaces the whole list, but requests already received still count: the next request takes
    // the reply at index m_requests.size() - 1.
    m_replies = std::move(replies);
}

void TestHttpServer::accept() {
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The socket is still emitting when disconnected fires, so it is deleted later rather than
        // at once.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::readFrom(QTcpSocket* socket) {
    // Bytes accumulate per socket until both the head and the announced number of body bytes are
    // there.
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf(kHeaderEnd);
    if (headerEnd < 0)
        return;

    ReceivedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // A request line such as "POST /v1/chat HTTP/1.1" gives method POST and path /v1/chat; value()
    // yields empty arrays for missing parts.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    // Splitting on \n leaves a trailing \r that trimmed removes. Lines without a colon, or with
    // one in first place, are skipped. A repeated name keeps its last value.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype bodyStart = headerEnd + kHeaderEnd.size();
    // A missing or non-numeric content-length reads as 0, so the body is then empty.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (buffer.size() < bodyStart + length)
        return;
    request.body = buffer.mid(bodyStart, length);
    buffer.clear();
    m_requests.append(request);
    answer(socket);
}

void TestHttpServer::answer(QTcpSocket* socket) {
    // A responder, when set, picks from the latest request. Otherwise the reply at the request's
    // position is used, falling back to the last one: with three replies, the fifth request gets
    // the third. With none, a default CannedReply answers, which is a 200 with an empty body.
    const CannedReply reply =
        m_responder ? m_responder(m_requests.last())
                    : m_replies.value(m_requests.size() - 1, m_replies.value(m_replies.size() - 1));
    // The connection stays open and nothing is written.
    if (reply.delivery == CannedReply::Delivery::silent)
        return;
    if (reply.delivery == CannedReply::Delivery::dropped)
        return socket->abort();
    QByteArray head =
        statusLine(reply.status) + "Content-Type: " + reply.contentType + "\r\nConnection: close\r\n";
    for (const QByteArray& header : reply.headers)
        head += header + "\r\n";
    if (reply.delivery == CannedReply::Delivery::endlessHead)
        return sendHeadForEver(socket, head);
    QByteArray body = reply.body;
    if (reply.delivery == CannedReply::Delivery::chunked) {
        // Each chunk is its size in hex, CRLF, the data, CRLF: a body of 2.5 MB gives chunks of
        // 100000 and 100000 and then 80000 hex bytes, then the terminating 0 chunk; an empty body
        // gives only that terminator.
        constexpr qsizetype chunkBytes = 1024 * 1024;
        QByteArray chunks;
        for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
            const QByteArray chunk = body.mid(at, chunkBytes);
            chunks += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        socket->write(head + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // The stated length is always that of the full body, even for cutShort, which then sends only
    // half.
    if (reply.delivery != CannedReply::Delivery::closeDelimited)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.delivery == CannedReply::Delivery::trickle)
        return trickle(socket, head + "\r\n", body);
    // Only whole, cutShort and closeDelimited reach here; the latter two send the first half, 3 of
    // 7 bytes for instance.
    if (reply.delivery != CannedReply::Delivery::whole)
        body.truncate(body.size() / 2);
    socket->write(head + "\r\n" + body);
    socket->disconnectFromHost();
}

void TestHttpServer::trickle(QTcpSocket* socket, const QByteArray& head, const QByteArray& body) {
    socket->write(head);
    // The timer is a child of the socket, so it goes when the socket is deleted after
    // disconnecting.
    auto* timer = new QTimer(socket);
    // Each tick writes one byte; the tick after the last byte stops the timer and closes, so an
    // n-byte body takes n + 1 ticks of 100 ms.
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
        if (sent == body.size()) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid(sent++, 1));
    });
    timer->start(100);
}

void TestHttpServer::sendHeadForEver(QTcpSocket* socket, const QByteArray& head) {
    socket->write(head);
    QByteArray lines;
    // Numbered header lines are built until they reach at least 64 KB; the whole block is written
    // again on each tick.
    for (int i = 0; lines.size() < 64 * 1024; ++i)
        lines += "X-Line-" + QByteArray::number(i) + ": more\r\n";
    auto* timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket, [socket, lines] {
        // Writing only while less than 1 MB is queued keeps the socket's buffer bounded when the
        // client reads slowly.
        if (socket->bytesToWrite() < 1024 * 1024)
            socket->write(lines);
    });
    timer->start(1);
}

QUrl refusingBaseAddress() {
    // Lets the system pick a free port, then closes it, so nothing listens at the address
    // returned.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

} // namespace zepla::ai::test
