// Paging beside evince, as a user meets it: the real Zepla program and evince, one after the other, on the
// same long manual (valgrind's, repeated to 1,000 pages), each in a window of the same size under a window
// manager (bench/paging/run.sh starts Xvfb and openbox), fit to width. Keys go to the window through XTEST at
// a steady 30 presses a second, as a key held down repeats; meanwhile the window is pinged the way a window
// manager pings it (`_NET_WM_PING`, answered from its event loop). Each run prints the pings' median, 99th
// percentile and worst, how many waited over 50 ms, and the processor time the program spent from the first
// press until it is idle again, per press; then, per case, the medians of both sides and their ratio.
//
// Cases: next page (Ctrl+Down; evince's n) with the thumbnail sidebar shown and with it hidden, and Page
// Down with it shown. The machine may be shared: the sides alternate, and the ratios are what to read.
//
// Usage: bench_paging [manual.pdf] [--presses N] [--rounds N] [--case TEXT]
// (--case runs only the cases whose name contains TEXT, e.g. "Page Down".)
#include "../support/RepeatedPages.h"
#include "../support/XcbAtom.h"
#include "../windowping/WindowPinger.h"
#include "KeyPresser.h"
#include "pdf/PdfDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <thread>

using namespace zepla;

namespace {

constexpr int documentPages = 1000;
constexpr double pressesPerSecond = 30;
constexpr double goalMs = 50;
const QSize windowSize(1400, 900);

void pause(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0) : QByteArray("?");
}

// Ends the benchmark; the programs started so far are ended on the way out.
[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// Processor time of a process and all its threads so far, in ms.
double processorMs(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // Fields after the command's closing parenthesis, from the state (the third field) on.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble(); // utime, stime
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Waits until the process has used no processor time for half a second (at most `limitMs`).
void waitUntilIdle(qint64 pid, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    double before = processorMs(pid);
    while (timer.elapsed() < limitMs) {
        pause(500);
        const double now = processorMs(pid);
        if (now - before < 10)
            return;
        before = now;
    }
}

QByteArray xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

// Asks the window manager to take a window out of its maximized state, as a desktop's restore button does:
// Zepla opens maximized, and a maximized window keeps its size.
void unmaximize(std::uint32_t window) {
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(xcb)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = xcbAtom(xcb, "_NET_WM_STATE");
        message.data.data32[0] = 0; // remove
        message.data.data32[1] = xcbAtom(xcb, "_NET_WM_STATE_MAXIMIZED_VERT");
        message.data.data32[2] = xcbAtom(xcb, "_NET_WM_STATE_MAXIMIZED_HORZ");
        message.data.data32[3] = 1; // from an application
        xcb_send_event(xcb, 0, xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(xcb);
    }
    xcb_disconnect(xcb);
}

QImage grab(std::uint32_t window) {
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The share of pixels that differ between two shots of a window.
double change(const QImage& a, const QImage& b) {
    int changed = 0, all = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); y += 2)
        for (int x = 0; x < std::min(a.width(), b.width()); x += 2, ++all)
            changed += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return all ? double(changed) / all : 0;
}

// Whether evince's thumbnail sidebar shows: the current page's thumbnail is marked in the selection's blue
// at the window's left edge, where the page itself leaves a white margin.
bool evinceShowsThumbnails(std::uint32_t window) {
    const QImage shot = grab(window);
    int blue = 0;
    for (int y = 40; y < shot.height() - 40; y += 2)
        for (int x = 4; x < std::min(120, shot.width()); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            blue += c.blue() > 180 && c.red() < 100 && c.green() > 90 && c.green() < 170 ? 1 : 0;
        }
    return blue > 200;
}

struct Case {
    const char* name;
    bool sidebar;
    QString zeplaKey, evinceKey;
};

struct Run {
    WindowPinger::Figures pings;
    double processorPerPressMs = 0;
    double lateSeconds = 0; // after the last press, until the window had read it
};

// A program under test: started with a home of its own, its window found, sized and placed like the other's.
class Viewer {
public:
    Viewer(bool zepla, const QString& program, const QString& file, bool sidebar) : m_zepla(zepla) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_home.path());
        environment.insert("XDG_CONFIG_HOME", m_home.filePath(".config"));
        environment.insert("XDG_DATA_HOME", m_home.filePath(".local/share"));
        environment.insert("XDG_CACHE_HOME", m_home.filePath(".cache"));
        // Where Zepla finds a running Zepla to hand its files to: none but this one.
        QDir().mkpath(m_home.filePath("runtime"));
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        if (zepla) {
            QDir().mkpath(m_home.filePath(".config/Zepla"));
            // A fresh profile asks once whether to be the default PDF reader; the user has answered.
            write(m_home.filePath(".config/Zepla/Zepla.conf"),
                  "[General]\nhasPromptedSetAsDefaultPDFHandler=true\n");
            environment.insert("QT_QPA_PLATFORM", "xcb");
        } else {
            QDir().mkpath(m_home.filePath(".config/glib-2.0/settings"));
            write(m_home.filePath(".config/glib-2.0/settings/keyfile"),
                  QByteArray("[org/gnome/evince/default]\nshow-sidebar=") + (sidebar ? "true" : "false") +
                      "\nsidebar-page='thumbnails'\nsizing-mode='fit-width'\n");
            environment.insert("GSETTINGS_BACKEND", "keyfile");
        }
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, {file});
        QElapsedTimer searching;
        searching.start();
        QByteArray found;
        while (found.trimmed().isEmpty() && m_process.state() != QProcess::NotRunning &&
               searching.elapsed() < 60000) {
            pause(200);
            found = xdotool({"search", "--onlyvisible", "--pid", QString::number(m_process.processId())});
        }
        m_window = found.trimmed().split('\n').last().toUInt();
        if (m_window == 0)
            fail(QStringLiteral("%1 showed no window").arg(program));
        const QString window = QString::number(m_window);
        // The window manager may take a while to let a window go of its maximized state.
        const QByteArray size = QByteArray("WIDTH=") + QByteArray::number(windowSize.width()) +
                                "\nHEIGHT=" + QByteArray::number(windowSize.height()) + "\n";
        for (int attempt = 0;
             attempt < 10 && !xdotool({"getwindowgeometry", "--shell", window}).contains(size); ++attempt) {
            unmaximize(m_window);
            pause(300);
            xdotool({"windowsize", window, QString::number(windowSize.width()),
                     QString::number(windowSize.height())});
            xdotool({"windowmove", window, "0", "0"});
            pause(300);
        }
        if (!xdotool({"getwindowgeometry", "--shell", window}).contains(size))
            fail(QStringLiteral("%1's window did not take the size asked for").arg(program));
        xdotool({"windowactivate", "--sync", window});
        waitUntilIdle(pid(), 20000);
    }
    ~Viewer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    std::uint32_t window() const { return m_window; }

    // Shows or hides the thumbnails, as the user would with the keyboard (Zepla's Ctrl+Alt+S, evince's F9).
    void setSidebar(KeyPresser& keys, bool shown) {
        if (!m_zepla) {
            for (int attempt = 0; attempt < 5 && evinceShowsThumbnails(m_window) != shown; ++attempt) {
                keys.press(keys.chord("F9"));
                pause(1500);
            }
            if (evinceShowsThumbnails(m_window) != shown)
                fail(QStringLiteral("evince does not %1 its thumbnails").arg(shown ? "show" : "hide"));
        } else if (!shown) {
            // A fresh profile shows the sidebar.
            const QImage before = grab(m_window);
            keys.press(keys.chord("ctrl+alt+s"));
            pause(1000);
            // The page moves into the sidebar's place.
            if (change(before, grab(m_window)) < 0.1)
                fail(QStringLiteral("Zepla did not hide its sidebar"));
        }
        waitUntilIdle(pid(), 20000);
    }

