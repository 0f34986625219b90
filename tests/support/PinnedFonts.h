// A fontconfig configuration of a test's own that names exactly the font files the test means, plus the
// fontconfig rule files it relies on: written into a folder of its own and named by FONTCONFIG_FILE before
// anything in the process asks fontconfig for a font. Call it from a static object of the test's source, so
// that it runs before main; the test then gives the same verdict whatever fonts the machine has installed
// and whatever configuration the test runner sets.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace pinnedfonts {

// `files` and `rules` are absolute paths; `aliases` are (family, preferred family) pairs, each making a
// request for the family ask for the preferred one first. A file that is missing stops the program: the test
// would otherwise test other fonts than it means.
inline bool pin(const QStringList& files, const QStringList& rules = {},
                const QList<QPair<QByteArray, QByteArray>>& aliases = {}) {
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zepla-test-fonts-XXXXXX"));
    const QString fonts = folder.filePath(QStringLiteral("fonts"));
    if (!folder.isValid() || !QDir().mkpath(fonts)) {
        std::fprintf(stderr, "cannot make a font folder for the test\n");
        std::abort();
    }
    for (const QString& file : files + rules) {
        if (!QFileInfo(file).isFile()) {
            std::fprintf(stderr, "%s is needed (scripts/setup installs it)\n", qPrintable(file));
            std::abort();
        }
    }
    for (const QString& file : files)
        QFile::link(file, fonts + QLatin1Char('/') + QFileInfo(file).fileName());
    QByteArray conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      "<fontconfig>\n<dir>" +
                      fonts.toUtf8() + "</dir>\n<cachedir>" +
                      folder.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir>\n";
    // The aliases first: a later rule that prefers a face for the same family puts it after theirs.
    for (const auto& [family, preferred] : aliases)
        conf += "<alias binding=\"same\"><family>" + family + "</family><prefer><family>" + preferred +
                "</family></prefer></alias>\n";
    for (const QString& rule : rules)
        conf += "<include>" + rule.toUtf8() + "</include>\n";
    conf += "</fontconfig>\n";
    const QString path = folder.filePath(QStringLiteral("fonts.conf"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(conf) != conf.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
    out.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
    qunsetenv("FONTCONFIG_PATH");
    return true;
}

} // namespace pinnedfonts
