// Figures for the PDF layer beside the floor it adds to: in this process against plain MuPDF calls in this
// process, and as a process against mutool and qpdf as processes. Every side runs once to warm up, then
// several times (opening, 31 times) in alternating order; the in-process figures are medians of processor
// time (of this process and of the processes it ran), which a loaded machine does not inflate the way it
// inflates wall time. Any PDF on the command line; by default a generated 1,000-page document, a real manual,
// and the manual's pages repeated to 2,415 (put together by qpdf, without object streams). Open to first
// page, render per page at 150 dpi, thumbnail per page, and save: the layer's save writes and checks the
// copy, so its peer is MuPDF's write with a like check in plain calls (reopen, count the pages, checksum
// every page's content streams as stored, which is what the layer's check reads of each page). Rows whose
// sides do unlike work say so and print no ratio: the checked save beside MuPDF's bare write, and the same
// from the file's bytes (open and save) beside MuPDF's open and bare write. As processes, the save as the
// application saves (open, write into a file beside the target, read it back and check it, replace the
// target) runs beside `mutool clean -gz` and `qpdf --object-streams=generate` (open, bare rewrite, write the
// file), with the wall time, processor time and peak resident memory of each and the wall time's ratio to
// mutool's, what a save costs the user beside it. Without arguments every figure is also taken on the real
// manuals of Debian's documentation packages that are installed, and the save as processes on files of
// LibreOffice and cairo and a file of 52 pages of large pictures made here; and, once, what starting and
// ending each process costs without work.
#include "../support/ProcessorTime.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocument.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include <unistd.h>
#include <zlib.h>

using namespace zepla::pdf;

namespace {

constexpr int kGeneratedPages = 1000;
constexpr int kLongPages = 2415;
constexpr int kRendered = 100; // at most this many pages rendered for the per-page figures
constexpr double kDpi150 = 150.0 / 72.0;
constexpr int kThumbWidth = 120;
const char* const kManual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
// Real manuals measured like the files above, where their Debian packages are installed.
const char* const kRealManuals[] = {
    "/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf", // python-reportlab-doc
    "/usr/share/doc/gnuplot/gnuplot.pdf",                          // gnuplot-doc
    "/usr/share/doc/octave/octave.pdf",                            // octave-doc
    "/usr/share/R/doc/manual/refman.pdf",                          // r-doc-pdf
};
// The picture file: its pages, and the size of the picture on each.
constexpr int kPicturePages = 52;
constexpr int kPictureWidth = 3300;
constexpr int kPictureHeight = 2520;
// Each save of it writes half a gigabyte: fewer rounds.
constexpr int kPictureRounds = 3;

constexpr int kRounds = 5;
// Processes share the machine with everything else running: more rounds steady their medians.
constexpr int kProcessRounds = 11;
// Opening to the first page takes a few milliseconds, where one busy moment of a shared machine weighs most:
// it gets more rounds.
constexpr int kOpenRounds = 31;

qsizetype fileSize(const QString& path) {
    return QFileInfo(path).size();
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Runs every side once to warm up, then `rounds` times each, the order turning by one side every round;
// returns the medians of processor time in milliseconds. A side that reports failure (returns false) makes
// its median -1.
std::vector<double> alternating(const std::vector<std::function<bool()>>& sides, int rounds = kRounds) {
    std::vector<bool> ok;
    for (const auto& side : sides)
        ok.push_back(side());
    std::vector<std::vector<double>> times(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + std::size_t(round)) % sides.size();
            const double start = processProcessorMilliseconds() + childrenProcessorMilliseconds();
            ok[i] = sides[i]() && ok[i];
            times[i].push_back(processProcessorMilliseconds() + childrenProcessorMilliseconds() - start);
        }
    }
    std::vector<double> medians;
    for (std::size_t i = 0; i < sides.size(); ++i)
        medians.push_back(ok[i] ? median(times[i]) : -1);
    return medians;
}

std::pair<double, double> sideBySide(const std::function<bool()>& ours, const std::function<bool()>& theirs,
                                     int rounds = kRounds) {
    const std::vector<double> medians = alternating({ours, theirs}, rounds);
    return {medians[0], medians[1]};
}

