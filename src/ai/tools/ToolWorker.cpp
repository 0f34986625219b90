#include "tools/ToolWorker.h"

#include "core/WorkerPriority.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace zepla::ai::ToolWorker {

namespace {

// One thread: the model's tool calls run one after another anyway. Qt's global pool is kept free for the
// helpers that painting and image conversion on the main thread wait for.
QThreadPool& pool() {
    static QPointer<QThreadPool> workers;
    if (!workers) {
        workers = new QThreadPool(QCoreApplication::instance());
        workers->setMaxThreadCount(1);
    }
    return *workers;
}

} // namespace

void run(std::function<QString()> work, AssistantTool::Done done) {
    pool().start([work = std::move(work), done = std::move(done)]() mutable {
        platform::giveWayToTheInterface();
        QString result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [work = std::move(work), done = std::move(done), result = std::move(result)] { done(result); },
            Qt::QueuedConnection);
    });
}

} // namespace zepla::ai::ToolWorker
