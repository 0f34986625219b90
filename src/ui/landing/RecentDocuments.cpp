/*
 * Keeps the list as one string list under preferenceKey; note and remove each read the whole list,
 * edit it and write it back.
 */
#include "ui/landing/RecentDocuments.h"

#include "core/BackgroundSettings.h"
#include "core/DesktopRecentFiles.h"

#include <QFileInfo>

namespace zepla::ui::RecentDocuments {

namespace {

void store(const QStringList& list) {
    // An empty list is written as an empty QVariant, which paths() reads back as an empty list.
    platform::BackgroundSettings::setValue(QLatin1String(preferenceKey),
                                           list.isEmpty() ? QVariant() : QVariant(list));
}

} // namespace

QStringList paths() {
    return platform::BackgroundSettings::value(QLatin1String(preferenceKey)).toStringList();
}

void note(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = paths();
    // Entries compare as absolute paths, so a relative and an absolute name of one file are one
    // entry.
    list.removeAll(absolute);
    list.prepend(absolute);
    store(list.mid(0, maximumCount));
    platform::DesktopRecentFiles::add(absolute);
}

void remove(const QString& path) {
    QStringList list = paths();
    // Writes only when an entry was actually removed.
    if (list.removeAll(QFileInfo(path).absoluteFilePath()) > 0)
        store(list);
}

void clear() {
    store({});
}

} // namespace zepla::ui::RecentDocuments
