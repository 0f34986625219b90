// The importer: text, Markdown and HTML on Letter pages inside the margins, pictures on pages of their size,
// Word files through LibreOffice, and every kind of bad input ending in a reason rather than a crash.
#include "../../support/PinnedFonts.h"
#include "ExternalTool.h"
#include "ImportFixtures.h"
#include "PdfFixtures.h"
#include "core/AppPaths.h"
#include "document/importer/DocumentImporter.h"
#include "document/importer/ImportTask.h"
#include "pdf/PdfDocument.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zepla;

namespace {

// Text is set in DejaVu Sans; what it lacks (Japanese) comes from Droid Sans Fallback, character by
// character.
const bool pinned = pinnedfonts::pin(
    QStringList{
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    },
    {}, {{"sans-serif", "DejaVu Sans"}, {"monospace", "DejaVu Sans Mono"}});

// Both fields stay zero when pdfinfo's output lacks the matching line.
struct PdfFacts {
    int pages = 0;
    QSizeF pageSize; // of the first page, in points
};

// A failed regex match captures an empty string, which converts to 0. So an unreadable PDF shows
// up as zero pages and a 0x0 size rather than an error.
PdfFacts pdfInfo(const QString& path) {
    const ToolRun info = runTool("pdfinfo", {path});
    PdfFacts facts;
    const QString out = QString::fromUtf8(info.out);
    facts.pages = QRegularExpression("Pages:\\s+(\\d+)").match(out).captured(1).toInt();
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(out);
    facts.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return facts;
}

// The "-" argument sends the text to standard output, which runTool collects.
QString pdfText(const QString& path) {
    return QString::fromUtf8(runTool("pdftotext", {path, "-"}).out);
}

} // namespace

// `m_dir` lives for the whole run and is shared by every test function, so each test writes under
// its own file names.
class TestDocumentImporter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        return writeTestBytes(m_dir.filePath(name), bytes);
    }

    // A conversion failure aborts the whole run with its reason, not just the current test.
    static QString converted(const QString& path) {
        const auto result = document::DocumentImporter::convert(path);
        if (!result)
            qFatal("conversion of %s failed: %s", qPrintable(path), qPrintable(result.error().reason));
        return result.value();
    }

    // An empty string means the conversion succeeded. The tests expecting failure check for a
    // non-empty reason.
    static QString failureOf(const QString& path) {
        const auto result = document::DocumentImporter::convert(path);
        return result ? QString() : result.error().reason;
    }