// A tool run as a process: whether it ran and succeeded. mutool draw without -o renders without writing
// images, like the in-process side.
bool tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() <= 3;
}

// One run of a process: its wall time, its processor time (user and system) and its peak resident memory,
// as bench_pdf_peak_tool reports them.
struct ProcessRun {
    bool ok = false;
    double wallMs = 0;
    double processorMs = 0;
    double peakMb = 0;
};

ProcessRun runProcess(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/bench_pdf_peak_tool", QStringList{program} + args);
    ProcessRun run;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return run;
    const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 4)
        return run;
    run.wallMs = figures[0].toDouble();
    run.processorMs = figures[1].toDouble();
    run.peakMb = figures[2].toDouble() / 1024;
    run.ok = figures[3].toInt() <= 3;
    return run;
}

// A program run as a process in the comparisons below, and the copy it writes, where it writes one.
struct ProcessSide {
    const char* name;
    QString program;
    QStringList args;
    QString copy;
};

// Syncs `path` to disk outside any side's time. A copy left in the page cache is written out by the system
// after its program has ended, while the next side runs: whichever side follows would pay for it.
void syncUntimed(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        ::fdatasync(file.handle());
}

// Runs every side once to warm up, then `rounds` times each, the order turning by one side every round:
// each side's runs, and whether every one of them succeeded. Every copy is on disk before the next side runs.
std::pair<std::vector<std::vector<ProcessRun>>, std::vector<bool>>
runAlternately(const std::vector<ProcessSide>& sides, int rounds) {
    std::vector<std::vector<ProcessRun>> runs(sides.size());
    std::vector<bool> ok(sides.size(), true);
    for (int round = -1; round < rounds; ++round) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = (k + std::size_t(std::max(round, 0))) % sides.size();
            const ProcessRun run = runProcess(sides[i].program, sides[i].args);
            if (!sides[i].copy.isEmpty())
                syncUntimed(sides[i].copy);
            ok[i] = ok[i] && run.ok;
            if (round >= 0)
                runs[i].push_back(run);
        }
    }
    return {runs, ok};
}

double medianOf(const std::vector<ProcessRun>& runs, double ProcessRun::*figure) {
    std::vector<double> values;
    for (const ProcessRun& run : runs)
        values.push_back(run.*figure);
    return median(values);
}

// What a process costs before and after its work: the save tool and mutool each started without arguments,
// loading their libraries, printing their usage and ending. Part of every save as processes below, and none
// of a save in the running application.
void compareStarts(int rounds) {
    if (QStandardPaths::findExecutable("mutool").isEmpty())
        return;
    const std::vector<ProcessSide> sides{
        {"zepla's save tool", QCoreApplication::applicationDirPath() + "/bench_pdf_save_tool", {}, {}},
        {"mutool", "mutool", {}, {}},
    };
    const auto [runs, ok] = runAlternately(sides, rounds);
    std::printf("process start and exit without work (each prints its usage), medians of %d alternating runs "
                "(load %s):\n",
                rounds, qPrintable(loadAverage()));
    for (std::size_t i = 0; i < sides.size(); ++i) {
        if (!ok[i])
            std::printf("  %-44s failed\n", sides[i].name);
        else
            std::printf("  %-44s %7.1f ms wall %7.1f ms processor %7.1f MB peak RSS\n", sides[i].name,
                        medianOf(runs[i], &ProcessRun::wallMs), medianOf(runs[i], &ProcessRun::processorMs),
                        medianOf(runs[i], &ProcessRun::peakMb));
    }
    std::printf("\n");
}

