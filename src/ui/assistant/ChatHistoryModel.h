// The view model's saved conversations as rows of a list view. A row's title, date and marks are read from
// the conversation only when the view asks for that row, which it does for the rows it shows: opening a list
// of ten thousand conversations reads a screenful of them.
#pragma once

#include <QAbstractListModel>
#include <QDateTime>

namespace zepla::ai {
class AssistantViewModel;
}

namespace zepla::ui {

class ChatHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        titleRole = Qt::DisplayRole,
        sessionIDRole = Qt::UserRole,
        // How long ago the conversation changed, against the moment the rows were last made.
        dateTextRole,
        isCurrentRole,
        canDeleteRole,
    };

    explicit ChatHistoryModel(ai::AssistantViewModel& viewModel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // After the rows were made again for a changed list of conversations.
    void rowsRemade();

private:
    void remakeRows();
    void marksChanged();

    ai::AssistantViewModel& m_viewModel;
    QDateTime m_now;
};

} // namespace zepla::ui
