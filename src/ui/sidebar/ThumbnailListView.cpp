/*
 * Lays out one row per page of the document's PDF, as tall as the cell width and that page's
 * proportions give, and paints only the rows meeting the dirty rectangle. reload reads the
 * proportions and layoutRows turns them into row tops and the scroll range. Every hit test and
 * paint then works from those tops through rowAtContentY and rowRect. Painting asks pictureFor for
 * each row's scaled picture, falls back to the page's previous picture and queues the row with the
 * loader, whose thumbnailReady repaints just that row. Drags carry a page payload as text; while
 * one hovers, markDrop places an insertion line and dragScrollTick scrolls near the edges.
 */
#include "ui/sidebar/ThumbnailListView.h"

#include "document/PDFEditorDocument.h"
#include "document/ThumbnailCache.h"
#include "ui/sidebar/PageDropPayload.h"
#include "ui/sidebar/ThumbnailCell.h"
#include "ui/theme/Colors.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace zepla::ui {

namespace {

// Thickness of the insertion line in pixels; dropMarker centres it on its y, so with 3 it covers
// y-1 to y+1.
constexpr int dropMarkerWidth = 3;

} // namespace

ThumbnailListView::ThumbnailListView(document::PDFEditorDocument* document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document), m_scrollAnimation(new QVariantAnimation(this)) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    // A scroll area's drag events arrive at its viewport, so the viewport must accept drops as
    // well.
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    m_scrollAnimation->setDuration(glideMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // At rest: the rows on screen now are worth their thumbnails.
    m_followRest.setSingleShot(true);
    m_followRest.setInterval(glideMs);
    connect(&m_followRest, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    connect(&m_loader, &ThumbnailLoader::thumbnailReady, this, &ThumbnailListView::thumbnailArrived);
    m_dragScroll.setInterval(dragScrollIntervalMs);
    connect(&m_dragScroll, &QTimer::timeout, this, &ThumbnailListView::dragScrollTick);
    // The document must already hold a PDF, since reload dereferences it straight away.
    reload();
}

void ThumbnailListView::reload() {
    const pdf::Document& pdf = *m_document->pdfDocument();
    const int count = pdf.pageCount();
    m_aspects.assign(std::size_t(count), 0.0);
    const auto geometries = pdf.geometries(0, count - 1);
    // A page whose geometry could not be read gets the ratio of an empty geometry, and any row
    // past the returned list keeps 0.0.
    for (std::size_t i = 0; i < geometries.size(); ++i)
        m_aspects[i] = geometries[i] ? ThumbnailCell::aspectRatioOf(geometries[i].value())
                                     : ThumbnailCell::aspectRatioOf({});
    layoutRows();
}

void ThumbnailListView::setCurrentPage(std::optional<int> index) {
    m_current = index;
    viewport()->update();
}

void ThumbnailListView::setSelection(const document::IndexSet& selection) {
    m_selection = selection;
    viewport()->update();
}

int ThumbnailListView::cellWidth() const {
    // Kept at least 1, so a viewport narrower than both paddings still lays rows out: a width of
    // 20 gives 20 - 24, raised to 1.
    return std::max(1, viewport()->width() - 2 * padding);
}

void ThumbnailListView::layoutRows() {
    const int width = cellWidth();
    m_tops.resize(m_aspects.size());
    int y = padding;
    for (std::size_t i = 0; i < m_aspects.size(); ++i) {
        m_tops[i] = y;
        y += ThumbnailCell::height(width, m_aspects[i]) + spacing;
    }
    // Drops the gap after the last row and adds the bottom padding: two rows 100 tall get tops 12
    // and 124, y ends at 236, and the height is 236 - 12 + 12 = 236.
    m_contentHeight = m_aspects.empty() ? 2 * padding : y - spacing + padding;
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content shorter than the viewport gives a range of 0 to 0, so nothing scrolls.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    viewport()->update();
}

int ThumbnailListView::rowAtContentY(int y) const {
    // The last row whose top, less half the gap before it, lies at or above y.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y + spacing / 2);
    // With tops 12 and 124, y = 115 tests 121 and gives row 0, while y = 118 tests 124 and gives
    // row 1, so rows meet in the middle of the gap. A y above the first row still gives row 0; -1
    // comes only with no rows.
    return after == m_tops.begin() ? (m_tops.empty() ? -1 : 0) : int(after - m_tops.begin()) - 1;
}

int ThumbnailListView::rowAt(const QPoint& viewportPoint) const {
    // Points outside the viewport hit no row, during drags too.
    if (!viewport()->rect().contains(viewportPoint))
        return -1;
    return rowAtContentY(viewportPoint.y() + verticalScrollBar()->value());
}

QRect ThumbnailListView::rowRect(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const int width = cellWidth();
    // Content top minus the scroll offset gives viewport y; markDrop adds the offset back to work
    // in content coordinates.
    return QRect(padding, m_tops[std::size_t(row)] - verticalScrollBar()->value(), width,
                 ThumbnailCell::height(width, m_aspects[std::size_t(row)]));
}

void ThumbnailListView::scrollToCentre(int row, bool animated) {
    const QRect rect = rowRect(row);
    if (rect.isNull())
        return;
    QScrollBar* bar = verticalScrollBar();
    // Moves the bar by the distance from the row's centre to the viewport's middle, within the
    // bar's range: a centre at viewport y 500 in a 400-pixel viewport moves it down 300.
    const int target = std::clamp(bar->value() + rect.center().y() - viewport()->height() / 2, bar->minimum(),
                                  bar->maximum());
    // Stopped on both paths, so a glide still running cannot overwrite a jump.
    m_scrollAnimation->stop();
    if (!animated || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void ThumbnailListView::followPage(std::optional<int> index) {
    setCurrentPage(index);
    if (!index)
        return;
    // Still gliding to the page before, the view pages faster than a glide takes: the list keeps up by
    // jumping. A glide started anew at every page would crawl through its ease-in, far behind the view.
    const int from = verticalScrollBar()->value();
    scrollToCentre(*index, m_scrollAnimation->state() != QAbstractAnimation::Running);
    // The rest timer restarts only while gliding or after the list moved; a page already centred
    // leaves isGliding as it was.
    if (m_scrollAnimation->state() == QAbstractAnimation::Running || verticalScrollBar()->value() != from)
        m_followRest.start();
}

bool ThumbnailListView::isGliding() const {
    return m_scrollAnimation->state() == QAbstractAnimation::Running || m_followRest.isActive();
}

void ThumbnailListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const auto pdf = m_document->pdfDocument();
    const int offset = verticalScrollBar()->value();
    if (pdf->serial() != m_picturesSerial) {
        m_pictures.clear();
        m_picturesSerial = pdf->serial();
    }
    const bool gliding = isGliding();
    std::vector<int> missing;
    QSet<int> painted;
    // Starts at the row under the dirty rectangle's top and breaks past its bottom, so only rows
    // that can meet it are visited.
    for (int row = rowAtContentY(offset + event->rect().top()); row >= 0 && row < rowCount(); ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() > event->rect().bottom())
            break;
        if (!rect.intersects(event->rect()))
            continue;
        const double aspectRatio = m_aspects[std::size_t(row)];
        ThumbnailCell cell{row + 1, aspectRatio, std::nullopt, m_current == row, m_selection.count(row) > 0};
        // Pictures are kept by object number, so `painted` uses the same key for pruning.
        const int page = pdf->page(row).objectNumber();
        painted.insert(page);
        // While gliding, pictureFor is not called at all, so nothing is unpacked; the row takes
        // the else branch and shows the page's last picture, if there is one.
        if (const auto picture =
                gliding ? std::nullopt
                        : pictureFor(*pdf, row, page, ThumbnailCell::pictureRect(rect, aspectRatio).size())) {
            cell.picture = *picture;
        } else {
            // Rows showing a stale picture are queued too, so their fresh thumbnail gets rendered.
            missing.push_back(row);
            if (const auto last = m_pictures.constFind(page); last != m_pictures.constEnd())
                cell.picture = last->pixmap;
        }
        cell.paint(painter, rect, this);
    }
    // Only what was on screen lately is worth keeping.
    if (m_pictures.size() > 4 * std::max<qsizetype>(painted.size(), 16))
        m_pictures.removeIf([&painted](const auto& entry) { return !painted.contains(entry.key()); });
    if (const QRect marker = dropMarker(); !marker.isNull())
        painter.fillRect(marker, Color::brandBlue());
    // Gliding, nothing is asked for, and what still waited is dropped: those rows are gone by now.
    if (gliding)
        missing.clear();
    // Set before the request so that new renders match the screen this paint is for.
    m_loader.setDevicePixelRatio(devicePixelRatioF());
    // Replaces the loader's whole queue with this paint's rows; an empty list, as while gliding,
    // empties it.
    m_loader.request(pdf, missing);
}

QRect ThumbnailListView::dropMarker() const {
    if (!m_dropMarkerY)
        return {};
    const int y = *m_dropMarkerY - verticalScrollBar()->value();
    return QRect(padding, y - dropMarkerWidth / 2, cellWidth(), dropMarkerWidth);
}

void ThumbnailListView::setDropMarker(std::optional<int> contentY) {
    // An unchanged marker repaints nothing.
    if (contentY == m_dropMarkerY)
        return;
    const QRect before = dropMarker();
    m_dropMarkerY = contentY;
    // Repaints the old and new line areas together, a pixel taller on each side, so the old line
    // is erased as the new one is drawn.
    viewport()->update(before.united(dropMarker()).adjusted(0, -1, 0, 1));
}

std::optional<QPixmap> ThumbnailListView::pictureFor(const pdf::Document& pdf, int row, int page,
                                                     const QSize& size) {
    const qreal ratio = devicePixelRatioF();
    const QSize box = size * ratio;
    const QString key = document::ThumbnailCache::key(pdf, row);
    if (const auto last = m_pictures.constFind(page);
        last != m_pictures.constEnd() && last->key == key && last->box == box)
        return last->pixmap;
    // Not rendered yet: paint keeps any stale picture for the page and queues the row.
    const auto thumbnail = m_loader.thumbnail(pdf, row);
    if (!thumbnail)
        return std::nullopt;
    // Fits the thumbnail's size into the box keeping its proportions, then scales to that: 200x260
    // into 150x150 gives 115x150.
    QPixmap pixmap = QPixmap::fromImage(thumbnail->scaled(thumbnail->size().scaled(box, Qt::KeepAspectRatio),
                                                          Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Marked with the screen's ratio so the pixmap is drawn at its logical size, sharp on
    // high-density screens.
    pixmap.setDevicePixelRatio(ratio);
    m_pictures[page] = Picture{key, box, pixmap};
    return pixmap;
}

void ThumbnailListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Cell width follows the viewport width, so every row height and top must be computed again.
    layoutRows();
}

void ThumbnailListView::thumbnailArrived(int row) {
    const QRect rect = rowRect(row);
    // Only a row on screen is repainted; a row out of range gives a null rectangle and nothing
    // happens.
    if (rect.intersects(viewport()->rect()))
        viewport()->update(rect);
}

void ThumbnailListView::mousePressEvent(QMouseEvent* event) {
    // Any button other than the left clears the pressed row, so only left presses can click or
    // drag.
    m_pressedRow = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    m_pressPosition = event->position().toPoint();
}

void ThumbnailListView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressedRow < 0 || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    const int row = m_pressedRow;
    m_pressedRow = -1; // a drag is no click
    startDrag(row);
}

void ThumbnailListView::mouseReleaseEvent(QMouseEvent* event) {
    const int row = m_pressedRow;
    m_pressedRow = -1;
    // A click needs the release over the same row as the press.
    if (event->button() == Qt::LeftButton && row >= 0 && row == rowAt(event->position().toPoint()))
        emit clicked(row, event->modifiers());
}

void ThumbnailListView::startDrag(int row) {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // The payload carries the dragged row, read back by markDrop.
    data->setText(PageDropPayload::make(row));
    drag->setMimeData(data);
    if (const auto image = m_loader.thumbnail(*m_document->pdfDocument(), row)) {
        // 96 logical pixels wide, converted to device pixels through the image's ratio; the hot
        // spot, in logical pixels, sits at the pixmap's centre.
        const QPixmap pixmap = QPixmap::fromImage(*image).scaledToWidth(int(96 * image->devicePixelRatio()),
                                                                        Qt::SmoothTransformation);
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2) / pixmap.devicePixelRatio());
    }
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void ThumbnailListView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos()); // viewport events arrive in viewport coordinates
    if (row >= 0)
        emit contextMenuRequested(row, event->globalPos());
}

