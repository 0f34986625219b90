// Figures for the annotation engine: how long each mouse move of a 2,000-point ink stroke takes to handle
// and draw in the annotating view, how long the appearances of 500 annotations of one page take to
// make and write, beside MuPDF synthesising appearances for the same annotations (pdf_update_page), and what
// each of a hundred notes the assistant adds one after the other costs the thread that adds them.
#include "PdfFixtures.h"
#include "annotations/AppearanceStream.h"
#include "annotations/FreeTextAnnotation.h"
#include "annotations/InkAnnotation.h"
#include "annotations/LineAnnotation.h"
#include "annotations/NoteAnnotation.h"
#include "annotations/OutlineShapeAnnotation.h"
#include "annotations/RedactionMarkerAnnotation.h"
#include "pdfview/annotating/AnnotatingPDFView.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

using namespace zepla;
using namespace zepla::annotations;

namespace {

// Times three parts of the annotation engine and prints one line of figures for each. inkFigures
// drives an AnnotatingPDFView with synthetic mouse events and repaints after every move.
// appearanceFigures builds 500 annotations with pageOfAnnotations and adds them to a document. It
// then times making their appearance streams and writing them back, and sets the write time beside
// mupdfSynthesis, which times pdf_update_page on the same shapes. assistantNoteFigures times notes
// added one call at a time. main runs the three in that order, on the offscreen platform unless
// another is set.
constexpr int kInkPoints = 2000;
constexpr int kAnnotations = 500;
// appearanceFigures repeats its work this many times and keeps the smallest time for each of its
// three figures.
constexpr int kRuns = 5;

// Wall time of running work once, in milliseconds, read from the timer's nanosecond count.
double millis(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// A move carries no triggering button, while a press or release reports the left button, and
// `buttons` gives the set held during the event. sendEvent delivers the event before returning, so
// a caller timing this call includes its handling.
void send(QWidget* target, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Each move handled and painted before the next, as a display refresh would show it.
void inkFigures() {
    auto document = pdf::Document::open(fixtures::makeTextPdf(1)).value();
    pdfview::AnnotatingPDFView view;
    ToolState tools;
    // Ink tool with a line width of 2, so that a press followed by drags draws a stroke.
    tools.setTool(AnnotationTool::ink);
    tools.setLineWidth(2);
    view.setToolState(&tools);
    view.resize(900, 1100);
    view.setDocument(document);
    view.show();
    // Handles the pending show and resize events so that the page rectangle below is read from the
    // laid-out view.
    QApplication::processEvents();
    QWidget* viewport = view.viewport();
    const QRectF page = view.pageRectInView(0);
    // Maps step i onto a sine wave across the middle 80% of the page width, swinging up to 30% of
    // the page height about its centre. For example, i = 1000 gives t = 0.5, so x falls at half
    // the width and y is offset by sin(20) times 0.3 of the height.
    auto pointAt = [&](int i) {
        const double t = double(i) / kInkPoints;
        return QPointF(page.left() + page.width() * (0.1 + 0.8 * t),
                       page.center().y() + std::sin(t * 40) * page.height() * 0.3);
    };
    send(viewport, QEvent::MouseButtonPress, pointAt(0), Qt::LeftButton);
    double longest = 0, total = 0;
    int longestAt = 0;
    std::vector<double> times;
    // Starts at 1 because point 0 went with the press, which leaves 1,999 timed moves.
    for (int i = 1; i < kInkPoints; ++i) {
        const double ms = millis([&] {
            send(viewport, QEvent::MouseMove, pointAt(i), Qt::LeftButton);
            // repaint paints at once, so the drawing falls inside the timed span rather than in a
            // later event.
            viewport->repaint();
        });
        if (ms > longest) {
            longest = ms;
            longestAt = i;
        }
        total += ms;
        times.push_back(ms);
    }
    // The longest move and its index were taken before this sort, which loses the order of the
    // moves.
    std::sort(times.begin(), times.end());
    const int over = int(std::count_if(times.begin(), times.end(), [](double t) { return t > 16; }));
    // The release is timed on its own, apart from the moves.
    const double release =
        millis([&] { send(viewport, QEvent::MouseButtonRelease, pointAt(kInkPoints - 1), {}); });
    // The 99th percentile is read from the sorted times at 1,999 × 99 / 100 = 1,979 in integer
    // division, and the mean divides by the 1,999 moves.
    std::printf(
        "ink stroke of %d points, per mouse move (handled and painted): longest %.2f ms (move %d), "
        "99th percentile %.2f ms, mean %.2f ms, %d moves over 16 ms (goal: none); release writing the "
        "stroke: %.2f ms\n",
        kInkPoints, longest, longestAt, times[times.size() * 99 / 100], total / (kInkPoints - 1), over,
        release);
}

// 500 annotations over a page: rectangles, ovals, arrows, ink strokes, free text, notes and redaction marks.
std::vector<std::shared_ptr<Annotation>> pageOfAnnotations() {
    std::vector<std::shared_ptr<Annotation>> all;
    for (int i = 0; i < kAnnotations; ++i) {
        // Lays the annotations on a grid of 20 columns of 26-point cells, stepping 28 across and
        // 30 down. For example, i = 45 lands in column 5, row 2, at (160, 80).
        const QRectF cell(20 + (i % 20) * 28, 20 + (i / 20) * 30, 26, 26);
        // The hue steps 37 degrees at a time modulo 360, so neighbouring annotations differ in
        // colour.
        const QColor colour = QColor::fromHsv((i * 37) % 360, 200, 200);
        std::shared_ptr<Annotation> a;
        // Cycles through seven kinds by i % 7. Since 500 = 7 × 71 + 3, kinds 0 to 2 get 72
        // annotations each and the other four get 71.
        switch (i % 7) {
        case 0:
            a = std::make_shared<RectangleAnnotation>();
            break;
        case 1:
            a = std::make_shared<OvalAnnotation>();
            break;
        case 2: {
            auto line = std::make_shared<LineAnnotation>();
            line->setLineStyles(LineEndStyle::none, LineEndStyle::closedArrow);
            line->setPoints(cell.topLeft(), cell.bottomRight());
            a = line;
            break;
        }
        case 3: {
            QList<QPointF> points;
            for (int p = 0; p < 40; ++p)
                points.append(cell.topLeft() + QPointF(p * 0.6, 13 + 10 * std::sin(p * 0.4)));
            a = InkAnnotation::through(points, colour, 1.5);
            break;
        }
        case 4: {
            auto text = std::make_shared<FreeTextAnnotation>();
            text->contents = QStringLiteral("Note %1").arg(i);
            a = text;
            break;
        }
        case 5: {
            auto note = std::make_shared<NoteAnnotation>();
            note->contents = QStringLiteral("Sticky %1").arg(i);
            a = note;
            break;
        }
        default:
            a = std::make_shared<RedactionMarkerAnnotation>();
            break;
        }
        // Lines and ink strokes were placed by their points above, so only the other five kinds
        // are given the cell as bounds.
        if (i % 7 != 2 && i % 7 != 3)
            a->bounds = cell;
        a->color = colour;
        all.push_back(a);
    }
    return all;
}

// MuPDF making the same annotations through its own API (which leaves them without appearances) and then
// synthesising their appearances: only pdf_update_page is timed.
double mupdfSynthesis(const std::vector<std::shared_ptr<Annotation>>& all, const QByteArray& blankPage) {
    // Each call makes its own context and opens the blank page from bytes, so every run starts
    // from a page with no annotations.
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    fz_register_document_handlers(ctx);
    double ms = -1;
    fz_buffer* buffer = nullptr;
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    pdf_page* page = nullptr;
    // The UTF-8 copies live in this vector for the whole loop, so the pointers passed to
    // pdf_set_annot_contents refer to arrays still alive.
    std::vector<QByteArray> texts;
    for (const auto& a : all)
        texts.push_back(a->contents.toUtf8());
    // MuPDF's annotation calls take device space: y downward from the top of the 792-point page.
    auto flip = [](const QRectF& r) {
        // For example, a cell from y 20 to 46 becomes 746 to 772.
        return fz_make_rect(float(r.left()), float(792 - r.bottom()), float(r.right()), float(792 - r.top()));
    };
    auto point = [](const QPointF& p) { return fz_make_point(float(p.x()), float(792 - p.y())); };
    // The objects used in here are declared outside and start null, so fz_always can drop those
    // made before a failure. ms stays -1 if anything throws before the timing.
    fz_try(ctx) {
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(blankPage.data()),
                                                size_t(blankPage.size()));
        stream = fz_open_buffer(ctx, buffer);
        doc = pdf_open_document_with_stream(ctx, stream);
        page = pdf_load_page(ctx, doc, 0);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const Annotation& a = *all[i];
            const float colour[3] = {float(a.color.redF()), float(a.color.greenF()), float(a.color.blueF())};
            pdf_annot* annot = nullptr;
            // The order of these casts picks the MuPDF kind. Anything that is not a line, ink,
            // free text or note falls to the last branch, which makes a circle for a Circle
            // subtype and a square for every other (here rectangles and redaction marks).
            if (auto* line = dynamic_cast<const LineAnnotation*>(&a)) {
                annot = pdf_create_annot(ctx, page, PDF_ANNOT_LINE);
                pdf_set_annot_line(ctx, annot, point(line->startPoint()), point(line->endPoint()));
                pdf_set_annot_line_ending_styles(ctx, annot, PDF_ANNOT_LE_NONE, PDF_ANNOT_LE_CLOSED_ARROW);
            } else if (auto* ink = dynamic_cast<const InkAnnotation*>(&a)) {
                annot = pdf_create_annot(ctx, page, PDF_ANNOT_INK);
                std::vector<fz_point> points;
                for (const QPointF& p : ink->points())
                    points.push_back(point(p));
                pdf_add_annot_ink_list(ctx, annot, int(points.size()), points.data());
            } else if (dynamic_cast<const FreeTextAnnotation*>(&a)) {
                annot = pdf_create_annot(ctx, page, PDF_ANNOT_FREE_TEXT);
                pdf_set_annot_rect(ctx, annot, flip(a.bounds));
                pdf_set_annot_default_appearance(ctx, annot, "Helv", 16, 3, colour);
            } else if (dynamic_cast<const NoteAnnotation*>(&a)) {
                annot = pdf_create_annot(ctx, page, PDF_ANNOT_TEXT);
                pdf_set_annot_rect(ctx, annot, flip(a.bounds));
            } else {
                annot = pdf_create_annot(ctx, page,
                                         a.subtype() == "Circle" ? PDF_ANNOT_CIRCLE : PDF_ANNOT_SQUARE);
                pdf_set_annot_rect(ctx, annot, flip(a.bounds));
            }
            pdf_set_annot_color(ctx, annot, 3, colour);
            if (!texts[i].isEmpty())
                pdf_set_annot_contents(ctx, annot, texts[i].constData());
            // Drops the handle this loop holds; the annotation stays on the page and is walked
            // again through pdf_first_annot below.
            pdf_drop_annot(ctx, annot);
        }
        QElapsedTimer t;
        t.start();
        // Only this call is timed; creating the annotations above is outside the figure.
        pdf_update_page(ctx, page);
        ms = double(t.nsecsElapsed()) / 1e6;
        int withAppearance = 0, count = 0;
        for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
            ++count;
            // Counts the annotations whose dictionary has a normal appearance at AP/N. A shortfall
            // is printed, but the time is still returned.
            withAppearance += pdf_dict_getp(ctx, pdf_annot_obj(ctx, a), "AP/N") != nullptr;
        }
        if (withAppearance != count)
            std::printf("MuPDF gave only %d of %d annotations an appearance\n", withAppearance, count);
    }
    fz_always(ctx) {
        // fz_drop_page takes the generic page type, so the pdf_page is cast to it.
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
        pdf_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) {
        std::fprintf(stderr, "MuPDF failed: %s\n", fz_caught_message(ctx));
    }
    fz_drop_context(ctx);
    return ms;
}

