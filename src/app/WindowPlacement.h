// Where the shell's large windows open: maximised, so that the window manager fits the frame and its title
// bar into the screen's free area, with a size within that area for when the user restores them.
#pragma once

#include <QSize>

class QWidget;

namespace zepla::app {

// Maximises the window before it is shown; its restored size is at most `preferred`, kept within the
// screen's free area and centred there. Without a screen it takes `preferred`, unmaximised.
void placeMaximized(QWidget& window, QSize preferred);

} // namespace zepla::app
