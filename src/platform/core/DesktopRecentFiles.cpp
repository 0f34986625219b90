/*
 * Records a use of a file in the desktop's recently-used XBEL list. `addNow` reads the list or
 * starts a new one, finds or appends the bookmark for the file's URL, updates its times, its MIME
 * type and Zepla's application record, and rewrites the whole list through QSaveFile. `add` does
 * the same work later, handed to the shared SerialWriter under the list's path. A list that exists
 * but cannot be parsed as XBEL stops the work before anything is written, so other programs'
 * entries are never lost to a blank list.
 */
#include "core/DesktopRecentFiles.h"

#include "core/FileWriting.h"
#include "core/SerialWriter.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

namespace zepla::platform::DesktopRecentFiles {

namespace {

const QString applicationName = QStringLiteral("Zepla");
// How the desktop starts Zepla on the file again, in the list's own quoting.
const QString applicationExec = QStringLiteral("'zepla %u'");
const QString bookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

// UTC with milliseconds, so the ISO text ends in "Z".
QString now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The first child element named `tag`; when there is none, a new empty one is appended if `create`
// is set, otherwise a null element is returned.
QDomElement child(QDomElement parent, const QString& tag, bool create) {
    QDomElement found = parent.firstChildElement(tag);
    if (found.isNull() && create)
        found = parent.appendChild(parent.ownerDocument().createElement(tag)).toElement();
    return found;
}

// The list as it is, or a new empty one when there is none; nothing when it cannot be read as a list.
std::optional<QDomDocument> readList(const QString& path) {
    QDomDocument list;
    QFile file(path);
    // A missing file gives a fresh document with an XML declaration and an empty xbel root;
    // nothing is written to disk here.
    if (!file.exists()) {
        list.appendChild(list.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = list.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        list.appendChild(root);
        return list;
    }
    // A file that cannot be opened or parsed, or whose root is not xbel, gives nothing, and addNow
    // then returns false without writing.
    if (!file.open(QIODevice::ReadOnly) || !list.setContent(&file) ||
        list.documentElement().tagName() != QLatin1String("xbel"))
        return std::nullopt;
    return list;
}

// Matched by the exact href string, so the URL must be encoded the same way each time; a new entry
// gets its "added" time and goes at the end of the list.
QDomElement bookmarkFor(QDomElement root, const QString& href) {
    for (QDomElement bookmark = root.firstChildElement(QStringLiteral("bookmark")); !bookmark.isNull();
         bookmark = bookmark.nextSiblingElement(QStringLiteral("bookmark")))
        if (bookmark.attribute(QStringLiteral("href")) == href)
            return bookmark;
    QDomElement bookmark = root.ownerDocument().createElement(QStringLiteral("bookmark"));
    bookmark.setAttribute(QStringLiteral("href"), href);
    bookmark.setAttribute(QStringLiteral("added"), now());
    return root.appendChild(bookmark).toElement();
}

// The freedesktop.org metadata of the entry, where the MIME type and the applications are kept.
QDomElement metadataOf(QDomElement bookmark) {
    QDomElement info = child(bookmark, QStringLiteral("info"), true);
    for (QDomElement metadata = info.firstChildElement(QStringLiteral("metadata")); !metadata.isNull();
         metadata = metadata.nextSiblingElement(QStringLiteral("metadata")))
        if (metadata.attribute(QStringLiteral("owner")) == QLatin1String("http://freedesktop.org"))
            return metadata;
    QDomElement metadata =
        info.appendChild(bookmark.ownerDocument().createElement(QStringLiteral("metadata"))).toElement();
    metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    return metadata;
}

void record(QDomElement bookmark, const QString& mimeType) {
    const QString time = now();
    // Both set to the same instant on every use.
    bookmark.setAttribute(QStringLiteral("modified"), time);
    bookmark.setAttribute(QStringLiteral("visited"), time);
    QDomElement metadata = metadataOf(bookmark);
    // The MIME type element is reused when present and its type overwritten, so the last call's
    // type wins.
    child(metadata, QStringLiteral("mime:mime-type"), true).setAttribute(QStringLiteral("type"), mimeType);
    QDomElement applications = child(metadata, QStringLiteral("bookmark:applications"), true);
    QDomElement application;
    // No break: when several records carry Zepla's name, the last one is the one updated.
    for (QDomElement candidate = applications.firstChildElement(QStringLiteral("bookmark:application"));
         !candidate.isNull();
         candidate = candidate.nextSiblingElement(QStringLiteral("bookmark:application")))
        if (candidate.attribute(QStringLiteral("name")) == applicationName)
            application = candidate;
    if (application.isNull()) {
        application =
            applications
                .appendChild(bookmark.ownerDocument().createElement(QStringLiteral("bookmark:application")))
                .toElement();
        application.setAttribute(QStringLiteral("name"), applicationName);
    }
    application.setAttribute(QStringLiteral("exec"), applicationExec);
    application.setAttribute(QStringLiteral("modified"), time);
    // A missing count is read as "0" and becomes 1; "3" becomes 4; text that is not a number reads
    // as 0 and becomes 1.
    application.setAttribute(QStringLiteral("count"),
                             application.attribute(QStringLiteral("count"), QStringLiteral("0")).toInt() + 1);
}

} // namespace

QString listPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool addNow(const QString& path, const QString& mimeType) {
    const QString listFile = listPath();
    std::optional<QDomDocument> list = readList(listFile);
    if (!list)
        return false;
    QDomElement root = list->documentElement();
    // The prefixes the desktop's readers expect, declared once on the root.
    root.setAttribute(QStringLiteral("xmlns:bookmark"), bookmarkNamespace);
    root.setAttribute(QStringLiteral("xmlns:mime"), mimeNamespace);
    const QString href = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    record(bookmarkFor(root, href), mimeType);

    // The data folder may not exist yet on a fresh account; without it QSaveFile cannot open.
    if (!QDir().mkpath(QFileInfo(listFile).absolutePath()))
        return false;
    // Which files one opened is nobody else's business: a new list is the user's alone. An existing one
    // keeps its modes through the atomic replacement.
    const bool isNew = !QFileInfo::exists(listFile);
    QSaveFile file(listFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Indented by two spaces; if writing fails, commit is skipped and QSaveFile discards its
    // temporary file, leaving the old list as it was.
    return writeAll(file, list->toByteArray(2)) && file.commit();
}

void add(const QString& path, const QString& mimeType) {
    // The path and MIME type are captured by value for the later run, and addNow's result is
    // dropped.
    SerialWriter::shared().enqueue(
        listPath(), [path, mimeType] { addNow(path, mimeType); }, false);
}

} // namespace zepla::platform::DesktopRecentFiles