void appearanceFigures() {
    // Starts high so that the first run's times replace these through std::min.
    double build = 1e9, write = 1e9, mupdf = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        // Fresh annotations and a fresh document on every run, so runs do not build on one
        // another.
        auto all = pageOfAnnotations();
        auto document = pdf::Document::open(fixtures::makeTextPdf(1)).value();
        // Every annotation is added to page 0 first, and below handles[i] is used as the handle
        // for all[i].
        for (const auto& a : all)
            document->createAnnotation(0, a->entries(), {});
        const auto handles = document->annotations(0).value();
        // Making the drawing lists and their content streams.
        build = std::min(build, millis([&] {
                             for (const auto& a : all)
                                 appearanceStream(a->appearance());
                         }));
        // The same, written into the file as appearance streams.
        write = std::min(write, millis([&] {
                             // Passes no new entries, only the appearance states, for each
                             // annotation.
                             for (std::size_t i = 0; i < all.size(); ++i) {
                                 const pdf::AppearanceStates states = all[i]->appearanceStates();
                                 document->updateAnnotation(handles[i].handle, {}, &states);
                             }
                         }));
        // MuPDF gets the same annotations on its own blank page; the final ratio divides the write
        // time by this, with a goal under 1.5.
        mupdf = std::min(mupdf, mupdfSynthesis(all, fixtures::makeTextPdf(1)));
    }
    std::printf("appearances of %d annotations on one page (best of %d): drawing lists and content streams "
                "%.1f ms; written into the file %.1f ms; MuPDF's synthesis (pdf_update_page) %.1f ms; "
                "ratio %.2fx (goal: under 1.5x)\n",
                kAnnotations, kRuns, build, write, mupdf, write / mupdf);
}

