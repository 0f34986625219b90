// One thread for the requests of the whole application, started on first use and ended with it.
#include "providers/NetworkThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace zepla::ai {

namespace {

// Owned by the application, so that the thread ends before Qt's own teardown; the objects of the requests
// still running go with the context, on the network thread.
class NetworkThread : public QObject {
public:
    explicit NetworkThread(QObject* application) : QObject(application), m_context(new QObject) {
        m_thread.setObjectName(QStringLiteral("Zepla network"));
        m_context->moveToThread(&m_thread);
        // Once its event loop has stopped, the thread still lets go of its objects.
        connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread.start();
    }

    ~NetworkThread() override {
        m_thread.quit();
        m_thread.wait();
    }

    QObject* context() const { return m_context; }

private:
    QThread m_thread;
    QObject* m_context;
};

} // namespace

QObject* networkThreadContext() {
    static QPointer<NetworkThread> thread;
    if (!thread)
        thread = new NetworkThread(QCoreApplication::instance());
    return thread->context();
}

} // namespace zepla::ai