// Zepla's save as the application saves (open, save into a file beside the target, read it back and check it,
// sync it to disk, replace the target) beside plain `mutool clean -gz` and `qpdf --object-streams=generate`
// (open, bare rewrite, write the file, no sync), each a process of its own with nothing added, in alternating
// order after a warm-up: medians of wall time, of processor time and of peak resident memory, and the wall
// and processor ratios to mutool's. Zepla's save runs twice: of the document as it was read, and after an
// edit (its title set), which writes the whole file anew as any edit does. The read-back and the sync make
// unlike work, so the ratios say what saving costs the user beside mutool, not what the same work costs.
void compareAsProcesses(const QString& path, const QString& password, QTemporaryDir& dir, int rounds) {
    const QString saveTool = QCoreApplication::applicationDirPath() + "/bench_pdf_save_tool";
    const QStringList pw = password.isEmpty() ? QStringList() : QStringList{"-p", password};
    const QStringList qpdfPassword =
        password.isEmpty() ? QStringList() : QStringList{"--password=" + password};
    const std::vector<ProcessSide> sides{
        {"zepla: open, save with read-back, replace", saveTool,
         pw + QStringList{path, dir.filePath("ours.pdf")}, dir.filePath("ours.pdf")},
        {"zepla: the same after an edit", saveTool,
         pw + QStringList{"--edited", path, dir.filePath("edited.pdf")}, dir.filePath("edited.pdf")},
        {"mutool clean -gz", "mutool",
         QStringList{"clean"} + pw + QStringList{"-gz", path, dir.filePath("clean.pdf")},
         dir.filePath("clean.pdf")},
        {"qpdf --object-streams=generate", "qpdf",
         QStringList{"--object-streams=generate"} + qpdfPassword +
             QStringList{path, dir.filePath("qpdf.pdf")},
         dir.filePath("qpdf.pdf")},
    };
    if (QStandardPaths::findExecutable("mutool").isEmpty() ||
        QStandardPaths::findExecutable("qpdf").isEmpty()) {
        std::printf("mutool or qpdf is not installed: no process comparison\n\n");
        return;
    }
    const auto [runs, ok] = runAlternately(sides, rounds);
    auto medianOfSide = [&](std::size_t i, double ProcessRun::*figure) {
        return ok[i] ? medianOf(runs[i], figure) : -1;
    };
    std::printf("as processes, medians of %d alternating runs after a warm-up (load %s):\n", rounds,
                qPrintable(loadAverage()));
    std::printf("  %-44s %10s %10s %14s %14s %10s %12s\n", "", "wall", "processor", "wall x mutool",
                "proc x mutool", "peak RSS", "bytes");
    const double mutoolWall = medianOfSide(2, &ProcessRun::wallMs);
    const double mutoolProcessor = medianOfSide(2, &ProcessRun::processorMs);
    auto ratio = [](double ours, double peer) { return peer > 0 && ours > 0 ? ours / peer : 0.0; };
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const double wall = medianOfSide(i, &ProcessRun::wallMs);
        const double processor = medianOfSide(i, &ProcessRun::processorMs);
        std::printf("  %-44s %7.1f ms %7.1f ms %13.2fx %13.2fx %7.1f MB %12lld\n", sides[i].name, wall,
                    processor, ratio(wall, mutoolWall), ratio(processor, mutoolProcessor),
                    medianOfSide(i, &ProcessRun::peakMb), fileSize(sides[i].copy));
    }
    std::printf("\n");
}

// Files of two other producers, made here where their programs are installed: LibreOffice's PDF export of a
// long text, and cairo's (pdftocairo) rewrite of gnuplot's manual. Each with what it is called.
std::vector<std::pair<QString, QString>> writeProducerFiles(QTemporaryDir& dir) {
    std::vector<std::pair<QString, QString>> files;
    QFile text(dir.filePath("libreoffice.txt"));
    if (!QStandardPaths::findExecutable("soffice").isEmpty() && text.open(QIODevice::WriteOnly)) {
        std::mt19937 random(20261213);
        const char* const words[] = {"the", "page", "save", "reader", "object", "stream", "font", "copy"};
        for (int paragraph = 0; paragraph < 2000; ++paragraph) {
            QByteArray line;
            for (int word = 0; word < 60; ++word)
                line += QByteArray(words[random() % std::size(words)]) + ' ';
            text.write(line + "\n\n");
        }
        text.close();
        const QString profile = "-env:UserInstallation=file://" + dir.filePath("libreoffice-profile");
        if (tool("soffice",
                 {profile, "--headless", "--convert-to", "pdf", "--outdir", dir.path(), text.fileName()}) &&
            QFileInfo::exists(dir.filePath("libreoffice.pdf")))
            files.emplace_back(dir.filePath("libreoffice.pdf"), "LibreOffice's export of a long text");
    }
    const QString manual = kRealManuals[1];
    if (!QStandardPaths::findExecutable("pdftocairo").isEmpty() && QFileInfo::exists(manual) &&
        tool("pdftocairo", {"-pdf", manual, dir.filePath("cairo.pdf")}))
        files.emplace_back(dir.filePath("cairo.pdf"), "cairo's rewrite of gnuplot.pdf (pdftocairo)");
    if (files.size() < 2)
        std::printf(
            "soffice (libreoffice-writer) or pdftocairo with gnuplot-doc is missing: fewer producers\n\n");
    return files;
}