// The assistant's notes as a reply asking for many adds them: one after the other into the view, each with
// its text, and the copy saved after them.
void assistantNoteFigures() {
    // Notes are added through addProgrammaticNote, with a second argument that alternates 0 and 1
    // by i % 2, and the document is saved once at the end.
    constexpr int notes = 100;
    auto document = pdf::Document::open(fixtures::makeTextPdf(2)).value();
    pdfview::AnnotatingPDFView view;
    view.resize(900, 1100);
    view.setDocument(document);
    view.show();
    QApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < notes; ++i)
        times.push_back(millis([&] {
            view.addProgrammaticNote(QStringLiteral("Check the figure in paragraph %1").arg(i), i % 2);
        }));
    // The first time is kept before sorting loses the order. The median is the element at index 50
    // of the 100 sorted times.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double t : times)
        total += t;
    const QByteArray saved = document->save().value();
    std::printf("%d assistant notes, each added on the calling thread: first %.2f ms, median %.2f ms, "
                "mean %.2f ms, worst %.2f ms; the saved copy %lld bytes\n",
                notes, first, times[times.size() / 2], total / notes, times.back(), qlonglong(saved.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Chooses offscreen only when the caller set no platform, so the program runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Test mode points the standard paths at test locations instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    appearanceFigures();
    inkFigures();
    assistantNoteFigures();
    return 0;
}