private:
    bool m_zepla;
    QTemporaryDir m_home;
    QProcess m_process;
    std::uint32_t m_window = 0;
};

// Presses the key `presses` times at a steady pace while pinging the window; the processor time is counted
// from the first press until the program is idle again.
Run page(Viewer& viewer, WindowPinger& pinger, KeyPresser& keys, const QString& key, int presses) {
    const std::vector<std::uint8_t> chord = keys.chord(key);
    if (chord.empty())
        fail(QStringLiteral("no key %1 on the keyboard").arg(key));
    pinger.start(viewer.window());
    pause(300);
    const double cpuBefore = processorMs(viewer.pid());
    const auto start = std::chrono::steady_clock::now();
    const auto interval = std::chrono::duration<double>(1.0 / pressesPerSecond);
    for (int i = 0; i < presses; ++i) {
        std::this_thread::sleep_until(start +
                                      std::chrono::duration_cast<std::chrono::nanoseconds>(interval * i));
        keys.press(chord);
    }
    const auto pressed = std::chrono::steady_clock::now();
    QElapsedTimer waiting;
    waiting.start();
    while (pinger.lastAnswer().sent <= pressed && waiting.elapsed() < 60000)
        pause(5);
    const auto read = pinger.lastAnswer().answered;
    pause(300);
    Run run;
    run.pings = pinger.stop();
    waitUntilIdle(viewer.pid(), 30000);
    run.processorPerPressMs = (processorMs(viewer.pid()) - cpuBefore) / presses;
    run.lateSeconds = std::max(0.0, std::chrono::duration<double>(read - pressed).count());
    return run;
}

