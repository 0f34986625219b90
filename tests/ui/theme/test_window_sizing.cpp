// Windows that open at a size of their own stay within a laptop's screen: the settings, a preview window
// and a file dialog ask for less than their usual size where the screen's free area is smaller.
#include "OffscreenScreen.h"
#include "ui/preview/PreviewWindowController.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/DialogSizing.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla::ui;

namespace {

constexpr QSize screenSize(1024, 600);

} // namespace

class TestWindowSizing : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Shown, so that the size is the one its layout settles on.
    static void verifyWithinScreen(QWidget& window) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize area = window.screen()->availableSize();
        QCOMPARE(area, screenSize);
        QVERIFY2(window.width() <= area.width() && window.height() <= area.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(window.width()).arg(window.height())));
        // Room is left for the window manager's title bar.
        QVERIFY(window.height() < area.height());
    }

private slots:
    void settingsFitTheScreen() {
        SettingsView settings;
        verifyWithinScreen(settings);
        QCOMPARE(settings.height(), settings.minimumHeight());
    }

    void previewWindowsFitTheScreen() {
        const QString path = m_dir.filePath("README");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("plain") > 0);
        file.close();
        PreviewWindowController* controller = PreviewWindowController::open(path);
        verifyWithinScreen(*controller->window());
        controller->window()->close();
    }

    void fileDialogsFitTheScreen() {
        QFileDialog dialog;
        sizeFileDialogToColumns(dialog);
        verifyWithinScreen(dialog);
    }
};

// A netbook's screen, smaller than the settings' and the preview's usual sizes.
int main(int argc, char** argv) {
    return testsupport::runOnScreen<TestWindowSizing>(argc, argv, screenSize);
}
#include "test_window_sizing.moc"
