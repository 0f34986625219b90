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

// Saves `source` with LibreOffice, locked with `password`, as each of `targets` (path and LibreOffice filter
// name, e.g. "writer8" or "MS Word 97"), the way a user saving with a password does: through a macro of a
// private profile in `folder`, which a first conversion sets up. Returns a report of what went wrong, or
// nothing when every target was written.
inline QByteArray saveWithPasswordInOffice(const QString& source, const QString& password,
                                           const QList<QPair<QString, QString>>& targets,
                                           const QString& folder) {
    const QString profile = folder + "/office-profile";
    // A first run makes the profile, whose macro library the second one reads.
    const OfficeFixture first = convertWithOffice(source, "odt", folder);
    if (first.path.isEmpty())
        return first.report;
    QByteArray module =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"module.dtd\">\n"
        "<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"Module1\" "
        "script:language=\"StarBasic\">\n"
        "Sub SaveLocked(source As String, target As String, filter As String, password As String)\n"
        "  Dim load(0) As New com.sun.star.beans.PropertyValue\n"
        "  load(0).Name = \"Hidden\" : load(0).Value = True\n"
        "  document = StarDesktop.loadComponentFromURL(ConvertToURL(source), \"_blank\", 0, load())\n"
        "  Dim store(1) As New com.sun.star.beans.PropertyValue\n"
        "  store(0).Name = \"FilterName\" : store(0).Value = filter\n"
        "  store(1).Name = \"Password\" : store(1).Value = password\n"
        "  document.storeToURL(ConvertToURL(target), store())\n"
        "  document.close(True)\n"
        "End Sub\n"
        "</script:module>\n";
    writeTestBytes(profile + "/user/basic/Standard/Module1.xba", module);
    QStringList arguments{"-env:UserInstallation=file://" + profile, "--headless"};
    for (const auto& [target, filter] : targets)
        arguments << QString("macro:///Standard.Module1.SaveLocked(\"%1\",\"%2\",\"%3\",\"%4\")")
                         .arg(first.path, target, filter, password);
    const ToolRun run = runTool("soffice", arguments);
    for (const auto& [target, filter] : targets)
        if (!QFileInfo(target).isFile())
            return "LibreOffice did not write " + target.toLocal8Bit() + "\n" + run.report;
    return {};
}
