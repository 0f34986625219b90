#include "convert/OfficeConverter.h"

#include "convert/CsvFormat.h"
#include "convert/ProtectedDocument.h"
#include "convert/TextEncoding.h"
#include "core/AppPaths.h"
#include "core/FileWriting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

#include <signal.h>
#include <unistd.h>

namespace zepla::platform::OfficeConverter {

namespace {

constexpr int pollMilliseconds = 100;

ConversionError failure(ConversionError::Kind kind, const QString& message) {
    return {kind, message};
}

// LibreOffice runs in a process group of its own, so that the helpers it forks go down with it.
void killGroup(qint64 pid) {
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

QString resolveProgram(const QString& program) {
    if (!program.isEmpty())
        return QFileInfo(program).isExecutable() ? program : QString();
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Below this much free space a failed conversion is put down to the full disk: LibreOffice needs room for
// its profile and the PDF it writes, and then says only that storing failed, or nothing at all.
constexpr qint64 tightSpaceBytes = 32 * 1024 * 1024;

// Why LibreOffice wrote no PDF: a disk with no room left where it works, a file it could not load, or what
// else it printed (its progress lines and its warning about Java left out), or how it ended.
QString noPdfMessage(int exitCode, const QByteArray& output, const QStringList& folders) {
    for (const QString& folder : folders)
        if (const QStorageInfo disk(folder); disk.isValid() && disk.bytesAvailable() < tightSpaceBytes)
            return QStringLiteral("The disk holding %1 is full. Free some space and try again.")
                .arg(disk.rootPath());
    QStringList said;
    for (const QString& line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1String("Warning:")) &&
            !text.startsWith(QLatin1String("convert ")) && !text.startsWith(QLatin1String("Overwriting:")))
            said << text;
    }
    const QString words = said.join(QLatin1Char(' '));
    if (words.contains(QLatin1String("source file could not be loaded")) || (words.isEmpty() && exitCode == 0))
        return QStringLiteral("LibreOffice could not read this file.");
    if (words.isEmpty())
        return QStringLiteral("LibreOffice ended with status %1 and wrote no PDF.").arg(exitCode);
    return QStringLiteral("LibreOffice could not convert this file: %1").arg(words.left(600));
}

struct Source {
    QString path;
    QString filter; // with its options, if any
};

// LibreOffice reads a CSV file in the one character set its options name, Latin-1 when they name none: the
// table goes to it as a UTF-8 copy in `folder`, under its own name, read with the options of its format.
Result<Source, QString> csvSource(const QString& path, const QString& folder) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file could not be read: %1").arg(file.errorString());
    const auto decoded = decodeText(file.readAll());
    if (!decoded)
        return decoded.error();
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName());
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || !writeAll(out, decoded->text.toUtf8()) || !out.commit())
        return QStringLiteral("The table could not be prepared: %1").arg(out.errorString());
    return Source{copy, importFilter(QStringLiteral("csv")) + QLatin1Char(':') +
                            csvFilterOptions(detectCsvFormat(decoded->text))};
}

Result<Source, QString> prepareSource(const QString& path, const QString& folder) {
    const QString extension = QFileInfo(path).suffix();
    if (extension.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return csvSource(path, folder);
    return Source{path, importFilter(extension)};
}

} // namespace

QString importFilter(const QString& extension) {
    static const QHash<QString, QString> filters{
        {"rtf", "Rich Text Format"},
        {"doc", "MS Word 97"},
        {"docx", "MS Word 2007 XML"},
        {"xls", "MS Excel 97"},
        {"xlsx", "Calc MS Excel 2007 XML"},
        {"ppt", "MS PowerPoint 97"},
        {"pptx", "Impress MS PowerPoint 2007 XML"},
        {"odt", "writer8"},
        {"ods", "calc8"},
        {"odp", "impress8"},
        {"odg", "draw8"},
        {"ott", "writer8_template"},
        {"ots", "calc8_template"},
        {"otp", "impress8_template"},
        {"otg", "draw8_template"},
        {"dot", "MS Word 97 Vorlage"},
        {"dotx", "MS Word 2007 XML Template"},
        {"docm", "MS Word 2007 XML VBA"},
        {"xlt", "MS Excel 97 Vorlage/Template"},
        {"xltx", "Calc MS Excel 2007 XML Template"},
        {"xlsm", "Calc MS Excel 2007 VBA XML"},
        {"pot", "MS PowerPoint 97 Vorlage"},
        {"potx", "Impress MS PowerPoint 2007 XML Template"},
        {"pps", "MS PowerPoint 97 AutoPlay"},
        {"ppsx", "Impress MS PowerPoint 2007 XML AutoPlay"},
        {"pptm", "Impress MS PowerPoint 2007 XML VBA"},
        {"csv", "Text - txt - csv (StarCalc)"},
    };
    return filters.value(extension.toLower());
}

