// The client side of HTTP/1.1 that a chat request needs: one request per connection ("Connection: close"),
// no compression asked for, a body framed by its length, by chunks or by the end of the connection.
#include "providers/HttpPost.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

namespace zepla::ai {

namespace {

// What is taken from the socket at a time, and all that Qt buffers for it: a service that sends faster than
// its reply is read waits instead of filling memory.
constexpr qint64 kReadBytes = 256 * 1024;
// A chunk's size line, with any extensions, or a trailer line.
constexpr qsizetype kLongestLine = 4096;

// Reports the limit in kilobytes: with `largestHead` at 256 * 1024, the message says 256 KB.
AIProviderError headTooLarge() {
    return AIProviderError::transport(
        QStringLiteral(
            "The AI service's reply has headers larger than %1 KB, far more than any service sends; "
            "it was not read.")
            .arg(HttpPost::largestHead / 1024));
}

// Used when the status line fails `parseHead`: no "HTTP/1." version, or no status code from 100 to
// 999.
AIProviderError notHTTP() {
    return AIProviderError::transport(
        QStringLiteral("The AI service's reply is not an HTTP response; it was not read."));
}

// Covers every fault in the chunked framing: a chunk size that is not hex, a chunk not followed by
// a bare line break, and a size or trailer line longer than `kLongestLine`.
AIProviderError garbledChunks() {
    return AIProviderError::transport(QStringLiteral(
        "The AI service's reply is garbled (its chunked framing is broken); it was not read."));
}

// Only for a connection that was established and sent its request but closed before a whole final
// head arrived; a failure to connect reports the socket's own error instead.
AIProviderError closedBeforeAnswer() {
    return AIProviderError::transport(
        QStringLiteral("The connection to the AI service closed before it answered. The question was not "
                       "sent again, so that it is not answered twice; ask again to retry."));
}

// The service answered and then closed the connection before its body was whole.
AIProviderError cutShort() {
    // Unlike the other failures here, this one is reported with the invalid-JSON kind rather than
    // as a transport error.
    return AIProviderError::invalidJSON(QStringLiteral("Connection closed"));
}

QByteArray requestBytes(const QUrl& url, const HTTPHeaders& headers, const QByteArray& body) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " +
                         url.authority(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toLatin1() + "\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) +
               "\r\nAccept-Encoding: identity\r\nUser-Agent: Zepla\r\nConnection: close\r\n\r\n";
    return request + body;
}

// "HTTP/1.1 200 OK" and the header lines after it.
std::optional<HttpPost::Head> parseHead(const QByteArray& head) {
    // The split is on '\n' alone, so each line keeps any '\r'; the trims below remove it.
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.takeFirst().trimmed().split(' ');
    bool isNumber = false;
    // `value(1)` yields an empty array when the status line has no second word, so `toInt` fails
    // and the head is rejected.
    const int status = statusLine.value(1).toInt(&isNumber);
    if (!statusLine.first().startsWith("HTTP/1.") || !isNumber || status < 100 || status > 999)
        return std::nullopt;
    HttpPost::Head parsed{status, {}};
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, is skipped; names are
        // lower-cased, which is how `field` must be asked.
        if (colon > 0)
            parsed.fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return parsed;
}

} // namespace

std::optional<QByteArray> HttpPost::Head::field(QByteArrayView name) const {
    // Returns the first field with that name, so a repeated header yields its earliest value.
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name)
            return value;
    }
    return std::nullopt;
}

AIProviderError HttpPost::timedOut() {
    return AIProviderError::transport(QStringLiteral("The request timed out."));
}

