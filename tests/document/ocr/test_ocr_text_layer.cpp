// The OCR text layer: which pages need it, scanned pages rebuilt with invisible text that other readers find
// where the words stand (upright or sideways), one undo step per run, cancelling, failures that change
// nothing, and reading a page's text without changing it.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "ScannedPages.h"
#include "core/UndoManager.h"
#include "document/ocr/DocumentRecognition.h"
#include "document/ocr/OCRTextLayer.h"
#include "document/ocr/OCRTextLayerApplier.h"
#include "document/ocr/PageOCRExtractor.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla::document;
using zepla::platform::UndoManager;

namespace {

// Two lines of text that most tests scan: the first holds "quick", "brown", "fox" and "lazy dog",
// which the checks look for, and the second holds "searchable".
const QStringList sentence = {QStringLiteral("The quick brown fox jumps over the lazy dog"),
                              QStringLiteral("Scanned pages become searchable today")};

// Reads fixture bytes into an editor document. A fixture that does not read stops the whole run
// through qFatal, so it is never reported as a failed check of the code under test.
std::unique_ptr<PDFEditorDocument> documentOf(const QByteArray& bytes) {
    auto result = PDFEditorDocument::read(bytes);
    if (!result)
        qFatal("fixture did not read");
    return std::move(result).value();
}

// A document of scanned pages, and of text pages where `pages` has an empty entry.
std::unique_ptr<PDFEditorDocument> scannedDocument(const QList<scanned::Page>& pages) {
    // Pages are appended in the order of `pages`, so each entry's position is its page index in
    // the result.
    auto pdf = zepla::pdf::Document::createEmpty();
    for (const scanned::Page& page : pages) {
        if (page.lines.isEmpty()) {
            // An entry without lines takes the only page of a one-page text PDF and copies it in
            // at the current end, since pageCount() is the insert position.
            auto text = zepla::pdf::Document::open(fixtures::makeTextPdf(1, "with a text layer")).value();
            pdf->copyPages(*text, {0}, pdf->pageCount());
        } else {
            scanned::append(*pdf, page);
        }
    }
    // The document under test is read back from the saved bytes, not taken from the in-memory
    // builder.
    return documentOf(pdf->save().value());
}

// The words pdftotext finds in saved bytes, with their boxes in points from the top left of the shown page.
struct FoundWord {
    // The word as pdftotext reads it, compared exactly by find().
    QString text;
    // Left and top from xMin and yMin, right and bottom from xMax and yMax, all measured down from
    // the top, so bottom() is the lower edge of the word.
    QRectF box;
};
// Writes the bytes to a temporary folder and runs pdftotext -bbox with "-" as output, so its word
// list arrives on standard output and is read with a regular expression.
std::vector<FoundWord> wordsOf(const QByteArray& bytes) {
    // The temporary folder and its file are removed when the function returns, after the tool has
    // finished.
    QTemporaryDir folder;
    const QString path = writeTestBytes(folder.filePath("saved.pdf"), bytes);
    const ToolRun run = runTool("pdftotext", {"-bbox", path, "-"});
    if (run.exitCode != 0)
        qFatal("pdftotext failed");
    std::vector<FoundWord> words;
    // Static, so the pattern is compiled once. The number groups take only digits and dots, so a
    // word with a minus sign in a coordinate does not match and is left out.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (const auto& m : word.globalMatch(QString::fromUtf8(run.out))) {
        // For example, yMin 88 and yMax 100 give a box whose top() is 88 and bottom() is 100.
        const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        words.push_back({m.captured(5), box});
    }
    return words;
}

// Returns the first word whose text matches exactly, so "dog." with its full stop would not match
// "dog". The pointer points into `words` and is valid only while that vector lives; nullptr means
// the word is absent.
const FoundWord* find(const std::vector<FoundWord>& words, const QString& text) {
    for (const FoundWord& w : words) {
        if (w.text == text)
            return &w;
    }
    return nullptr;
}

// What pdfimages tells of each picture of saved bytes, object numbers left out: page, size in pixels,
// colour, components, bits, encoding and stored bytes.
QStringList picturesOf(const QByteArray& bytes) {
    QTemporaryDir folder;
    const ToolRun run = runTool("pdfimages", {"-list", writeTestBytes(folder.filePath("f.pdf"), bytes)});
    if (run.exitCode != 0)
        qFatal("pdfimages failed");
    QStringList pictures;
    // mid(2) skips the two header lines of pdfimages -list: the column titles and the row of
    // dashes.
    for (const QString& line : QString::fromUtf8(run.out).split('\n').mid(2)) {
        // simplified() collapses runs of spaces, so split(' ') gives one entry per column.
        const QStringList f = line.simplified().split(' ');
        // Shorter lines, such as the empty last line, are skipped. The fields kept are page, type,
        // width, height, colour, components, bits, encoding and size. The picture number,
        // interpolation, object and generation numbers and resolutions are dropped, so renumbering
        // objects on save does not make equal pictures differ.
        if (f.size() >= 15)
            pictures << QStringList{f[0], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[14]}.join(' ');
    }
    return pictures;
}

// The share of pixels dark in `after` that were light in `before`: what a page shows beyond its scan.
double newlyDark(const QImage& before, const QImage& after) {
    // Both images become 8-bit grey. `after` is scaled to the size of `before` so that pixel (x,
    // y) means the same spot in both.
    const QImage a = before.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = after.convertToFormat(QImage::Format_Grayscale8).scaled(a.size());
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.constScanLine(y)[x] > 200 && b.constScanLine(y)[x] < 100;
    }
    // The result is a share of all pixels. On a 612 by 792 render, a share of 0.0002 is about 97
    // pixels.
    return double(count) / (a.width() * a.height());
}

