// A test's own fonts: a fontconfig configuration that knows only the font files the test names, so that the
// faces it draws and measures with are the same on every machine, whatever else is installed.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

namespace testsupport {

// Points fontconfig at a configuration of its own holding links to `files` (paths as Debian installs them)
// and nothing else, with a cache of its own; `aliases` name the family a generic name ("monospace",
// "sans-serif") stands for. Call it before anything asks fontconfig: from a namespace-scope initialiser,
// which runs before the test's main. Stops the test when a file is missing, naming it.
inline bool pinFonts(std::initializer_list<const char*> files,
                     std::initializer_list<std::pair<const char*, const char*>> aliases = {}) {
    static QTemporaryDir folder;
    const QDir dir(folder.path());
    dir.mkpath(QStringLiteral("fonts"));
    for (const char* file : files) {
        const QFileInfo info(QString::fromUtf8(file));
        if (!info.exists())
            qFatal("The font file %s is needed (scripts/setup installs its package)", file);
        QFile::link(info.absoluteFilePath(), dir.filePath(QStringLiteral("fonts/") + info.fileName()));
    }
    const QString configuration = dir.filePath(QStringLiteral("fonts.conf"));
    QFile conf(configuration);
    if (!conf.open(QIODevice::WriteOnly))
        qFatal("Cannot write %s", qPrintable(configuration));
    QString rules;
    for (const auto& [generic, family] : aliases)
        rules += QStringLiteral("<alias><family>%1</family><prefer><family>%2</family></prefer></alias>")
                     .arg(QString::fromUtf8(generic), QString::fromUtf8(family));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2</cachedir>%3</fontconfig>\n")
                   .arg(dir.filePath(QStringLiteral("fonts")), dir.filePath(QStringLiteral("cache")), rules)
                   .toUtf8());
    conf.close();
    qputenv("FONTCONFIG_FILE", configuration.toUtf8());
    return true;
}

} // namespace testsupport
