// Prints, for a document with 100, 1,000 and then 10,000 saved conversations (a question and an answer of
// about 600 characters each), what opening the panel's chat history list costs: the time from the click to
// the list drawn on screen, and the UI thread's processor time within it (the first opening also loads the
// fonts and symbols the rows use); the process's memory with the history loaded, what the open list added
// and the widgets it holds; the longest frame while the list is scrolled from top to bottom a page at a time;
// and the time to delete a conversation from the middle of the list and draw it again. Run with
// QT_QPA_PLATFORM=offscreen, or on a display.
#include "../support/ResidentMemory.h"
#include "../support/ThreadTime.h"
#include "assistant/AssistantViewModel.h"
#include "chat/ChatHistoryStore.h"
#include "support/ScriptedProvider.h"
#include "support/TestHome.h"
#include "ui/assistant/ChatHistoryListView.h"
#include "ui/assistant/ChatHistoryModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace zepla;

namespace {

QList<ai::ChatSession> conversations(int count) {
    const QString answer =
        QStringLiteral("The heron stands in the shallows at dawn and waits for the fish. ").repeated(9);
    QList<ai::ChatSession> sessions;
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-60 * count);
    for (int s = 0; s < count; ++s) {
        ai::ChatSession session{QUuid::createUuid(),
                                QStringLiteral("Walk number %1 by the river").arg(s),
                                {},
                                start.addSecs(60 * s)};
        session.turns.append({QUuid::createUuid(), ai::AssistantTurn::Role::user,
                              QStringLiteral("What came next on walk %1?").arg(s)});
        session.turns.append({QUuid::createUuid(), ai::AssistantTurn::Role::assistant, answer});
        sessions.append(session);
    }
    return sessions;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until `widget` has been drawn once more than `before`; the wall time it took.
double untilPainted(PaintCounter& counter, int before) {
    QElapsedTimer clock;
    clock.start();
    while (counter.paints <= before && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

void measure(int count) {
    ai::test::TestHome home;
    QTemporaryDir folder;
    const QString key = folder.filePath("Field Notes.pdf");
    ai::ChatHistoryStore::save(conversations(count), key);
    ai::ChatHistoryStore::waitForWrites();
    const double fileMB = QFileInfo(ai::ChatHistoryStore::fileURL(key)).size() / 1e6;

    auto model = std::make_shared<ai::AssistantViewModel>(
        ai::AssistantSource::textOnly({key, QStringLiteral("heron notes")}),
        std::make_shared<ai::test::ScriptedProvider>());
    while (model->isLoadingHistory())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QPushButton anchor(QStringLiteral("Chat History"));
    anchor.show();
    QCoreApplication::processEvents();
    const double memoryBefore = residentMegabytes();

    QElapsedTimer clock;
    clock.start();
    const double cpu = threadProcessorMilliseconds();
    ui::ChatHistoryListView* list = ui::ChatHistoryListView::popUp(*model, &anchor);
    PaintCounter painted;
    list->sessionList()->viewport()->installEventFilter(&painted);
    untilPainted(painted, 0);
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    const double openCpu = threadProcessorMilliseconds() - cpu;
    const double memoryAfter = residentMegabytes();
    const qsizetype widgets = list->window()->findChildren<QWidget*>().size();

    // A page at a time to the bottom, each page drawn before the next.
    QScrollBar* bar = list->sessionList()->verticalScrollBar();
    double longestPage = 0;
    int pages = 0;
    while (bar->value() < bar->maximum()) {
        const int before = painted.paints;
        QElapsedTimer page;
        page.start();
        bar->setValue(bar->value() + bar->pageStep());
        untilPainted(painted, before);
        longestPage = std::max(longestPage, double(page.nsecsElapsed()) / 1e6);
        ++pages;
    }
    bar->setValue(bar->maximum() / 2);
    untilPainted(painted, painted.paints);
    const QUuid middle =
        list->sessionList()->indexAt(QPoint(10, 10)).data(ui::ChatHistoryModel::sessionIDRole).toUuid();
    const int before = painted.paints;
    clock.restart();
    model->deleteSession(middle);
    untilPainted(painted, before);
    const double deleteMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf(
        "%6d chats (%.1f MB file): open %7.2f ms (UI thread %7.2f ms); %.0f MB loaded, list +%.1f MB, "
        "%lld widgets; %d pages scrolled, longest %.2f ms; delete in the middle %.2f ms\n",
        count, fileMB, openMs, openCpu, memoryBefore, memoryAfter - memoryBefore, qlonglong(widgets), pages,
        longestPage, deleteMs);
    list->window()->close();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    for (const int count : {100, 1000, 10000})
        measure(count);
    return 0;
}
