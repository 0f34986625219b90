// Waiting for an asynchronous provider in a test.
#include "support/SendAndWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtDebug>

namespace zepla::ai::test {

std::optional<AIProviderResult> sendAndWait(const AIProvider& provider, const QList<AIMessage>& history,
                                            const QList<AssistantTool>& tools, AIModelPreference preference,
                                            int waitMillis) {
    std::optional<AIProviderResult> result;
    int calls = 0;
    QEventLoop loop;
    // insideSend is true only while send runs, so a completion called synchronously from send is
    // recorded in calledInsideSend.
    bool insideSend = true;
    bool calledInsideSend = false;
    provider.send(history, tools, QStringLiteral("You are a test."), preference,
                  [&](AIProviderResult received) {
                      ++calls;
                      calledInsideSend = calledInsideSend || insideSend;
                      result = std::move(received);
                      loop.quit();
                  });
    insideSend = false;
    // When the completion already ran, the loop is not entered; otherwise it runs until the
    // completion quits it, or the single-shot timer does after waitMillis.
    if (!result) {
        QTimer::singleShot(waitMillis, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // One more pass over pending events gives a second completion that is already queued the
    // chance to be counted before the check.
    QCoreApplication::processEvents();
    if (calledInsideSend || calls != 1) {
        qWarning() << "completion ran" << calls << "times, inside send:" << calledInsideSend;
        return std::nullopt;
    }
    return result;
}

// Waits as sendAndWait does, but a result handed over inside execute is accepted; only the number
// of calls is checked.
std::optional<QString> runToolAndWait(const AssistantTool& tool, const QJsonObject& input, int waitMillis) {
    std::optional<QString> result;
    int calls = 0;
    QEventLoop loop;
    tool.execute(input, [&](QString received) {
        ++calls;
        result = std::move(received);
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(waitMillis, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
    if (calls != 1) {
        qWarning() << "tool" << tool.name << "handed over" << calls << "results";
        return std::nullopt;
    }
    return result;
}

} // namespace zepla::ai::test
