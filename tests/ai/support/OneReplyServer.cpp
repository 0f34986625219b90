#include "support/OneReplyServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <future>
#include <memory>

namespace zepla::ai::test {

namespace {

constexpr int kWaitMillis = 60000;

// A request is whole once the blank line after the head has arrived and, when a Content-Length
// header is present, that many body bytes follow it; mid(15) skips the 15 characters of
// "content-length:", and with no such header the head alone is whole.
bool isWholeRequest(const QByteArray& request) {
    const qsizetype headEnd = request.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    for (const QByteArray& line : request.left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            return request.size() >= headEnd + 4 + line.mid(15).trimmed().toLongLong();
    }
    return true;
}

} // namespace

void answerOneRequest(QTcpServer& server, const QByteArray& reply) {
    if (!server.waitForNewConnection(kWaitMillis))
        return;
    std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
    QByteArray request;
    // Reads until the request is whole or a wait passes with nothing read; the reply is written in
    // either case.
    while (!isWholeRequest(request) && socket->waitForReadyRead(kWaitMillis))
        request += socket->readAll();
    socket->write(reply);
    // With no event loop, the queued bytes go out only while this loop waits for them.
    while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(kWaitMillis)) {
    }
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(kWaitMillis);
}

OneReplyServer::OneReplyServer(QByteArray reply) {
    std::promise<quint16> port;
    // The promise lives on the constructor's stack; the constructor waits on its future below
    // until the thread has called set_value.
    m_thread = std::thread([reply = std::move(reply), &port] {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        port.set_value(server.serverPort());
        answerOneRequest(server, reply);
    });
    m_baseAddress = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port.get_future().get()));
}

OneReplyServer::~OneReplyServer() {
    m_thread.join();
}

} // namespace zepla::ai::test
