// A screen of a chosen size for a test program on the offscreen platform, whose own screen is small: windows
// that fit themselves into the screen's free area are then sized as on a desktop or a laptop of that size.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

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

} // namespace testsupport
