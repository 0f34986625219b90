// The chat history list in the panel's popup: rows newest first with the current one marked, a tap that
// switches and closes, a trash button that deletes and stays, the running conversation kept, the height
// limit, and a list of ten thousand conversations that reads only the rows it shows.
#include "PanelFixture.h"
#include "chat/ChatHistoryStore.h"
#include "ui/assistant/ChatHistoryListView.h"
#include "ui/assistant/ChatHistoryModel.h"
#include "ui/assistant/ChatHistoryRowDelegate.h"
#include "ui/theme/Colors.h"

#include <QHelpEvent>
#include <QIdentityProxyModel>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

using namespace zepla;
using namespace zepla::ui;
using Role = ChatHistoryModel::Role;

namespace {

// Makes `count` conversations of one question each; the last made is current.
void makeConversations(test::PanelFixture& f, int count) {
    f.provider->setReplies({ai::test::finalReply("Noted.")});
    for (int index = 0; index < count; ++index) {
        if (index > 0)
            f.model->startNewConversation();
        f.model->setDraft(QString("Question number %1").arg(index));
        f.model->submit();
        QTRY_VERIFY(!f.model->isRunning());
    }
}

ChatHistoryListView* openList(test::PanelFixture& f) {
    QTest::mouseClick(f.panel->headerButton("Chat History"), Qt::LeftButton);
    ChatHistoryListView* list = f.panel->historyList();
    if (list && !QTest::qWaitFor([list] { return list->window()->isVisible(); }))
        return nullptr;
    return list;
}

QModelIndex row(const ChatHistoryListView* list, int index) {
    return list->sessionList()->model()->index(index, 0);
}

QVariant value(const ChatHistoryListView* list, int index, Role role) {
    return row(list, index).data(role);
}

int rowCount(const ChatHistoryListView* list) {
    return list->sessionList()->model()->rowCount();
}

QRect rowRect(const ChatHistoryListView* list, int index) {
    return list->sessionList()->visualRect(row(list, index));
}

void clickRow(ChatHistoryListView* list, int index) {
    QTest::mouseClick(list->sessionList()->viewport(), Qt::LeftButton, {},
                      rowRect(list, index).topLeft() + QPoint(rowRect(list, index).width() / 2, 3));
}

void clickTrash(ChatHistoryListView* list, int index) {
    QTest::mouseClick(list->sessionList()->viewport(), Qt::LeftButton, {},
                      ChatHistoryRowDelegate::trashRect(rowRect(list, index)).center());
}

QString toolTipAt(ChatHistoryListView* list, const QPoint& point) {
    QWidget* viewport = list->sessionList()->viewport();
    QHelpEvent event(QEvent::ToolTip, point, viewport->mapToGlobal(point));
    QCoreApplication::sendEvent(viewport, &event);
    return QToolTip::text();
}

// Whether the drawn row holds the checkmark's blue.
bool showsCheckmark(ChatHistoryListView* list, int index) {
    // The view lays its rows out again on its next turn after a change.
    QCoreApplication::processEvents();
    const QImage shot = list->sessionList()->viewport()->grab().toImage();
    const QRect rect = rowRect(list, index);
    const QColor blue = Color::brandBlue();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = shot.pixelColor(QPoint(x, y) * shot.devicePixelRatio());
            if (pixel.blue() > 200 && pixel.red() < 80 && std::abs(pixel.green() - blue.green()) < 40)
                return true;
        }
    return false;
}

// Remembers which rows the list asked for a title.
class TitleReads : public QIdentityProxyModel {
public:
    explicit TitleReads(QListView* view) {
        setSourceModel(view->model());
        view->setModel(this);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Role::titleRole)
            rows.insert(index.row());
        return QIdentityProxyModel::data(index, role);
    }
    mutable QSet<int> rows;
};

} // namespace