// The manual's pages over and over until there are `kLongPages`, written by qpdf without object streams.
bool writeLongFile(const QString& manual, const QString& path) {
    auto opened = Document::openFile(manual);
    const int per = opened ? opened.value()->pageCount() : 0;
    if (per == 0)
        return false;
    QStringList copies;
    for (int pages = 0; pages < kLongPages; pages += per)
        copies << manual;
    const QString joined = path + ".all.pdf";
    return tool("qpdf", QStringList{"--empty", "--pages"} + copies + QStringList{"--", joined}) &&
           tool("qpdf", {"--object-streams=disable", "--empty", "--pages", joined,
                         QStringLiteral("1-%1").arg(kLongPages), "--", path});
}

void header() {
    std::printf("%-58s %12s %12s %8s\n", "processor time", "zepla", "peer", "ratio");
}

// Whether the two sides of a row do the same work: a ratio means something only when they do.
enum class Work { Same, Unlike };

void row(const QString& what, std::pair<double, double> figures, double perUnit = 1, Work work = Work::Same) {
    auto cell = [&](double v) {
        if (v < 0)
            std::printf(" %12s", "failed");
        else
            std::printf(" %9.3f ms", v / perUnit);
    };
    std::printf("%-58s", qPrintable(what));
    cell(figures.first);
    cell(figures.second);
    if (work == Work::Unlike)
        std::printf(" %8s\n", "unlike");
    else
        std::printf(" %7.2fx\n",
                    figures.second > 0 && figures.first > 0 ? figures.first / figures.second : 0.0);
}

