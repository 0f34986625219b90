// Runs a command-line program (a checker such as qpdf or pdftotext, a fixture maker such as LibreOffice)
// to its end and hands back what it said. The wait is a hang guard, never a verdict: a program that fails,
// is missing or hangs past the guard gives a run that says so with the program's own output, for the test
// case to fail with, and the rest of the test program goes on.
#pragma once

#include "HangGuardTimes.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ProgramRun {
    bool ended = false; // started and ended by itself, without a crash
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    bool succeeded() const { return ended && exitCode == 0; }
    QByteArray command; // the program and its arguments, as run
    QByteArray ending;  // how it ended, in words

    // What a failed check shows: what ran, how it ended and what it wrote.
    QByteArray report() const { return command + ": " + ending + "\n" + err + out.left(2000); }
};

inline ProgramRun
runProgram(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int guardMs = longWorkGuardMs) {
    ProgramRun run;
    run.command = (QStringList{program} + arguments).join(QLatin1Char(' ')).toLocal8Bit();
    if (QStandardPaths::findExecutable(program).isEmpty() && !program.contains(QLatin1Char('/'))) {
        run.ending = program.toLocal8Bit() + " is needed (scripts/setup installs it)";
        return run;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(guardMs)) {
        run.ending = "could not start: " + process.errorString().toLocal8Bit();
        return run;
    }
    if (!process.waitForFinished(guardMs)) {
        process.kill();
        process.waitForFinished(-1);
        run.ending = "still running after " + QByteArray::number(guardMs / 1000) + " s, stopped";
    } else if (process.exitStatus() != QProcess::NormalExit) {
        run.ending = "crashed";
    } else {
        run.ended = true;
        run.exitCode = process.exitCode();
        run.ending = "exit code " + QByteArray::number(run.exitCode);
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace testsupport