// Scanned pages that share one indirect /Resources dictionary naming every page's picture and a font, as
// generators write them. Each page already has a little invisible text in that font ("Scan 1", too little to
// count as a text layer) under the resource name a new text layer would take first; the last page draws a
// box over its picture, so it is not one picture alone.
QByteArray sharedResourcesScans(const QList<QStringList>& pages) {
    // With `count` pages the objects run from 1 to 3 + 3 × count.
    const int count = int(pages.size());
    // 1 catalog, 2 page tree, 3 resources, then per page: page, contents, picture.
    QByteArray kids, pictures;
    for (int p = 0; p < count; ++p) {
        // Page p is object 4 + 3p, its contents 5 + 3p and its picture 6 + 3p; page 1, for
        // example, uses objects 7, 8 and 9.
        kids += QByteArray::number(4 + 3 * p) + " 0 R ";
        // Every picture is named /Im0, /Im1 and so on in the one shared dictionary, so each page's
        // resources name every page's picture.
        pictures += "/Im" + QByteArray::number(p) + ' ' + QByteArray::number(6 + 3 * p) + " 0 R ";
    }
    // The list order must match the numbering above: catalog, page tree and resources first, then
    // the three objects per page that the loop below appends.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>",
        "<< /Font << /OCR0 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
        "/XObject << " +
            pictures + ">> >>"};
    for (int p = 0; p < count; ++p) {
        // Each page's picture is drawn from that page's lines alone, so each scan shows only its
        // own words.
        const QImage scan = scanned::picture(scanned::Page{pages[p]});
        QByteArray pixels;
        // Rows are copied one by one, `width` bytes each. QImage pads each scanline to a 4-byte
        // boundary, and the stream must hold exactly width × height grey bytes.
        for (int y = 0; y < scan.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(scan.constScanLine(y)), scan.width());
        const QByteArray deflated = qCompress(pixels).mid(4); // zlib data without Qt's length prefix
        // The picture is scaled over the whole 612 by 792 page inside q/Q. Render mode 3 then
        // writes the text invisibly, and the number p + 1 matches the page number from 1 that
        // pageTextOf takes.
        QByteArray content = "q 612 0 0 792 0 0 cm /Im" + QByteArray::number(p) +
                             " Do Q\nBT 3 Tr /OCR0 10 Tf 20 770 Td (Scan " + QByteArray::number(p + 1) +
                             ") Tj ET\n";
        // Only the last page gets this black 30-point square, painted after the picture, so it is
        // the only page that is not a picture alone.
        if (p == count - 1)
            content += "0 0 0 rg 20 20 30 30 re f\n";
        // Every page points to the same object 3 as its /Resources; this sharing is what the test
        // exercises.
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R /Contents " +
                       QByteArray::number(5 + 3 * p) + " 0 R >>"
                << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream"
                << "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(scan.width()) +
                       " /Height " + QByteArray::number(scan.height()) +
                       " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                       QByteArray::number(deflated.size()) + " >>\nstream\n" + deflated + "\nendstream";
    }
    return fixtures::assemblePdf(objects);
}

// The text pdftotext reads on page `page` (from 1) of saved bytes.
QString pageTextOf(const QByteArray& bytes, int page) {
    QTemporaryDir folder;
    const QString path = writeTestBytes(folder.filePath("saved.pdf"), bytes);
    const ToolRun run =
        runTool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"});
    if (run.exitCode != 0)
        qFatal("pdftotext failed");
    return QString::fromUtf8(run.out);
}

// Runs the toolbar's OCR of one page and waits for its outcome.
OCRTextLayerApplier::PageOutcome ocrPage(PDFEditorDocument& document, int index, UndoManager* undo) {
    // Stays empty until the callback fires, which is how the wait below knows the run has ended.
    std::optional<OCRTextLayerApplier::PageOutcome> outcome;
    // The callback is tied to this local object, which lives until the wait is over.
    QObject context;
    OCRTextLayerApplier::applyToCurrentPage(document, index, undo, &context,
                                            [&](OCRTextLayerApplier::PageOutcome o) { outcome = o; });
    // qWaitFor runs the event loop, so a callback delivered through it can arrive. A timeout ends
    // the run through qFatal instead of dereferencing an empty optional.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, testsupport::longWorkGuardMs))
        qFatal("recognition did not end");
    return *outcome;
}

// The text an OCR of one page gave; none when it failed.
std::optional<QString> textOf(const OCRTextLayerApplier::PageOutcome& outcome) {
    // A failed outcome gives none. A successful one gives its own optional text, so a success
    // without text also gives none.
    return outcome ? outcome.value().text : std::nullopt;
}