ConversionResult toPdf(const QString& source, const QString& outputFolder, const Options& options) {
    const QString program = resolveProgram(options.program);
    if (program.isEmpty())
        return failure(
            ConversionError::Kind::Missing,
            QStringLiteral("LibreOffice is not installed, so this file cannot be converted. Install "
                           "the Debian package libreoffice-writer-nogui and try again."));
    // The profile holds the document's text in LibreOffice's caches: it goes into the private temporary
    // folder, which the next launch empties should this run crash.
    const FolderResult run = runTemporaryDirectory();
    if (!run)
        return failure(ConversionError::Kind::Failed, run.error().message);
    if (isPasswordProtected(source))
        return failure(ConversionError::Kind::Protected,
                       QStringLiteral("“%1” is protected by a password; open it in LibreOffice to remove the "
                                      "password.")
                           .arg(QFileInfo(source).fileName()));
    QTemporaryDir profile(QDir(run.value()).filePath(QStringLiteral("office-profile-XXXXXX")));
    QTemporaryDir work(QDir(outputFolder).filePath(QStringLiteral(".convert-XXXXXX")));
    if (!profile.isValid() || !work.isValid())
        return failure(ConversionError::Kind::Failed, QStringLiteral("No temporary folder could be made."));
    // A prepared copy of the source lives with the profile, in the private temporary folder.
    const QString prepared = QDir(profile.path()).filePath(QStringLiteral("source"));
    QDir().mkpath(prepared);
    const Result<Source, QString> input = prepareSource(source, prepared);
    if (!input)
        return failure(ConversionError::Kind::Failed, input.error());

    QStringList arguments{QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"),
                          QStringLiteral("--invisible"),
                          QStringLiteral("--norestore"),
                          QStringLiteral("--nologo"),
                          QStringLiteral("--nolockcheck")};
    if (!input->filter.isEmpty())
        arguments << QStringLiteral("--infilter=") + input->filter;
    arguments << QStringLiteral("--convert-to") << QStringLiteral("pdf") << QStringLiteral("--outdir")
              << work.path() << input->path;
    // LibreOffice's own temporary files go into the private profile too, so that a conversion stopped
    // midway leaves nothing behind in the user's temporary folder.
    const QString scratch = QDir(profile.path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(scratch);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), scratch);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    if (!process.waitForStarted())
        return failure(ConversionError::Kind::Missing,
                       QStringLiteral("LibreOffice could not be started: %1").arg(process.errorString()));
    const qint64 group = process.processId();

    QElapsedTimer clock;
    clock.start();
    std::optional<ConversionError> stopped;
    while (!process.waitForFinished(pollMilliseconds)) {
        if (options.cancelled && options.cancelled->load())
            stopped =
                failure(ConversionError::Kind::Cancelled, QStringLiteral("The conversion was cancelled."));
        else if (clock.elapsed() > options.timeLimit.count())
            stopped = failure(
                ConversionError::Kind::TimedOut,
                QStringLiteral("LibreOffice took longer than %1 seconds and was stopped.")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(options.timeLimit).count()));
        if (stopped) {
            killGroup(group);
            process.waitForFinished(-1);
            return *stopped;
        }
    }
    killGroup(group);

    if (process.exitStatus() != QProcess::NormalExit)
        return failure(ConversionError::Kind::Failed, QStringLiteral("LibreOffice stopped unexpectedly."));
    const QString written =
        QDir(work.path()).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".pdf"));
    if (QFileInfo(written).size() <= 0)
        return failure(ConversionError::Kind::Failed,
                       noPdfMessage(process.exitCode(), process.readAll(), {work.path(), profile.path()}));
    const QString target =
        QDir(outputFolder).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".pdf"));
    QFile::remove(target);
    if (!QFile::rename(written, target))
        return failure(ConversionError::Kind::Failed,
                       QStringLiteral("The converted PDF could not be stored."));
    return target;
}

} // namespace zepla::platform::OfficeConverter