class TestChatHistoryList : public QObject {
    Q_OBJECT

private slots:
    void rowsSwitchAndClose() {
        test::PanelFixture f;
        makeConversations(f, 3);
        ChatHistoryListView* list = openList(f);
        QVERIFY(list);
        QCOMPARE(rowCount(list), 3);
        QCOMPARE(value(list, 0, Role::titleRole).toString(), QString("Question number 2"));
        QVERIFY(value(list, 0, Role::isCurrentRole).toBool());
        QVERIFY(!value(list, 1, Role::isCurrentRole).toBool());
        QVERIFY(showsCheckmark(list, 0));
        QVERIFY(!showsCheckmark(list, 1));
        QVERIFY(value(list, 1, Role::dateTextRole).toString().endsWith("ago"));
        QVERIFY(!list->emptyLine()->isVisibleTo(list));
        // The list is on the popover's own colour under its header and under its rows alike.
        const QImage shot = list->grab().toImage();
        const QRgb listColour = qRgb(250, 247, 245);
        QCOMPARE(shot.pixel(list->width() / 2, 2), listColour);
        const QPoint besideRow =
            list->sessionList()->viewport()->mapTo(list, rowRect(list, 1).topLeft()) + QPoint(3, 10);
        QCOMPARE(shot.pixel(besideRow * shot.devicePixelRatio()), listColour);
        QCOMPARE(toolTipAt(list, rowRect(list, 1).topLeft() + QPoint(30, 10)), QString("Question number 1"));

        // A tap anywhere on the row, not only on its text, switches and closes the list.
        const QUuid second = value(list, 1, Role::sessionIDRole).toUuid();
        clickRow(list, 1);
        QCOMPARE(f.model->currentSessionID(), second);
        QCOMPARE(f.model->turns().first().text, QString("Question number 1"));
        QTRY_VERIFY(!f.panel->historyList());
    }

    void trashDeletesWithoutSwitching() {
        test::PanelFixture f;
        makeConversations(f, 3);
        const QUuid current = f.model->currentSessionID();
        ChatHistoryListView* list = openList(f);
        QCOMPARE(toolTipAt(list, ChatHistoryRowDelegate::trashRect(rowRect(list, 2)).center()),
                 QString("Delete this chat"));
        clickTrash(list, 2);
        QCOMPARE(rowCount(list), 2);
        QCOMPARE(f.model->currentSessionID(), current);
        QVERIFY(f.panel->historyList());

        // Deleting the current one moves the mark to the newest left; deleting the last leaves "New Chat".
        clickTrash(list, 0);
        QCOMPARE(rowCount(list), 1);
        QVERIFY(value(list, 0, Role::isCurrentRole).toBool());
        QVERIFY(showsCheckmark(list, 0));
        clickTrash(list, 0);
        QCOMPARE(value(list, 0, Role::titleRole).toString(), QString("New Chat"));
        QVERIFY(value(list, 0, Role::isCurrentRole).toBool());
        QVERIFY(f.model->turns().isEmpty());
    }

    // Deleting a chat shrinks the list around the rows left; they keep their height and their spacing.
    void rowsKeepTheirHeightAfterADelete() {
        test::PanelFixture f;
        makeConversations(f, 3);
        ChatHistoryListView* list = openList(f);
        const auto geometries = [list] {
            QCoreApplication::sendPostedEvents();
            QList<QRect> rects;
            for (int index = 0; index < rowCount(list); ++index)
                rects.append(rowRect(list, index));
            return rects;
        };
        const QList<QRect> before = geometries();
        const int popupHeight = list->window()->height();
        clickTrash(list, 2);
        QCOMPARE(rowCount(list), 2);
        const QList<QRect> after = geometries();
        QCOMPARE(after, before.first(2));
        QCOMPARE(list->window()->height(), popupHeight - (before[2].bottom() - before[1].bottom()));
    }

    void runningConversationCannotBeDeleted() {
        test::PanelFixture f;
        makeConversations(f, 2);
        f.provider->hold();
        f.model->setDraft("Still thinking?");
        f.model->submit();
        ChatHistoryListView* list = openList(f);
        QVERIFY(!value(list, 0, Role::canDeleteRole).toBool());
        QVERIFY(value(list, 1, Role::canDeleteRole).toBool());
        clickTrash(list, 0);
        QCOMPARE(rowCount(list), 2);
        QVERIFY(f.panel->historyList());
        // A tap while running closes the list without switching.
        const QUuid current = f.model->currentSessionID();
        clickRow(list, 1);
        QCOMPARE(f.model->currentSessionID(), current);
        QTRY_VERIFY(!f.panel->historyList());
        f.provider->release();
        QTRY_VERIFY(!f.model->isRunning());
    }

    void longListsScrollWithinTheLimit() {
        test::PanelFixture f;
        makeConversations(f, 14);
        f.model->startNewConversation();
        f.model->setDraft(QString("A very long question about herons ").repeated(6));
        f.model->submit();
        QTRY_VERIFY(!f.model->isRunning());
        ChatHistoryListView* list = openList(f);
        QCOMPARE(list->width(), ChatHistoryListView::listWidth);
        QVERIFY(list->sessionList()->height() <= ChatHistoryListView::maxScrollHeight);
        QVERIFY(list->sessionList()->verticalScrollBar()->maximum() > 0);
        // The long title stays on one line: every row is as tall as the others, the trash button inside it.
        QCOMPARE(rowRect(list, 0).height(), rowRect(list, 1).height());
        QVERIFY(rowRect(list, 0).contains(ChatHistoryRowDelegate::trashRect(rowRect(list, 0))));
    }

