// The list of the document's saved conversations shown by the panel's "Chat History" button: newest first,
// each with its title and how long ago it changed, the current one marked. A row switches to its
// conversation and closes the list; its trash button deletes the conversation and leaves the list open.
// The rows are drawn from a model that reads only the conversations on screen.
#pragma once

#include <QFrame>

#include <functional>

class QListView;

namespace zepla::ai {
class AssistantViewModel;
}

namespace zepla::ui {

class ChatHistoryListView : public QFrame {
    Q_OBJECT
public:
    static constexpr int listWidth = 280;
    static constexpr int maxScrollHeight = 340;

    // `dismiss` closes the popup that shows the list.
    ChatHistoryListView(ai::AssistantViewModel& viewModel, std::function<void()> dismiss,
                        QWidget* parent = nullptr);

    // The list in a popup under `anchor`, closed by a pick or a click outside; deleted when closed.
    static ChatHistoryListView* popUp(ai::AssistantViewModel& viewModel, QWidget* anchor);

    // The rows (a ChatHistoryModel drawn by a ChatHistoryRowDelegate), for the tests.
    QListView* sessionList() const { return m_list; }
    QWidget* emptyLine() const { return m_empty; }

private:
    // After the rows were made again: the empty line or the rows, and the list's new height.
    void showRows();

    ai::AssistantViewModel& m_viewModel;
    std::function<void()> m_dismiss;
    QWidget* m_empty;
    QListView* m_list;
};

} // namespace zepla::ui