// A page as a scanner stores it: one grey JPEG picture at `ppi` filling a Letter page, turned `turn` degrees
// clockwise when scanned sideways or upside down (lying on a landscape page then, without /Rotate), with a
// rectangle and a sticky note when `annotated` and a line drawn over the picture when `drawnOver`. The JPEG
// data goes to `jpeg`.
QByteArray scannerPage(const QStringList& lines, int ppi, int turn, bool annotated, bool drawnOver,
                       QByteArray* jpeg) {
    // At 200 ppi the picture is 612 × 200 / 72 by 792 × 200 / 72, which is 1700 by 2200 pixels; at
    // 300 ppi it is 2550 by 3300. Turning by 90 or 270 degrees then swaps width and height.
    QImage picture = scanned::picture(scanned::Page{lines, {72, 100}, 14, 0, 0, 0.002})
                         .scaled(int(612 * ppi / 72.0), int(792 * ppi / 72.0), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation)
                         .transformed(QTransform().rotate(turn));
    // Turns of 90 and 270 degrees make the picture landscape; 0 and 180 keep it portrait.
    const bool sideways = turn % 180 != 0;
    // The JPEG is written straight into `*jpeg` at quality 80, so the caller holds the exact
    // stored bytes to compare against later.
    QBuffer buffer(jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 80);
    // A sideways scan gets a 792 by 612 media box, so the landscape picture fills the page without
    // a /Rotate entry.
    const QByteArray w = sideways ? "792" : "612", h = sideways ? "612" : "792";
    // The cm operator stretches the picture's unit square over the whole page.
    QByteArray content = "q " + w + " 0 0 " + h + " 0 0 cm /Scan Do Q\n";
    // A blue, 4-point-wide line from (60, 60) to (300, 60), drawn after the picture so that it
    // lies over it.
    if (drawnOver)
        content += "0 0 1 RG 4 w 60 60 m 300 60 l S\n";
    // Objects are 1 catalog, 2 page tree, 3 page, 4 picture, 5 square, 6 note and 7 contents.
    // Objects 5 and 6 are always written, but the page lists them in /Annots only when `annotated`
    // is set.
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + ' ' + h +
            "] /Resources << /XObject << /Scan 4 0 R >> >> /Contents 7 0 R" +
            (annotated ? QByteArray(" /Annots [5 0 R 6 0 R]") : QByteArray()) + " >>",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(picture.width()) + " /Height " +
            QByteArray::number(picture.height()) +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length " +
            QByteArray::number(jpeg->size()) + " >>\nstream\n" + *jpeg + "\nendstream",
        "<< /Type /Annot /Subtype /Square /Rect [100 300 300 400] /C [1 0 0] /Border [0 0 3] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [500 700 520 720] /Contents (Remember the lazy dog) /Name "
        "/Comment /P 3 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

// The stored bytes of each picture of saved bytes, as qpdf gives them.
QList<QByteArray> pictureBytesOf(const QByteArray& bytes) {
    // Unlike picturesOf, this gives the encoded bytes themselves, so a picture can be compared
    // byte for byte with what was put in.
    QTemporaryDir folder;
    const QString path = writeTestBytes(folder.filePath("f.pdf"), bytes);
    const ToolRun list = runTool("pdfimages", {"-list", path});
    QList<QByteArray> pictures;
    for (const QString& line : QString::fromUtf8(list.out).split('\n').mid(2)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() < 15)
            continue;
        // Field 10 of pdfimages -list is the picture's object number. With --raw-stream-data, qpdf
        // prints the stream still encoded, so JPEG data comes out as JPEG.
        const ToolRun raw = runTool("qpdf", {"--show-object=" + f[10], "--raw-stream-data", path});
        if (raw.exitCode != 0)
            qFatal("qpdf failed: %s", raw.report.constData());
        pictures << raw.out;
    }
    return pictures;
}

DocumentRecognition::Outcome runDocument(DocumentRecognition& run) {
    // Stays empty until the run emits finished.
    std::optional<DocumentRecognition::Outcome> outcome;
    // Connected before start() so that a finished signal emitted during start() is not missed.
    QObject::connect(&run, &DocumentRecognition::finished, [&](const auto& o) { outcome = o; });
    run.start();
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, testsupport::longWorkGuardMs))
        qFatal("recognition did not end");
    return *outcome;
}

} // namespace

