#include "TileBuffers.h"

#include "TileCache.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace zepla::pdfview::TileBuffers {

namespace {

// Room for a whole tile in the tiles' format, the screen's: four bytes a pixel.
constexpr qsizetype bufferBytes = qsizetype(TileCache::tileSize) * 4 * TileCache::tileSize;
// Enough for the tiles drawn at one time while the cache lets as many go.
constexpr size_t keptBuffers = 8;

struct Pool {
    std::mutex mutex;
    std::vector<void*> free;
};

// Never destroyed: a tile a worker finishes while the process exits gives its buffer back after static
// destruction has begun, which would push it into a freed list.
Pool& pool() {
    static Pool* kept = new Pool;
    return *kept;
}

// Called when the last image on a buffer goes away, on whatever thread that happens.
void giveBack(void* buffer) {
    {
        const std::lock_guard lock(pool().mutex);
        if (pool().free.size() < keptBuffers) {
            pool().free.push_back(buffer);
            return;
        }
    }
    std::free(buffer);
}

} // namespace

QImage make(const QSize& size, QImage::Format format) {
    const int bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype stride = (qsizetype(size.width()) * bitsPerPixel + 31) / 32 * 4;
    if (size.isEmpty() || stride * size.height() > bufferBytes)
        return QImage(size, format);
    void* buffer = nullptr;
    {
        const std::lock_guard lock(pool().mutex);
        if (!pool().free.empty()) {
            buffer = pool().free.back();
            pool().free.pop_back();
        }
    }
    if (!buffer)
        buffer = std::malloc(size_t(bufferBytes));
    if (!buffer)
        return {};
    return QImage(static_cast<uchar*>(buffer), size.width(), size.height(), stride, format, giveBack, buffer);
}

void release() {
    std::vector<void*> buffers;
    {
        const std::lock_guard lock(pool().mutex);
        buffers.swap(pool().free);
    }
    for (void* buffer : buffers)
        std::free(buffer);
}

int kept() {
    const std::lock_guard lock(pool().mutex);
    return int(pool().free.size());
}

} // namespace zepla::pdfview::TileBuffers