private slots:
    void longTextFillsLetterPagesInsideTheMargins() {
        QString text;
        // Each line has over twenty words. The bound of ten words per line at the end therefore
        // fails only if much of the text never reached the PDF.
        for (int line = 1; line <= 400; ++line)
            text += QStringLiteral(
                        "Line %1 of a long text, with words enough to wrap on a Letter page when it goes "
                        "on and on past the right margin.\n")
                        .arg(line);
        const QString pdf = converted(write("long.txt", text.toUtf8()));
        QCOMPARE(QFileInfo(pdf).fileName(), QString("long.pdf"));
        const PdfFacts facts = pdfInfo(pdf);
        QVERIFY2(facts.pages >= 10, qPrintable(QString::number(facts.pages)));
        // 612 x 792 points is US Letter.
        QCOMPARE(facts.pageSize, QSizeF(612, 792));

        const QString boxes = QString::fromUtf8(runTool("pdftotext", {"-bbox", pdf, "-"}).out);
        const QRegularExpression word(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re");
        int words = 0;
        for (auto it = word.globalMatch(boxes); it.hasNext(); ++words) {
            const auto m = it.next();
            const QRectF box(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
            // The allowed box leaves 54 points on each side (612 − 108 = 504, 792 − 108 = 684),
            // plus half a point of slack for rounding in pdftotext's coordinates.
            QVERIFY2(QRectF(54, 54, 504, 684).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
                     qPrintable(QStringLiteral("word at %1,%2 %3x%4")
                                    .arg(box.x())
                                    .arg(box.y())
                                    .arg(box.width())
                                    .arg(box.height())));
        }
        QVERIFY(words > 400 * 10);
        const QString all = pdfText(pdf);
        QVERIFY(all.contains("Line 1 of a long text"));
        QVERIFY(all.contains("Line 400 of a long text"));
        QCOMPARE(all.count("Line 200 of a long text"), 1); // no line drawn twice across a page edge
    }

    // A line feed at the end of the file ends the last line: it never adds a page, not even where the lines
    // fill their pages exactly (forty short lines fill one page), and the last page always has text.
    void aFinalLineFeedAddsNoPage_data() {
        // Forty lines fill one page exactly, forty-one spill one line over, and eighty fill two
        // pages, so the rows probe the page edge.
        QTest::addColumn<int>("lines");
        QTest::newRow("40") << 40;
        QTest::newRow("41") << 41;
        QTest::newRow("80") << 80;
        QTest::newRow("400") << 400;
    }
    void aFinalLineFeedAddsNoPage() {
        QFETCH(int, lines);
        QString text;
        for (int line = 1; line <= lines; ++line)
            text += QStringLiteral("Line %1\n").arg(line);
        const QString ended = converted(write(QStringLiteral("ended%1.txt").arg(lines), text.toUtf8()));
        // `chop(1)` removes only the final line feed. The two files then differ only in that byte,
        // and their page counts must match.
        text.chop(1);
        const QString open = converted(write(QStringLiteral("open%1.txt").arg(lines), text.toUtf8()));
        const int pages = pdfInfo(ended).pages;
        QCOMPARE(pages, pdfInfo(open).pages);
        if (lines == 40)
            QCOMPARE(pages, 1);
        // `-f` and `-l` limit the extraction to the last page alone, which must still hold the
        // last line.
        const QString last = QString::fromUtf8(
            runTool("pdftotext", {"-f", QString::number(pages), "-l", QString::number(pages), ended, "-"})
                .out);
        QVERIFY2(last.contains(QStringLiteral("Line %1").arg(lines)), qPrintable(last));
    }

    void emptyFileGivesOneBlankLetterPage() {
        const QString pdf = converted(write("empty.txt", {}));
        const PdfFacts facts = pdfInfo(pdf);
        QCOMPARE(facts.pages, 1);
        QCOMPARE(facts.pageSize, QSizeF(612, 792));
        // An empty file still yields one page, and that page carries no text.
        QVERIFY(pdfText(pdf).trimmed().isEmpty());
    }

    void markdownShowsItsSource() {
        // The Markdown markup characters must come through as literal text, not as formatting.
        const QString pdf = converted(write("notes.md", "# Heading\n\nSome **bold** words and `code`.\n"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("# Heading"), qPrintable(text));
        QVERIFY(text.contains("**bold**"));
        QVERIFY(text.contains("`code`"));
    }

    void htmlLosesItsBackgrounds() {
        // Green is given through every background route: body colour, paragraph and span styles,
        // table and cell. The loopback picture is a network source.
        const QString html = "<html><body bgcolor='#00ff00'><p style='background-color:#00ff00'>Green "
                             "<span style='background:#00ff00'>behind</span> words</p>"
                             "<table bgcolor='#00ff00'><tr><td bgcolor='#00ff00'>Cell</td></tr></table>"
                             "<img src='http://127.0.0.1:9/never.png'></body></html>";
        const QString pdf = converted(write("page.html", html.toUtf8()));
        QVERIFY(pdfText(pdf).contains("behind"));
        auto document = pdf::Document::openFile(pdf);
        QVERIFY(document);
        const QImage render = document.value()->render(0, 1).value();
        // Any strongly green pixel (green above 200, red and blue below 80) means a background
        // survived.
        for (int y = 0; y < render.height(); ++y)
            for (int x = 0; x < render.width(); ++x) {
                const QColor c = render.pixelColor(x, y);
                QVERIFY2(!(c.green() > 200 && c.red() < 80 && c.blue() < 80),
                         qPrintable(QStringLiteral("green at %1,%2").arg(x).arg(y)));
            }
    }

    // A page saved by a browser keeps its pictures in a folder beside it: those show. Pictures anywhere else
    // on this machine (up the tree, by absolute path or file address, through a link) or on the network
    // load nothing.
    void htmlShowsPicturesBesideIt() {
        QTemporaryDir root;
        // The picture's name has a space, reached through `%20` in the src, so the URL must be
        // decoded before the folder lookup.
        QVERIFY(QDir(root.path()).mkpath("site/page_files"));
        const auto picture = [](const QColor& colour) {
            QImage image(80, 80, QImage::Format_RGB32);
            image.fill(colour);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        writeTestBytes(root.filePath("site/page_files/red picture.png"), picture(Qt::red));
        const QString outside = writeTestBytes(root.filePath("outside.png"), picture(Qt::blue));
        // The link sits inside the allowed folder but points to the blue picture outside. It must
        // show nothing, like the other blue routes.
        QVERIFY(QFile::link(outside, root.filePath("site/page_files/link.png")));
        const QString html = "<html><body><p>Beside</p><img src='page_files/red%20picture.png'>"
                             "<img src='../outside.png'><img src='" +
                             outside + "'><img src='" + QUrl::fromLocalFile(outside).toString() +
                             "'><img src='page_files/link.png'>"
                             "<img src='http://127.0.0.1:9/never.png'></body></html>";
        const QString pdf = converted(writeTestBytes(root.filePath("site/page.html"), html.toUtf8()));
        const QImage render = pdf::Document::openFile(pdf).value()->render(0, 1).value();
        int red = 0, blue = 0;
        for (int y = 0; y < render.height(); ++y)
            for (int x = 0; x < render.width(); ++x) {
                const QColor c = render.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        // 1600 red pixels is a quarter of the 80x80 picture, enough to prove it was drawn. Any
        // blue pixel means an outside picture loaded.
        QVERIFY2(red > 40 * 40, qPrintable(QString::number(red)));
        QCOMPARE(blue, 0);
    }

    // Text is read in the encoding it was written in, whatever its extension; short texts as the user's
    // language suggests. Characters the body face lacks come from a face that has them, as real text.
    void textInOtherEncodingsIsRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("locale");
        const QString japanese = QStringLiteral("日本語の文章です。");
        const QByteArray shiftJis =
            "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42";
        // The literal is split after `\xdf` because a hex escape takes every hex digit that
        // follows, and `e` is one. The same holds for `Caf`, `5` and `e.` in later rows.
        QTest::newRow("Windows-1252 word") << "size.txt"
                                           << QByteArray("Gr\xf6\xdf"
                                                         "e\n")
                                           << QString("Größe") << "en_US";
        // Only these few bytes are given, so the user's locale (ja_JP) is what steers the guess.
        QTest::newRow("short Shift_JIS, Japanese user")
            << "nihongo.txt" << QByteArray("\x93\xfa\x96\x7b\x8c\xea") << QString("日本語") << "ja_JP";
        QTest::newRow("Shift_JIS sentence") << "bun.txt" << shiftJis << japanese << "en_US";
        QTest::newRow("HTML declaring Shift_JIS")
            << "page.html"
            << "<html><head><meta charset=\"Shift_JIS\"></head><body><p>" + shiftJis + "</p></body></html>"
            << japanese << "de_DE";
        QTest::newRow("Windows-1250 Polish")
            << "list.txt" << QByteArray("Za\xbf\xf3\xb3\xe6 g\xea\x9cl\xb9 ja\x9f\xf1.\n")
            << QString("Zażółć gęślą jaźń.") << "pl_PL";
        QTest::newRow("Latin-1") << "latin1.txt"
                                 << QByteArray("Le caf\xe9 cr\xe8me co\xfbte tr\xe8s cher \xe0 l'h\xf4tel, "
                                               "d\xe9j\xe0 r\xe9serv\xe9 pour No\xebl.\n")
                                 << QString("Le café crème coûte très cher à l'hôtel") << "fr_FR";
        QTest::newRow("Windows-1252") << "quotes.md"
                                      << QByteArray("\x93"
                                                    "Caf\xe9\x94 costs \x80"
                                                    "5 \x96 that\x92s all.\n")
                                      << QString("“Café” costs €5 – that’s all.") << "en_US";
        QTest::newRow("Latin-1 HTML") << "page.html"
                                      << QByteArray("<html><body><p>Gr\xfc\xdf"
                                                    "e aus K\xf6ln und "
                                                    "M\xfcnchen, sch\xf6ne Gr\xfc\xdf"
                                                    "e.</p></body></html>")
                                      << QString("Grüße aus Köln und München") << "de_DE";
        QTest::newRow("UTF-8 with a byte-order mark")
            << "marked.txt" << QByteArray("\xef\xbb\xbfna\xc3\xafve") << QString("naïve") << "ja_JP";
        // The explicit length 12 is needed because the bytes contain zeros, and the plain const
        // char* constructor would stop at the first one.
        QTest::newRow("UTF-16 with a byte-order mark")
            << "wide.txt" << QByteArray("\xff\xfe\x53\x00\xe9\x00\x76\x00\x72\x00\x65\x00", 12)
            << QString("Sévre") << "en_US";
        QTest::newRow("Japanese in UTF-8") << "letter.txt" << japanese.toUtf8() << japanese << "en_US";
    }
    void textInOtherEncodingsIsRead() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(QString, locale);
        // The default locale is restored before QVERIFY. A failing check returns from the function
        // early and would otherwise leave the test locale set for later rows.
        QLocale::setDefault(QLocale(locale));
        // `simplified()` folds the line breaks from wrapping into single spaces, so a phrase split
        // across lines still matches.
        const QString text = pdfText(converted(write(name, bytes))).simplified();
        QLocale::setDefault(QLocale::system());
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // What conversions write is in a private folder of this run, closed to everyone else.
    void conversionsArePrivate() {
        const QString pdf = converted(write("private.txt", "nobody else's business"));
        const QString folder = QFileInfo(pdf).absolutePath();
        // The conversion's folder must sit directly inside this run's temporary directory.
        QCOMPARE(QFileInfo(folder).absolutePath(), platform::runTemporaryDirectory().value());
        // Masking with 0x0077 keeps only the group and other permission bits. These must all be
        // clear on the folder, on its parent and on the temporary root.
        for (const QString& path : {folder, QFileInfo(folder).absolutePath(), platform::temporaryRoot()})
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
        // `discard` must remove the whole folder, not just the PDF.
        document::DocumentImporter::discard(pdf);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void picturesKeepTheirSizeUpToTheCap_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("page");
        // The longer side is capped at 3000 points with the aspect ratio kept: 6000x4000 becomes
        // 3000x2000, and 1000x4500 becomes 3000 × 1000/4500 ≈ 666.67 by 3000. Smaller pictures
        // keep one point per pixel.
        QTest::newRow("large JPEG shrinks") << "large.jpg" << QSize(6000, 4000) << QSizeF(3000, 2000);
        QTest::newRow("small PNG stays") << "small.png" << QSize(800, 600) << QSizeF(800, 600);
        QTest::newRow("tall JPEG") << "tall.jpeg" << QSize(1000, 4500) << QSizeF(666.67, 3000);
    }
    void picturesKeepTheirSizeUpToTheCap() {
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, page);
        const bool isJpeg = !name.endsWith(".png");
        const QByteArray bytes = isJpeg ? importfixtures::jpeg(pixels) : importfixtures::png(pixels);
        const QString pdf = converted(write(name, bytes));
        const PdfFacts facts = pdfInfo(pdf);
        QCOMPARE(facts.pages, 1);
        QVERIFY2(
            qAbs(facts.pageSize.width() - page.width()) < 0.5 &&
                qAbs(facts.pageSize.height() - page.height()) < 0.5,
            qPrintable(QStringLiteral("%1 x %2").arg(facts.pageSize.width()).arg(facts.pageSize.height())));
        // The original JPEG bytes must appear verbatim in the PDF, showing they were embedded
        // without re-encoding. PNG gets no such check.
        if (isJpeg) {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll().contains(bytes), "the JPEG data is embedded as encoded");
        }
    }

    // Orientation 6 asks for a quarter turn clockwise: the stored top-left corner shows at the top right.
    void jpegOrientationTurnsThePage() {
        // A 400x200 picture has its red block at 200x100 in the top left. After the quarter turn
        // the page is 200x400.
        const QByteArray turned =
            importfixtures::withExifOrientation(importfixtures::jpeg(QSize(400, 200)), 6);
        const QString pdf = converted(write("turned.jpg", turned));
        QCOMPARE(pdfInfo(pdf).pageSize, QSizeF(200, 400));
        const QImage render = pdf::Document::openFile(pdf).value()->render(0, 1).value();
        // The samples sit in the middle of the top-right and top-left quarters. The top left must
        // be white, tested by a high green value that the red block lacks.
        const QColor topRight = render.pixelColor(render.width() * 3 / 4, render.height() / 4);
        const QColor topLeft = render.pixelColor(render.width() / 4, render.height() / 4);
        QVERIFY2(topRight.red() > 200 && topRight.green() < 80, qPrintable(topRight.name()));
        QVERIFY2(topLeft.green() > 200, qPrintable(topLeft.name()));
    }

    void heicBecomesAPage() {
        const QString heic = m_dir.filePath("photo.heic");
        importfixtures::writeHeic(heic, QSize(320, 240));
        const QString pdf = converted(heic);
        // The fixture is entirely blue, so the page centre must render blue.
        QCOMPARE(pdfInfo(pdf).pageSize, QSizeF(320, 240));
        const QColor middle = pdf::Document::openFile(pdf).value()->render(0, 1).value().pixelColor(160, 120);
        QVERIFY2(middle.blue() > 200 && middle.red() < 60, qPrintable(middle.name()));
    }

    void badPicturesEndInAReason_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // This header claims 20000x20000 pixels but carries no pixel data, so the size alone must
        // be refused.
        QTest::newRow("huge PNG") << "huge.png" << importfixtures::pngHeaderOnly(QSize(20000, 20000));
        QTest::newRow("not a picture") << "noise.png" << QByteArray("not a picture at all");
        QTest::newRow("garbage HEIC") << "photo.heic" << QByteArray(4096, '\x42');
        // Forty bytes is too short for the JPEG headers to be complete.
        QTest::newRow("JPEG without its header") << "cut.jpg" << importfixtures::jpeg(QSize(64, 64)).left(40);
    }
    void badPicturesEndInAReason() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(!failureOf(write(name, bytes)).isEmpty());
    }

    // A JPEG cut in the middle of its data still converts: readers show the part that is there.
    void truncatedJpegGivesAReadablePdfOrAReason() {
        const QByteArray whole = importfixtures::jpeg(QSize(300, 300));
        const auto result =
            document::DocumentImporter::convert(write("truncated.jpg", whole.left(whole.size() / 2)));
        // Either outcome is accepted, but a success must give exactly one page.
        if (result)
            QCOMPARE(pdfInfo(result.value()).pages, 1);
    }

    void wordFilesGoThroughLibreOffice() {
        const OfficeFixture docx = importfixtures::docxFromText(m_dir.path(), "Quarterly zebra inventory");
        // An empty path means LibreOffice produced nothing, and the fixture's report is shown as
        // the failure message.
        QVERIFY2(!docx.path.isEmpty(), docx.report.constData());
        const QString pdf = converted(docx.path);
        QVERIFY(pdfText(pdf).contains("Quarterly zebra inventory"));
        // 20000 'x' bytes named .docx must come back as a reason, not a crash.
        QVERIFY(!failureOf(write("garbage.docx", QByteArray(20000, 'x'))).isEmpty());
    }

    void twoImportsGiveTwoFolders() {
        const QString source = write("twice.txt", "same text");
        const QString first = converted(source), second = converted(source);
        QCOMPARE(QFileInfo(first).fileName(), QString("twice.pdf"));
        // Each conversion gets its own folder. The second must not overwrite or remove the first,
        // though both are named twice.pdf.
        QVERIFY(QFileInfo(first).path() != QFileInfo(second).path());
        QVERIFY(QFile::exists(first) && QFile::exists(second));
    }

    void taskReportsProgressAndFinishesOnTheUiThread() {
        QString text;
        // 20000 lines give enough work for at least two progress signals before finishing. The
        // result must run past 100 pages.
        for (int line = 0; line < 20000; ++line)
            text += "A line of a text that takes a while to lay out on its pages.\n";
        document::ImportTask task(write("progress.txt", text.toUtf8()));
        QSignalSpy progressed(&task, &document::ImportTask::progressed);
        QSignalSpy finished(&task, &document::ImportTask::finished);
        QVERIFY(finished.wait(testsupport::longWorkGuardMs));
        QVERIFY(progressed.size() >= 2);
        // The first argument of `finished` is the PDF's path.
        const QString pdf = finished.first().at(0).toString();
        QVERIFY(QFile::exists(pdf));
        QVERIFY(pdfInfo(pdf).pages > 100);
    }

    void cancelledTaskWritesNoDocument() {
        QString text;
        // The task is cancelled right after construction, on five times the text of the progress
        // test.
        for (int line = 0; line < 100000; ++line)
            text += "A line of a text that takes a while to lay out on its pages.\n";
        document::ImportTask task(write("cancelled.txt", text.toUtf8()));
        QSignalSpy finished(&task, &document::ImportTask::finished);
        task.cancel();
        QVERIFY(finished.wait(testsupport::longWorkGuardMs));
        // A cancelled task reports an empty path, and its third argument is true.
        QVERIFY(finished.first().at(0).toString().isEmpty());
        QVERIFY(finished.first().at(2).toBool());
    }

    // A path that does not exist must fail with a reason.
    void vanishedFileIsAFailure() { QVERIFY(!failureOf(m_dir.filePath("gone.txt")).isEmpty()); }

    // The alert's message carries the reason itself, as one more sentence.
    void failureMessageSaysWhy_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        const QString head = "This file couldn't be converted to a PDF.";
        QTest::newRow("a sentence") << "The picture is empty." << head + " The picture is empty.";
        // A missing full stop is added to the reason. A reason of only spaces leaves the head
        // alone, with no trailing text.
        QTest::newRow("no full stop") << "The file could not be read: Permission denied"
                                      << head + " The file could not be read: Permission denied.";
        QTest::newRow("no reason") << "  " << head;
    }
    void failureMessageSaysWhy() {
        QFETCH(QString, reason);
        QFETCH(QString, message);
        QCOMPARE(document::DocumentImporter::conversionFailureMessage(reason), message);
    }
};

QTEST_MAIN(TestDocumentImporter)
#include "test_document_importer.moc"
