// Runs a program and prints its wall time, processor time (user and system) in milliseconds and its peak
// resident memory in KiB, as wait4 reports them, then its exit status: "wall processor peak status". A child
// starts with the peak of the process that forked it, so the benchmark, which holds documents, has this
// small process fork the one it measures. With --sync FILE, FILE is synced to disk once the program has ended,
// within the wall time: a program that leaves its output in the page cache is then timed as one that makes
// it durable. Usage: bench_pdf_peak_tool [--sync FILE] PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* synced = nullptr;
    if (argc >= 3 && std::strcmp(argv[1], "--sync") == 0) {
        synced = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_pdf_peak_tool [--sync FILE] PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 1;
    if (synced) {
        const int fd = open(synced, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fdatasync(fd) != 0)
            status = 1 << 8; // reported as exit status 1
        if (fd >= 0)
            close(fd);
    }
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    std::printf("%.3f %.3f %ld %d\n", wall, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
