/*
 * A preview window's content. For a supported file it is a toolbar with Open and Ask over a PDF
 * view, a hidden assistant slot at the trailing side, and a floating "Reading document…" capsule;
 * for any other file it is only an UnsupportedFileView. The first show starts loading the preview
 * document in the background. Its result fills the PDF view or the error line, keeps the extracted
 * text (or a message saying there is none), hides the capsule and builds the assistant, which
 * enables Ask. Ask and Ctrl+K then toggle the assistant panel, which is made on first showing and
 * slid in by animating the slot's width.
 */
#include "ui/preview/PreviewContentView.h"

#include "assistant/AssistantViewModel.h"
#include "core/Background.h"
#include "document/FileOpenRouter.h"
#include "document/preview/PreviewDocument.h"
#include "pdfview/view/PDFView.h"
#include "ui/assistant/AssistantPanel.h"
#include "ui/preview/UnsupportedFileView.h"
#include "ui/theme/Colors.h"
#include "ui/theme/DialogSizing.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ToolbarLabeledButton.h"
#include "ui/toolbar/ToolbarButtons.h"

#include <QFileDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace zepla::ui {

PreviewContentView::PreviewContentView(const QString& path, bool isSupported, QWidget* parent)
    : QWidget(parent), m_path(path), m_isSupported(isSupported) {
    // An unsupported file gets none of the members buildPreview makes: showEvent never starts
    // extraction for it, and placeCapsule returns at once because there is no capsule.
    if (m_isSupported) {
        buildPreview();
        return;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new UnsupportedFileView(path, this));
}

// The loading closure holds its own copy of the pointer to this flag, so the flag stays readable
// by the load after the view is gone.
PreviewContentView::~PreviewContentView() {
    *m_cancelled = true;
}

// Stands in for the document's text whenever the load yields none, and also when the load failed,
// so the assistant always has something to read.
QString PreviewContentView::noTextMessage() {
    return QStringLiteral(
        "Zepla couldn’t extract text from this file yet — this can happen right after "
        "downloading a file, before its text has been read. Try again in a moment, or ask about "
        "it visually using what’s shown in the preview.");
}

void PreviewContentView::buildPreview() {
    auto* toolbar = new QWidget(this);
    toolbar->setAutoFillBackground(true);
    QPalette palette = toolbar->palette();
    palette.setColor(QPalette::Window, Color::appTint());
    toolbar->setPalette(palette);
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(10, 6, 10, 6);
    m_open = new ToolbarLabeledButton(
        QStringLiteral("doc.badge.plus"), QStringLiteral("Open"), false, Color::brandBlue(),
        [this] { openNewDocument(); }, toolbar);
    m_open->setToolTip(QStringLiteral("Open another file…"));
    m_ask = new ToolbarLabeledButton(
        QStringLiteral("sparkles"), QStringLiteral("Ask"), false, Color::brandBlue(),
        [this] { setShowAssistant(!m_showAssistant); }, toolbar);
    m_ask->setToolTip(QStringLiteral("Ask the AI assistant about this document"));
    // As in a document window; nothing happens until there is an assistant.
    bindShortcut(m_ask, QKeySequence(Qt::CTRL | Qt::Key_K), [this] { setShowAssistant(!m_showAssistant); });
    // There is nothing to ask about until the text is read.
    m_ask->setEnabled(false);
    bar->addWidget(m_open);
    bar->addStretch(1);
    bar->addWidget(m_ask);

    m_pdfView = new pdfview::PDFView(this);
    m_pdfView->setBackgroundColor(Color::appTint());

    // Sits between the toolbar and the row, hidden until a load fails.
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #c62828; padding: 6px 12px;"));
    m_error->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_error);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_pdfView, 1);
    layout->addLayout(row, 1);

    // The panel enters from the trailing edge, fading in: the slot widens and uncovers it from its leading
    // side; it leaves the same way back.
    m_assistantSlot = new QWidget(this);
    auto* slotLayout = new QHBoxLayout(m_assistantSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);
    auto* divider = new QFrame(m_assistantSlot);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    slotLayout->addWidget(divider);
    slotLayout->addStretch(1);
    // Collapsed and hidden until shown. Its full width is 1 + assistantWidth: the 1-pixel divider
    // plus the panel's fixed width.
    m_assistantSlot->setFixedWidth(0);
    m_assistantSlot->hide();
    row->addWidget(m_assistantSlot);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(assistantAnimationMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The width follows the animation. The opacity is that width over the full width, so it rises
    // from 0 to 1 as the slot opens; for a full width of 361, a width of 180 gives an opacity of
    // about 0.5. The cast finds no effect when no slide is running, and the opacity is then left
    // alone.
    connect(m_slide, &QVariantAnimation::valueChanged, m_assistantSlot, [this](const QVariant& value) {
        m_assistantSlot->setFixedWidth(value.toInt());
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_assistantSlot->graphicsEffect()))
            fade->setOpacity(value.toDouble() / (1 + assistantWidth));
    });
    // The fade is dropped once still, so that the panel is drawn directly.
    connect(m_slide, &QVariantAnimation::finished, m_assistantSlot, [this] {
        m_assistantSlot->setGraphicsEffect(nullptr);
        // A slide that closed the slot ends hidden at width 0; one that opened it ends shown.
        m_assistantSlot->setVisible(m_showAssistant);
    });

    // Not in any layout: placeCapsule puts it over the top centre of the PDF view, and raise keeps
    // it above its siblings.
    m_capsule = new QWidget(this);
    m_capsule->setObjectName(QStringLiteral("readingCapsule"));
    m_capsule->setAttribute(Qt::WA_StyledBackground);
    m_capsule->setStyleSheet(QStringLiteral("#readingCapsule { background: %1; border-radius: 11px; }")
                                 .arg(Color::appTint().name()));
    auto* capsuleLayout = new QHBoxLayout(m_capsule);
    capsuleLayout->setContentsMargins(10, 5, 10, 5);
    capsuleLayout->setSpacing(5);
    QFont font;
    font.setPointSize(11);
    font.setWeight(QFont::Medium);
    auto* symbol = new QLabel(m_capsule);
    symbol->setPixmap(Symbols::pixmap(QStringLiteral("text.magnifyingglass"), 12, Color::secondary(this),
                                      false, devicePixelRatioF()));
    auto* label = new QLabel(QStringLiteral("Reading document…"), m_capsule);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Color::secondary(this).name(QColor::HexArgb)));
    capsuleLayout->addWidget(symbol);
    capsuleLayout->addWidget(label);
    m_capsule->raise();
}

void PreviewContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, but startExtraction goes on only the first time.
    if (m_isSupported)
        startExtraction();
    placeCapsule();
}

void PreviewContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCapsule();
}

void PreviewContentView::placeCapsule() {
    if (!m_capsule)
        return;
    m_capsule->adjustSize();
    // Centred horizontally over the PDF view's geometry, 10 pixels below its top, so it moves with
    // every resize.
    const QRect area = m_pdfView->geometry();
    m_capsule->move(area.left() + (area.width() - m_capsule->width()) / 2, area.top() + 10);
    m_capsule->raise();
}

void PreviewContentView::startExtraction() {
    if (m_didAttemptExtraction)
        return;
    // Set before the load begins, so a second show while the load is still running starts nothing.
    m_didAttemptExtraction = true;
    using Loaded = Result<document::PreviewDocument, QString>;
    platform::inBackground<Loaded>(
        [path = m_path, cancelled = m_cancelled] {
            // The background work gets copies of the path and the cancel flag rather than the view
            // itself. Only the closure that takes the result touches the view's members.
            return document::loadPreviewDocument(path, cancelled.get());
        },
        this,
        [this](Loaded loaded) {
            if (loaded)
                m_pdfView->setDocument(loaded->pdf);
            else
                m_error->setText(QStringLiteral("This file couldn’t be shown. %1").arg(loaded.error()));
            // On failure the PDF view keeps no document and the error line gives the reason. The
            // text, the capsule and the assistant are still handled, so Ask is enabled either way.
            m_error->setVisible(!loaded);
            const QString text = loaded ? loaded->indexedText : QString();
            m_indexedText = text.isEmpty() ? noTextMessage() : text;
            m_textReady = true;
            m_capsule->hide();
            makeAssistant();
            emit textReady();
        });
}

// Read only when makeAssistant runs. A provider set after the text is ready does not reach the
// assistant that already exists.
void PreviewContentView::setAssistantProvider(std::shared_ptr<const ai::AIProvider> provider) {
    m_provider = std::move(provider);
}

void PreviewContentView::makeAssistant() {
    auto source = ai::AssistantSource::textOnly({m_path, m_indexedText});
    m_assistant = std::make_shared<ai::AssistantViewModel>(
        std::move(source), m_provider ? m_provider : ai::AssistantViewModel::selectProvider());
    m_ask->setEnabled(true);
}

void PreviewContentView::setShowAssistant(bool show) {
    // Ignored before the assistant exists, so Ctrl+K and Ask do nothing until the text is read.
    if (show == m_showAssistant || !m_assistant)
        return;
    m_showAssistant = show;
    if (show && !m_panel) {
        m_panel = new AssistantPanel(
            m_assistant, {}, [this] { setShowAssistant(false); }, m_assistantSlot);
        m_panel->setFixedWidth(assistantWidth);
        // Index 1 puts the panel between the divider at 0 and the trailing stretch.
        static_cast<QHBoxLayout*>(m_assistantSlot->layout())->insertWidget(1, m_panel);
    }
    m_ask->setSelected(show);
    const int to = show ? 1 + assistantWidth : 0;
    // The slide is stopped first, and a new one starts from the slot's current width. A toggle in
    // the middle of a slide therefore reverses from where it is, not from either end.
    m_slide->stop();
    // A view that is not shown jumps straight to the final width and visibility, with no animation
    // and no fade.
    if (isVisible()) {
        m_slide->setStartValue(m_assistantSlot->isHidden() ? 0 : m_assistantSlot->width());
        m_slide->setEndValue(to);
        if (!m_assistantSlot->graphicsEffect())
            m_assistantSlot->setGraphicsEffect(new QGraphicsOpacityEffect);
        m_assistantSlot->show();
        m_slide->start();
    } else {
        m_assistantSlot->setFixedWidth(to);
        m_assistantSlot->setVisible(show);
    }
    emit showAssistantChanged(show);
}

void PreviewContentView::openNewDocument() {
    QFileDialog dialog(window(), tr("Open"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(document::FileOpenRouter::openDialogNameFilter());
    sizeFileDialogToColumns(dialog);
    // A cancelled dialog opens nothing. The chosen file goes to FileOpenRouter, which decides
    // which kind of window opens it.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        document::FileOpenRouter::open(dialog.selectedFiles().constFirst());
}

} // namespace zepla::ui
