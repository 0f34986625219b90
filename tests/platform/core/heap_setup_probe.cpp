// A program that sets its heap up as Zepla's main does and reports, a line each: the GLIBC_TUNABLES it hands
// on to programs it starts, whether the restart's own variable is left, its first argument, and where 20
// freed small blocks went: bytes still counted in use (kept by the thread's cache) and bytes in fast bins.
// What the heap setup test runs.
#include "core/MemoryRelease.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    zepla::platform::setUpHeap();
    const char* handedOn = std::getenv("GLIBC_TUNABLES");
    std::printf("hands on: %s\n", handedOn ? handedOn : "(unset)");
    std::printf("restart variable: %s\n", std::getenv("ZEPLA_EARLIER_GLIBC_TUNABLES") ? "left" : "gone");
    std::printf("argument: %s\n", argc > 1 ? argv[1] : "");

    constexpr int count = 20;
    void* volatile blocks[count];
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < count; ++i)
        blocks[i] = std::malloc(48);
    for (int i = 0; i < count; ++i)
        std::free(blocks[i]);
    const struct mallinfo2 after = mallinfo2();
    std::printf("kept after free: %zu\n", after.uordblks > before ? after.uordblks - before : 0);
    std::printf("in fast bins: %zu\n", after.fsmblks);
    return 0;
}
