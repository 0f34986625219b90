// Files for tests to read: bytes written to a path, and command-line tools that read files (pdfinfo,
// pdftotext, soffice, ...). A tool that is missing, fails or hangs gives a run that says so, so a test never
// passes for want of its checker and a slow fixture maker fails only the case that needed it.
#pragma once

#include "../../support/ExternalProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Writes `bytes` to `path` and returns the path; qFatal when that fails.
inline QString writeTestBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

struct ToolRun {
    int exitCode = -1; // -1 when the tool is missing, crashed or hung past the guard
    QByteArray out;
    QByteArray report; // what ran and how it ended, with its output, for a failed check to show
};

inline ToolRun runTool(const QString& program, const QStringList& arguments) {
    const testsupport::ProgramRun run = testsupport::runProgram(program, arguments);
    return {run.ended ? run.exitCode : -1, run.out, run.report()};
}

// A file LibreOffice made for a test, or why there is none.
struct OfficeFixture {
    QString path; // empty when LibreOffice did not write it
    QByteArray report;
};

// Converts `source` with LibreOffice (a private profile inside `folder`) to `filter` ("docx", "xlsx", ...)
// into `folder`.
inline OfficeFixture convertWithOffice(const QString& source, const QString& filter, const QString& folder) {
    const QString profile = folder + "/office-profile";
    const ToolRun run = runTool("soffice", {"-env:UserInstallation=file://" + profile, "--headless",
                                            "--convert-to", filter, "--outdir", folder, source});
    QString name = source.section('/', -1);
    name = name.left(name.lastIndexOf('.')) + '.' + filter.section(':', 0, 0);
    const QString written = folder + '/' + name;
    if (!QFileInfo(written).isFile())
        return {QString(), "LibreOffice did not write " + written.toLocal8Bit() + "\n" + run.report};
    return {written, QByteArray()};
}