// Each behaviour has its own slot; slots ending in _data supply the rows that QFETCH reads in the
// slot of the same name.
class TestOCRTextLayer : public QObject {
    Q_OBJECT

private slots:
    // The rows sit either side of the threshold: 19 characters count as no text and 20 as text.
    // The spaces around the third row's 19 characters are not counted.
    void pagesNeedOCRBelowTwentyVisibleCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasText");
        QTest::newRow("19 characters") << "abcdefghijklmnopqrs" << false;
        QTest::newRow("20 characters") << "abcdefghijklmnopqrst" << true;
        QTest::newRow("19 inside spaces") << "   abcdefghijklmnopqrs   " << false;
    }
    void pagesNeedOCRBelowTwentyVisibleCharacters() {
        QFETCH(QString, text);
        QFETCH(bool, hasText);
        // A one-page PDF with the row's text as its only content.
        auto pdf = zepla::pdf::Document::open(fixtures::makePdf({{fixtures::PageSpec{text}}})).value();
        QCOMPARE(OCRTextLayerApplier::pageAlreadyHasText(*pdf, 0), hasText);
        // The only page needs OCR exactly when it has no text layer, so the list is empty exactly
        // when `hasText` is true.
        QCOMPARE(OCRTextLayerApplier::pagesNeedingOCR(*pdf).empty(), hasText);
    }

    void scannedPageGetsInvisibleTextWhereTheWordsStand() {
        auto document = scannedDocument({{sentence}});
        // The page handle is kept so the check after undo can show that the very same page is
        // back.
        const zepla::pdf::PageHandle scan = document->pdfDocument()->page(0);
        // A render taken before OCR, the reference for how the page must still look afterwards.
        const QImage scanPicture = document->pdfDocument()->render(0, 1).value();
        UndoManager undo;
        const auto outcome = ocrPage(*document, 0, &undo);
        // The failure message is the outcome's error, or an empty string when the outcome
        // succeeded.
        QVERIFY2(outcome.ok(), qPrintable(outcome ? QString() : outcome.error()));
        const std::optional<QString> text = outcome.value().text;
        QVERIFY2(text && text->contains("quick brown fox"), qPrintable(text.value_or("")));
        // A line break shows that the two scanned lines come back as separate lines.
        QVERIFY(text->contains('\n'));

        const QByteArray saved = document->pdfDocument()->save().value();
        // Only when ZEPLA_SCREENSHOT_DIR is set, the saved PDF is also written there so it can be
        // inspected.
        if (const QString folder = qEnvironmentVariable("ZEPLA_SCREENSHOT_DIR"); !folder.isEmpty())
            writeTestBytes(folder + QStringLiteral("/ocr-page.pdf"), saved);
        const auto words = wordsOf(saved);
        const FoundWord* quick = find(words, "quick");
        QVERIFY(quick && find(words, "searchable"));
        // "The quick" starts at 72 points with its baseline 100 points down: "quick" sits right of it.
        QVERIFY2(quick->box.left() > 90 && quick->box.left() < 150,
                 qPrintable(QString::number(quick->box.left())));
        // Within 10 points of 100, pdftotext's lower edge of "quick" lies on the first line's
        // baseline.
        QVERIFY2(std::abs(quick->box.bottom() - 100) < 10, qPrintable(QString::number(quick->box.bottom())));
        // Every recognised character stands on the baseline of its line in the picture (100 and 122.4 points
        // down the 792-point page), within a point: a selection or a search mark sits on the words.
        int placed = 0;
        const zepla::pdf::StructuredText layer = document->pdfDocument()->structuredText(0).value();
        for (const zepla::pdf::TextBlock& block : layer.blocks)
            for (const zepla::pdf::TextLine& line : block.lines)
                for (const zepla::pdf::TextChar& c : line.chars) {
                    // The origin's y is measured up from the bottom of the 792-point page, so 792
                    // − y is the distance down from the top.
                    const qreal down = 792 - c.origin.y();
                    // Each character is checked against the nearer of the two baselines, which are
                    // 22.4 points apart. A character whose origin y is 692.3 stands 99.7 points
                    // down, is matched to 100 and passes.
                    const qreal baseline = std::abs(down - 100) < std::abs(down - 122.4) ? 100 : 122.4;
                    QVERIFY2(std::abs(down - baseline) < 1,
                             qPrintable(QStringLiteral("U+%1 stands %2 points down, its line's baseline %3")
                                            .arg(QString::number(uint(c.character), 16))
                                            .arg(down)
                                            .arg(baseline)));
                    ++placed;
                }
        // More than 40 characters must have been checked, so the loop cannot pass because it found
        // little or no text.
        QVERIFY(placed > 40);
        // The text is invisible: the page looks as the scan did.
        QVERIFY2(newlyDark(scanPicture, document->pdfDocument()->render(0, 1).value()) < 0.0002,
                 "the rebuilt page shows more than the scan");

        // Queued events are handled before undoing, so anything the run still has pending is done
        // first.
        QCoreApplication::processEvents();
        undo.undo();
        // Undo puts back the very same page handle, and redo puts in a different page.
        QCOMPARE(document->pdfDocument()->page(0), scan);
        undo.redo();
        QVERIFY(document->pdfDocument()->page(0) != scan);
        // After redo the page counts as having text, so it is not offered for OCR again.
        QVERIFY(OCRTextLayerApplier::pageAlreadyHasText(*document->pdfDocument(), 0));
    }

    void pageWithTextGivesItsTextAndChangesNothing() {
        // The text has more than 20 visible characters, so the page already has text and only
        // needs reading.
        auto document =
            documentOf(fixtures::makePdf({{fixtures::PageSpec{"   Twenty-one characters here  \n"}}}));
        const zepla::pdf::PageHandle page = document->pdfDocument()->page(0);
        UndoManager undo;
        // The text comes back without the surrounding spaces and the line break.
        QCOMPARE(textOf(ocrPage(*document, 0, &undo)).value_or("none"),
                 QString("Twenty-one characters here"));
        // Reading an existing layer adds no undo step and leaves the same page handle in place.
        QVERIFY(!undo.canUndo());
        QCOMPARE(document->pdfDocument()->page(0), page);
        // Index 1 is past the only page, so the outcome carries no text.
        QVERIFY(!textOf(ocrPage(*document, 1, &undo)));
    }

    void sidewaysScanKeepsItsRotationAndCropBox() {
        scanned::Page sideways{sentence};
        sideways.rotation = 90;
        sideways.cropInset = 20;
        auto document = scannedDocument({sideways});
        const auto before = document->pdfDocument()->geometry(0).value();

        // A null undo manager: the page is recognised and changed without an undo step.
        const std::optional<QString> text = textOf(ocrPage(*document, 0, nullptr));
        QVERIFY2(text && text->contains("quick brown fox"), qPrintable(text.value_or("")));
        const auto after = document->pdfDocument()->geometry(0).value();
        // Rotation, crop box and media box are all unchanged: the layer is added to the turned
        // page without turning it back.
        QCOMPARE(after.rotation, 90);
        QCOMPARE(after.cropBox, before.cropBox);
        QCOMPARE(after.mediaBox, before.mediaBox);
        // Shown upright: pdftotext places "quick" where it stands on the turned page (measured, as pdftotext
        // does, from the media box).
        const auto words = wordsOf(document->pdfDocument()->save().value());
        const FoundWord* quick = find(words, "quick");
        QVERIFY(quick);
        // The same bounds as for the upright page: the word is placed where it is seen once the
        // page is shown turned.
        QVERIFY2(quick->box.left() > 90 && quick->box.left() < 150,
                 qPrintable(QString::number(quick->box.left())));
        QVERIFY2(std::abs(quick->box.bottom() - 100) < 10, qPrintable(QString::number(quick->box.bottom())));
    }

    void documentRunIsOneUndoStepInPageOrder() {
        // Four pages: a scan, a text page from the empty entry, and two more scans, so three pages
        // need OCR.
        auto document =
            scannedDocument({{sentence}, {}, {{"The second scanned page"}}, {{"The third scanned page"}}});
        UndoManager undo;
        std::vector<zepla::pdf::PageHandle> before;
        for (int i = 0; i < 4; ++i)
            before.push_back(document->pdfDocument()->page(i));
        DocumentRecognition run(*document, &undo);
        // The spy is in place before the run starts, so it records the first progress report.
        QSignalSpy progress(&run, &DocumentRecognition::progressed);
        const auto outcome = runDocument(run);
        QCOMPARE(outcome.pagesWithTextLayer, 3);
        QCOMPARE(outcome.pagesFailed, 0);
        // Progress reports (done, total): the total is the 3 pages that need OCR, not the 4 pages
        // of the document, and reports start at 0 done.
        QCOMPARE(progress.first(), QVariantList({0, 3}));
        QCOMPARE(progress.last(), QVariantList({3, 3}));
        // The text page keeps its handle: it was never rebuilt.
        QCOMPARE(document->pdfDocument()->page(1), before[1]);
        const QString text = document->pdfDocument()->pageText(3).value();
        QVERIFY2(text.contains("third scanned"), qPrintable(text));

        // Nothing is left to do: a page that got its layer is never layered twice.
        QVERIFY(OCRTextLayerApplier::pagesNeedingOCR(*document->pdfDocument()).empty());
        // Queued events are handled first, so the run's single undo step has been registered.
        QCoreApplication::processEvents();
        // That one step takes all three rebuilt pages back at once.
        undo.undo();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(document->pdfDocument()->page(i), before[i]);
        undo.redo();
        QCOMPARE(OCRTextLayerApplier::pagesNeedingOCR(*document->pdfDocument()).size(), std::size_t(0));
        // Undoing again after the redo again restores the original last page.
        undo.undo();
        QCOMPARE(document->pdfDocument()->page(3), before[3]);
    }

    void scansKeepTheirPicturesAndSize_data() {
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("cropInset");
        QTest::newRow("pixels, upright") << false << 0 << 0.0;
        // The second row also turns the pages and crops them, so stored pictures must survive a
        // rotated page with a crop box.
        QTest::newRow("JPEG, sideways and cropped") << true << 90 << 20.0;
    }
    void scansKeepTheirPicturesAndSize() {
        QFETCH(bool, jpeg);
        QFETCH(int, rotation);
        QFETCH(double, cropInset);
        QList<scanned::Page> pages;
        // Both pages share the sentence lines but start with a different first line, so "second"
        // can only come from the second page.
        for (const char* first : {"The first scanned page", "The second scanned page"}) {
            scanned::Page page{QStringList{first} + sentence};
            page.jpeg = jpeg;
            page.rotation = rotation;
            page.cropInset = cropInset;
            page.noise = 0.003;
            pages << page;
        }
        auto document = scannedDocument(pages);
        // The document saved before OCR is the reference for its pictures and its size.
        const QByteArray original = document->pdfDocument()->save().value();
        const auto geometry = document->pdfDocument()->geometry(1).value();
        UndoManager undo;
        DocumentRecognition run(*document, &undo);
        QCOMPARE(runDocument(run).pagesWithTextLayer, 2);

        const QByteArray saved = document->pdfDocument()->save().value();
        const QStringList before = picturesOf(original);
        QCOMPARE(before.size(), 2);
        // pdfimages reports the encoding as "jpeg" for JPEG data and "image" for plain pixels, so
        // the fixture is known to hold the kind of picture the row asks for.
        QVERIFY2(before.first().contains(jpeg ? " jpeg " : " image "), qPrintable(before.first()));
        // The same page, size, colour, bits, encoding and stored size mean that no picture was
        // re-encoded or resampled.
        QCOMPARE(picturesOf(saved), before);
        // At most 5 per cent larger: a 200,000-byte original may grow to 210,000 bytes.
        QVERIFY2(saved.size() <= original.size() * 1.05,
                 qPrintable(QString("%1 -> %2 bytes").arg(original.size()).arg(saved.size())));
        const auto after = document->pdfDocument()->geometry(1).value();
        QCOMPARE(after.rotation, geometry.rotation);
        QCOMPARE(after.cropBox, geometry.cropBox);
        QVERIFY(find(wordsOf(saved), "second"));
        QTemporaryDir folder;
        // qpdf --check exits with 0 when the file's structure passes its checks.
        QCOMPARE(runTool("qpdf", {"--check", writeTestBytes(folder.filePath("saved.pdf"), saved)}).exitCode,
                 0);

        // Undo puts the scans back untouched.
        QCoreApplication::processEvents();
        undo.undo();
        QCOMPARE(picturesOf(document->pdfDocument()->save().value()), before);
        // After undo, the second page no longer counts as having text.
        QVERIFY(!OCRTextLayerApplier::pageAlreadyHasText(*document->pdfDocument(), 1));
    }

    void scanKeepsItsPictureAndAnnotations_data() {
        QTest::addColumn<bool>("drawnOver");
        QTest::newRow("one picture: kept as it is") << false;
        QTest::newRow("a line drawn over it: redrawn at its own resolution") << true;
    }
    void scanKeepsItsPictureAndAnnotations() {
        QFETCH(bool, drawnOver);
        QByteArray jpeg;
        // A 200-ppi scan that is upright and carries both annotations; only the drawn line depends
        // on the row. `jpeg` receives the stored bytes.
        auto document = documentOf(scannerPage(sentence, 200, 0, true, drawnOver, &jpeg));
        const QByteArray original = document->pdfDocument()->save().value();
        // A render taken before OCR, the reference for the look of the page afterwards.
        const QImage look = document->pdfDocument()->render(0, 1).value();
        UndoManager undo;
        DocumentRecognition run(*document, &undo);
        const auto outcome = runDocument(run);
        QCOMPARE(outcome.pagesWithTextLayer, 1);

        const QByteArray saved = document->pdfDocument()->save().value();
        const QStringList pictures = picturesOf(saved);
        QCOMPARE(pictures.size(), 1);
        if (drawnOver) {
            // The page shows the picture and the line as one picture at the scan's 200 ppi, and says so.
            QVERIFY2(pictures.first().startsWith("1 image 1700 2200 "), qPrintable(pictures.first()));
            // Exactly one notice tells of the redraw and names the resolution used.
            QCOMPARE(outcome.notices.size(), 1);
            QVERIFY2(outcome.notices.first().contains("200 ppi"), qPrintable(outcome.notices.first()));
        } else {
            // The scan is the very same picture: size, colour, encoding and bytes.
            QCOMPARE(pictures, picturesOf(original));
            QVERIFY2(pictures.first().contains("gray") && pictures.first().contains(" jpeg "),
                     qPrintable(pictures.first()));
            // The stored stream equals the JPEG that scannerPage wrote, byte for byte.
            QCOMPARE(pictureBytesOf(saved), QList<QByteArray>{jpeg});
            QVERIFY(outcome.notices.isEmpty());
        }
        // The rectangle and the note are annotations still, the note with its text, in the saved file.
        auto reopened = zepla::pdf::Document::open(saved).value();
        // Read from the saved bytes, so the annotations are shown to survive saving.
        const auto annotations = reopened->annotations(0).value();
        QStringList kinds;
        for (const auto& annotation : annotations)
            kinds << annotation.subtype + ':' + annotation.contents;
        QCOMPARE(kinds, QStringList({"Square:", "Text:Remember the lazy dog"}));
        QVERIFY(find(wordsOf(saved), "quick"));
        // The invisible layer lies under what the page shows, and the page looks as it did.
        QVERIFY2(newlyDark(look, document->pdfDocument()->render(0, 1).value()) < 0.001,
                 "the rebuilt page shows more than the scan");
        QTemporaryDir folder;
        const ToolRun check =
            runTool("qpdf", {"--check", writeTestBytes(folder.filePath("saved.pdf"), saved)});
        QVERIFY2(check.exitCode == 0, check.report.constData());

        QCoreApplication::processEvents();
        undo.undo();
        // `reopened` still holds the OCR result, so undo must leave the same number of annotations
        // on the page.
        QCOMPARE(reopened->annotations(0).value().size(),
                 document->pdfDocument()->annotations(0).value().size());
        QCOMPARE(picturesOf(document->pdfDocument()->save().value()), picturesOf(original));
    }

    // A page scanned sideways, with no /Rotate to turn it: the layer is written for the words upright, so
    // poppler and MuPDF read it in order, as many words as the tesseract command reads of the page. (Poppler
    // gives the lines of text running upwards last line first, as it does for tesseract's own PDF: there each
    // line is read in order.)
    void sidewaysScanLayerReadsInOrder_data() {
        // Both directions of sideways scanning, each without /Rotate.
        QTest::addColumn<int>("turn");
        QTest::newRow("turned clockwise") << 90;
        QTest::newRow("turned counterclockwise") << 270;
    }
    void sidewaysScanLayerReadsInOrder() {
        QFETCH(int, turn);
        const QStringList lines = {QStringLiteral("Orientation matters when pages arrive sideways"),
                                   QStringLiteral("The quick brown fox jumps over the lazy dog"),
                                   QStringLiteral("Every scanned line should read in order")};
        // The 22 words of the three lines in reading order.
        const QStringList words = lines.join(' ').split(' ');
        QByteArray jpeg;
        // A 300-ppi scan with no annotations and nothing drawn over it.
        auto document = documentOf(scannerPage(lines, 300, turn, false, false, &jpeg));
        DocumentRecognition run(*document, nullptr);
        const auto outcome = runDocument(run);
        // The first error is shown when the page got no layer.
        QVERIFY2(outcome.pagesWithTextLayer == 1, qPrintable(outcome.firstError));

        QTemporaryDir folder;
        const QString picture = writeTestBytes(folder.filePath("scan.jpg"), jpeg);
        // Tesseract reads the sideways JPEG itself, with page segmentation mode 1, which includes
        // orientation detection.
        const ToolRun tesseract = runTool("tesseract", {picture, "-", "--psm", "1"});
        QVERIFY2(tesseract.exitCode == 0, tesseract.report.constData());
        // The word count that tesseract reaches on its own is the baseline the layer is measured
        // against.
        const int theirs = OCRTextLayer::wordsInOrder(words, QString::fromUtf8(tesseract.out));
        // Tesseract must read at least half the words, 11 of 22; otherwise the picture itself is
        // too hard for the comparison to mean anything.
        QVERIFY2(theirs >= words.size() / 2, tesseract.out.constData());

        const QString saved =
            writeTestBytes(folder.filePath("saved.pdf"), document->pdfDocument()->save().value());
        // Poppler through pdftotext and MuPDF through mutool's text output, both written to
        // standard output.
        const ToolRun poppler = runTool("pdftotext", {saved, "-"});
        const ToolRun mupdf = runTool("mutool", {"draw", "-F", "txt", "-o", "-", saved});
        for (const ToolRun& reader : {poppler, mupdf}) {
            QVERIFY2(reader.exitCode == 0, reader.report.constData());
            int ours = 0;
            // MuPDF is checked on all words as one sequence. Poppler is checked line by line, so
            // lines that come back in reverse order still count.
            if (&reader == &mupdf) {
                ours = OCRTextLayer::wordsInOrder(words, QString::fromUtf8(reader.out));
            } else {
                for (const QString& line : lines)
                    ours += OCRTextLayer::wordsInOrder(line.split(' '), QString::fromUtf8(reader.out));
            }
            // The layer must read at least 90 per cent of tesseract's words: when tesseract reads
            // 20, a reader must find 18.
            QVERIFY2(ours >= 0.9 * theirs, qPrintable(QString("%1 of %2 words, tesseract %3: %4")
                                                          .arg(ours)
                                                          .arg(words.size())
                                                          .arg(theirs)
                                                          .arg(QString::fromUtf8(reader.out))));
        }
    }

    void pagesSharingOneResourcesDictionaryEachKeepTheirOwnText_data() {
        QTest::addColumn<QString>("how");
        // The three rows reach the layer through the document run, the one-page toolbar run, and
        // the text layer writer called directly.
        QTest::newRow("whole document") << "document";
        QTest::newRow("one page at a time") << "page";
        QTest::newRow("text layer writer alone") << "writer";
    }
    void pagesSharingOneResourcesDictionaryEachKeepTheirOwnText() {
        QFETCH(QString, how);
        // Each page gets a word of its own that must show up on that page and on no other.
        const QStringList own = {"rivers", "harbours", "orchards"};
        QList<QStringList> lines;
        for (const QString& word : own)
            lines << QStringList{QStringLiteral("This page speaks of %1 and nothing else").arg(word),
                                 sentence[1]};
        auto document = documentOf(sharedResourcesScans(lines));
        zepla::pdf::Document& pdf = *document->pdfDocument();
        // All three pages need OCR, because "Scan N" is too short to count as a text layer.
        QCOMPARE(OCRTextLayerApplier::pagesNeedingOCR(pdf).size(), std::size_t(3));
        if (how == "document") {
            DocumentRecognition run(*document, nullptr);
            QCOMPARE(runDocument(run).pagesWithTextLayer, 3);
        } else if (how == "page") {
            // Each page goes through the one-page path; a page without text fails the check.
            for (int page = 0; page < 3; ++page)
                QVERIFY(textOf(ocrPage(*document, page, nullptr)));
        } else {
            // The writer alone, without recognition: one line per page holding its own word, in a
            // box given in pixels of a 300-dpi render.
            for (int page = 0; page < 3; ++page) {
                const zepla::ocr::Line line{
                    own[page], QRect(300, 300, 400, 50), {{own[page], QRect(300, 300, 400, 50)}}};
                // At 300 dpi there are 300 / 72 pixels per point; inverting the page-to-image
                // transform turns pixel boxes into page points.
                const QTransform toPage = pdf.geometry(page).value().pageToImage(300.0 / 72).inverted();
                QVERIFY(zepla::pdf::addInvisibleText(pdf, page, OCRTextLayer::runs({line}, toPage)));
            }
        }

        const QByteArray saved = pdf.save().value();
        // Reading each page separately shows that pages sharing one resources dictionary do not
        // pick up one another's layer.
        for (int page = 0; page < 3; ++page) {
            const QString text = pageTextOf(saved, page + 1);
            for (int other = 0; other < 3; ++other)
                QVERIFY2(text.contains(own[other]) == (other == page),
                         qPrintable(QString("page %1: %2").arg(page + 1).arg(text)));
            // The text a page had stays readable, but on the last page, which is redrawn as a picture.
            if (page < 2 || how == "writer")
                QVERIFY2(text.contains(QString("Scan %1").arg(page + 1)),
                         qPrintable(QString("page %1: %2").arg(page + 1).arg(text)));
        }
        QTemporaryDir folder;
        const ToolRun check =
            runTool("qpdf", {"--check", writeTestBytes(folder.filePath("saved.pdf"), saved)});
        // The file still passes qpdf's structure check after all three pages were changed.
        QVERIFY2(check.exitCode == 0, check.out.constData());
    }

    // A page whose drawing leaves its coordinates scaled (no q/Q around a cm, as some scanners write): the
    // text is still laid where the words stand, and so is a second layer added later.
    void textLandsInPlaceOnAPageThatLeavesItsCoordinatesChanged() {
        // Without q/Q around the cm, the doubled scale is still in effect when the content stream
        // ends.
        const QByteArray content = "2 0 0 2 0 0 cm 0 0 m 20 20 l S";
        auto document = documentOf(fixtures::assemblePdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        }));
        zepla::pdf::Document& pdf = *document->pdfDocument();
        // This converts pixels of a 300-dpi render to page points, 300 / 72 pixels to the point.
        const QTransform toPage = pdf.geometry(0).value().pageToImage(300.0 / 72).inverted();
        // At 300 dpi: 300 px is 72 points from the left and from the top, 900 px is 216 points.
        for (const auto& [word, y] :
             {std::pair{QStringLiteral("Meridian"), 300}, {QStringLiteral("Tropic"), 900}}) {
            // Each word gets its own call, so the second layer is added to a page that already
            // holds the first.
            const zepla::ocr::Line line{word, QRect(300, y, 400, 50), {{word, QRect(300, y, 400, 50)}}};
            QVERIFY(zepla::pdf::addInvisibleText(pdf, 0, OCRTextLayer::runs({line}, toPage)));
        }
        const auto words = wordsOf(pdf.save().value());
        for (const auto& [word, top] :
             {std::pair{QStringLiteral("Meridian"), 72.0}, {QStringLiteral("Tropic"), 216.0}}) {
            const FoundWord* found = find(words, word);
            QVERIFY2(found, qPrintable(word));
            QVERIFY2(
                std::abs(found->box.left() - 72) < 4 && std::abs(found->box.top() - top) < 6,
                qPrintable(QString("%1 at %2, %3").arg(word).arg(found->box.left()).arg(found->box.top())));
        }
    }

    void pageThatIsNotOnePictureIsRedrawnWithWhatItShows() {
        // A single "x" is far below the text threshold, so the page needs OCR. The filled black
        // rectangle covers 100 to 300 points across and 100 to 150 points up.
        fixtures::PageSpec drawn{"x"};
        drawn.drawing = "0 0 0 rg 100 100 200 50 re f\n";
        auto document = documentOf(fixtures::makePdf({{drawn}}));
        // There is no picture before the run: the page is drawn, not scanned.
        QVERIFY(picturesOf(document->pdfDocument()->save().value()).isEmpty());
        DocumentRecognition run(*document, nullptr);
        QCOMPARE(runDocument(run).pagesWithTextLayer, 1);
        const QStringList pictures = picturesOf(document->pdfDocument()->save().value());
        QCOMPARE(pictures.size(), 1);
        // 1224 by 1584 pixels is twice the 612 by 792 page, so the page is redrawn as one picture
        // at 144 ppi.
        QVERIFY2(pictures.first().startsWith("1 image 1224 1584 "), qPrintable(pictures.first()));
        const QImage shown = document->pdfDocument()->render(0, 1).value();
        // 125 points up is 667 pixels down on a render at one pixel per point, inside the
        // rectangle, which must still show black.
        QCOMPARE(qGray(shown.pixel(200, 792 - 125)), 0);
    }

    void documentWithTextEverywhereRegistersNothing() {
        // Two pages with enough text each, so no page needs OCR.
        auto document = documentOf(fixtures::makeTextPdf(2, "and enough words to count as text"));
        UndoManager undo;
        DocumentRecognition run(*document, &undo);
        const auto outcome = runDocument(run);
        QCOMPARE(outcome.pagesWithTextLayer, 0);
        // Nothing to do means no undo step is registered.
        QVERIFY(!undo.canUndo());
    }

    void cancellingAppliesNothing() {
        // Two scans, so work is still outstanding when cancel comes.
        auto document = scannedDocument({{sentence}, {sentence}});
        const zepla::pdf::PageHandle first = document->pdfDocument()->page(0);
        UndoManager undo;
        DocumentRecognition run(*document, &undo);
        std::optional<DocumentRecognition::Outcome> outcome;
        // Connected before start() so that no finished signal is missed.
        connect(&run, &DocumentRecognition::finished, [&](const auto& o) { outcome = o; });
        run.start();
        // start() returns while recognition is still in progress.
        QVERIFY(run.isRunning());
        // The outcome is set as soon as cancel() returns, without waiting for the event loop:
        // cancelling reports at once.
        run.cancel();
        QVERIFY(outcome && outcome->cancelled);
        QCOMPARE(outcome->pagesWithTextLayer, 0);
        // Workers that were still reading deliver nothing afterwards.
        QTest::qWait(200);
        recognitionPool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(document->pdfDocument()->page(0), first);
        QVERIFY(!undo.canUndo());
    }

    void pagesAreSwappedInAsTheyFinishAndCancelKeepsThemAsOneStep() {
        auto document = scannedDocument({{sentence}, {sentence}, {sentence}});
        std::vector<zepla::pdf::PageHandle> before;
        for (int i = 0; i < 3; ++i)
            before.push_back(document->pdfDocument()->page(i));
        UndoManager undo;
        DocumentRecognition run(*document, &undo);
        std::size_t leftAtFirstPage = 0;
        // The handler runs when the first page is done and cancels the run from inside the
        // progress report.
        connect(&run, &DocumentRecognition::progressed, [&](int done, int) {
            if (done != 1)
                return;
            // At that point one page has been swapped in and the other two still need OCR.
            leftAtFirstPage = OCRTextLayerApplier::pagesNeedingOCR(*document->pdfDocument()).size();
            // Pages are swapped in as they finish, but no undo step exists yet while the run goes
            // on.
            QVERIFY(!undo.canUndo());
            run.cancel();
        });
        const auto outcome = runDocument(run);
        QVERIFY(outcome.cancelled);
        // Cancelling keeps the page that had already finished.
        QCOMPARE(outcome.pagesWithTextLayer, 1);
        QCOMPARE(leftAtFirstPage, std::size_t(2));
        // Workers still reading when Cancel came change nothing afterwards.
        recognitionPool().waitForDone();
        QCoreApplication::processEvents();
        // Results that arrive after cancel leave the remaining two pages untouched.
        QCOMPARE(OCRTextLayerApplier::pagesNeedingOCR(*document->pdfDocument()).size(), std::size_t(2));
        QCoreApplication::processEvents();
        // The kept page forms one undo step; undoing it restores all three original handles and
        // leaves nothing more to undo.
        QVERIFY(undo.canUndo());
        undo.undo();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(document->pdfDocument()->page(i), before[i]);
        QVERIFY(!undo.canUndo());
    }

    void missingLanguageDataIsReportedAndChangesNothing() {
        QTemporaryDir empty;
        // An empty folder as TESSDATA_PREFIX leaves tesseract without language data. The variable
        // is unset before any check runs, so a failing check cannot leave it set for later tests.
        qputenv("TESSDATA_PREFIX", empty.path().toUtf8());
        auto document = scannedDocument({{sentence}});
        const zepla::pdf::PageHandle scan = document->pdfDocument()->page(0);
        UndoManager undo;
        const auto outcome = ocrPage(*document, 0, &undo);
        DocumentRecognition run(*document, &undo);
        const auto whole = runDocument(run);
        qunsetenv("TESSDATA_PREFIX");
        QVERIFY(!outcome.ok());
        // The error names tesseract-ocr-eng, the language data that is missing.
        QVERIFY2(outcome.error().contains("tesseract-ocr-eng"), qPrintable(outcome.error()));
        QCOMPARE(whole.pagesWithTextLayer, 0);
        // The only scan is counted as failed, and its first error says the data is not installed.
        QCOMPARE(whole.pagesFailed, 1);
        QVERIFY(whole.firstError.contains("not installed"));
        QCOMPARE(document->pdfDocument()->page(0), scan);
        QVERIFY(!undo.canUndo());
    }

    void invisibleTextKeepsCharactersBeyondLatin() {
        // A blank page to receive the invisible text.
        auto pdf = zepla::pdf::Document::open(fixtures::makePdf({{fixtures::PageSpec{}}})).value();
        const QString greek = QString::fromUtf8("Καλημέρα");
        const QString russian = QString::fromUtf8("Привет");
        // One line of two words, each with its own box in pixels of a 300-dpi render.
        zepla::ocr::Line line{greek + ' ' + russian,
                              QRect(100, 100, 500, 50),
                              {{greek, QRect(100, 100, 250, 50)}, {russian, QRect(380, 100, 220, 50)}}};
        // Pixels of a 300-dpi render to page space.
        const QTransform toPage = pdf->geometry(0).value().pageToImage(300.0 / 72).inverted();
        QVERIFY(zepla::pdf::addInvisibleText(*pdf, 0, OCRTextLayer::runs({line}, toPage)));
        const auto words = wordsOf(pdf->save().value());
        // pdftotext reads both words back unchanged, Greek and Cyrillic letters included.
        QVERIFY(find(words, greek));
        QVERIFY(find(words, russian));
        // A line without height adds nothing.
        line.box.setHeight(0);
        // A line box of zero height gives no runs at all.
        QVERIFY(OCRTextLayer::runs({line}, toPage).empty());
    }

    void extractorReadsWithoutChangingAndFindsNothingOnBlankPages() {
        // A scan of the sentence lines, and a scan whose only line is a space.
        auto document = scannedDocument({{sentence}, {{" "}}});
        // The revision is taken before any reading, so an unchanged revision afterwards shows that
        // nothing was written.
        const quint64 revision = document->pdfDocument()->revision();
        QObject context;
        std::vector<std::optional<QString>> texts;
        // Page 5 is past the two pages of the document, and it still gets a callback.
        for (int page : {0, 1, 5})
            PageOCRExtractor::recognizeText(*document->pdfDocument(), page, &context,
                                            [&](std::optional<QString> text) { texts.push_back(text); });
        // One callback per request, including the blank page and the missing one.
        QVERIFY(QTest::qWaitFor([&] { return texts.size() == 3; }, testsupport::longWorkGuardMs));
        int found = 0;
        for (const auto& text : texts)
            found += text && text->contains("lazy dog");
        // Only the scan of the sentence lines gives text, and the order of callbacks is not relied
        // on.
        QCOMPARE(found, 1);
        // The blank scan and the missing page both give none.
        QCOMPARE(std::count(texts.begin(), texts.end(), std::nullopt), 2);
        QCOMPARE(document->pdfDocument()->revision(), revision);
    }
};

// QTEST_MAIN provides main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestOCRTextLayer)
#include "test_ocr_text_layer.moc"