// The same work through MuPDF directly, in this process: the floor our layer adds to. It is set up as the
// layer sets MuPDF up, so that the two sides draw alike: a store of 64 MB, lock callbacks (the layer's
// context is shared by its worker threads), and pages drawn from a display list (the layer records one per
// page, to draw its tiles from). Drawn straight from the page into a store of MuPDF's default size, without
// locks, plain MuPDF does less work: on the R reference manual about 3 % of a page's time goes to the
// recording and 4 % to the locks.
class PlainMuPDF {
public:
    explicit PlainMuPDF(const QByteArray& bytes) : m_bytes(bytes) {
        static fz_locks_context locks{nullptr, [](void*, int lock) { lockTable()[lock].lock(); },
                                      [](void*, int lock) { lockTable()[lock].unlock(); }};
        m_ctx = fz_new_context(nullptr, &locks, 64 << 20);
        fz_register_document_handlers(m_ctx);
    }
    ~PlainMuPDF() {
        pdf_drop_document(m_ctx, m_doc);
        fz_drop_context(m_ctx);
    }
    void open(const char* password) {
        pdf_drop_document(m_ctx, m_doc);
        m_doc = nullptr;
        fz_buffer* buffer = fz_new_buffer_from_shared_data(
            m_ctx, reinterpret_cast<const unsigned char*>(m_bytes.constData()), size_t(m_bytes.size()));
        fz_stream* stream = fz_open_buffer(m_ctx, buffer);
        m_doc = pdf_open_document_with_stream(m_ctx, stream);
        fz_drop_stream(m_ctx, stream);
        fz_drop_buffer(m_ctx, buffer);
        if (pdf_needs_password(m_ctx, m_doc))
            pdf_authenticate_password(m_ctx, m_doc, password);
    }
    void render(int index, double scale) {
        fz_page* page = fz_load_page(m_ctx, reinterpret_cast<fz_document*>(m_doc), index);
        fz_display_list* list = fz_new_display_list_from_page(m_ctx, page);
        fz_pixmap* pixmap = fz_new_pixmap_from_display_list(m_ctx, list, fz_scale(float(scale), float(scale)),
                                                            fz_device_rgb(m_ctx), 0);
        fz_drop_pixmap(m_ctx, pixmap);
        fz_drop_display_list(m_ctx, list);
        fz_drop_page(m_ctx, page);
    }
    int pageCount() { return pdf_count_pages(m_ctx, m_doc); }
    // How many objects the file keeps in object streams.
    int packedObjects() {
        int packed = 0;
        for (int i = 1; i < pdf_xref_len(m_ctx, m_doc); ++i)
            packed += pdf_get_xref_entry(m_ctx, m_doc, i)->type == 'o' ? 1 : 0;
        return packed;
    }
    // The bare write; with `check`, the written bytes are opened again, their pages counted and every page's
    // content streams checksummed as stored: the reading the layer's save adds to the write to check it.
    qsizetype save(bool check, const char* password) {
        pdf_write_options opts = pdf_default_write_options;
        opts.do_garbage = 1;
        opts.do_compress = 1;
        opts.do_compress_images = 1;
        opts.do_compress_fonts = 1;
        fz_buffer* buffer = fz_new_buffer(m_ctx, 64 * 1024);
        fz_output* out = fz_new_output_with_buffer(m_ctx, buffer);
        pdf_write_document(m_ctx, m_doc, out, &opts);
        fz_close_output(m_ctx, out);
        fz_drop_output(m_ctx, out);
        const qsizetype size = qsizetype(fz_buffer_storage(m_ctx, buffer, nullptr));
        if (check) {
            fz_stream* stream = fz_open_buffer(m_ctx, buffer);
            pdf_document* copy = pdf_open_document_with_stream(m_ctx, stream);
            fz_drop_stream(m_ctx, stream);
            if (pdf_needs_password(m_ctx, copy))
                pdf_authenticate_password(m_ctx, copy, password);
            pdf_load_page_tree(m_ctx, copy);
            const int pages = pdf_count_pages(m_ctx, copy);
            for (int i = 0; i < pages; ++i) {
                pdf_obj* contents =
                    pdf_dict_get(m_ctx, pdf_lookup_page_obj(m_ctx, copy, i), PDF_NAME(Contents));
                const bool many = pdf_is_array(m_ctx, contents);
                for (int k = 0; k < (many ? pdf_array_len(m_ctx, contents) : 1); ++k) {
                    pdf_obj* part = many ? pdf_array_get(m_ctx, contents, k) : contents;
                    if (!pdf_is_stream(m_ctx, part))
                        continue;
                    fz_buffer* raw = pdf_load_raw_stream(m_ctx, part);
                    unsigned char* data = nullptr;
                    const size_t length = fz_buffer_storage(m_ctx, raw, &data);
                    m_checksum = crc32_z(m_checksum, data, length);
                    fz_drop_buffer(m_ctx, raw);
                }
            }
            pdf_drop_page_tree(m_ctx, copy);
            pdf_drop_document(m_ctx, copy);
        }
        fz_drop_buffer(m_ctx, buffer);
        return size;
    }

private:
    static std::array<std::mutex, FZ_LOCK_MAX>& lockTable() {
        static std::array<std::mutex, FZ_LOCK_MAX> table;
        return table;
    }

    QByteArray m_bytes;
    uLong m_checksum = 0;
    fz_context* m_ctx = nullptr;
    pdf_document* m_doc = nullptr;
};

