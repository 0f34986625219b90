// Line edits on pages real producers made, by real clicks and keys: the new words come in the face the line
// really has (its own font dictionary, never a neighbour whose name starts the same; the page's program only
// where its codes are characters; a face of the same kind where the family is a Type 1 file alone; Latin
// Modern for dvips' bitmap Computer Modern), the old words leave the file's marked content too, and a
// stretched line keeps its stretch. The fonts are pinned; the producers run under the same configuration.
#include "AnnotatingViewHarness.h"
#include "ExternalTool.h"
#include "support/PinnedFonts.h"

#include <QTemporaryDir>

#include <algorithm>
#include <optional>

using namespace zepla;

namespace {

const QString utopia = QStringLiteral("/usr/share/texlive/texmf-dist/fonts/type1/adobe/utopia/putr8a.pfb");

const bool fontsPinned = [] {
    QStringList files{QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), utopia};
    for (const char* noto : {"NotoSans-Regular", "NotoSerif-Regular"})
        files << QStringLiteral("/usr/share/fonts/truetype/noto/%1.ttf").arg(QLatin1String(noto));
    for (const char* urw : {"NimbusSans-Regular", "NimbusSans-Bold"})
        files << QStringLiteral("/usr/share/fonts/opentype/urw-base35/%1.otf").arg(QLatin1String(urw));
    for (const char* lm : {"lmroman10-regular", "lmroman10-bold", "lmroman10-italic"})
        files << QStringLiteral("/usr/share/texmf/fonts/opentype/public/lm/%1.otf").arg(QLatin1String(lm));
    return pinnedfonts::pin(
        files, {}, {{"Helvetica", "Nimbus Sans"}, {"sans-serif", "Noto Sans"}, {"serif", "Noto Serif"}});
}();

// The face the page's text at a point is set in, as the file names it, without its subset tag
// ("NimbusSans-Regular").
QString faceAt(const pdf::Document& doc, const QPointF& point) {
    const auto font = doc.fontAt(0, point).value();
    return font ? font->name.section(QLatin1Char('+'), -1) : QString();
}

// The page's line that holds `word`, in the order it reads or, right to left, in the order it is drawn;
// and where in the line the word starts.
std::optional<std::pair<pdf::TextLine, qsizetype>> lineWith(const pdf::Document& doc, const QString& word) {
    QString drawn = word;
    std::reverse(drawn.begin(), drawn.end());
    const pdf::StructuredText text = doc.structuredText(0).value();
    for (const pdf::TextBlock& block : text.blocks) {
        for (const pdf::TextLine& line : block.lines) {
            for (const QString& form : {word, drawn}) {
                const qsizetype at = line.text().indexOf(form);
                if (at >= 0 && std::size_t(at) < line.chars.size())
                    return std::pair{line, at};
            }
        }
    }
    return std::nullopt;
}

// Where the first character of `word` stands on page 0: its box's centre.
QPointF wordAt(const pdf::Document& doc, const QString& word) {
    const auto found = lineWith(doc, word);
    return found ? found->first.chars[std::size_t(found->second)].box.center() : QPointF();
}

// The box of the visible characters of the page's line that holds `word`.
QRectF lineBoxOf(const pdf::Document& doc, const QString& word) {
    QRectF box;
    if (const auto found = lineWith(doc, word)) {
        for (const pdf::TextChar& c : found->first.chars) {
            if (!QChar::isSpace(c.character))
                box = box.isNull() ? c.box : box.united(c.box);
        }
    }
    return box;
}

// A letter-size page of `content` with Helvetica as /F1.
QByteArray helveticaPage(const QByteArray& content) {
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
        " /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

} // namespace

class TestEditProducers : public AnnotatingViewHarness {
    Q_OBJECT

    QTemporaryDir m_files;
    QStringList m_refusals;

    QString path(const QString& name) const { return m_files.filePath(name); }

    // Runs a producer; the test stops when it did not write what it should.
    QByteArray produced(const QString& program, const QStringList& arguments, const QString& output) {
        const ToolRun run = runTool(program, arguments);
        QFile file(output);
        if (run.exitCode != 0 || !file.open(QIODevice::ReadOnly))
            qFatal("%s", run.report.constData());
        return file.readAll();
    }

