/*
 * Measures how long a window takes to answer _NET_WM_PING client messages, from a thread of its
 * own over a separate X connection. The constructor connects and asks for structure notifications
 * on the root window, where the answers arrive. start clears the previous figures and launches
 * run, which sends a ping, waits for the answer with the same serial or a timeout, records the
 * round trip under m_mutex, pauses and repeats. stop clears m_running, joins the thread and
 * summarizes the round trips, while lastAnswer may be read during the run. If the connection
 * failed, m_connection stays null, run returns at once and the figures stay empty.
 */
#include "WindowPinger.h"

#include "../support/XcbAtom.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

// The X connection, the root of its first screen and the two atoms that a ping message needs,
// looked up once in the constructor.
struct WindowPinger::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t protocols = 0;
    xcb_atom_t ping = 0;
};

namespace {

// Pause between an answer and the next ping: the resolution of the figures.
constexpr auto pingInterval = std::chrono::milliseconds(2);
// After this long without a matching answer, the ping counts as unanswered and the next one is
// sent.
constexpr int answerTimeoutMs = 10000;

} // namespace

WindowPinger::WindowPinger() {
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, which must still be disconnected.
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        m_error = QStringLiteral("no X display to connect to");
        return;
    }
    m_connection = new Connection{xcb, xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root,
                                  xcbAtom(xcb, "WM_PROTOCOLS"), xcbAtom(xcb, "_NET_WM_PING")};
    // Answers are sent to the root window (Qt's for its structure, others' for its substructure); a window
    // manager holds the redirect, any client may listen to the notifications.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Without this mask the answers sent to the root window would never reach this connection.
    xcb_change_window_attributes(xcb, m_connection->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(xcb);
}

WindowPinger::~WindowPinger() {
    // The thread is joined before the connection goes, because run uses it.
    stop();
    if (m_connection) {
        xcb_disconnect(m_connection->xcb);
        delete m_connection;
    }
}

void WindowPinger::start(std::uint32_t window) {
    // A restart stops any running thread first, so at most one run thread exists.
    stop();
    m_roundTrips.clear();
    m_unanswered = false;
    m_lastAnswer = {};
    m_window = window;
    m_running = true;
    // m_running is already true here, so the loop in run starts at once.
    m_thread = std::thread([this] { run(); });
}

WindowPinger::Figures WindowPinger::stop() {
    // run checks m_running between short poll slices, so the join waits at most about one slice
    // plus the pause.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    Figures figures;
    std::vector<double> sorted = m_roundTrips;
    std::sort(sorted.begin(), sorted.end());
    figures.pings = int(sorted.size());
    figures.unanswered = m_unanswered;
    if (!sorted.empty()) {
        figures.worstMs = sorted.back();
        // For 250 pings, 250 * 99 / 100 = 247 picks sorted[247]; with one ping, min(0, 0) picks
        // the only value.
        figures.p99Ms = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        // With an even count this is the upper of the two middle values: for 4 pings, index 2.
        figures.medianMs = sorted[sorted.size() / 2];
        figures.over50Ms =
            int(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 50; }));
    }
    return figures;
}

WindowPinger::Answer WindowPinger::lastAnswer() {
    const std::lock_guard lock(m_mutex);
    return m_lastAnswer;
}

void WindowPinger::run() {
    if (!m_connection)
        return;
    xcb_connection_t* xcb = m_connection->xcb;
    pollfd descriptor{xcb_get_file_descriptor(xcb), POLLIN, 0};
    // The serial is incremented before each send, so the first ping carries 2; an answer to a ping
    // that timed out no longer matches and is skipped.
    std::uint32_t serial = 1;
    while (m_running) {
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = m_window;
        ping.type = m_connection->protocols;
        ping.data.data32[0] = m_connection->ping;
        ping.data.data32[1] = ++serial;
        ping.data.data32[2] = m_window;
        const auto sent = std::chrono::steady_clock::now();
        // Sent to the window itself with an empty event mask, so it goes to the client that
        // created the window.
        xcb_send_event(xcb, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(xcb);
        bool answered = false;
        bool timedOut = false;
        while (!answered && !timedOut && m_running) {
            // Non-blocking; an empty queue leads to the timeout check and a short poll.
            xcb_generic_event_t* event = xcb_poll_for_event(xcb);
            if (!event) {
                timedOut =
                    std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(answerTimeoutMs);
                // In short slices, so that stopping never waits for an answer the UI thread cannot give
                // while it waits for this thread.
                poll(&descriptor, 1, 20);
                continue;
            }
            // Masking with 0x7f clears the bit that marks events sent by another client, as the
            // answers are.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                answered = reply->data.data32[0] == m_connection->ping && reply->data.data32[1] == serial;
            }
            std::free(event);
        }
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - sent).count();
        {
            const std::lock_guard lock(m_mutex);
            // A ping that timed out adds no round trip; it only sets the flag.
            if (answered) {
                m_roundTrips.push_back(ms);
                m_lastAnswer = {sent, now};
            }
            // The flag stays set until the next start, even after later answers.
            m_unanswered = m_unanswered || timedOut;
        }
        std::this_thread::sleep_for(pingInterval);
    }
}
