#include "app/ShellFileOpenTargets.h"

#include "app/DocumentController.h"
#include "core/DesktopRecentFiles.h"
#include "ui/preview/PreviewWindowController.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMimeDatabase>

namespace zepla::app {

namespace {

// Every file the user opens goes on the desktop's recent list with its own type, as with other Linux
// applications; PDFs go there when their window opens.
void noteOnDesktop(const QString& path) {
    const QFileInfo file(path);
    if (file.exists())
        platform::DesktopRecentFiles::add(file.absoluteFilePath(),
                                          QMimeDatabase().mimeTypeForFile(file).name());
}

} // namespace

void ShellFileOpenTargets::openDocument(const QString& path) {
    m_controller.openDocument(path);
}

void ShellFileOpenTargets::importDocument(const QString& path) {
    noteOnDesktop(path);
    m_controller.importDocument(path);
}

void ShellFileOpenTargets::openPreview(const QString& path) {
    if (document::FileOpenRouter::classify(path) == document::FileOpenRouter::Kind::preview)
        noteOnDesktop(path);
    // The preview window gets the menus of every window, with their shortcuts: Open, Close, Settings, Quit.
    ui::PreviewWindowController* preview = ui::PreviewWindowController::open(path);
    m_controller.installMenus(*preview->window(), nullptr);
}

} // namespace zepla::app
