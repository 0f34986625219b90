// The desktop's shared list of recently used files (the freedesktop.org bookmark file
// ~/.local/share/recently-used.xbel), which GNOME's and KDE's Recent views show.
#pragma once

#include <QString>

namespace zepla::platform::DesktopRecentFiles {

// The list's file: recently-used.xbel in the XDG data home.
QString listPath();

// Records that Zepla used the file now: its entry (made when missing) gets the MIME type, the times and
// Zepla's own application record with its use count. The list is rewritten atomically, keeping every other
// entry and whatever other programs wrote; a list that cannot be read is left alone. Returns at once: the
// writing happens on the shared background writer.
void add(const QString& path, const QString& mimeType = QStringLiteral("application/pdf"));

// What `add` does, on the calling thread: false when the list could not be read or written.
bool addNow(const QString& path, const QString& mimeType);

} // namespace zepla::platform::DesktopRecentFiles
