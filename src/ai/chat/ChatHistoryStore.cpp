#include "chat/ChatHistoryStore.h"

#include "core/AppPaths.h"
#include "core/FileWriting.h"
#include "core/SerialWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QPromise>
#include <QRegularExpression>

#include <algorithm>

namespace zepla::ai::ChatHistoryStore {

namespace {

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString dateText(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

std::optional<QUuid> uuidValue(const QJsonValue& value) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

// An internet date and time without fractional seconds: "Z" or a numeric offset.
std::optional<QDateTime> dateValue(const QJsonValue& value) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<AssistantTurn> decodeTurn(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = uuidValue(object.value(QStringLiteral("id")));
    const QJsonValue role = object.value(QStringLiteral("role"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!value.isObject() || !id || !role.isString() || !text.isString())
        return std::nullopt;
    const std::optional<AssistantTurn::Role> known = turnRoleFromRawValue(role.toString());
    if (!known)
        return std::nullopt;
    return AssistantTurn{*id, *known, text.toString()};
}

std::optional<ChatSession> decodeSession(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const std::optional<QUuid> id = uuidValue(object.value(QStringLiteral("id")));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue turns = object.value(QStringLiteral("turns"));
    const std::optional<QDateTime> updatedAt = dateValue(object.value(QStringLiteral("updatedAt")));
    if (!value.isObject() || !id || !title.isString() || !turns.isArray() || !updatedAt)
        return std::nullopt;
    ChatSession session{*id, title.toString(), {}, *updatedAt};
    for (const QJsonValue& turnValue : turns.toArray()) {
        const std::optional<AssistantTurn> turn = decodeTurn(turnValue);
        if (!turn)
            return std::nullopt;
        session.turns.append(*turn);
    }
    return session;
}

// Atomically, readable by the user alone. A symbolic link put in the file's place is replaced, never
// written through: whatever it points at, outside the Chats folder or not, stays as it was.
void writeFile(const QString& path, const QByteArray& bytes) {
    platform::replacePrivateFile(path, bytes);
}

// "<name>.unreadable.json" beside the history file, numbered when an earlier copy is there already.
QString freeUnreadableName(const QString& path) {
    const QString stem = path.chopped(int(QStringLiteral(".json").size())) + QStringLiteral(".unreadable");
    QString candidate = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = stem + u'-' + QString::number(n) + QStringLiteral(".json");
    return candidate;
}

// On the writer, after the saves asked for before: a file that is not wholly readable is set aside here,
// before any later save can replace it.
ChatHistory read(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Not even readable: moved out of the way whole, so no save replaces it.
        const QString copy = freeUnreadableName(path);
        QFile::rename(path, copy);
        return {{}, copy};
    }
    const QByteArray bytes = file.readAll();
    Decoded decoded = decode(bytes);
    if (decoded.complete)
        return {std::move(decoded.sessions), {}};
    const QString copy = freeUnreadableName(path);
    writeFile(copy, bytes);
    return {std::move(decoded.sessions), copy};
}

// What the file holds now, as far as it can be read; nothing when it cannot.
QList<ChatSession> storedSessions(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll()).sessions;
}

// Whether `session` holds every turn of `other`.
bool holdsEveryTurn(const ChatSession& session, const ChatSession& other) {
    QSet<QUuid> turns;
    for (const AssistantTurn& turn : session.turns)
        turns.insert(turn.id);
    return std::all_of(other.turns.cbegin(), other.turns.cend(),
                       [&](const AssistantTurn& turn) { return turns.contains(turn.id); });
}

// The same for every save of one writer's version of one conversation, so that each save replaces the copy.
QUuid copyID(const QUuid& session, const QUuid& writer) {
    return QUuid::createUuidV5(session, writer.toString(QUuid::WithoutBraces));
}

// The writer's sessions in their order, then those only on disk; another writer's version of a
// conversation that both went on with stays, and this writer's goes beside it under an identifier made from
// both.
QList<ChatSession> merged(const QList<ChatSession>& sessions, const QList<ChatSession>& onDisk,
                          const Writer& writer) {
    QHash<QUuid, const ChatSession*> stored;
    for (const ChatSession& session : onDisk)
        stored.insert(session.id, &session);
    QSet<QUuid> left = writer.deleted;
    for (const QUuid& id : writer.deleted)
        left.insert(copyID(id, writer.id));
    QList<ChatSession> result;
    for (const ChatSession& session : sessions) {
        left.insert(session.id);
        const ChatSession* other = stored.value(session.id);
        if (!other || holdsEveryTurn(session, *other)) {
            result.append(session);
            continue;
        }
        result.append(*other);
        if (!holdsEveryTurn(*other, session)) {
            ChatSession copy = session;
            copy.id = copyID(session.id, writer.id);
            left.insert(copy.id);
            result.append(copy);
        }
    }
    for (const ChatSession& session : onDisk) {
        if (!left.contains(session.id))
            result.append(session);
    }
    return result;
}

QString directory() {
    const QString support = platform::applicationSupportDirectory();
    if (support.isEmpty())
        return {};
    const QString chats = support + QStringLiteral("/Chats");
    platform::ensurePrivateDirectory(chats);
    return chats;
}

} // namespace

QString fileURL(const QString& documentKey) {
    const QString folder = directory();
    if (folder.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(documentKey.toUtf8(), QCryptographicHash::Sha256);
    return folder + u'/' + QString::fromLatin1(digest.toHex()) + QStringLiteral(".json");
}

QByteArray encode(const QList<ChatSession>& sessions) {
    // Qt writes an object's keys in sorted order, which is the order of the format's fields.
    QJsonArray array;
    for (const ChatSession& session : sessions) {
        QJsonArray turns;
        for (const AssistantTurn& turn : session.turns) {
            turns.append(QJsonObject{{QStringLiteral("id"), uuidText(turn.id)},
                                     {QStringLiteral("role"), rawValue(turn.role)},
                                     {QStringLiteral("text"), turn.text}});
        }
        array.append(QJsonObject{{QStringLiteral("id"), uuidText(session.id)},
                                 {QStringLiteral("title"), session.title},
                                 {QStringLiteral("turns"), turns},
                                 {QStringLiteral("updatedAt"), dateText(session.updatedAt)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

Decoded decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {{}, false};
    Decoded decoded;
    for (const QJsonValue& value : document.array()) {
        if (const std::optional<ChatSession> session = decodeSession(value))
            decoded.sessions.append(*session);
        else
            decoded.complete = false;
    }
    return decoded;
}

QFuture<ChatHistory> load(const QString& documentKey) {
    // Shared, since a queued job must be copyable.
    auto promise = std::make_shared<QPromise<ChatHistory>>();
    QFuture<ChatHistory> future = promise->future();
    promise->start();
    const QString path = fileURL(documentKey);
    if (path.isEmpty()) {
        promise->addResult(ChatHistory{});
        promise->finish();
        return future;
    }
    platform::SerialWriter::shared().enqueue(
        path,
        [promise, path] {
            promise->addResult(read(path));
            promise->finish();
        },
        false);
    return future;
}

void save(const QList<ChatSession>& sessions, const QString& documentKey, const Writer& writer) {
    const QString path = fileURL(documentKey);
    if (path.isEmpty())
        return;
    // A waiting save gives way to a newer one of the same writer only: another writer's sessions are merged.
    platform::SerialWriter::shared().enqueue(
        path + u'\n' + writer.id.toString(),
        [path, sessions, writer] {
            // Other instances write the same file: between reading it and replacing it, none may.
            QLockFile lock(path + QStringLiteral(".lock"));
            if (!lock.lock())
                return;
            writeFile(path, encode(merged(sessions, storedSessions(path), writer)));
        },
        true);
}

void waitForWrites() {
    platform::SerialWriter::shared().waitUntilIdle();
}

} // namespace zepla::ai::ChatHistoryStore
