// Figures for reading large chat replies: a 63 MB reply of small JSON values, a reply stopped at the 64 MB
// limit (no length told, so it is counted as it comes) and a 10 MB header, each from a service in a process
// of its own. For each: how long until the answer, the longest gap of a 1 ms timer on the thread that asked
// (the window's thread in the application) and the peak resident memory of this process (VmHWM, reset
// before each request). Goals: VmHWM under 300 MB, no pause at the limit.
#include "../support/ResidentMemory.h"
#include "../support/StallProbe.h"
#include "providers/BackendAIProvider.h"
#include "support/OneReplyServer.h"
#include "support/ReplyFixtures.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <cstdio>

using namespace zepla;

namespace {

QByteArray replyFor(const QByteArray& scenario) {
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    if (scenario == "small-values") {
        const QByteArray body = ai::test::replyOfSmallValues(63 * 1024 * 1024);
        return head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    if (scenario == "past-the-limit")
        return head + "\r\n" + QByteArray(100 * 1024 * 1024, ' ');
    return head + "X-Padding: " + QByteArray(10 * 1024 * 1024, 'a') + "\r\nContent-Length: 2\r\n\r\n{}";
}

// The service: prints its port, answers one request with the scenario's reply, and ends.
int serve(const QByteArray& scenario) {
    const QByteArray reply = replyFor(scenario);
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    std::printf("%d\n", server.serverPort());
    std::fflush(stdout);
    ai::test::answerOneRequest(server, reply);
    return 0;
}

// The peak resident memory starts again from what is resident now.
void resetPeakMemory() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

void measure(const QByteArray& scenario) {
    QProcess service;
    service.start(QCoreApplication::applicationFilePath(), {"--serve", QString::fromLatin1(scenario)});
    service.waitForReadyRead(60000);
    const int port = service.readLine().trimmed().toInt();

    resetPeakMemory();
    const double before = statusMegabytes("VmRSS");
    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    QEventLoop loop;
    ai::BackendAIProvider(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)))
        .send({ai::AIMessage::userText("Hi")}, {}, QStringLiteral("You are a benchmark."),
              ai::AIModelPreference::balanced, [&](ai::AIProviderResult result) {
                  outcome = result.ok() ? QStringLiteral("answer: ") + result.value().text
                                        : result.error().errorDescription();
                  loop.quit();
              });
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const StallProbe::Figures stalls = probe.stop(16.7);
    std::printf("%-16s %9.0f ms %9.1f ms %9.1f ms %8.0f MB %8.0f MB  %s\n", scenario.constData(), ms,
                stalls.longestMs, stalls.longestBusyMs, before, statusMegabytes("VmHWM"),
                qPrintable(outcome.left(60)));
    service.waitForFinished(60000);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--serve")
        return serve(argv[2]);
    ai::test::TestHome home;
    std::printf("%-16s %12s %12s %12s %11s %11s  %s\n", "reply", "answered in", "worst ping", "busy in it",
                "RSS before", "VmHWM", "outcome");
    for (const QByteArray scenario : {"small-values", "past-the-limit", "10-MB-header"})
        measure(scenario);
    return 0;
}
