/*
 * Answers whether Zepla is the default PDF viewer, and makes it so, by running xdg-mime as a child
 * process without blocking. Each call creates its own QProcess, parented to the application, and
 * wires two handlers: a failed start and a normal finish each end the call once, schedule the
 * process for deletion and pass the result to `completion` on the main thread.
 */
#include "core/DefaultPDFHandler.h"

#include <QCoreApplication>
#include <QProcess>

namespace zepla::platform::DefaultPDFHandler {

namespace {

const QString kXdgMime = QStringLiteral("xdg-mime");
const QString kPdfType = QStringLiteral("application/pdf");

void startQuery(QProcess& query) {
    query.start(kXdgMime, {QStringLiteral("query"), QStringLiteral("default"), kPdfType});
}

// True only on a clean exit with code 0 and output that, once trimmed of its newline, is exactly
// the desktop entry name.
bool namesZepla(QProcess& query) {
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed() == QLatin1String(desktopEntryName);
}

} // namespace

void queryIsDefault(std::function<void(bool)> completion) {
    auto* query = new QProcess(QCoreApplication::instance());
    QObject::connect(query, &QProcess::errorOccurred, query,
                     [query, completion](QProcess::ProcessError error) {
                         // Only a failed start ends the query here, since Qt then never emits
                         // finished; other errors are left to the finished handler.
                         if (error != QProcess::FailedToStart)
                             return;
                         query->deleteLater();
                         completion(false);
                     });
    QObject::connect(query, &QProcess::finished, query, [query, completion] {
        query->deleteLater();
        completion(namesZepla(*query));
    });
    startQuery(*query);
}

void setAsDefault(std::function<void(std::optional<QString>)> completion) {
    auto* process = new QProcess(QCoreApplication::instance());
    // Shared by both handlers; `completion` may be empty, its default, and is then skipped.
    const auto finish = [process, completion](std::optional<QString> error) {
        process->deleteLater();
        if (completion)
            completion(std::move(error));
    };
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, finish](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(QCoreApplication::translate("DefaultPDFHandler", "xdg-mime could not be started: %1")
                           .arg(process->errorString()));
        });
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int code, QProcess::ExitStatus status) {
                         // Success is only a normal exit with code 0; otherwise xdg-mime's trimmed
                         // standard error becomes the message.
                         if (status == QProcess::NormalExit && code == 0)
                             finish(std::nullopt);
                         else
                             finish(QCoreApplication::translate("DefaultPDFHandler",
                                                                "xdg-mime could not set the default: %1")
                                        .arg(QString::fromUtf8(process->readAllStandardError()).trimmed()));
                     });
    process->start(kXdgMime, {QStringLiteral("default"), QLatin1String(desktopEntryName), kPdfType});
}

} // namespace zepla::platform::DefaultPDFHandler
