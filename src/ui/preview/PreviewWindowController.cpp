/*
 * Opens a file in a window of its own and keeps a process-wide list of the controllers whose
 * windows are open. open classifies the path as previewable or not, builds the controller (window,
 * content view, title, size, centred position), adds it to the list and brings the window forward.
 * The controller owns its window. When that window accepts a close, the controller leaves the list
 * and deletes itself later, which takes the window with it.
 */
#include "ui/preview/PreviewWindowController.h"

#include "document/FileOpenRouter.h"
#include "ui/preview/PreviewContentView.h"
#include "ui/theme/DialogSizing.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace zepla::ui {

namespace {

QList<PreviewWindowController*>& controllers() {
    // A function-local static, made on first use.
    static QList<PreviewWindowController*> list;
    return list;
}

// Tells its controller when it closes.
class PreviewWindow : public QMainWindow {
public:
    explicit PreviewWindow(std::function<void()> willClose) : m_willClose(std::move(willClose)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        // Only an accepted close reports; a close refused by a handler keeps the controller in the
        // list.
        if (event->isAccepted())
            m_willClose();
    }

private:
    std::function<void()> m_willClose;
};

} // namespace

PreviewWindowController* PreviewWindowController::open(const QString& path) {
    const bool isSupported =
        document::FileOpenRouter::classify(path) == document::FileOpenRouter::Kind::preview;
    auto* controller = new PreviewWindowController(path, isSupported);
    controllers() << controller;
    QMainWindow* window = controller->window();
    window->show();
    window->raise();
    window->activateWindow();
    return controller;
}

const QList<PreviewWindowController*>& PreviewWindowController::openControllers() {
    return controllers();
}

PreviewWindowController::PreviewWindowController(const QString& path, bool isSupported)
    : m_window(std::make_unique<PreviewWindow>([this] { windowWillClose(); })) {
    m_content = new PreviewContentView(path, isSupported);
    m_window->setCentralWidget(m_content);
    m_window->setWindowTitle(QFileInfo(path).fileName());
    resizeWithinScreen(*m_window, QSize(900, 700));
    // Centred on the primary screen's available area. Without a primary screen, the window keeps
    // the position it already has.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
}

PreviewWindowController::~PreviewWindowController() {
    // Also removed here, so a controller deleted by any other path leaves the list; removing it
    // twice does nothing.
    controllers().removeAll(this);
}

void PreviewWindowController::windowWillClose() {
    controllers().removeAll(this);
    deleteLater();
}

} // namespace zepla::ui
