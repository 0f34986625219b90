#include "PdfSlowPages.h"

#include "core/MemoryRelease.h"

#include <QThreadPool>

#include <mutex>

namespace zepla::pdf {

namespace {

QThreadPool& slowPagePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // One page at a time: each may take the whole page budget of memory.
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(platform::idleWorkerExpiryMs);
        return p;
    }();
    return *pool;
}

// The second reading serves every slow page of its document asked for while it is at work, and is let go
// with the last of them: reading a long file again costs as much as opening it.
struct SecondReading {
    std::mutex mutex;
    quint64 serial = 0;
    std::shared_ptr<Document> document;
    int queued = 0;
};

SecondReading& secondReading() {
    static SecondReading* reading = new SecondReading;
    return *reading;
}

Result<std::shared_ptr<Document>> readingOf(const Document& document) {
    SecondReading& reading = secondReading();
    {
        std::lock_guard lock(reading.mutex);
        if (reading.document && reading.serial == document.serial())
            return reading.document;
    }
    auto again = document.readAgain();
    if (!again)
        return again.error();
    std::lock_guard lock(reading.mutex);
    reading.serial = document.serial();
    reading.document = again.value();
    return again;
}

// The document is held only while it is read again: one closed meanwhile is let go at once.
SlowPage record(const std::weak_ptr<const Document>& weak, int index, int object) {
    Result<std::shared_ptr<Document>> reading =
        Error{Error::Kind::Failed, QStringLiteral("The document was closed.")};
    if (const std::shared_ptr<const Document> document = weak.lock())
        reading = readingOf(*document);
    if (!reading)
        return {reading.error(), false};
    const Document& again = *reading.value();
    if (index >= again.pageCount() || again.page(index).objectNumber() != object)
        return {Error{Error::Kind::Failed, QStringLiteral("The page is not where the file holds it.")},
                false};
    auto list = again.displayList(index);
    const bool tooLarge = !list && again.isTooLargeToDraw(again.page(index));
    return {std::move(list), tooLarge};
}

} // namespace

void recordSlowPage(const std::shared_ptr<const Document>& document, int index, int object,
                    std::function<void(SlowPage)> done) {
    {
        std::lock_guard lock(secondReading().mutex);
        secondReading().queued++;
    }
    slowPagePool().start(
        [weak = std::weak_ptr<const Document>(document), index, object, done = std::move(done)] {
            SlowPage page = record(weak, index, object);
            std::shared_ptr<Document> letGo;
            {
                std::lock_guard lock(secondReading().mutex);
                if (--secondReading().queued == 0)
                    letGo = std::move(secondReading().document);
            }
            done(std::move(page));
        });
}

} // namespace zepla::pdf
