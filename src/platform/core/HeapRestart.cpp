// Linked into Zepla's programs: starts the program again, once and before any library initialises, with the
// C library's thread caches of freed blocks off.
//
// Each thread keeps up to seven freed small blocks of every size for reuse. After a document closes, the
// blocks the window's thread kept lie scattered through heap pages that are otherwise free, and every such
// page stays with the program, whatever is trimmed. Without the caches a freed block goes straight back to
// its arena, and bench_closing's ten documents leave the program within about 1 % of where the first left it,
// against up to 6 % (and 10 % in unlucky runs) with them. Drawing is as fast either way (bench_pdfview). The
// C library reads this setting only as a program starts, from GLIBC_TUNABLES; restarting this early costs no
// library's start-up twice.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char tunablesAssignment[] = "GLIBC_TUNABLES=";
constexpr char noThreadCaches[] = "glibc.malloc.tcache_count=0";
// Set only for the program started again: what GLIBC_TUNABLES held before ("set:" and its value, or
// "unset"), put back so that the programs Zepla starts in turn (LibreOffice, the user's viewers) get the
// environment the user gave.
constexpr char earlierVariable[] = "ZEPLA_EARLIER_GLIBC_TUNABLES";
constexpr char setPrefix[] = "set:";

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Text put together in fixed room, as nothing may be allocated yet.
template <size_t size> struct FixedText {
    char text[size] = {};
    size_t length = 0;
    bool fits = true;

    FixedText& operator<<(const char* part) {
        const size_t added = std::strlen(part);
        if (length + added >= size) {
            fits = false;
            return *this;
        }
        std::memcpy(text + length, part, added);
        length += added;
        return *this;
    }
};

FixedText<8192> g_tunables;
FixedText<8192> g_earlier;
constexpr size_t maxVariables = 4096;
char* g_environment[maxVariables];

// Runs before the libraries initialise, the C library's own environment included: the environment is read
// from what the kernel passed, and the program's new one made from it.
void restartWithoutThreadCaches(int, char** argv, char** environment) {
    const char* current = nullptr;
    size_t count = 0;
    for (char** variable = environment; *variable; ++variable, ++count) {
        // Already started again; or a tool watching the heap, or another allocator, is preloaded and would
        // see the program start twice.
        if (startsWith(*variable, earlierVariable) || startsWith(*variable, "LD_PRELOAD="))
            return;
        if (startsWith(*variable, tunablesAssignment))
            current = *variable + std::strlen(tunablesAssignment);
    }
    // The user chose the caches' size.
    if ((current && std::strstr(current, "glibc.malloc.tcache_count")) || count + 3 > maxVariables)
        return;
    g_tunables << tunablesAssignment;
    if (current && *current)
        g_tunables << current << ":";
    g_tunables << noThreadCaches;
    g_earlier << earlierVariable << "=";
    if (current)
        g_earlier << setPrefix << current;
    else
        g_earlier << "unset";
    if (!g_tunables.fits || !g_earlier.fits)
        return;
    size_t at = 0;
    for (char** variable = environment; *variable; ++variable)
        if (!startsWith(*variable, tunablesAssignment))
            g_environment[at++] = *variable;
    g_environment[at++] = g_tunables.text;
    g_environment[at++] = g_earlier.text;
    g_environment[at] = nullptr;
    execve("/proc/self/exe", argv, g_environment);
    // Not started again (no /proc, or the program's file replaced since it started): run on with the caches.
}

// The program started again puts back the environment it was started with, once the C library is ready.
__attribute__((constructor)) void putBackTunables() {
    const char* earlier = std::getenv(earlierVariable);
    if (!earlier)
        return;
    if (startsWith(earlier, setPrefix))
        setenv("GLIBC_TUNABLES", earlier + std::strlen(setPrefix), 1);
    else
        unsetenv("GLIBC_TUNABLES");
    unsetenv(earlierVariable);
}

__attribute__((section(".preinit_array"), used)) void (*g_restartEntry)(int, char**,
                                                                        char**) = restartWithoutThreadCaches;

} // namespace
