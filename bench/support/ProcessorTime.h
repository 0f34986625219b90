// Processor time of this process (every thread) and of the child processes it has waited for: what the work
// cost, whatever share of a core a loaded machine left it.
#pragma once

#include <sys/resource.h>

#include <ctime>

inline double processProcessorMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Ended children only: a child's time counts once it has been waited for.
inline double childrenProcessorMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}
