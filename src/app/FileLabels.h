// How the shell names files in window titles and menus: by their names, with their folders where names
// alone would be the same, and long ones shortened in the middle.
#pragma once

#include <QString>
#include <QStringList>

namespace zepla::app::FileLabels {

// The longest label of a window title and of an Open Recent entry, in characters.
inline constexpr int titleLength = 96;
inline constexpr int menuLength = 64;

// Text shortened to at most `length` characters by taking out its middle ("…" in its place), keeping its
// end, where a file's extension is.
QString elideMiddle(const QString& text, int length);
// A folder as a person reads it: the home folder as "~".
QString folderForDisplay(const QString& folder);

// One label per path, in order: the file's name, followed by " — " and its folder when another path of the
// list has the same name (and is another file); each label at most `length` characters. An empty path
// (an untitled document) gets "Untitled".
QStringList distinguishingLabels(const QStringList& paths, int length);

} // namespace zepla::app::FileLabels