    // Ten thousand conversations on disk: the list opens asking for the titles of the rows it shows and no
    // others, holds no widget per row, and scrolling, picking, deleting and a new title all show the right
    // rows.
    void tenThousandConversationsAreReadAsShown() {
        test::PanelFixture f(false);
        constexpr int count = 10000;
        QList<ai::ChatSession> stored;
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count);
        for (int s = 0; s < count; ++s)
            stored.append({QUuid::createUuid(),
                           QStringLiteral("Walk %1").arg(s),
                           {{QUuid::createUuid(), ai::AssistantTurn::Role::user,
                             QStringLiteral("What came next on walk %1?").arg(s)}},
                           start.addSecs(s)});
        ai::ChatHistoryStore::save(stored, f.documentPath());
        f.open();
        // Newest first: row r shows the conversation stored at count - 1 - r.
        const auto titleOf = [&](int rowIndex) {
            return QStringLiteral("Walk %1").arg(count - 1 - rowIndex);
        };

        QTest::mouseClick(f.panel->headerButton("Chat History"), Qt::LeftButton);
        ChatHistoryListView* list = f.panel->historyList();
        QListView* view = list->sessionList();
        TitleReads reads(view);
        QTRY_VERIFY(list->window()->isVisible());
        QTRY_VERIFY(!reads.rows.isEmpty());
        QCOMPARE(rowCount(list), count);
        QVERIFY(list->window()->findChildren<QWidget*>().size() < 30);
        const int shown = view->viewport()->height() / rowRect(list, 0).height() + 1;
        QVERIFY(reads.rows.size() <= shown + 1);
        for (const int r : reads.rows)
            QVERIFY2(r <= shown, qPrintable(QString::number(r)));
        QCOMPARE(view->indexAt(QPoint(20, 5)).data().toString(), titleOf(0));
        QCOMPARE(view->indexAt(QPoint(20, view->viewport()->height() - 5)).data().toString(),
                 titleOf(view->indexAt(QPoint(20, view->viewport()->height() - 5)).row()));

        // Halfway down: the rows read are those now on screen, showing their own titles.
        reads.rows.clear();
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
        QTRY_VERIFY(!reads.rows.isEmpty());
        const int top = view->indexAt(QPoint(20, 5)).row();
        QVERIFY(top > count / 3 && top < 2 * count / 3);
        QVERIFY(reads.rows.size() <= shown + 2);
        for (const int r : reads.rows)
            QVERIFY(r >= top - 1 && r <= top + shown + 1);
        QCOMPARE(view->indexAt(QPoint(20, 5)).data().toString(), titleOf(top));

        // Deleting a row there keeps the place in the list; the file then holds one conversation less.
        const int scrolled = view->verticalScrollBar()->value();
        const int target = top + 1;
        clickTrash(list, target);
        QCOMPARE(rowCount(list), count - 1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QCOMPARE(value(list, target, Role::titleRole).toString(), titleOf(target + 1));
        ai::ChatHistoryStore::waitForWrites();
        const QList<ai::ChatSession> onDisk = ai::test::loadNow(f.documentPath()).sessions;
        QCOMPARE(onDisk.size(), count - 1);
        QVERIFY(std::none_of(onDisk.cbegin(), onDisk.cend(),
                             [&](const ai::ChatSession& s) { return s.title == titleOf(target); }));

        // Picking a row shows its conversation.
        clickRow(list, top);
        QCOMPARE(f.model->turns().first().text,
                 QStringLiteral("What came next on walk %1?").arg(count - 1 - top));
        QTRY_VERIFY(!f.panel->historyList());

        // A new conversation gets its title while the list is open, at the top.
        f.provider->setReplies({ai::test::finalReply("They nest in colonies.")});
        f.provider->setTitleReply(ai::test::finalReply("Heron nesting habits"));
        f.model->startNewConversation();
        list = openList(f);
        QCOMPARE(value(list, 0, Role::titleRole).toString(), QString("New Chat"));
        f.model->setDraft("Where do herons nest?");
        f.model->submit();
        QTRY_VERIFY(!f.model->isRunning());
        QTRY_COMPARE(list->sessionList()->indexAt(QPoint(20, 5)).data().toString(),
                     QString("Heron nesting habits"));
        QCOMPARE(rowCount(list), count);
    }
};

QTEST_MAIN(TestChatHistoryList)
#include "test_chat_history_list.moc"
