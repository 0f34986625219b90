#include "PdfContext.h"
#include "PdfBudget.h"
#include "PdfStore.h"

#include <malloc.h>

#include <array>
#include <atomic>
#include <cstdlib>

namespace zepla::pdf {

namespace {

// MuPDF takes its allocation lock around every allocation and every change of a count of references: millions
// of times in a save of a long document. A lock of one atomic word, taken with one exchange where no other
// thread holds it, costs less than a pthread mutex, which also keeps its owner and its users; a thread that
// finds it held sleeps on it (0: free, 1: held, 2: held with others waiting).
class Lock {
public:
    void lock() {
        int state = 0;
        if (!m_state.compare_exchange_strong(state, 1, std::memory_order_acquire))
            wait(state);
    }
    void unlock() {
        if (m_state.exchange(0, std::memory_order_release) == 2)
            m_state.notify_one();
    }

private:
    // Sleeps until the lock is free and takes it, having found it in `state`. Out of line: the lock is nearly
    // always free, and the waiting's registers were saved and restored on every taking of it.
    [[gnu::noinline]] void wait(int state) {
        if (state != 2)
            state = m_state.exchange(2, std::memory_order_acquire);
        while (state != 0) {
            m_state.wait(2, std::memory_order_relaxed);
            state = m_state.exchange(2, std::memory_order_acquire);
        }
    }
    std::atomic<int> m_state{0};
};

std::array<Lock, FZ_LOCK_MAX> g_locks;

void lockMutex(void*, int lock) {
    g_locks[lock].lock();
}
void unlockMutex(void*, int lock) {
    g_locks[lock].unlock();
}

// What MuPDF keeps for reuse (decoded pictures, fonts, parsed objects) across every document. Its default of
// 256 MB fills up as a long document is read, page after page, though a page's drawing needs its own
// pictures only while its tiles are drawn; this holds a few pages' worth of large pictures.
constexpr size_t storeBytes = 64 << 20;

// MuPDF's allocations. Small blocks come zeroed: MuPDF 1.21 reads past what it wrote of the list it keeps
// to find loops while it walks a page tree more than a few levels deep, and a stale number there read as a
// loop made a page of a deep tree fail now and then ("cycle in page tree").
// What is taken counts against the budget of the work running on the thread, if any (PdfBudget.h).
void* allocate(void*, size_t size) {
    constexpr size_t zeroedUpTo = 256;
    if (!BudgetScope::mayTake(size))
        return nullptr;
    void* block = size <= zeroedUpTo ? std::calloc(1, size) : std::malloc(size);
    BudgetScope::took(BudgetScope::counted(block));
    return block;
}
void* reallocate(void*, void* old, size_t size) {
    const size_t before = BudgetScope::counted(old);
    if (size > before && !BudgetScope::mayTake(size - before))
        return nullptr;
    void* block = std::realloc(old, size);
    if (block || size == 0) {
        BudgetScope::gaveBack(before);
        BudgetScope::took(BudgetScope::counted(block));
    }
    return block;
}
void release(void*, void* block) {
    BudgetScope::gaveBack(BudgetScope::counted(block));
    std::free(block);
}

// MuPDF would print warnings about damaged files to stderr; the user hears of real failures through errors.
void quiet(void*, const char*) {}

fz_context* makeBaseContext() {
    // A document is many small blocks (MuPDF's objects): kept apart in glibc's fast lists when freed, they
    // are merged all at once, at a cost that grows with all that was freed before, when a large block is
    // freed next, as in closing a document. Merged as they are freed, they cost a third less in all.
    mallopt(M_MXFAST, 0);
    static fz_alloc_context allocator{nullptr, allocate, reallocate, release};
    static fz_locks_context locks{nullptr, lockMutex, unlockMutex};
    fz_context* ctx = fz_new_context(&allocator, &locks, storeBytes);
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_set_error_callback(ctx, quiet, nullptr);
    fz_register_document_handlers(ctx);
    return ctx;
}

fz_context* baseContext() {
    // Never dropped: clones on other threads may outlive any static destruction order we could pick.
    static fz_context* base = makeBaseContext();
    return base;
}

struct ThreadContext {
    fz_context* ctx = fz_clone_context(baseContext());
    ~ThreadContext() { fz_drop_context(ctx); }
};

} // namespace

fz_context* threadContext() {
    thread_local ThreadContext context;
    return context.ctx;
}

void emptyStore() {
    fz_context* ctx = threadContext();
    // Cached glyphs hold on to their fonts, a closed document's embedded fonts among them.
    fz_purge_glyph_cache(ctx);
    fz_empty_store(ctx);
}

Error caughtError(fz_context* ctx, Error::Kind kind) {
    return Error{kind, QString::fromUtf8(fz_caught_message(ctx))};
}

} // namespace zepla::pdf