void ThumbnailListView::dragEnterEvent(QDragEnterEvent* event) {
    // Any text is accepted here; markDrop decides on each move whether the drop is taken.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// A page dropped on a row takes that row's place: coming from above it lands below the row's page, coming
// from below it lands above it. The line shows which.
void ThumbnailListView::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!event->mimeData()->hasText()) {
        followDragEdge(std::nullopt);
        setDropMarker(std::nullopt);
        event->ignore();
        return;
    }
    // Kept for dragScrollTick, which receives no drag event of its own.
    m_dragPayload = event->mimeData()->text();
    followDragEdge(at);
    if (markDrop(at, m_dragPayload))
        event->acceptProposedAction();
    else
        event->ignore();
}

bool ThumbnailListView::markDrop(const QPoint& at, const QString& payload) {
    const int row = rowAt(at);
    const std::optional<qint64> source = PageDropPayload::read(payload);
    // An unreadable payload, a source outside the list or the target row itself shows no line, yet
    // the drop is still accepted wherever a row lies under the point.
    if (row < 0 || !source || *source < 0 || *source >= rowCount() || *source == row) {
        setDropMarker(std::nullopt);
        return row >= 0;
    }
    const QRect target = rowRect(row).translated(0, verticalScrollBar()->value());
    // From above, the line sits in the middle of the gap after the target; from below, in the gap
    // before: for a row at 124 to 223 that is 230 or 118.
    setDropMarker(*source < row ? target.bottom() + 1 + spacing / 2 : target.top() - spacing / 2);
    return true;
}