void benchmark(const QString& path, const QString& password, QTemporaryDir& dir) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        std::printf("%s cannot be read\n\n", qPrintable(path));
        return;
    }
    const QByteArray file = in.readAll();
    const QByteArray pwUtf8 = password.toUtf8();
    std::shared_ptr<Document> doc;
    PlainMuPDF plain(file);
    const auto open = sideBySide(
        [&] {
            doc = Document::open(file).value();
            if (doc->isLocked())
                doc->authenticate(password);
            return doc->render(0, kDpi150).ok();
        },
        [&] {
            plain.open(pwUtf8.constData());
            plain.render(0, kDpi150);
            return true;
        },
        kOpenRounds);
    const int pages = doc->pageCount();
    const int rendered = std::min(pages, kRendered);
    const int packedObjects = plain.packedObjects();
    std::printf("%s: %d pages, %lld bytes, %s; per-page figures over %d pages; medians of %d alternating "
                "runs (%d for opening)\n",
                qPrintable(QFileInfo(path).fileName()), pages, file.size(),
                packedObjects ? qPrintable(QString("%1 objects in object streams").arg(packedObjects))
                              : "no object streams",
                rendered, kRounds, kOpenRounds);
    header();
    row("in process: open to first page (150 dpi) / plain MuPDF", open);

    auto everyPage = [&](double scale) {
        return sideBySide(
            [&] {
                for (int i = 0; i < rendered; ++i)
                    doc->render(i, scale);
                return true;
            },
            [&] {
                for (int i = 0; i < rendered; ++i)
                    plain.render(i, scale);
                return true;
            });
    };
    row("in process: render per page (150 dpi) / plain MuPDF", everyPage(kDpi150), rendered);
    const double thumbScale = kThumbWidth / doc->geometry(0).value().displaySize().width();
    row("in process: thumbnail per page (120 px) / plain MuPDF", everyPage(thumbScale), rendered);

    // The saves in process write the whole document anew, as after any edit: one saved as it was read is
    // its file's bytes, checked.
    doc->setInfoValue(QStringLiteral("Title"), QStringLiteral("Saved anew"));
    qsizetype ours = 0, plainSize = 0;
    QString failure;
    auto checkedSave = [&] {
        auto saved = doc->save();
        if (!saved)
            failure = saved.error().message;
        ours = saved ? saved.value().size() : 0;
        return saved.ok();
    };
    // The bare write shows what the check costs; it is no peer of the checked save, so no ratio.
    row("in process: checked save / MuPDF bare write",
        sideBySide(checkedSave, [&] { return (plainSize = plain.save(false, pwUtf8.constData())) > 0; }), 1,
        Work::Unlike);
    row("in process: checked save / MuPDF write + like check",
        sideBySide(checkedSave, [&] { return plain.save(true, pwUtf8.constData()) > 0; }));
    // What `mutool clean -gz` does, without a process on either side: from the file's bytes to the copy's.
    row("in process: open + checked save / MuPDF open + bare write",
        sideBySide(
            [&] {
                auto opened = Document::open(file);
                if (!opened)
                    return false;
                if (opened.value()->isLocked())
                    opened.value()->authenticate(password);
                opened.value()->setInfoValue(QStringLiteral("Title"), QStringLiteral("Saved anew"));
                auto saved = opened.value()->save();
                return saved.ok();
            },
            [&] {
                plain.open(pwUtf8.constData());
                return plain.save(false, pwUtf8.constData()) > 0;
            }),
        1, Work::Unlike);
    if (!failure.isEmpty())
        std::printf("zepla's save failed: %s\n", qPrintable(failure));
    std::printf("in process: saved size: original %lld, zepla %lld, plain MuPDF write %lld\n", file.size(),
                ours, plainSize);

    compareAsProcesses(path, password, dir, kProcessRounds);
}

