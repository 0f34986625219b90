/*
 * Turns three signals into a call on the event loop: the handler writes one byte to a pipe, and a
 * notifier on its read end empties it and calls quit.
 */
#include "core/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace zepla::platform {

namespace {

// The handler may only write to a file descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void handleSignal(int number) {
    // write can change errno, which the interrupted code may be reading.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void onTerminationSignal(std::function<void()> quit) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char bytes[16];
        // The read end is non-blocking, so the loop ends once the pipe is empty; signals arriving
        // together give one quit.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        quit();
    });
    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

} // namespace zepla::platform