void ThumbnailListView::followDragEdge(std::optional<QPoint> at) {
    const int height = viewport()->height();
    // The drag counts as near an edge when it is within the margin of the top or bottom.
    if (at && (at->y() < dragScrollMargin || at->y() >= height - dragScrollMargin)) {
        m_dragPosition = *at;
        // A timer that is already running keeps its phase, so frequent moves do not delay its
        // ticks.
        if (!m_dragScroll.isActive())
            m_dragScroll.start();
    } else {
        m_dragScroll.stop();
    }
}

void ThumbnailListView::dragScrollTick() {
    // A drag held still sends no events, so the list moves under it on a timer: the deeper into the margin,
    // the longer the step, up to half the margin a tick.
    const int height = viewport()->height();
    // Negative in the top margin, positive in the bottom one: with a margin of 48, y = 10 gives
    // -38 and a step of -19; in a 400-pixel viewport, y = 390 gives 38 and a step of 19.
    const int depth = m_dragPosition.y() < dragScrollMargin
                          ? m_dragPosition.y() - dragScrollMargin
                          : m_dragPosition.y() - (height - dragScrollMargin);
    const int step = std::clamp(depth, -dragScrollMargin, dragScrollMargin) / 2;
    QScrollBar* bar = verticalScrollBar();
    // No step is taken at either end of the range, or when the depth rounds to a step of 0.
    if (step == 0 || (step < 0 && bar->value() == bar->minimum()) ||
        (step > 0 && bar->value() == bar->maximum())) {
        return;
    }
    // A glide still running would fight the drag's scrolling.
    m_scrollAnimation->stop();
    bar->setValue(bar->value() + step);
    // The list moved under a still pointer, so the row under it and its line must be worked out
    // again.
    markDrop(m_dragPosition, m_dragPayload);
}

void ThumbnailListView::dragLeaveEvent(QDragLeaveEvent* event) {
    followDragEdge(std::nullopt);
    setDropMarker(std::nullopt);
    QAbstractScrollArea::dragLeaveEvent(event);
}

void ThumbnailListView::dropEvent(QDropEvent* event) {
    followDragEdge(std::nullopt);
    setDropMarker(std::nullopt);
    // A drop where no row lies is left unaccepted; the text goes out unchecked, for the receiver
    // to read.
    const int row = rowAt(event->position().toPoint());
    if (row < 0 || !event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    emit textDropped(event->mimeData()->text(), row);
}

} // namespace zepla::ui