    QByteArray fromPostScript(const QByteArray& program, const QStringList& options = {}) {
        writeTestBytes(path(QStringLiteral("page.ps")), program);
        return produced(QStringLiteral("ps2pdf"), options + QStringList{path("page.ps"), path("page.pdf")},
                        path(QStringLiteral("page.pdf")));
    }

    void show(const QByteArray& pdf) {
        showDocument(pdf);
        m_refusals.clear();
        m_view->onTextEditRefused = [this](const QString& reason) { m_refusals.append(reason); };
    }

    // A line edit: what the editor showed of the line, and where the new words start (their first
    // character's box centre).
    struct Edit {
        QString shown;
        QPointF start;
    };

    // Opens the editor on the line holding `word` and commits `replacement`.
    Edit edit(const QString& word, const QString& replacement) {
        openOn(wordAt(*m_doc, word));
        if (!m_view->textEditEditor())
            return {};
        const QString shown = m_view->textEditEditor()->toPlainText();
        replaceWith(replacement);
        return {shown, wordAt(*m_doc, replacement.section(QLatin1Char(' '), 0, 0))};
    }

private slots:
    void initTestCase() {
        QVERIFY(fontsPinned);
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_files.isValid());
        for (const char* tool : {"ps2pdf", "soffice", "latex", "dvips", "pdftotext"})
            testdocs::requireTool(QString::fromLatin1(tool));
    }
    void cleanup() { m_view.reset(); }

    // Ghostscript's commonest page: a Helvetica-Bold heading over Helvetica text, the bold font first in
    // the resources. A body line stays regular.
    void regularLineUnderABoldHeadingStaysRegular() {
        show(fromPostScript(
            "%!PS\n/Helvetica-Bold findfont 18 scalefont setfont 72 720 moveto (Quarterly "
            "Report) show\n/Helvetica findfont 11 scalefont setfont 72 690 moveto (Costs stayed "
            "flat against the plan.) show\nshowpage\n"));
        const Edit edited = edit(QStringLiteral("Costs"), QStringLiteral("Revenue grew"));
        QCOMPARE(edited.shown, QStringLiteral("Costs stayed flat against the plan."));
        QVERIFY(m_refusals.isEmpty());
        QCOMPARE(faceAt(*m_doc, edited.start), QStringLiteral("NimbusSans-Regular"));
    }

    // LibreOffice's TrueType subsets of more than about 120 glyphs map the page's byte codes, not characters:
    // the editor shows the line as the page reads, and the new words come in the installed face.
    void calcSubsetWithByteCodesIsNotTakenAsACharacterMap() {
        QString letters;
        for (char32_t c = 0xC0; c < 0x100; ++c)
            letters += QString::fromUcs4(&c, 1);
        for (char32_t c = 0x3B1; c < 0x3CA; ++c)
            letters += QString::fromUcs4(&c, 1);
        const QString sheet =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
                "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
                "<office:spreadsheet><table:table table:name=\"Sheet1\">"
                "<table:table-row><table:table-cell><text:p>Quarterly revenue</text:p>"
                "</table:table-cell></table:table-row>"
                "<table:table-row><table:table-cell><text:p>%1</text:p></table:table-cell>"
                "</table:table-row>"
                "<table:table-row><table:table-cell><text:p>ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                "abcdefghijklmnopqrstuvwxyz 0123456789</text:p></table:table-cell></table:table-row>"
                "</table:table></office:spreadsheet></office:body></office:document>\n")
                .arg(letters);
        writeTestBytes(path(QStringLiteral("sheet.fods")), sheet.toUtf8());
        const OfficeFixture pdf =
            convertWithOffice(path(QStringLiteral("sheet.fods")), QStringLiteral("pdf"), m_files.path());
        QVERIFY2(!pdf.path.isEmpty(), pdf.report.constData());
        QFile file(pdf.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        show(file.readAll());
        const Edit edited = edit(QStringLiteral("Quarterly"), QStringLiteral("Annual outlook"));
        QCOMPARE(edited.shown, QStringLiteral("Quarterly revenue"));
        QVERIFY2(m_refusals.isEmpty(), qPrintable(m_refusals.join(QLatin1Char('\n'))));
        QVERIFY(!edited.start.isNull());
        QCOMPARE(faceAt(*m_doc, edited.start), QStringLiteral("DejaVuSans"));
        const ToolRun read = runTool(
            QStringLiteral("pdftotext"),
            {testdocs::saveTo(*m_doc, path(QStringLiteral("sheet-edited.pdf"))), QStringLiteral("-")});
        QVERIFY2(read.out.contains("Annual outlook"), read.report.constData());
    }

    // Marked content around the line that speaks for its words (/ActualText, /Alt, /E) says nothing of them
    // once they are gone: no old word is left anywhere in the saved file, streams inflated. A property list
    // that holds more keeps the rest; the neighbouring line keeps its own.
    void markedContentOfTheOldWordsIsCleaned() {
        const QByteArray content =
            "/Span <</ActualText (Secret words here)>> BDC\n"
            "BT /F1 12 Tf 72 700 Td (Secret words here) Tj ET EMC\n"
            "/P <</MCID 0 /Alt (Hidden phrase) /E (Expanded)>> BDC\n"
            "BT /F1 12 Tf 72 650 Td (Hidden phrase) Tj ET EMC\n"
            "/Span <</ActualText (Kept line)>> BDC BT /F1 12 Tf 72 600 Td (Kept line) Tj ET EMC";
        show(helveticaPage(content));
        QCOMPARE(edit(QStringLiteral("Secret"), QStringLiteral("New words")).shown,
                 QStringLiteral("Secret words here"));
        QCOMPARE(edit(QStringLiteral("Hidden"), QStringLiteral("Other words")).shown,
                 QStringLiteral("Hidden phrase"));
        QVERIFY(m_refusals.isEmpty());
        const QByteArray bytes = fixtures::searchable(m_doc->save().value());
        for (const char* word : {"Secret", "Hidden", "Expanded"})
            QVERIFY2(!bytes.contains(word), word);
        QVERIFY(bytes.contains("/MCID 0"));
        QVERIFY(bytes.contains("(Kept line)"));
        const ToolRun read =
            runTool(QStringLiteral("pdftotext"),
                    {testdocs::saveTo(*m_doc, path(QStringLiteral("marked.pdf"))), QStringLiteral("-")});
        QVERIFY2(read.out.contains("New words") && read.out.contains("Other words"), read.out.constData());
    }

    // latex + dvips + ps2pdf with no Type 1 fonts mapped: Computer Modern as bitmap Type 3 fonts without a
    // name. The new words are set in Latin Modern.
    void dvipsBitmapComputerModernIsSetInLatinModern() {
        writeTestBytes(path(QStringLiteral("page.tex")),
                       "\\documentclass{article}\\pagestyle{empty}\\begin{document}\n"
                       "Quarterly report of the northern office\n\\end{document}\n");
        produced(QStringLiteral("latex"),
                 {QStringLiteral("-interaction=batchmode"), "-output-directory=" + m_files.path(),
                  path(QStringLiteral("page.tex"))},
                 path(QStringLiteral("page.dvi")));
        writeTestBytes(path(QStringLiteral("none.map")), {});
        produced(QStringLiteral("dvips"),
                 {QStringLiteral("-q"), QStringLiteral("-u"), path(QStringLiteral("none.map")),
                  path(QStringLiteral("page.dvi")), QStringLiteral("-o"), path(QStringLiteral("dvips.ps"))},
                 path(QStringLiteral("dvips.ps")));
        show(produced(QStringLiteral("ps2pdf"),
                      {path(QStringLiteral("dvips.ps")), path(QStringLiteral("dvips.pdf"))},
                      path(QStringLiteral("dvips.pdf"))));
        const Edit edited = edit(QStringLiteral("Quarterly"), QStringLiteral("Annual outlook"));
        QCOMPARE(edited.shown, QStringLiteral("Quarterly report of the northern office"));
        QVERIFY(m_refusals.isEmpty());
        QCOMPARE(faceAt(*m_doc, edited.start), QStringLiteral("LMRoman10-Regular"));
    }

    // Utopia, installed as a Type 1 file only and embedded by Ghostscript without the serif flag: the new
    // words come in the installed serif face that can be embedded, not in a sans one.
    void typeOneOnlySerifStaysSerif() {
        show(fromPostScript("%!PS\n/Utopia-Regular findfont 12 scalefont setfont 72 700 moveto (Quarterly "
                            "report of the northern office) show\nshowpage\n",
                            {"-sFONTPATH=" + QFileInfo(utopia).path()}));
        const Edit edited = edit(QStringLiteral("Quarterly"), QStringLiteral("Annual outlook"));
        QCOMPARE(edited.shown, QStringLiteral("Quarterly report of the northern office"));
        QVERIFY(m_refusals.isEmpty());
        QCOMPARE(faceAt(*m_doc, edited.start), QStringLiteral("NotoSerif-Regular"));
    }

    // A line stretched by its text matrix or by Tz keeps its stretch: the new words stand as tall as the
    // old ones, and as much wider than the same words unstretched.
    void stretchedLineKeepsItsStretch_data() {
        QTest::addColumn<QByteArray>("state");
        QTest::newRow("text matrix") << QByteArray("2 0 0 1 72 700 Tm");
        QTest::newRow("horizontal scaling") << QByteArray("200 Tz 1 0 0 1 72 700 Tm");
    }
    void stretchedLineKeepsItsStretch() {
        QFETCH(QByteArray, state);
        const QByteArray content = "BT /F1 12 Tf " + state + " (Wide words) Tj ET";
        show(helveticaPage(content));
        const QRectF before = lineBoxOf(*m_doc, QStringLiteral("Wide"));
        QCOMPARE(edit(QStringLiteral("Wide"), QStringLiteral("Wide words")).shown,
                 QStringLiteral("Wide words"));
        QVERIFY(m_refusals.isEmpty());
        const QRectF after = lineBoxOf(*m_doc, QStringLiteral("Wide"));
        QVERIFY2(std::abs(after.height() - before.height()) < before.height() * 0.1,
                 qPrintable(QStringLiteral("%1 against %2").arg(after.height()).arg(before.height())));
        QVERIFY2(std::abs(after.width() - before.width()) < before.width() * 0.1,
                 qPrintable(QStringLiteral("%1 against %2").arg(after.width()).arg(before.width())));
    }

    // Two table cells 0.7 em apart on one baseline, which the reading joins into one line: a click on one
    // edits that cell alone, and the other keeps its words. The word spaces of a letter-spaced heading (which
    // the reading spells out letter by letter) are as wide, and the heading goes whole.
    void lineStopsAtAColumnGutter_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("gone");
        QTest::newRow("table cells") << QByteArray(
                                            "BT /F1 12 Tf 72 700 Td [(Left cell) -700 (Right cell)] TJ ET")
                                     << "Right cell"
                                     << "Left";
        QTest::newRow("letter-spaced heading")
            << QByteArray("BT /F1 12 Tf 2 Tc 72 700 Td (Left spaced heading) Tj ET") << QString()
            << "h e a d";
    }
    void lineStopsAtAColumnGutter() {
        QFETCH(QByteArray, content);
        QFETCH(QString, kept);
        QFETCH(QString, gone);
        show(helveticaPage(content));
        openOn(QPointF(75, 703));
        replaceWith(QStringLiteral("New"));
        QVERIFY(m_refusals.isEmpty());
        const QString read = m_doc->pageText(0).value();
        QVERIFY2(read.contains(kept) && !read.contains(gone), qPrintable(read));
    }

    // A right-to-left line made shorter keeps its right edge, where its words end.
    void rightToLeftLineKeepsItsRightEdge() {
        show(helveticaPage("BT /F1 12 Tf 72 700 Td (Line of old words) Tj ET"));
        const QString longer = QStringLiteral("שלום עולם גדול");
        const QString shorter = QStringLiteral("שלום");
        edit(QStringLiteral("Line"), longer);
        const QRectF before = lineBoxOf(*m_doc, shorter);
        QVERIFY(!before.isNull());
        edit(shorter, shorter);
        QVERIFY(m_refusals.isEmpty());
        const QRectF after = lineBoxOf(*m_doc, shorter);
        QVERIFY2(std::abs(after.right() - before.right()) < 1 && after.width() < before.width() * 0.6,
                 qPrintable(QStringLiteral("%1..%2 against %3..%4")
                                .arg(after.left())
                                .arg(after.right())
                                .arg(before.left())
                                .arg(before.right())));
    }
};

QTEST_MAIN(TestEditProducers)
#include "test_edit_producers.moc"
