#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace zepla::app {

void placeMaximized(QWidget& window, QSize preferred) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.resize(preferred);
        return;
    }
    // Asking for the whole free area as the client size would push the frame off the screen: the restored
    // size leaves room for it, and maximising lets the window manager fit the frame itself.
    const QRect area = screen->availableGeometry();
    const QSize restored = preferred.boundedTo(area.size() * 0.9);
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, restored, area));
    window.setWindowState((window.windowState() & ~Qt::WindowFullScreen) | Qt::WindowMaximized);
}

} // namespace zepla::app
