#include "MappedFile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace zepla::pdf {

namespace {

// How much of each end of a file is looked at to tell whether it is a PDF: the header may stand anywhere in
// the first kilobyte, and the end-of-file marker in the last.
constexpr qsizetype kEnd = 1024;
// How much of a file is copied at a time when it is made our own.
constexpr std::size_t kCopyPiece = 8 * 1024 * 1024;

// --- reads past the end of a file cut short while it is mapped ---
//
// Touching a mapped page past the end of its file raises SIGBUS. The pages of our mappings from there on are
// replaced by pages of zeros, which the engine takes for damage like any other.

struct Range {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
};
constexpr std::size_t kRanges = 512;
std::array<Range, kRanges> g_ranges;
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous {};

void onBusError(int number, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (const Range& range : g_ranges) {
        const std::uintptr_t start = range.start.load(std::memory_order_acquire);
        const std::uintptr_t end = range.end.load(std::memory_order_acquire);
        if (start == 0 || at < start || at >= end)
            continue;
        const std::uintptr_t page = at & ~(g_pageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
            return;
    }
    // Not ours: whatever was there before answers, or the default action ends the process as it would have.
    if ((g_previous.sa_flags & SA_SIGINFO) && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(number, info, context);
        return;
    }
    if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(number);
        return;
    }
    signal(SIGBUS, SIG_DFL);
}

void guardBusErrors() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previous);
    });
}

// Whether the range could be guarded: as many files as there are slots can be mapped at once.
bool guardRange(void* address, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    for (Range& range : g_ranges) {
        std::uintptr_t free = 0;
        if (range.start.compare_exchange_strong(free, start, std::memory_order_acq_rel)) {
            range.end.store(start + size, std::memory_order_release);
            return true;
        }
    }
    return false;
}

void unguardRange(void* address) {
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    for (Range& range : g_ranges) {
        if (range.start.load(std::memory_order_acquire) != start)
            continue;
        range.end.store(0, std::memory_order_release);
        range.start.store(0, std::memory_order_release);
        return;
    }
}

// --- bytes kept as they were read ---
//
// MuPDF reads a document's objects from its file as they are first needed, long after opening. Were the file
// rewritten in place meanwhile, it would read another file's bytes at the old offsets, take them for damage,
// rebuild the document from them and lose the user's edits with the document it rebuilt. So the bytes a
// document is read from never change under it: the file is held under a read lease, which makes the kernel
// hold back any program opening it for writing (or cutting it short) until we let go; we then copy the file,
// still as it was, to an unlinked file of our own, map the copy over the file's mapping at the same address
// (whoever is reading sees the same bytes throughout), and let go. A file that cannot be leased (someone else
// has it open for writing, it belongs to another user, its file system knows no leases) is copied so as it is
// opened. The copy is file-backed, never the process's heap.

