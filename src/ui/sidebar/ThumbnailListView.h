// The scrolling list of page thumbnails: lays out one cell per page, paints only the rows on screen and
// asks for their thumbnails first, reports clicks, context-menu requests and dropped text, starts drags.
#pragma once

#include "document/pages/PageOperations.h"
#include "ui/sidebar/ThumbnailLoader.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <optional>
#include <vector>

class QVariantAnimation;

namespace zepla::document {
class PDFEditorDocument;
}

namespace zepla::ui {

class ThumbnailListView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int glideMs = 200;
    static constexpr int spacing = 12;
    // A page held within this many pixels of the list's top or bottom edge scrolls the list that way, the
    // faster the nearer the edge, so that a drag reaches every page.
    static constexpr int dragScrollMargin = 48;
    static constexpr int dragScrollIntervalMs = 30;

    explicit ThumbnailListView(document::PDFEditorDocument* document, QWidget* parent = nullptr);

    // Reads the page count and the pages' proportions again, after the pages changed.
    void reload();
    void setCurrentPage(std::optional<int> index);
    void setSelection(const document::IndexSet& selection);

    int rowCount() const { return int(m_aspects.size()); }
    // The row under a point of the viewport, each row owning half the gap on either side; -1 for none.
    int rowAt(const QPoint& viewportPoint) const;
    // Where a row is drawn, in viewport coordinates.
    QRect rowRect(int row) const;
    // Scrolls so that the row sits at the centre of the visible area, as far as the list allows.
    void scrollToCentre(int row, bool animated);
    // Highlights the PDF view's page and glides to centre it, or jumps there while still gliding to the page
    // before. While it follows the view it unpacks and asks for no thumbnail, showing only the pictures at
    // hand: the rows it passes are gone before a thumbnail could show, and a view paging fast needs the UI
    // thread. The rows it comes to rest on are asked for then.
    void followPage(std::optional<int> index);
    // Whether the list is gliding or jumping after the view's page, leaving thumbnails alone: until a glide's
    // length has passed since it last followed.
    bool isGliding() const;

    ThumbnailLoader& loader() { return m_loader; }
    // Where the dragged page would land, drawn as a line between rows while a page is dragged over the
    // list; null when no drop would move anything.
    QRect dropMarker() const;

signals:
    void clicked(int row, Qt::KeyboardModifiers modifiers);
    void contextMenuRequested(int row, const QPoint& globalPosition);
    // Text dropped on a row; what it means is the receiver's business.
    void textDropped(const QString& text, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutRows();
    int rowAtContentY(int y) const;
    int cellWidth() const;
    void startDrag(int row);
    void setDropMarker(std::optional<int> contentY);
    // Shows where the dragged page (`payload`) would land if dropped at `at`; false when no row is there.
    bool markDrop(const QPoint& at, const QString& payload);
    // Scrolls while the drag is held near an edge, and stops when it leaves the edge or the list.
    void followDragEdge(std::optional<QPoint> at);
    void dragScrollTick();
    void thumbnailArrived(int row);

    document::PDFEditorDocument* m_document;
    ThumbnailLoader m_loader;
    std::vector<double> m_aspects; // per row
    std::vector<int> m_tops;       // content y of every row's top
    int m_contentHeight = 0;
    // A thumbnail made ready to copy to the screen at the size of its row.
    struct Picture {
        QString key; // the cache key of the thumbnail it was made from
        QSize box;   // device pixels it was fitted into
        QPixmap pixmap;
    };
    // The picture of the row's thumbnail fitted into `size`: the one made last when it shows the same
    // thumbnail at that size, else made from the cache (thumbnails are kept compressed there, and unpacking
    // one at every paint would slow scrolling); nothing while the thumbnail is not rendered.
    std::optional<QPixmap> pictureFor(const pdf::Document& pdf, int row, int page, const QSize& size);

    // The picture each page object showed last, by object number. Scaling a thumbnail once instead of at
    // every paint keeps scrolling smooth; and since an edit changes every cache key while a page that only
    // moved still looks the same, such a page keeps its picture until the fresh thumbnail arrives. Object
    // numbers mean something only within one PDF: the serial says which.
    QHash<int, Picture> m_pictures;
    quint64 m_picturesSerial = 0;
    std::optional<int> m_current;
    std::optional<int> m_dropMarkerY; // content y of the insertion line while a page is dragged over
    document::IndexSet m_selection;
    int m_pressedRow = -1;
    QPoint m_pressPosition;
    QVariantAnimation* m_scrollAnimation;
    QTimer m_followRest; // runs from each follow of the view's page until the list may rest
    QTimer m_dragScroll; // ticks while a drag is held near an edge
    QPoint m_dragPosition;
    QString m_dragPayload;
};

} // namespace zepla::ui