// A picture file of the size of a scanned book: `kPicturePages` pages, each one JPEG picture of about 10 MB
// (noise, which JPEG cannot shrink), written as a plain file with a cross-reference table.
bool writePictureFile(const QString& path) {
    QImage noise(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    std::mt19937 random(5507);
    for (int y = 0; y < noise.height(); ++y) {
        uchar* line = noise.scanLine(y);
        for (int x = 0; x < noise.width() * 3; ++x)
            line[x] = uchar(random());
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!noise.save(&buffer, "JPEG", 95))
        return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    std::vector<qint64> offsets;
    auto object = [&](const QByteArray& body, const QByteArray& stream = {}) {
        offsets.push_back(out.pos());
        out.write(QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body);
        if (!stream.isNull())
            out.write("\nstream\n" + stream + "\nendstream");
        out.write("\nendobj\n");
    };
    out.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    QByteArray kids;
    for (int i = 0; i < kPicturePages; ++i)
        kids += QByteArray::number(3 + 3 * i) + " 0 R ";
    object("<</Type/Catalog/Pages 2 0 R>>");
    object("<</Type/Pages/Count " + QByteArray::number(kPicturePages) + "/Kids[" + kids + "]>>");
    const QByteArray content = "q 624 0 0 480 0 0 cm /Im0 Do Q";
    for (int i = 0; i < kPicturePages; ++i) {
        object("<</Type/Page/Parent 2 0 R/MediaBox[0 0 624 480]/Contents " + QByteArray::number(4 + 3 * i) +
               " 0 R/Resources<</XObject<</Im0 " + QByteArray::number(5 + 3 * i) + " 0 R>>>>>>");
        object("<</Length " + QByteArray::number(content.size()) + ">>", content);
        object("<</Type/XObject/Subtype/Image/Width " + QByteArray::number(kPictureWidth) + "/Height " +
                   QByteArray::number(kPictureHeight) +
                   "/ColorSpace/DeviceRGB/BitsPerComponent 8/Filter/DCTDecode/Length " +
                   QByteArray::number(jpeg.size()) + ">>",
               jpeg);
    }
    const qint64 xref = out.pos();
    out.write("xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n");
    for (qint64 offset : offsets)
        out.write(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
    out.write("trailer\n<</Size " + QByteArray::number(qsizetype(offsets.size()) + 1) +
              "/Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    return out.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList paths = app.arguments().mid(1);
    if (paths.isEmpty()) {
        const QString generated = dir.filePath("generated.pdf");
        // Written anew through the layer once so every side reads a compressed, well-formed file.
        auto made = Document::open(
                        fixtures::makeTextPdf(kGeneratedPages, "The quick brown fox jumps over the lazy dog"))
                        .value();
        made->setInfoValue(QStringLiteral("Title"), QStringLiteral("Generated"));
        QFile out(generated);
        out.open(QIODevice::WriteOnly);
        out.write(made->save().value());
        out.close();
        paths << generated;
        const QString longFile = dir.filePath("long.pdf");
        if (QFileInfo::exists(kManual))
            paths << kManual;
        if (QFileInfo::exists(kManual) && writeLongFile(kManual, longFile))
            paths << longFile;
        if (!QFileInfo::exists(kManual))
            std::printf("%s is missing (scripts/setup installs libtasn1-doc)\n", kManual);
    }
    const QString password = qEnvironmentVariable("ZEPLA_BENCH_PASSWORD");
    for (const QString& path : paths)
        benchmark(path, password, dir);
    if (app.arguments().size() > 1)
        return 0;
    // Real manuals: drawn and saved beside plain MuPDF, and saved as the application saves them.
    compareStarts(kOpenRounds);
    for (const char* manual : kRealManuals) {
        if (QFileInfo::exists(manual))
            benchmark(manual, password, dir);
        else
            std::printf("%s is missing: it is not measured\n\n", manual);
    }
    // Files of other producers, saved as the application saves them.
    for (const auto& [file, producer] : writeProducerFiles(dir)) {
        std::printf("%s, %lld bytes: save\n", qPrintable(producer), fileSize(file));
        compareAsProcesses(file, password, dir, kProcessRounds);
    }
    // A file of large pictures, saved as the application saves it.
    const QString pictures = dir.filePath("pictures.pdf");
    if (writePictureFile(pictures)) {
        std::printf("%d pages of one %dx%d JPEG picture each, %lld bytes: save\n", kPicturePages,
                    kPictureWidth, kPictureHeight, fileSize(pictures));
        compareAsProcesses(pictures, {}, dir, kPictureRounds);
        QFile::remove(pictures);
    }
    if (QStandardPaths::findExecutable("mutool").isEmpty())
        std::printf("mutool is not installed: its column is empty\n");
    return 0;
}