// A copy of the `size` bytes at `address`, still unlinked, ready to be mapped; -1 when none could be made. A
// copy of a file cut short meanwhile is as long as the mapping, zeros where the file no longer reaches.
int copyOf(const void* address, std::size_t size) {
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        fd = ::memfd_create("zepla-document", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const auto* bytes = static_cast<const char*>(address);
    std::size_t done = 0;
    while (done < size) {
        const std::size_t piece = std::min(kCopyPiece, size - done);
        const ssize_t n = ::pwrite(fd, bytes + done, piece, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        // What was read of the file is given back as the copy goes on.
        ::madvise(const_cast<char*>(bytes) + (done & ~(g_pageSize - 1)), std::size_t(n), MADV_DONTNEED);
        done += std::size_t(n);
    }
    return fd;
}

// Maps a copy of the bytes at `address` in their place. Whether they are now our own.
bool keepPrivate(void* address, std::size_t size) {
    const int copy = copyOf(address, size);
    if (copy < 0)
        return false;
    const bool mapped = ::mmap(address, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, copy, 0) != MAP_FAILED;
    ::close(copy);
    return mapped;
}

// The files held under a lease, by the address of their mapping, and the thread that copies one when another
// program is about to write it. The signal that a lease is being broken only wakes that thread, which asks
// each file whether it is the one.
class LeaseKeeper {
public:
    static LeaseKeeper& instance() {
        static LeaseKeeper* keeper = new LeaseKeeper; // never destroyed: its thread runs to the end
        return *keeper;
    }

    // Whether the file open as `fd` (which this takes) could be leased for the mapping at `address`.
    bool hold(int fd, void* address, std::size_t size) {
        if (m_wake[1] < 0) {
            ::close(fd);
            return false;
        }
        std::lock_guard lock(m_mutex);
        const bool leased = ::fcntl(fd, F_SETSIG, SIGIO) == 0 && ::fcntl(fd, F_SETOWN, ::getpid()) == 0 &&
                            ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
        if (!leased) {
            ::close(fd);
            return false;
        }
        m_files[address] = {size, fd};
        return true;
    }

    // Lets go of the file mapped at `address`, if it is still held.
    void release(void* address) {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_files.find(address); it != m_files.end()) {
            ::close(it->second.fd);
            m_files.erase(it);
        }
    }

private:
    struct Held {
        std::size_t size;
        int fd;
    };

    LeaseKeeper() {
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_wake[0] = m_wake[1] = -1;
            return;
        }
        s_wake = m_wake[1];
        struct sigaction action {};
        action.sa_sigaction = onLeaseBreaking;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGIO, &action, &s_previous);
        std::thread([this] { run(); }).detach();
    }

    static void onLeaseBreaking(int number, siginfo_t* info, void* context) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(s_wake, &byte, 1);
        errno = saved;
        // Another part of the process may listen for the same signal.
        if ((s_previous.sa_flags & SA_SIGINFO) && s_previous.sa_sigaction)
            s_previous.sa_sigaction(number, info, context);
        else if (s_previous.sa_handler != SIG_DFL && s_previous.sa_handler != SIG_IGN)
            s_previous.sa_handler(number);
    }

    void run() {
        const int flags = ::fcntl(m_wake[0], F_GETFL);
        ::fcntl(m_wake[0], F_SETFL, flags & ~O_NONBLOCK);
        for (;;) {
            char bytes[64];
            const ssize_t n = ::read(m_wake[0], bytes, sizeof bytes);
            if (n < 0 && errno != EINTR)
                return;
            std::lock_guard lock(m_mutex);
            for (auto it = m_files.begin(); it != m_files.end();) {
                if (::fcntl(it->second.fd, F_GETLEASE) == F_RDLCK) {
                    ++it;
                    continue;
                }
                // The writer waits until the lease is let go, which closing the file does.
                keepPrivate(it->first, it->second.size);
                ::close(it->second.fd);
                it = m_files.erase(it);
            }
        }
    }

    std::mutex m_mutex;
    std::unordered_map<void*, Held> m_files;
    int m_wake[2] = {-1, -1};
    static inline int s_wake = -1;
    static inline struct sigaction s_previous {};
};

// --- opening ---

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

Error notAPdf(const QString& why) {
    return Error{Error::Kind::Damaged, why};
}

Error unreadable(const QString& path, int error) {
    return Error{
        Error::Kind::Failed,
        QStringLiteral("“%1” could not be read: %2").arg(path, QString::fromLocal8Bit(strerror(error)))};
}

// `size` bytes at `offset`, or fewer where the file ends.
QByteArray readAt(int fd, qint64 offset, qsizetype size) {
    QByteArray bytes(size, '\0');
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, std::size_t(size - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// A PDF announces itself in its first kilobyte. A file whose header is damaged is still taken when it ends
// as a PDF does, since readers repair such files.
bool startsOrEndsAsPdf(int fd, qint64 size) {
    if (readAt(fd, 0, kEnd).contains("%PDF-"))
        return true;
    const QByteArray tail = readAt(fd, std::max<qint64>(0, size - kEnd), kEnd);
    return tail.contains("%%EOF") || tail.contains("startxref");
}

// --- a stream over the bytes ---

// What the engine is handed per read; and after how much read a mapped file's pages are given back.
constexpr std::size_t kWindow = 64 * 1024;
constexpr std::size_t kReleaseEvery = 8 * 1024 * 1024;
// How much of a mapped file is mapped at once as a stream reads on.
constexpr std::size_t kMappedAhead = 4 * 1024 * 1024;

struct StreamState {
    const unsigned char* data;
    std::size_t size;
    std::size_t next; // where the next window starts
    std::size_t readSinceRelease;
    const MappedFile* file;
};

int nextWindow(fz_context*, fz_stream* stream, std::size_t) {
    auto* state = static_cast<StreamState*>(stream->state);
    if (state->next >= state->size)
        return EOF;
    if (state->file && state->readSinceRelease >= kReleaseEvery) {
        state->file->release();
        state->readSinceRelease = 0;
    }
    const std::size_t n = std::min(kWindow, state->size - state->next);
    // Over a mapped file the pages of the next stretch are mapped in one call: page by page, each costs a
    // fault, which on a virtual machine weighs more than reading the page.
    if (state->file && state->next % kMappedAhead == 0)
        state->file->mapAhead(state->next, kMappedAhead);
    stream->rp = const_cast<unsigned char*>(state->data + state->next);
    stream->wp = stream->rp + n;
    state->next += n;
    state->readSinceRelease += n;
    stream->pos = int64_t(state->next);
    return *stream->rp++;
}

void seekTo(fz_context*, fz_stream* stream, int64_t offset, int whence) {
    auto* state = static_cast<StreamState*>(stream->state);
    const int64_t here = stream->pos - (stream->wp - stream->rp);
    int64_t target = whence == SEEK_END   ? int64_t(state->size) + offset
                     : whence == SEEK_CUR ? here + offset
                                          : offset;
    target = std::clamp<int64_t>(target, 0, int64_t(state->size));
    state->next = std::size_t(target);
    stream->rp = stream->wp = const_cast<unsigned char*>(state->data + target);
    stream->pos = target;
}

void dropState(fz_context* ctx, void* state) {
    fz_free(ctx, state);
}

} // namespace

fz_stream* MappedFile::openStream(fz_context* ctx, const QByteArray& bytes, const MappedFile* file) {
    auto* state = static_cast<StreamState*>(fz_malloc(ctx, sizeof(StreamState)));
    *state = {reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), 0, 0,
              file};
    fz_stream* stream = fz_new_stream(ctx, state, nextWindow, dropState);
    stream->seek = seekTo;
    return stream;
}

