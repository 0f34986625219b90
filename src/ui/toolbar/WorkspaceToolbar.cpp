/*
 * Builds the window's toolbar from three groups that a ToolbarRowsLayout places in rows: a leading
 * group (open, sidebar toggle, tools, markup), the colour-and-width group, and a trailing group
 * (zoom, page navigation, edit text, OCR, ask, settings). The buttons don't act on the document;
 * they emit signals for the window to handle. The window reports sidebar and assistant visibility
 * back through setters that set the buttons' selected state, while the edit-text button follows
 * the tool state directly.
 */
#include "ui/toolbar/WorkspaceToolbar.h"

#include "annotations/ToolState.h"
#include "ui/theme/Colors.h"
#include "ui/theme/ToolbarLabeledButton.h"
#include "ui/theme/ToolbarPillButton.h"
#include "ui/theme/ToolbarSectionDivider.h"
#include "ui/toolbar/ColorAndWidthGroup.h"
#include "ui/toolbar/LabelSheddingRow.h"
#include "ui/toolbar/MarkupGroup.h"
#include "ui/toolbar/PageGroup.h"
#include "ui/toolbar/ToolGroup.h"
#include "ui/toolbar/ToolbarButtons.h"
#include "ui/toolbar/ToolbarHelp.h"
#include "ui/toolbar/ToolbarRowsLayout.h"
#include "ui/toolbar/ZoomGroup.h"

#include <QHBoxLayout>
#include <QPainter>

namespace zepla::ui {

namespace {

// Each group's row is a LabelSheddingRow: when short of width, its labelled buttons lose their
// labels from the first one on before the row is squeezed.
QHBoxLayout* groupRow(QWidget* group) {
    auto* row = new LabelSheddingRow(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    return row;
}

} // namespace

WorkspaceToolbar::WorkspaceToolbar(annotations::ToolState& toolState,
                                   pdfview::PDFViewCoordinator& coordinator, QWidget* parent)
    : QWidget(parent), m_layout(new ToolbarRowsLayout(this)) {
    m_layout->setContentsMargins(8, 6, 8, 6);
    QWidget* leading = makeLeadingGroup(toolState);
    m_colorAndWidthGroup = new ColorAndWidthGroup(toolState, this);
    // The groups go in leading, colour-and-width, trailing order; the rows layout decides how many
    // rows they take at a given width.
    m_layout->setGroups(leading, m_colorAndWidthGroup, makeTrailingGroup(toolState, coordinator));
    // The height is fixed at what the layout asks, so extra vertical room in the window goes
    // elsewhere.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* WorkspaceToolbar::makeLeadingGroup(annotations::ToolState& toolState) {
    auto* group = new QWidget(this);
    QHBoxLayout* row = groupRow(group);
    m_open = labeledButton(
        QStringLiteral("doc.badge.plus"), QStringLiteral("Open"), Color::brandBlue(), ToolbarHelp::open(),
        [this] { emit openRequested(); }, group);
    row->addWidget(m_open);
    row->addWidget(new ToolbarSectionDivider(group));
    // The same lambda serves the button and Ctrl+Alt+S, so a click and the shortcut have the same
    // effect.
    const auto toggleSidebar = [this] { emit sidebarToggled(); };
    m_sidebar = pillButton(QStringLiteral("sidebar.left"), Color::inkSlate(), ToolbarHelp::sidebar(),
                           toggleSidebar, group);
    bindShortcut(m_sidebar, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), toggleSidebar);
    row->addWidget(m_sidebar);
    row->addWidget(new ToolbarSectionDivider(group));
    m_toolGroup = new ToolGroup(toolState, group);
    connect(m_toolGroup, &ToolGroup::toolChosen, this, &WorkspaceToolbar::toolChosen);
    row->addWidget(m_toolGroup);
    row->addWidget(new ToolbarSectionDivider(group));
    m_markupGroup = new MarkupGroup(toolState, group);
    connect(m_markupGroup, &MarkupGroup::markupToggled, this, &WorkspaceToolbar::markupToggled);
    row->addWidget(m_markupGroup);
    return group;
}

QWidget* WorkspaceToolbar::makeTrailingGroup(annotations::ToolState& toolState,
                                             pdfview::PDFViewCoordinator& coordinator) {
    auto* group = new QWidget(this);
    QHBoxLayout* row = groupRow(group);
    row->addWidget(new ToolbarSectionDivider(group));
    row->addWidget(new ZoomGroup(coordinator, group));
    row->addWidget(new ToolbarSectionDivider(group));
    m_pageGroup = new PageGroup(coordinator, group);
    row->addWidget(m_pageGroup);
    row->addWidget(new ToolbarSectionDivider(group));

    m_editText = labeledButton(
        QStringLiteral("character.cursor.ibeam"), QStringLiteral("Edit Text"), Color::brandBlue(),
        ToolbarHelp::editText(), [this] { emit textEditingToggled(); }, group);
    // The initial state is set before connecting; after that the tool state's signal keeps the
    // button selected exactly while text editing is on.
    m_editText->setSelected(toolState.isTextEditingModeEnabled());
    connect(&toolState, &annotations::ToolState::textEditingModeEnabledChanged, m_editText,
            &ToolbarLabeledButton::setSelected);
    row->addWidget(m_editText);
    row->addWidget(new ToolbarSectionDivider(group));

    m_ocr = labeledButton(
        QStringLiteral("text.viewfinder"), QStringLiteral("OCR Page"), Color::brandBlue(),
        ToolbarHelp::ocrPage(), [this] { emit ocrPageRequested(); }, group);
    row->addWidget(m_ocr);
    row->addWidget(new ToolbarSectionDivider(group));

    const auto toggleAssistant = [this] { emit assistantToggled(); };
    m_ask = labeledButton(QStringLiteral("sparkles"), QStringLiteral("Ask"), Color::brandBlue(),
                          ToolbarHelp::ask(), toggleAssistant, group);
    // Ctrl+K toggles the assistant just as a click on Ask does.
    bindShortcut(m_ask, QKeySequence(Qt::CTRL | Qt::Key_K), toggleAssistant);
    row->addWidget(m_ask);
    m_settings = pillButton(
        QStringLiteral("gearshape"), Color::inkSlate(), ToolbarHelp::settings(),
        [this] { emit settingsRequested(); }, group);
    row->addWidget(m_settings);
    return group;
}

// The sidebar button only mirrors the visibility the window reports; a click emits sidebarToggled
// and changes nothing here.
void WorkspaceToolbar::setSidebarShown(bool shown) {
    m_sidebar->setSelected(shown);
}

void WorkspaceToolbar::setAssistantShown(bool shown) {
    m_ask->setSelected(shown);
}

// The row count is computed for the toolbar's current width.
int WorkspaceToolbar::rowCount() const {
    return m_layout->rowCount(width());
}

void WorkspaceToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::appTint());
    // A 1-pixel line along the bottom edge, primary colour at 12% opacity, separates the toolbar
    // from the content below it.
    painter.fillRect(QRect(0, height() - 1, width(), 1), Color::primary(this, 0.12));
}

} // namespace zepla::ui