void report(const char* side, const Case& c, const Run& run) {
    const WindowPinger::Figures& f = run.pings;
    std::printf("  %-6s %-32s ping median %5.1f  p99 %6.1f  worst %7.1f ms  %4d over %.0f ms  %5.2f ms "
                "processor a press  read %.2f s after the last  load %s\n",
                side, c.name, f.medianMs, f.p99Ms, f.worstMs, f.over50Ms, goalMs, run.processorPerPressMs,
                run.lateSeconds, loadAverage().constData());
    std::fflush(stdout);
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_paging needs an X server: run bench/paging/run.sh\n");
        return 1;
    }
    QStringList arguments = application.arguments();
    int presses = 1000, rounds = 2;
    for (const auto& [option, value] : {std::pair{"--presses", &presses}, std::pair{"--rounds", &rounds}}) {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        if (at > 0 && at + 1 < arguments.size()) {
            *value = arguments[at + 1].toInt();
            arguments.remove(at, 2);
        }
    }
    QString only;
    if (const qsizetype at = arguments.indexOf(QLatin1String("--case"));
        at > 0 && at + 1 < arguments.size()) {
        only = arguments[at + 1];
        arguments.remove(at, 2);
    }
    WindowPinger pinger;
    KeyPresser keys;
    for (const QString& error : {pinger.error(), keys.error()}) {
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    const QString evince = QStandardPaths::findExecutable(QStringLiteral("evince"));
    if (evince.isEmpty()) {
        std::fprintf(stderr, "evince is not installed: bench/paging/run.sh installs it\n");
        return 1;
    }
    QTemporaryDir dir;
    QString manualPath;
    const auto manual = openBenchmarkManual(arguments, dir, &manualPath);
    if (!manual)
        return 1;
    const QByteArray file = repeatedPages(*manual, documentPages);
    std::printf("%s repeated to %d pages; %d presses at %.0f a second, %d rounds; %d cores, load %s\n",
                qPrintable(manualPath), documentPages, presses, pressesPerSecond, rounds,
                QThread::idealThreadCount(), loadAverage().constData());
    std::fflush(stdout);

    const Case cases[] = {{"next page, sidebar shown", true, "ctrl+Down", "n"},
                          {"next page, sidebar hidden", false, "ctrl+Down", "n"},
                          {"Page Down, sidebar shown", true, "Next", "Next"}};
    struct Sides {
        std::vector<double> p99[2], over50[2], processor[2];
    };
    std::map<QString, Sides> figures;
    int copy = 0;
    try {
        for (int round = 0; round < rounds; ++round) {
            for (const Case& c : cases) {
                if (!QString::fromLatin1(c.name).contains(only))
                    continue;
                // Alternate which side goes first, so that neither always meets the machine's quieter moment.
                for (int turn = 0; turn < 2; ++turn) {
                    const bool zepla = (turn + round) % 2 == 0;
                    // A copy of its own, so that neither program remembers a page from the run before.
                    const QString path = dir.filePath(QStringLiteral("paging-%1.pdf").arg(++copy));
                    write(path, file);
                    Viewer viewer(zepla, zepla ? QStringLiteral(ZEPLA_PROGRAM) : evince, path, c.sidebar);
                    viewer.setSidebar(keys, c.sidebar);
                    const Run run = page(viewer, pinger, keys, zepla ? c.zeplaKey : c.evinceKey, presses);
                    report(zepla ? "zepla" : "evince", c, run);
                    Sides& sides = figures[QString::fromLatin1(c.name)];
                    const int side = zepla ? 0 : 1;
                    sides.p99[side].push_back(run.pings.p99Ms);
                    sides.over50[side].push_back(run.pings.over50Ms);
                    sides.processor[side].push_back(run.processorPerPressMs);
                }
            }
        }
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("medians of %d rounds (zepla / evince = ratio):\n", rounds);
    for (const Case& c : cases) {
        if (!figures.count(QString::fromLatin1(c.name)))
            continue;
        const Sides& s = figures[QString::fromLatin1(c.name)];
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("  %-32s p99 %.1f / %.1f ms = %.2f×   over 50 ms %.0f / %.0f   processor a press "
                    "%.2f / %.2f ms = %.2f×\n",
                    c.name, median(s.p99[0]), median(s.p99[1]), ratio(median(s.p99[0]), median(s.p99[1])),
                    median(s.over50[0]), median(s.over50[1]), median(s.processor[0]), median(s.processor[1]),
                    ratio(median(s.processor[0]), median(s.processor[1])));
    }
    std::printf("load at the end %s\n", loadAverage().constData());
    return 0;
}
