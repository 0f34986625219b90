#include "app/FileLabels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace zepla::app::FileLabels {

namespace {

const QString ellipsis = QStringLiteral("…");
const QString separator = QStringLiteral(" — ");

} // namespace

QString elideMiddle(const QString& text, int length) {
    if (text.size() <= length)
        return text;
    const int kept = std::max(0, length - int(ellipsis.size()));
    const int tail = kept / 3;
    return text.left(kept - tail) + ellipsis + text.right(tail);
}

QString folderForDisplay(const QString& folder) {
    const QString home = QDir::homePath();
    if (folder == home)
        return QStringLiteral("~");
    if (folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return folder;
}

QStringList distinguishingLabels(const QStringList& paths, int length) {
    // The distinct files of each name: the same file twice is no reason to say where it is.
    QHash<QString, QStringList> filesByName;
    for (const QString& path : paths) {
        QStringList& files = filesByName[QFileInfo(path).fileName()];
        if (!path.isEmpty() && !files.contains(path))
            files << path;
    }
    QStringList labels;
    for (const QString& path : paths) {
        if (path.isEmpty()) {
            labels << QCoreApplication::translate("FileLabels", "Untitled");
            continue;
        }
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (filesByName.value(name).size() < 2) {
            labels << elideMiddle(name, length);
            continue;
        }
        // The name keeps at least half of the room; the folder has what is left, shortened in its middle so
        // that both its start and its last folders show.
        const QString shownName = elideMiddle(name, std::max(length / 2, length - 24));
        const int room = length - int(shownName.size()) - int(separator.size());
        labels << shownName + separator +
                      elideMiddle(folderForDisplay(info.absolutePath()), std::max(room, 8));
    }
    return labels;
}

} // namespace zepla::app::FileLabels