HttpPost::HttpPost(const QUrl& url, const HTTPHeaders& headers, const QByteArray& body,
                   std::chrono::milliseconds idle, Events events, QObject* parent)
    : QObject(parent), m_events(std::move(events)) {
    const bool secure = url.scheme() == QLatin1String("https");
    auto* ssl = secure ? new QSslSocket(this) : nullptr;
    m_socket = secure ? ssl : new QTcpSocket(this);
    // Caps what Qt buffers for the socket at `kReadBytes`, so a fast sender is held back by TCP
    // instead of filling memory.
    m_socket->setReadBufferSize(kReadBytes);
    m_idle.setSingleShot(true);
    m_idle.setInterval(idle);
    connect(&m_idle, &QTimer::timeout, this, [this] { finish(timedOut()); });
    connect(m_socket, &QIODevice::readyRead, this, &HttpPost::readAvailable);
    connect(m_socket, &QIODevice::bytesWritten, this, [this] { m_idle.start(); });
    connect(m_socket, &QAbstractSocket::disconnected, this, &HttpPost::connectionEnded);
    // A failure and a close both end in `connectionEnded`, whose checks on `m_stage` make a second
    // call do nothing.
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &HttpPost::connectionEnded);
    const auto send = [this, request = requestBytes(url, headers, body)] {
        // Set only once TCP, and TLS for https, is up; `connectionEnded` uses it to tell a failure
        // to connect from a connection that dropped.
        m_connected = true;
        m_idle.start();
        m_socket->write(request);
    };
    if (secure) {
        connect(ssl, &QSslSocket::encrypted, this, send);
        ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, send);
        m_socket->connectToHost(url.host(), quint16(url.port(80)));
    }
    // This start covers the connect and handshake; sending, writes and reads restart the same
    // timer.
    m_idle.start();
}

void HttpPost::readAvailable() {
    while (m_stage != Stage::done && m_socket->bytesAvailable() > 0) {
        m_idle.start();
        // Reads at most `kReadBytes` at a time, and each read restarts the idle timer.
        if (!consume(m_socket->read(kReadBytes)))
            return;
    }
}

// False once the post is over: finished, failed or stopped.
bool HttpPost::consume(QByteArrayView bytes) {
    // Each stage reports how many bytes it used, and the rest is fed to the next stage, so a
    // single read can cover the head, several chunks and the trailers.
    while (!bytes.isEmpty() && m_stage != Stage::done) {
        qsizetype used = 0;
        std::optional<QByteArray> line;
        switch (m_stage) {
        case Stage::head:
            used = takeHead(bytes);
            break;
        case Stage::lengthBody:
            // With 10 bytes left and 25 arriving, 10 are delivered and the post finishes; the loop
            // then ends and the other 15 are dropped.
            used = qsizetype(std::min<qint64>(m_left, bytes.size()));
            m_left -= used;
            if (deliver(bytes.first(used)) && m_left == 0)
                finish(std::nullopt);
            break;
        case Stage::bodyToClose:
            // With no length, the body runs until the connection closes, and `connectionEnded`
            // treats that close as success.
            used = bytes.size();
            deliver(bytes);
            break;
        case Stage::chunkSize:
            used = takeLine(bytes, line);
            if (line && chunkSizeRead(*line))
                m_stage = m_left > 0 ? Stage::chunkData : Stage::trailers;
            break;
        case Stage::chunkData:
            used = qsizetype(std::min<qint64>(m_left, bytes.size()));
            m_left -= used;
            if (deliver(bytes.first(used)) && m_left == 0)
                m_stage = Stage::chunkDataEnd;
            break;
        case Stage::chunkDataEnd:
            used = takeLine(bytes, line);
            // The data must be followed by an empty line, the CRLF that ends the chunk.
            if (line && !line->isEmpty())
                finish(garbledChunks());
            else if (line)
                m_stage = Stage::chunkSize;
            break;
        case Stage::trailers:
            used = takeLine(bytes, line);
            // Trailer lines are read and ignored until the blank line that ends the message.
            if (line && line->isEmpty())
                finish(std::nullopt);
            break;
        case Stage::done:
            break;
        }
        bytes = bytes.sliced(used);
    }
    return m_stage != Stage::done;
}

