// The assistant panel as the user meets it: typing, Return and its modifiers, the send rule, the chips, the
// attachment chip, the running state with its typing bubble, answers with their actions, errors, and the
// header's buttons; painting in bands that matches painting at once.
#include "PanelFixture.h"
#include "ui/assistant/AnswerActions.h"
#include "ui/assistant/AssistantConversation.h"
#include "ui/assistant/AssistantInputArea.h"
#include "ui/assistant/BandedScrollBar.h"
#include "ui/assistant/ChatInputField.h"
#include "ui/assistant/GreetingName.h"
#include "ui/assistant/PanelStyle.h"
#include "ui/assistant/RelativeDate.h"
#include "ui/assistant/TurnView.h"
#include "ui/assistant/TypingIndicator.h"
#include "ui/markdown/MarkdownContent.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace zepla;
using namespace zepla::ui;
using ai::AssistantTurn;
using ai::test::finalReply;

namespace {

// Collects the role of each turn in the model's order, so one QCOMPARE checks the whole shape of a
// conversation, e.g. {user, assistant} after one answered question.
QList<AssistantTurn::Role> roles(const ai::AssistantViewModel& model) {
    QList<AssistantTurn::Role> result;
    for (const AssistantTurn& turn : model.turns())
        result.append(turn.role);
    return result;
}

// Visibility is judged against the widget's own window, not the screen: a hidden ancestor inside
// the window makes it false. A null widget counts as not shown, so checks on children that may not
// exist, such as the typing bubble, fail instead of crashing.
bool shown(const QWidget* widget) {
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

// Each case makes its own test::PanelFixture, so no draft, turn or attachment carries over from
// one case to the next. The fixture's provider answers with replies set beforehand and can be
// held, which keeps the model running until release.
class TestAssistantPanel : public QObject {
    Q_OBJECT

private slots:
    // Only a bare Return and the keypad's Enter send; each other modifier row expects the key to
    // be typed into the input instead.
    void returnSendsOnlyWithoutModifiers_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sends");
        QTest::newRow("bare") << int(Qt::NoModifier) << true;
        QTest::newRow("keypad enter") << int(Qt::KeypadModifier) << true;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << false;
        QTest::newRow("control") << int(Qt::ControlModifier) << false;
        QTest::newRow("alt") << int(Qt::AltModifier) << false;
        QTest::newRow("meta") << int(Qt::MetaModifier) << false;
    }

    // The provider is held so that a sent question stays the only turn: no answer is appended
    // before the checks on the model's turns run.
    void returnSendsOnlyWithoutModifiers() {
        QFETCH(int, modifiers);
        QFETCH(bool, sends);
        test::PanelFixture f;
        f.provider->hold();
        ChatInputField* input = f.panel->inputArea()->input();
        QTest::keyClicks(input, "Where is the heron?");
        QCOMPARE(f.model->draft(), QString("Where is the heron?"));
        // The keypad row clicks Key_Enter with KeypadModifier, as a real keypad reports it; every
        // other row clicks Key_Return with its modifier.
        const int key = (modifiers & Qt::KeypadModifier) ? Qt::Key_Enter : Qt::Key_Return;
        QTest::keyClick(input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (sends) {
            QCOMPARE(roles(*f.model), QList{AssistantTurn::Role::user});
            QCOMPARE(f.model->turns().first().text, QString("Where is the heron?"));
            QCOMPARE(input->toPlainText(), QString());
        } else {
            QVERIFY(f.model->turns().isEmpty());
            // A Return that does not send inserts a line break, which takes the field from one
            // visible line to two.
            QCOMPARE(input->toPlainText(), QString("Where is the heron?\n"));
            QCOMPARE(input->visibleLines(), 2);
        }
    }

    // Whitespace-only drafts never become turns: spaces and tabs keep the send button hidden, and
    // line breaks show it yet still send nothing.
    void sendRuleTrimsSpacesAndTabsOnly() {
        test::PanelFixture f;
        ChatInputField* input = f.panel->inputArea()->input();
        QToolButton* send = f.panel->inputArea()->sendButton();
        QVERIFY(!shown(send));

        // Spaces and a tab alone leave the button hidden, and a bare Return then adds no turn.
        QTest::keyClicks(input, " \t  ");
        QVERIFY(!shown(send));
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(f.model->turns().isEmpty());

        // Line breaks show the button, but the model trims them too, so nothing is sent and the input stays.
        input->clear();
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QVERIFY(shown(send));
        // Both ways of sending are tried, the button and Return, and neither adds a turn or clears
        // the two line breaks.
        QTest::mouseClick(send, Qt::LeftButton);
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(f.model->turns().isEmpty());
        QCOMPARE(input->toPlainText(), QString("\n\n"));
    }

    // Twelve Shift+Return clicks make thirteen lines, more than the cap, so the field stops at
    // maxLines. Its height then exceeds the one-line height by seven line spacings: one line plus
    // seven makes eight visible lines.
    void inputGrowsToEightLines() {
        test::PanelFixture f;
        ChatInputField* input = f.panel->inputArea()->input();
        const int oneLine = input->height();
        for (int line = 0; line < 12; ++line)
            QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(input->visibleLines(), ChatInputField::maxLines);
        QCOMPARE(input->height() - oneLine, 7 * input->fontMetrics().lineSpacing());
    }

    void chipSendsItsTextAndDisappears() {
        test::PanelFixture f;
        f.provider->hold();
        AssistantConversation* conversation = f.panel->conversation();
        QVERIFY(shown(conversation->greeting()));
        QVERIFY(!shown(conversation->todayRow()));
        QVERIFY(static_cast<QLabel*>(conversation->greeting())->text().startsWith("Hi "));
        // A draft is typed first, so the checks below show that clicking a chip discards it rather
        // than appending to it.
        QTest::keyClicks(f.panel->inputArea()->input(), "draft that the chip replaces");

        const QList<QPushButton*> chips = f.panel->inputArea()->chips();
        QCOMPARE(chips.size(), 2);
        QCOMPARE(chips[0]->text(), QString("Create a summary of this page"));
        QCOMPARE(chips[1]->text(), QString("Expand on this topic"));
        QTest::mouseClick(chips[0], Qt::LeftButton);

        // The chip sends a shorter prompt than its label: "Create a summary of this page" is
        // shown, "Summarize this page" becomes the turn's text.
        QCOMPARE(f.model->turns().first().text, QString("Summarize this page"));
        QCOMPARE(f.panel->inputArea()->input()->toPlainText(), QString());
        QVERIFY(!shown(chips[0]) && !shown(chips[1]));
        QVERIFY(!shown(conversation->greeting()));
        QVERIFY(shown(conversation->todayRow()));

        // A new conversation brings the chips and the greeting back once the answer is in.
        f.provider->release();
        // The answer arrives after release rather than within the call, so the test waits for the
        // model to stop before starting a new conversation.
        QTRY_VERIFY(!f.model->isRunning());
        QTest::mouseClick(f.panel->headerButton("New Conversation"), Qt::LeftButton);
        QVERIFY(f.model->turns().isEmpty());
        QVERIFY(shown(chips[0]) && shown(conversation->greeting()));
    }

    // One attachment chip goes through attach, remove, attach again and send, then a cancelled
    // chooser.
    void attachmentChipShowsSendsAndRemoves() {
        test::PanelFixture f;
        f.provider->hold();
        const QString path = f.dir.filePath("notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("The heron stands in the reeds.");
        file.close();
        AssistantInputArea* area = f.panel->inputArea();
        // The chooser is replaced by a lambda that returns the file's path, so no dialog opens and
        // the click attaches notes.txt at once.
        area->setFileChooser([path](QWidget*) { return path; });
        QVERIFY(!shown(area->attachmentChip()));

        QTest::mouseClick(area->attachButton(), Qt::LeftButton);
        QVERIFY(shown(area->attachmentChip()));
        QCOMPARE(area->attachmentChip()->findChild<QLabel*>("attachmentName")->text(), QString("notes.txt"));
        QVERIFY(shown(area->sendButton()));
        QTest::mouseClick(area->removeAttachmentButton(), Qt::LeftButton);
        QVERIFY(!shown(area->attachmentChip()));
        // Removing the chip also clears the model's attachment content, and with an empty draft
        // the send button hides again.
        QVERIFY(!f.model->attachmentContent());
        QVERIFY(!shown(area->sendButton()));

        QTest::mouseClick(area->attachButton(), Qt::LeftButton);
        QTest::mouseClick(area->sendButton(), Qt::LeftButton);
        // Sending with an empty draft and an attachment makes a turn whose text names the file.
        QCOMPARE(f.model->turns().first().text, QString("Attached file: notes.txt"));
        QVERIFY(!shown(area->attachmentChip()));

        // A cancelled dialog changes nothing.
        area->setFileChooser([](QWidget*) { return QString(); });
        QTest::mouseClick(area->attachButton(), Qt::LeftButton);
        QVERIFY(!f.model->attachmentName());
    }

    // While the provider is held the model stays running, which lets the test check the typing
    // bubble and the refusal to send before the answer lands.
    void runningStateShowsTypingAndRefusesToSend() {
        test::PanelFixture f;
        f.provider->setReplies({finalReply("The heron is **grey**.")});
        f.provider->hold();
        ChatInputField* input = f.panel->inputArea()->input();
        AssistantConversation* conversation = f.panel->conversation();
        QTest::keyClicks(input, "Colour?");
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(f.model->isRunning());
        // The bubble may appear a moment after sending, hence the retrying check.
        QTRY_VERIFY(shown(conversation->typingBubble()));
        TypingIndicator* dots = conversation->typingIndicator();
        QVERIFY(dots);
        // The indicator starts at phase 0 and advances on its own; reaching phase 1 shows the dots
        // are animating.
        QCOMPARE(dots->phase(), 0);
        QTRY_COMPARE(dots->phase(), 1);

        QTest::keyClicks(input, "And size?");
        // While the model runs the send button stays hidden even though the input holds text.
        QVERIFY(!shown(f.panel->inputArea()->sendButton()));
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(f.model->turns().size(), 1);
        // Return while running is typed as a line break, and the text stays.
        QCOMPARE(input->toPlainText(), QString("And size?\n"));

        f.provider->release();
        QTRY_VERIFY(!f.model->isRunning());
        // Once the answer is in, the typing bubble is gone entirely (null), not merely hidden.
        QVERIFY(!conversation->typingBubble());
        QCOMPARE(roles(*f.model), (QList{AssistantTurn::Role::user, AssistantTurn::Role::assistant}));
        QCOMPARE(conversation->turnCount(), 2);
        QVERIFY(shown(f.panel->inputArea()->sendButton()));
        QTRY_VERIFY(conversation->turnView(0) && conversation->turnView(1));
        TurnView* answer = conversation->turnView(1);
        QVERIFY(answer->findChild<QWidget*>("assistantActionsRow"));
        // Only the assistant's turn carries the actions row; the user's question has none.
        QVERIFY(!conversation->turnView(0)->findChild<QWidget*>("assistantActionsRow"));
        // A short question makes a short bubble at the trailing edge.
        const auto* text = conversation->turnView(0)->findChild<MarkdownContent*>();
        QVERIFY(text);
        const QWidget* bubble = text->parentWidget();
        // A two-word question must make a bubble narrower than 150 px; the message prints the
        // actual width when it is not.
        QVERIFY2(bubble->width() < 150, qPrintable(QString::number(bubble->width())));
        // Mapping the bubble's right edge into the turn view must give the view's full width, so
        // the bubble ends flush with the trailing edge.
        QCOMPARE(bubble->mapTo(conversation->turnView(0), QPoint(bubble->width(), 0)).x(),
                 conversation->turnView(0)->width());
    }

    // Eight questions are asked one after another, each waited on. Every answer repeats its
    // paragraph six times, so the column overflows and the scroll bar has a range. The scroll may
    // follow layout later, hence QTRY_COMPARE on the value.
    void conversationScrollsToTheNewestTurn() {
        test::PanelFixture f;
        QList<ai::AIProviderResult> replies;
        for (int index = 0; index < 8; ++index)
            replies.append(finalReply(QString("Answer %1\n\n").arg(index).repeated(6)));
        f.provider->setReplies(replies);
        ChatInputField* input = f.panel->inputArea()->input();
        for (int index = 0; index < 8; ++index) {
            QTest::keyClicks(input, QString("Question %1").arg(index));
            QTest::keyClick(input, Qt::Key_Return);
            QTRY_VERIFY(!f.model->isRunning());
        }
        QScrollBar* bar = f.panel->conversation()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // An answer of any size lands at its end and stays there, still on screen, while its parts are measured
    // (5 MB: far more than is measured in the first seconds).
    void aHugeAnswerLandsAtItsEndAndStaysStill() {
        // The loop adds paragraphs until the answer holds at least 5 * 1024 * 1024 = 5,242,880
        // characters. Each paragraph carries inline math, so there is real measuring work.
        test::PanelFixture f;
        QString answer;
        for (int index = 0; answer.size() < 5 * 1024 * 1024; ++index)
            answer += QString("Paragraph %1 about herons, with $x_{%1}^2$ in it.\n\n").arg(index);
        answer += "The last line.";
        f.provider->setReplies({finalReply(answer)});
        QTest::keyClicks(f.panel->inputArea()->input(), "Everything?");
        QTest::keyClick(f.panel->inputArea()->input(), Qt::Key_Return);
        QTRY_VERIFY(!f.model->isRunning());
        AssistantConversation* conversation = f.panel->conversation();
        QScrollBar* bar = conversation->verticalScrollBar();
        // Turn views are made in slices between frames: the answer's view may come later than the reply.
        QTRY_VERIFY(conversation->turnView(1) && bar->maximum() > 0 && bar->value() == bar->maximum());
        const auto* text = conversation->turnView(1)->findChild<MarkdownContent*>();
        // isComplete() being false confirms that measuring is still going on when the stillness
        // check below starts.
        QVERIFY(text && !text->isComplete());
        // Gives the y of the answer view's bottom edge in viewport coordinates, or -1 while the
        // view does not exist, so a view that vanishes also breaks the comparison.
        const auto endOnScreen = [&] {
            TurnView* answerView = conversation->turnView(1);
            return answerView
                       ? answerView->mapTo(conversation->viewport(), QPoint(0, answerView->height())).y()
                       : -1;
        };
        const int end = endOnScreen();
        QElapsedTimer watch;
        watch.start();
        // About 25 checks, one every 100 ms over 2.5 s. Each must find the scroll still at its
        // maximum and the answer's end at the same y; any drift as parts are measured fails the
        // case.
        while (watch.elapsed() < 2500) {
            QTest::qWait(100);
            QCOMPARE(bar->value(), bar->maximum());
            QCOMPARE(endOnScreen(), end);
        }
    }

    // Only the turns near the visible part have views; scrolling brings the others back, each where the
    // column placed it, and the views far away go.
    void longConversationKeepsViewsNearTheVisiblePart() {
        // Three hundred turns are appended to the model directly, with no provider. Even indexes
        // are user questions and odd ones are assistant answers with math and a list.
        test::PanelFixture f;
        constexpr int turns = 300;
        for (int index = 0; index < turns; ++index) {
            const bool question = index % 2 == 0;
            f.model->appendTurn({QUuid::createUuid(),
                                 question ? AssistantTurn::Role::user : AssistantTurn::Role::assistant,
                                 question ? QString("Question %1").arg(index)
                                          : QString("Answer %1 with $x^{%1}$.\n\n- one\n- two").arg(index)});
        }
        AssistantConversation* conversation = f.panel->conversation();
        QScrollBar* bar = conversation->verticalScrollBar();
        QCOMPARE(conversation->turnCount(), turns);
        // Views are made and placed in slices between frames: on a busy machine a view exists a while before
        // the column has laid it out where the scroll shows it.
        const auto onScreen = [conversation](qsizetype index) {
            // A view counts as on screen only when it exists and part of it is actually visible,
            // not merely when it has been made.
            const TurnView* view = conversation->turnView(index);
            return view && !view->visibleRegion().isEmpty();
        };
        // Live views must follow each other downward without overlap. QRect::bottom() is top +
        // height - 1, so a view starting one pixel below the previous bottom passes, and one
        // starting on it fails.
        const auto inOrder = [conversation] {
            const QList<TurnView*> live = conversation->liveTurnViews();
            for (qsizetype index = 1; index < live.size(); ++index)
                if (live[index]->geometry().top() <= live[index - 1]->geometry().bottom())
                    return false;
            return true;
        };
        QTRY_VERIFY(onScreen(turns - 1) && bar->value() == bar->maximum());
        // At the bottom of the conversation the first turn has no view, and fewer than 60 of the
        // 300 turns have one.
        QVERIFY(!conversation->turnView(0));
        QVERIFY2(conversation->liveTurnViews().size() < 60,
                 qPrintable(QString::number(conversation->liveTurnViews().size())));

        // Jumping to the top must bring turn 0's view back and drop the last turn's view, with all
        // live views placed in order.
        bar->setValue(0);
        QTRY_VERIFY(onScreen(0) && !conversation->turnView(turns - 1) && bar->value() == 0 && inOrder());
        // The recreated view shows the right turn, not just any view at index 0.
        QCOMPARE(conversation->turnView(0)->turn().text, QString("Question 0"));
    }

    void answerActions() {
        test::PanelFixture f;
        f.provider->setReplies({finalReply("Herons eat $x^2$ fish.")});
        QTest::keyClicks(f.panel->inputArea()->input(), "Food?");
        QTest::keyClick(f.panel->inputArea()->input(), Qt::Key_Return);
        QTRY_VERIFY(!f.model->isRunning());
        // Turn views are made in slices between frames: the answer's view may come a turn after the reply.
        QTRY_VERIFY(f.panel->conversation()->turnView(1));
        // The actions row is looked up on the answer's view; its seven buttons are then identified
        // by tooltip.
        QWidget* row = f.panel->conversation()->turnView(1)->findChild<QWidget*>("assistantActionsRow");
        QStringList tips;
        for (QToolButton* button : row->findChildren<QToolButton*>())
            tips.append(button->toolTip());
        QCOMPARE(tips,
                 (QStringList{"Helpful", "Not helpful", "Share response", "Copy to clipboard", "Read aloud",
                              "Regenerate response", "Copy and edit response in a new document"}));
        // Finds a button by its tooltip, or returns null when none has it.
        const auto button = [row](const QString& tip) {
            for (QToolButton* candidate : row->findChildren<QToolButton*>())
                if (candidate->toolTip() == tip)
                    return candidate;
            return static_cast<QToolButton*>(nullptr);
        };

        // The clipboard is preset to "before", so the check proves the click wrote the answer
        // rather than finding older contents.
        QApplication::clipboard()->setText("before");
        QTest::mouseClick(button("Copy to clipboard"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QString("Herons eat $x^2$ fish."));
        QApplication::clipboard()->setText("before");
        QTest::mouseClick(button("Copy and edit response in a new document"), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QString("Herons eat $x^2$ fish."));

        // Regenerate sends what the input holds, and nothing when it is empty.
        QTest::mouseClick(button("Regenerate response"), Qt::LeftButton);
        QCOMPARE(f.model->turns().size(), 2);
        f.model->setDraft("Again please");
        QTest::mouseClick(button("Regenerate response"), Qt::LeftButton);
        QCOMPARE(f.model->turns().size(), 3);
        QCOMPARE(f.model->turns()[2].text, QString("Again please"));
        // The regenerated request must finish before the share menu is opened.
        QTRY_VERIFY(!f.model->isRunning());

        // Sharing offers the Linux ways; Save As writes the answer's text.
        QTest::mouseClick(button("Share response"), Qt::LeftButton);
        QMenu* menu = nullptr;
        // The popup may open after the click; the assignment inside the retrying check keeps the
        // menu once it is the active popup.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QStringList items;
        for (QAction* action : menu->actions())
            items.append(action->text());
        QCOMPARE(items, (QStringList{"Copy", "Save As…", "Email"}));
        menu->close();
        const QString saved = f.dir.filePath("answer.md");
        // saveAs is called directly with a path, so no file dialog is involved; the saved file
        // must hold exactly the answer's text.
        QVERIFY(f.panel->answerActions().saveAs("Herons eat $x^2$ fish.", saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Herons eat $x^2$ fish."));
        // The spy is attached before the failing call: saving into a folder that does not exist
        // returns false and emits problem exactly once.
        QSignalSpy problems(&f.panel->answerActions(), &AnswerActions::problem);
        QVERIFY(!f.panel->answerActions().saveAs("x", f.dir.filePath("missing/folder/answer.md")));
        QCOMPARE(problems.size(), 1);
    }

    void errorTurnHasNoActions() {
        test::PanelFixture f;
        // A failure with status 500 becomes an error-role turn, and such a turn gets no actions
        // row.
        f.provider->setReplies({ai::test::failure(500, "The service is down.")});
        QTest::keyClicks(f.panel->inputArea()->input(), "Hello");
        QTest::keyClick(f.panel->inputArea()->input(), Qt::Key_Return);
        QTRY_VERIFY(!f.model->isRunning());
        QCOMPARE(roles(*f.model), (QList{AssistantTurn::Role::user, AssistantTurn::Role::error}));
        QTRY_VERIFY(f.panel->conversation()->turnView(1));
        TurnView* error = f.panel->conversation()->turnView(1);
        QVERIFY(!error->findChild<QWidget*>("assistantActionsRow"));
    }

    // Each header button must exist by its tooltip; clicking the sidebar toggle and close buttons
    // must each reach the fixture's counters once.
    void headerButtons() {
        test::PanelFixture f;
        QStringList tips;
        for (const char* tip : {"Toggle Page Sidebar", "New Conversation", "Chat History",
                                "AI Assistant Settings…", "Close Assistant"})
            QVERIFY2(f.panel->headerButton(tip), tip);
        QTest::mouseClick(f.panel->headerButton("Toggle Page Sidebar"), Qt::LeftButton);
        QTest::mouseClick(f.panel->headerButton("Close Assistant"), Qt::LeftButton);
        QCOMPARE(f.sidebarToggles, 1);
        QCOMPARE(f.closes, 1);

        // A host without those actions leaves the buttons doing nothing.
        AssistantPanel bare(f.model, {}, {});
        bare.show();
        QTest::mouseClick(bare.headerButton("Toggle Page Sidebar"), Qt::LeftButton);
        QTest::mouseClick(bare.headerButton("Close Assistant"), Qt::LeftButton);
    }

    // The menu button starts on "High Perf"; triggering the third action sets the fast preference
    // and relabels the button "Fast".
    void modelMenuListsThePreferences() {
        test::PanelFixture f;
        QToolButton* button = f.panel->inputArea()->modelMenuButton();
        QCOMPARE(button->text(), QString("High Perf"));
        QStringList items;
        for (QAction* action : button->menu()->actions())
            items.append(action->text());
        QCOMPARE(items, (QStringList{"High Perf", "Balanced", "Fast"}));
        button->menu()->actions()[2]->trigger();
        QCOMPARE(f.model->modelPreference(), ai::AIModelPreference::fast);
        QCOMPARE(button->text(), QString("Fast"));
    }

    void inputTakesFocusWhenShown() {
        test::PanelFixture f;
        // The window must become active first; focus may reach the input a little later, hence the
        // retrying check.
        QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
        QTRY_VERIFY(f.panel->inputArea()->input()->hasFocus());
    }

    // Painting in bands leaves no seam: the panel's shape and the scroll bar come out as drawn in one go.
    void bandedPaintingMatchesPaintingAtOnce() {
        // Paints a rounded panel shape either in bands or in one clipped pass. Both ways clip away
        // the top three rows, so the reference uses the same region as the banded run. The 0.5
        // offsets put the 1 px stroke on pixel centres, inside the 200 by 301 image.
        const auto shape = [](QImage& image, bool banded) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(0.5, 0.5, 199, 299), 14, 14);
            const auto paint = [&] {
                painter.fillPath(path, QColor(250, 247, 245));
                painter.strokePath(path, QPen(QColor(0, 0, 0, 15), 1));
            };
            if (banded)
                paintInBands(painter, image.rect().adjusted(0, 3, 0, 0), paint);
            else {
                painter.setClipRect(image.rect().adjusted(0, 3, 0, 0));
                paint();
            }
        };
        // Both images start as the same transparent premultiplied image, so any pixel difference
        // comes from the painting.
        QImage atOnce(200, 301, QImage::Format_ARGB32_Premultiplied);
        atOnce.fill(Qt::transparent);
        QImage banded = atOnce;
        shape(atOnce, false);
        shape(banded, true);
        // The comparison is pixel-exact: a seam of even one differing pixel between bands fails
        // it.
        QCOMPARE(banded, atOnce);

        // A plain and a banded scroll bar get the same range 0 to 5000, page 700, value 1200 and
        // size 12 by 700, so their grabs must match pixel for pixel.
        QScrollBar plain(Qt::Vertical);
        BandedScrollBar bands(Qt::Vertical);
        for (QScrollBar* bar : {&plain, static_cast<QScrollBar*>(&bands)}) {
            bar->setRange(0, 5000);
            bar->setPageStep(700);
            bar->setValue(1200);
            bar->resize(12, 700);
        }
        QCOMPARE(bands.grab().toImage(), plain.grab().toImage());
    }

    // The first word of the trimmed full name is used, with its first letter capitalised and the
    // rest lowered, and each hyphenated part capitalised. A blank full name falls back to the
    // login, and with neither the greeting says "there".
    void greetingName_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words, extra spaces") << "  ada   lovelace "
                                                 << "ada"
                                                 << "Ada";
        QTest::newRow("upper case") << "GRACE HOPPER"
                                    << "grace"
                                    << "Grace";
        QTest::newRow("spaces only falls back to login") << "   "
                                                         << "linus"
                                                         << "Linus";
        QTest::newRow("no word at all") << ""
                                        << ""
                                        << "there";
        QTest::newRow("hyphenated") << "jean-luc picard"
                                    << "jl"
                                    << "Jean-Luc";
    }

    void greetingName() {
        QFETCH(QString, fullName);
        QFETCH(QString, login);
        QFETCH(QString, expected);
        // displayFirstName takes the full name and the login and returns the word the greeting
        // shows.
        QCOMPARE(displayFirstName(fullName, login), expected);
    }

    // Values are rounded down to the largest unit: 5 * 60 + 59 = 359 s gives "5 min.", 86405 s
    // gives "1 day", 15 days gives "2 wk." and 800 days gives "2 yr.". A negative age of -7200 s
    // is two hours in the future: "in 2 hr.".
    void relativeDates_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << qint64(0) << "0 sec. ago";
        QTest::newRow("seconds") << qint64(42) << "42 sec. ago";
        QTest::newRow("minutes") << qint64(5 * 60 + 59) << "5 min. ago";
        QTest::newRow("one day") << qint64(86400 + 5) << "1 day ago";
        QTest::newRow("days") << qint64(3 * 86400) << "3 days ago";
        QTest::newRow("weeks") << qint64(15 * 86400) << "2 wk. ago";
        QTest::newRow("years") << qint64(800 * 86400) << "2 yr. ago";
        QTest::newRow("future") << qint64(-7200) << "in 2 hr.";
    }

    void relativeDates() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        // One instant serves both as the reference and as the base of the past time, so the
        // difference is exactly secondsAgo whatever the clock does meanwhile.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QCOMPARE(relativeDate(now.addSecs(-secondsAgo), now), expected);
    }
};

// QTEST_MAIN makes the application object the panel's widgets need before the slots run.
QTEST_MAIN(TestAssistantPanel)
#include "test_assistant_panel.moc"
