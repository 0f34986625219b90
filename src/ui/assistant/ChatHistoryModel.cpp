#include "ui/assistant/ChatHistoryModel.h"

#include "assistant/AssistantViewModel.h"
#include "ui/assistant/RelativeDate.h"

namespace zepla::ui {

ChatHistoryModel::ChatHistoryModel(ai::AssistantViewModel& viewModel, QObject* parent)
    : QAbstractListModel(parent), m_viewModel(viewModel), m_now(QDateTime::currentDateTimeUtc()) {
    connect(&m_viewModel, &ai::AssistantViewModel::sessionsChanged, this, &ChatHistoryModel::remakeRows);
    connect(&m_viewModel, &ai::AssistantViewModel::currentSessionIDChanged, this,
            &ChatHistoryModel::marksChanged);
    connect(&m_viewModel, &ai::AssistantViewModel::isRunningChanged, this, &ChatHistoryModel::marksChanged);
}

int ChatHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_viewModel.sessions().size());
}

QVariant ChatHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ai::ChatSession& session = m_viewModel.sessions().at(index.row());
    switch (role) {
    case titleRole:
        return session.title;
    case sessionIDRole:
        return session.id;
    case dateTextRole:
        return relativeDate(session.updatedAt, m_now);
    case isCurrentRole:
        return session.id == m_viewModel.currentSessionID();
    case canDeleteRole:
        return m_viewModel.canDeleteSession(session.id);
    default:
        return {};
    }
}

// The view model says only that its list changed (a conversation added, deleted, titled or moved up), so
// every row is made again; the view asks again for the rows it shows, and no more.
void ChatHistoryModel::remakeRows() {
    beginResetModel();
    m_now = QDateTime::currentDateTimeUtc();
    endResetModel();
    emit rowsRemade();
}

void ChatHistoryModel::marksChanged() {
    if (const int rows = rowCount(); rows > 0)
        emit dataChanged(index(0), index(rows - 1), {isCurrentRole, canDeleteRole});
}

} // namespace zepla::ui
