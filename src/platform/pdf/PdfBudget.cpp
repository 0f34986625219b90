#include "PdfBudget.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <malloc.h>
#include <pthread.h>
#include <time.h>

namespace zepla::pdf {

namespace {

using Clock = std::chrono::steady_clock;

// A page that needs more than this is no page a reader can show: the largest real pages (maps, plans with
// millions of strokes) record in a fraction of it. The time, of the working thread's processor, is what a
// window may stand still recording one.
std::atomic<std::size_t> g_bytes{std::size_t(1) << 30};
std::atomic<std::chrono::milliseconds::rep> g_milliseconds{5000};
std::atomic<std::chrono::milliseconds::rep> g_glanceMilliseconds{250};

// Read on each of MuPDF's allocations and frees, hundreds of thousands in a save: the library is loaded with
// the program, never opened later, so its thread storage is reached without a call to find it.
thread_local BudgetScope* t_scope __attribute__((tls_model("initial-exec"))) = nullptr;

void abort(fz_cookie* cookie) {
    __atomic_store_n(&cookie->abort, 1, __ATOMIC_RELAXED);
}

// The processor time `clock` (a thread's) has used.
Clock::duration used(clockid_t clock) {
    timespec now{};
    if (::clock_gettime(clock, &now) != 0)
        return Clock::duration::max();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                       std::chrono::nanoseconds(now.tv_nsec));
}

// One thread for every budget's deadline: it aborts the cookie of each scope whose thread has spent its time.
// The time is the working thread's processor time, not the clock on the wall: on a busy machine a page waits
// for a processor as long as the others want, and is no more damaged for it. The watchdog wakes when the
// time would be up had the thread run all along, and waits again for what is left if it did not. A scope
// leaves before its cookie goes and before its thread can end, under the lock, so a cookie aborted and a
// clock read here are always alive.
class Deadlines {
public:
    void add(fz_cookie* cookie, Clock::duration allowed) {
        Entry entry{cookie, allowed, CLOCK_MONOTONIC, {}};
        if (::pthread_getcpuclockid(::pthread_self(), &entry.clock) != 0)
            entry.clock = CLOCK_MONOTONIC;
        entry.start = used(entry.clock);
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
        m_waiting.emplace(Clock::now() + allowed, entry);
        m_changed.notify_one();
    }
    // Takes the scope's entry out, unless its time came and it is out already.
    void remove(fz_cookie* cookie) {
        std::lock_guard lock(m_mutex);
        for (auto entry = m_waiting.begin(); entry != m_waiting.end(); ++entry)
            if (entry->second.cookie == cookie)
                return void(m_waiting.erase(entry));
    }

private:
    struct Entry {
        fz_cookie* cookie;
        Clock::duration allowed;
        clockid_t clock; // the working thread's processor time
        Clock::duration start;
    };

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_waiting.empty()) {
                m_changed.wait(lock);
                continue;
            }
            const auto first = m_waiting.begin();
            // The time is copied: the wait lets go of the lock, and the scope may leave meanwhile.
            if (const Clock::time_point due = first->first; Clock::now() < due) {
                m_changed.wait_until(lock, due);
                continue;
            }
            const Entry entry = first->second;
            m_waiting.erase(first);
            const Clock::duration spent = used(entry.clock) - entry.start;
            if (spent < entry.allowed)
                m_waiting.emplace(Clock::now() + (entry.allowed - spent), entry);
            else
                pdf::abort(entry.cookie);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, Entry> m_waiting;
    bool m_started = false;
};

// Never destroyed: its thread outlives any order of static destruction.
Deadlines& deadlines() {
    static Deadlines* instance = new Deadlines;
    return *instance;
}

} // namespace

PageBudget pageBudget() {
    return {g_bytes.load(), std::chrono::milliseconds(g_milliseconds.load()),
            std::chrono::milliseconds(g_glanceMilliseconds.load())};
}

void setPageBudget(const PageBudget& budget) {
    g_bytes = budget.bytes;
    g_milliseconds = budget.time.count();
    g_glanceMilliseconds = budget.glance.count();
}

BudgetScope::BudgetScope(Work work) : m_limit(pageBudget().bytes), m_outer(t_scope) {
    t_scope = this;
    const PageBudget budget = pageBudget();
    deadlines().add(&m_cookie, work == Work::Drawing  ? budget.time * 4
                               : work == Work::Glance ? std::min(budget.glance, budget.time)
                                                      : budget.time);
}

BudgetScope::~BudgetScope() {
    deadlines().remove(&m_cookie);
    t_scope = m_outer;
}

bool BudgetScope::exceeded() const {
    return m_outOfMemory || __atomic_load_n(&m_cookie.abort, __ATOMIC_RELAXED) != 0;
}

bool BudgetScope::mayTake(std::size_t bytes) {
    BudgetScope* scope = t_scope;
    if (!scope)
        return true;
    if (scope->exceeded())
        return false;
    if (scope->m_held + std::ptrdiff_t(bytes) > std::ptrdiff_t(scope->m_limit)) {
        scope->m_outOfMemory = true;
        abort(&scope->m_cookie);
        return false;
    }
    return true;
}

std::size_t BudgetScope::counted(void* block) {
    return t_scope && block ? malloc_usable_size(block) : 0;
}

void BudgetScope::took(std::size_t bytes) {
    if (t_scope)
        t_scope->m_held += std::ptrdiff_t(bytes);
}

void BudgetScope::gaveBack(std::size_t bytes) {
    if (t_scope)
        t_scope->m_held -= std::ptrdiff_t(bytes);
}

Error overBudgetError(int index) {
    return Error{Error::Kind::Damaged,
                 QStringLiteral("Page %1 is too large to draw: it needs more memory or time than a page may "
                                "take, so it is shown blank. Saving keeps it as the file holds it.")
                     .arg(index + 1)};
}

Error takesLongError(int index) {
    return Error{Error::Kind::TakesLong,
                 QStringLiteral("Page %1 takes long to read; it is read apart.").arg(index + 1)};
}

} // namespace zepla::pdf