// The bytes of the head up to its blank line, which it may end with; the head is read when whole.
qsizetype HttpPost::takeHead(QByteArrayView bytes) {
    const qsizetype before = m_head.size();
    // Takes at most four bytes past `largestHead`, enough for a terminator that lies exactly at
    // the limit.
    m_head.append(bytes.first(std::min(bytes.size(), largestHead + 4 - before)));
    // The search starts a few bytes back, so a terminator split across two reads is still found; a
    // bare "\n\n" is accepted too, whichever ends first.
    const qsizetype from = std::max<qsizetype>(0, before - 3);
    qsizetype end = m_head.indexOf("\r\n\r\n", from);
    qsizetype endLength = 4;
    const qsizetype bare = m_head.indexOf("\n\n", std::max<qsizetype>(0, before - 1));
    if (bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        endLength = 2;
    }
    if (end < 0) {
        // Without a terminator, every byte is taken and the head grows, until it passes
        // `largestHead`.
        if (m_head.size() > largestHead)
            finish(headTooLarge());
        return bytes.size();
    }
    if (end > largestHead) {
        finish(headTooLarge());
        return bytes.size();
    }
    // The bytes of this call up to the terminator's end: with 100 bytes held before and "\r\n\r\n"
    // found at 120, 24 are used, and the rest goes to the body stage.
    const qsizetype used = end + endLength - before;
    m_head.truncate(end);
    const std::optional<Head> head = parseHead(std::exchange(m_head, {}));
    if (!head) {
        finish(notHTTP());
        return bytes.size();
    }
    // An interim answer (100 Continue, 103 Early Hints): the real one follows.
    if (head->status < 200)
        return used;
    if (!m_events.head(*head)) {
        // A head refused by its handler stops the post without calling `end`.
        stop();
        return bytes.size();
    }
    const bool chunked =
        head->field("transfer-encoding").value_or(QByteArray()).toLower().contains("chunked");
    bool hasLength = false;
    m_left = head->field("content-length").value_or(QByteArray()).toLongLong(&hasLength);
    // Chunked framing wins over Content-Length; 204, 304 or a length of zero or less ends at once,
    // and an unreadable length means reading until the close.
    if (head->status == 204 || head->status == 304 || (!chunked && hasLength && m_left <= 0))
        finish(std::nullopt);
    else
        m_stage = chunked ? Stage::chunkSize : hasLength ? Stage::lengthBody : Stage::bodyToClose;
    return used;
}

// Adds to the line being read; once its end has come, `line` holds it without the line break.
qsizetype HttpPost::takeLine(QByteArrayView bytes, std::optional<QByteArray>& line) {
    const qsizetype newline = bytes.indexOf('\n');
    const qsizetype used = newline >= 0 ? newline + 1 : bytes.size();
    m_line.append(bytes.first(used));
    // Counts across calls, so a line that never ends fails once it passes `kLongestLine`.
    if (m_line.size() > kLongestLine) {
        finish(garbledChunks());
        return bytes.size();
    }
    if (newline >= 0)
        line = std::exchange(m_line, {}).trimmed();
    return used;
}

// "1a2b" or "1a2b;name=value": the size of the next chunk.
bool HttpPost::chunkSizeRead(const QByteArray& line) {
    bool isNumber = false;
    // Hex with any extension after ';' dropped: "1a;x=y" gives 26.
    m_left = line.split(';').first().trimmed().toLongLong(&isNumber, 16);
    if (!isNumber || m_left < 0) {
        finish(garbledChunks());
        return false;
    }
    return true;
}

bool HttpPost::deliver(QByteArrayView bytes) {
    // An empty slice never reaches the handler, which could stop the post by returning false.
    if (bytes.isEmpty() || m_events.body(bytes))
        return true;
    stop();
    return false;
}

// The connection closed or failed: whatever arrived before is read first.
void HttpPost::connectionEnded() {
    if (m_stage == Stage::done)
        return;
    // The close may come with bytes still buffered, and these may finish the body.
    readAvailable();
    if (m_stage == Stage::done)
        return;
    if (!m_connected)
        return finish(AIProviderError::transport(m_socket->errorString()));
    if (m_stage == Stage::head)
        return finish(closedBeforeAnswer());
    if (m_stage == Stage::bodyToClose)
        return finish(std::nullopt);
    finish(cutShort());
}

void HttpPost::finish(std::optional<AIProviderError> error) {
    // Stops first, so no socket signal or timer can reach this post while `end` runs or after it.
    stop();
    m_events.end(std::move(error));
}

void HttpPost::stop() {
    m_stage = Stage::done;
    m_idle.stop();
    // Detaches the socket's signals before `abort`, whose disconnect would otherwise re-enter
    // `connectionEnded`.
    m_socket->disconnect(this);
    m_socket->abort();
}

} // namespace zepla::ai
