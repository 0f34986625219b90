#include "ui/sidebar/ThumbnailLoader.h"

#include "core/MemoryRelease.h"
#include "document/ThumbnailCache.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfRender.h"
#include "pdf/PdfSlowPages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace zepla::ui {

namespace {

// Thumbnails are drawn on workers of their own. Qt's global pool also runs the helpers that painting and
// image conversion on the UI thread hand work to and wait for: a global pool full of thumbnails after every
// page edit held the window until a thumbnail finished.
QThreadPool& thumbnailPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
        p->setExpiryTimeout(platform::idleWorkerExpiryMs);
        return p;
    }();
    return *pool;
}

QImage renderThumbnail(const pdf::DisplayList& list, qreal devicePixelRatio) {
    const QSizeF page = list.geometry().displaySize();
    if (page.isEmpty())
        return {};
    const double scale = std::min(ThumbnailLoader::thumbnailSize.width() / page.width(),
                                  ThumbnailLoader::thumbnailSize.height() / page.height());
    QImage image = list.render(scale * devicePixelRatio);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent), m_maxRunning(thumbnailPool().maxThreadCount()) {}

void ThumbnailLoader::setDevicePixelRatio(qreal ratio) {
    m_devicePixelRatio = ratio;
}

std::optional<QImage> ThumbnailLoader::thumbnail(const pdf::Document& document, int page) const {
    return document::ThumbnailCache::object(document::ThumbnailCache::key(document, page));
}

void ThumbnailLoader::request(const std::shared_ptr<pdf::Document>& document, const std::vector<int>& pages) {
    m_document = document;
    m_waiting.assign(pages.begin(), pages.end());
    startWaiting();
}

// One page is recorded per turn of the event loop: recording runs on the UI thread, and a screenful of pages
// recorded at once held the window for as long as all of them took (when the list came to rest after the
// view had paged, for one).
void ThumbnailLoader::startWaiting() {
    const std::shared_ptr<pdf::Document> document = m_document.lock();
    bool recorded = false;
    while (document && m_running < m_maxRunning && !m_waiting.empty() && !recorded) {
        const int page = m_waiting.front();
        m_waiting.pop_front();
        // Keyed now: a render that an edit overtakes lands under the old revision, where nobody looks.
        const QString key = document::ThumbnailCache::key(*document, page);
        if (m_rendering.contains(key) || m_failed.contains(key) || document::ThumbnailCache::contains(key))
            continue;
        // Recording at a glance is quick and needs the document; the rasterising that follows does not. A
        // page that needs longer is recorded apart from a second reading of the file, while the document
        // shows what its file does.
        auto list = pdf::DisplayList::recordAtAGlance(*document, page);
        if (!list && list.error().kind == pdf::Error::Kind::TakesLong && document->revision() != 0)
            list = document->displayList(page);
        recorded = true;
        if (!list && list.error().kind != pdf::Error::Kind::TakesLong) {
            m_failed.insert(key);
            continue;
        }
        m_rendering.insert(key);
        ++m_running;
        auto draw = [ratio = m_devicePixelRatio, key, page,
                     self = QPointer<ThumbnailLoader>(this)](const pdf::Result<pdf::DisplayList>& list) {
            const QImage image = list ? renderThumbnail(list.value(), ratio) : QImage();
            if (!image.isNull())
                document::ThumbnailCache::setObject(key, image);
            // Delivered through the application object, which outlives every loader.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, page, rendered = !image.isNull()] {
                    if (self)
                        self->finished(key, page, rendered);
                },
                Qt::QueuedConnection);
        };
        if (list)
            thumbnailPool().start([list = std::move(list), draw] { draw(list); });
        else
            pdf::recordSlowPage(document, page, document->page(page).objectNumber(),
                                [draw](pdf::SlowPage slow) { draw(slow.list); });
    }
    if (document && m_running < m_maxRunning && !m_waiting.empty() && !m_startScheduled) {
        m_startScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_startScheduled = false;
            startWaiting();
        });
    }
}

void ThumbnailLoader::finished(const QString& key, int page, bool rendered) {
    m_rendering.remove(key);
    --m_running;
    if (rendered)
        emit thumbnailReady(page);
    else
        m_failed.insert(key);
    startWaiting();
}

} // namespace zepla::ui