qsizetype MappedFile::lastIndexOf(const QByteArray& bytes, QByteArrayView needle, const MappedFile* file) {
    const auto chunk = qsizetype(kReleaseEvery);
    for (qsizetype end = bytes.size(); end > 0;) {
        const qsizetype start = std::max<qsizetype>(0, end - chunk);
        // Each piece reaches into the next by the needle's length, so that nothing is missed at the seams.
        const qsizetype length = std::min(bytes.size(), end + needle.size() - 1) - start;
        const qsizetype found = QByteArrayView(bytes.constData() + start, length).lastIndexOf(needle);
        if (file)
            file->release();
        if (found >= 0)
            return start + found;
        end = start;
    }
    return -1;
}

Result<std::shared_ptr<const MappedFile>> MappedFile::open(const QString& path, Writers writers) {
    // Not blocking: opening a FIFO would wait for a writer.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return unreadable(path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return unreadable(path, errno);
    if (!S_ISREG(info.st_mode))
        return notAPdf(S_ISDIR(info.st_mode) ? QStringLiteral("It is a folder, not a PDF document.")
                                             : QStringLiteral("It is not a file but a device or a pipe."));
    if (info.st_size == 0)
        return notAPdf(QStringLiteral("The file is empty."));
    if (!startsOrEndsAsPdf(fd.get(), info.st_size))
        return notAPdf(QStringLiteral("The file does not start with a PDF header."));
    const auto size = std::size_t(info.st_size);
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (address == MAP_FAILED)
        return unreadable(path, errno);
    guardBusErrors();
    if (!guardRange(address, size)) {
        ::munmap(address, size);
        return Error{Error::Kind::Failed, QStringLiteral("Too many files are open.")};
    }
    // Should no copy be possible either (no room for it), the file is read where it lies, as it is.
    if (writers == Writers::others) {
        const int leased = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
        if (leased < 0 || !LeaseKeeper::instance().hold(leased, address, size))
            keepPrivate(address, size);
    }
    return std::shared_ptr<const MappedFile>(new MappedFile(address, size));
}

MappedFile::MappedFile(void* address, std::size_t size)
    : m_address(address), m_size(size),
      m_bytes(QByteArray::fromRawData(static_cast<const char*>(address), qsizetype(size))) {}

MappedFile::~MappedFile() {
    LeaseKeeper::instance().release(m_address);
    unguardRange(m_address);
    ::munmap(m_address, m_size);
}

void MappedFile::mapAhead(std::size_t offset, std::size_t size) const {
    if (offset >= m_size)
        return;
    const std::size_t end = std::min(m_size, offset + size);
    const std::size_t start = offset & ~(std::size_t(g_pageSize) - 1);
    ::madvise(static_cast<char*>(m_address) + start, end - start, MADV_POPULATE_READ);
}

void MappedFile::release() const {
    ::madvise(m_address, m_size, MADV_DONTNEED);
}

void MappedFile::ScatteredReads::read() {
    if (m_file && ++m_pages * std::size_t(g_pageSize) >= kReleaseEvery) {
        m_file->release();
        m_pages = 0;
    }
}

} // namespace zepla::pdf
