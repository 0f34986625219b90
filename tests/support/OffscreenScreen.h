// A screen of a chosen size for a test program on the offscreen platform, whose own screen is small: windows
// that fit themselves into the screen's free area are then sized as on a desktop or a laptop of that size.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

// Call in main before the application is made; `folder` holds the platform's configuration and must outlive
// the application. False when the configuration could not be written.
inline bool useOffscreenScreen(const QTemporaryDir& folder, QSize size) {
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray(R"({"screens":[{"name":"screen","x":0,"y":0,"width":)") +
                   QByteArray::number(size.width()) + R"(,"height":)" + QByteArray::number(size.height()) +
                   R"(,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})") < 0)
        return false;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    return true;
}

// A test program's main on a screen of `size`: runs the slots of `Test` as QTest's own main does.
template <class Test> int runOnScreen(int argc, char** argv, QSize size) {
    QTemporaryDir folder;
    if (!useOffscreenScreen(folder, size))
        return 1;
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace testsupport
