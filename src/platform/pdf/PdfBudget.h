// A bound on the memory and time MuPDF may spend on one page: a page of a few kilobytes can inflate to
// gigabytes of drawing operators, or draw forms that draw forms ten deep, and reading it would hold the
// thread (the UI thread, when it records a page) and grow without end. Work under a budget stops where it
// runs out, and the page is then taken as damaged.
#pragma once

#include "PdfContext.h"

#include <chrono>
#include <cstddef>

namespace zepla::pdf {

struct PageBudget {
    std::size_t bytes;              // held at once by the work, beyond what it started with
    std::chrono::milliseconds time; // of the working thread's processor, from its start
    // The time of a glance (`BudgetScope::Work::Glance`): what the window may stand still for one page.
    std::chrono::milliseconds glance{250};
};

// The budget of every page's work in this process. Tests make it small, to meet it on small fixtures.
PageBudget pageBudget();
void setPageBudget(const PageBudget& budget);

// The budget of one piece of work on the calling thread, from construction to destruction: MuPDF's
// allocations on this thread count against its bytes, and its cookie is aborted when the bytes or the
// thread's processor time run out (MuPDF's interpreter and display lists stop at the next operation;
// allocations fail from then on). Scopes nest: the inner one counts alone until it ends.
class BudgetScope {
public:
    // Reading a page holds its document, and the window when that is where it is read; drawing a recorded
    // page holds a worker alone, and large pictures take a while to decode: it may take four times as long.
    // A glance is a reading on the window's thread that gives up sooner, to leave a page that needs longer
    // to a reading elsewhere.
    enum class Work { Reading, Drawing, Glance };
    explicit BudgetScope(Work work = Work::Reading);
    ~BudgetScope();
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

    // For fz_run_page and the like.
    fz_cookie* cookie() { return &m_cookie; }
    // Whether the work ran out of memory or time.
    bool exceeded() const;
    // Whether it ran out of time alone.
    bool outOfTime() const { return exceeded() && !m_outOfMemory; }

    // For the allocator of the MuPDF context (PdfContext.cpp): whether a block of `bytes` may be taken on
    // this thread now, and the accounting of what was taken and given back.
    static bool mayTake(std::size_t bytes);
    static void took(std::size_t bytes);
    // The bytes `block` holds where work on this thread is counted, else 0: most of MuPDF's work runs under
    // no budget (a save), and asking the allocator for a block's size on every allocation would cost it.
    static std::size_t counted(void* block);
    static void gaveBack(std::size_t bytes);

private:
    fz_cookie m_cookie{};
    std::ptrdiff_t m_held = 0;
    std::size_t m_limit = 0;
    bool m_outOfMemory = false;
    BudgetScope* m_outer = nullptr;
};

// The error of a page whose drawing ran out of its budget.
Error overBudgetError(int index);
// The error of a page that a glance could not read.
Error takesLongError(int index);

} // namespace zepla::pdf
