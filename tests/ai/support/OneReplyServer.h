// A service that answers one request with bytes given as they stand, on a thread of its own.
#pragma once

#include <QByteArray>
#include <QUrl>

#include <thread>

class QTcpServer;

namespace zepla::ai::test {

// Waits for one connection to `server`, reads its request whole and answers it with `reply`, sent as it
// stands, then closes the connection; blocking, with no event loop. Gives up after a minute of nothing.
void answerOneRequest(QTcpServer& server, const QByteArray& reply);

// Answers one request from a thread of its own, so that the test's thread runs only what the request itself
// brings to it.
class OneReplyServer {
public:
    explicit OneReplyServer(QByteArray reply);
    ~OneReplyServer();
    OneReplyServer(const OneReplyServer&) = delete;
    OneReplyServer& operator=(const OneReplyServer&) = delete;

    QUrl baseAddress() const { return m_baseAddress; }

private:
    std::thread m_thread;
    QUrl m_baseAddress;
};

} // namespace zepla::ai::test
