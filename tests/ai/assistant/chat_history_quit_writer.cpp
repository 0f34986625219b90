// A program that asks for a chat history of megabytes to be written and quits while the write is under way:
// what the chat history test runs to see that quitting never loses a save. Its arguments: the document key,
// the answer's length in characters and, optionally, "signal": then it quits when a termination signal comes,
// as the application does, and says "asked" on its output once the save is asked for. The home folder is the
// caller's, in Qt's test mode.
#include "chat/ChatHistoryStore.h"
#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

using namespace zepla::ai;

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool bySignal = arguments.size() == 4 && arguments[3] == QStringLiteral("signal");
    if (arguments.size() != 3 && !bySignal)
        return 2;
    ChatSession session = ChatSession::make();
    session.turns = {{QUuid::createUuid(), AssistantTurn::Role::user, QStringLiteral("Everything?")},
                     {QUuid::createUuid(), AssistantTurn::Role::assistant,
                      QString(arguments[2].toLongLong(), QLatin1Char('a'))}};
    if (bySignal)
        zepla::platform::onTerminationSignal([] { QCoreApplication::quit(); });
    ChatHistoryStore::save({session}, arguments[1]);
    if (bySignal) {
        std::fputs("asked\n", stdout);
        std::fflush(stdout);
    } else {
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    }
    return application.exec();
}
