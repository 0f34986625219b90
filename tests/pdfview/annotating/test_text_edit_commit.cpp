// What a line edit's commit writes, by real clicks and keys on pages made here: the new words in the face of
// the line's dominant run, spaced as the line was, condensed to fit before the next text on the baseline or
// the crop box's edge and refused beyond that; over a scanned line the picture's words are covered first;
// an edit that would not show what was typed leaves the page as it was and says why; and a line edited twice
// keeps nothing of the first replacement in the saved file. The fonts are those of EditFonts.h.
#include "AnnotatingViewHarness.h"
#include "EditFonts.h"
#include "ExternalTool.h"
#include "annotations/TextLayout.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zepla;

namespace {

const bool fontsPinned = editfonts::pin();

// A page of `content` with Helvetica as /F1 and Helvetica-Bold as /F2, neither embedded.
QByteArray pageOf(const QByteArray& content, const QByteArray& cropBox = "[0 0 612 792]") {
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox " + cropBox +
            " /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

// One line at (72, 700) in Helvetica 12.
QByteArray lineAt700(const QByteArray& text, const QByteArray& state = {}) {
    return pageOf("BT /F1 12 Tf " + state + " 72 700 Td (" + text + ") Tj ET");
}

// A letter-size page whose content is `streams` in order, with Helvetica as /F1.
QByteArray pageOfStreams(const QList<QByteArray>& streams) {
    QByteArray contents;
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        {},
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    for (const QByteArray& data : streams) {
        contents += QByteArray::number(objects.size() + 1) + " 0 R ";
        objects << "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
                 " /Contents [" +
                 contents + "] >>";
    return fixtures::assemblePdf(objects);
}

// A scanned line as OCR Page leaves it: a picture of the words (grey strokes on the paper, one column of
// ink in four, taller than the recognised text's boxes, as letters drawn often are) under the recognised
// text, set invisibly (render mode 3) on the same baseline in a stream added after the page's own, which
// leaves the text render mode set at the end of the page's content.
QByteArray scannedLine() {
    QByteArray stripes;
    for (int i = 0; i < 40; ++i)
        stripes += char(i % 4 == 0 ? 0x20 : 0xFF);
    const QByteArray picture = "q 100 0 0 19 72 695 cm BI /W 40 /H 1 /BPC 8 /CS /G ID " + stripes + " EI Q";
    const QByteArray layer = "Q\nBT 3 Tr /F1 12 Tf 72 700 Td (Scanned words here) Tj ET";
    return pageOfStreams({"q\n", picture, layer});
}

// A line at (72, 700) whose page leaves a clip to a point in force after its own drawing: its contents open
// with a lone "q", as a page that an edit has already wrapped does, but never restore the state. Words drawn
// after them are clipped away, so only the read-back of the edited page can tell they do not show.
QByteArray clippedAfterLine() {
    return pageOfStreams({"q\n", "BT /F1 12 Tf 72 700 Td (Plain line of text) Tj ET 0 0 1 1 re W n"});
}

// A line "Blocks" at (72, 700) in a Type 3 font whose glyphs are solid blocks filling their boxes, as TeX's
// bitmap fonts nearly do at a small scale: over the line, ink is all there is.
QByteArray blockLine() {
    const QByteArray content = "BT /T3 12 Tf 72 700 Td (Blocks) Tj ET";
    const QByteArray glyph = "60 0 0 -20 60 80 d1 0 -20 60 100 re f";
    QByteArray procedures;
    QByteArray differences;
    for (char c : QByteArray("Blocks")) {
        procedures += "/g" + QByteArray::number(int(c)) + " 6 0 R ";
        differences += QByteArray::number(int(c)) + " /g" + QByteArray::number(int(c)) + " ";
    }
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /T3 4 0 R >> >>"
        " /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type3 /Name /T3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 -20 60 80]"
        " /FirstChar 0 /LastChar 255 /Widths [" +
            QByteArray("60 ").repeated(256) + "] /Encoding << /Type /Encoding /Differences [" + differences +
            "] >> /CharProcs << " + procedures + ">> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Length " + QByteArray::number(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream",
    });
}

// The characters of the page standing on the baseline y = 700, left to right, with their origins' x.
std::vector<std::pair<char32_t, qreal>> onBaseline700(const pdf::Document& doc) {
    std::vector<std::pair<char32_t, qreal>> found;
    const pdf::StructuredText text = doc.structuredText(0).value();
    for (const pdf::TextBlock& block : text.blocks)
        for (const pdf::TextLine& line : block.lines)
            for (const pdf::TextChar& c : line.chars)
                if (std::abs(c.origin.y() - 700) < 1 && !QChar::isSpace(c.character))
                    found.emplace_back(c.character, c.origin.x());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return found;
}

// How many pixels of a render at scale 2, inside an area of page space, are darker than light grey.
int darkPixels(const pdf::Document& doc, const QRectF& area) {
    const QImage page = doc.render(0, 2).value();
    const QRect pixels = doc.geometry(0).value().pageToImage(2).mapRect(area).toAlignedRect();
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            count += qGray(page.pixel(x, y)) < 160;
    return count;
}

} // namespace

class TestTextEditCommit : public AnnotatingViewHarness {
    Q_OBJECT

    QTemporaryDir m_files;
    QStringList m_refusals;

    void show(const QByteArray& pdf) {
        showDocument(pdf);
        m_refusals.clear();
        m_view->onTextEditRefused = [this](const QString& reason) { m_refusals.append(reason); };
    }

    QString savedCopy() { return testdocs::saveTo(*m_doc, m_files.filePath(QStringLiteral("edited.pdf"))); }

    // The saved file's text as poppler and as mutool read it.
    QString readers() {
        const QString path = savedCopy();
        const ToolRun poppler = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        const ToolRun mupdf = runTool(QStringLiteral("mutool"), {"draw", "-F", "txt", "-o", "-", path});
        if (poppler.exitCode != 0 || mupdf.exitCode != 0)
            qFatal("pdftotext or mutool failed");
        return QString::fromUtf8(poppler.out + "\n" + mupdf.out);
    }

    // The subset tags of the fonts the saved file embeds: one per embedded subset.
    QSet<QString> subsetTags() {
        const QString bytes = QString::fromLatin1(fixtures::searchable(m_doc->save().value()));
        QSet<QString> tags;
        static const QRegularExpression subset(QStringLiteral("/BaseFont\\s*/([A-Z]{6})\\+"));
        for (const QRegularExpressionMatch& m : subset.globalMatch(bytes))
            tags.insert(m.captured(1));
        return tags;
    }

private slots:
    void initTestCase() {
        QVERIFY(fontsPinned);
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_files.isValid());
    }
    void cleanup() { m_view.reset(); }

    // Words no installed face can show would be set as empty glyphs: the page stays as it was, nothing is
    // left to undo, and the user is told why.
    void editThatWouldNotShowLeavesThePage() {
        show(lineAt700("Plain line of text"));
        const QImage before = m_doc->render(0, 1).value();
        openOn(QPointF(90, 703));
        replaceWith(QStringLiteral("日本語"));
        QCOMPARE(m_refusals.size(), 1);
        // Said in words, naming no file.
        QVERIFY(!m_refusals.front().isEmpty());
        QVERIFY2(!m_refusals.front().contains(QLatin1Char('/')), qPrintable(m_refusals.front()));
        QCOMPARE(m_doc->render(0, 1).value(), before);
        QVERIFY(!m_undo->canUndo());
        QVERIFY(readers().contains(QStringLiteral("Plain line of text")));
    }

    // New words the page would not show (clipped away after the page's drawing) are caught by reading the
    // edited page back: the page stays as it was and the user is told why.
    void editWhoseWordsDoNotShowLeavesThePage() {
        show(clippedAfterLine());
        const QImage before = m_doc->render(0, 1).value();
        openOn(QPointF(90, 703));
        replaceWith(QStringLiteral("Other words"));
        QCOMPARE(m_refusals.size(), 1);
        QCOMPARE(m_doc->render(0, 1).value(), before);
        QVERIFY(!m_undo->canUndo());
        QVERIFY(readers().contains(QStringLiteral("Plain line of text")));
    }

    // The second edit of a line takes the first replacement out of the file, not only off the page: no
    // reader finds its words, and only the last replacement's font is embedded.
    void editingTwiceLeavesNoTraceOfTheFirstWords() {
        show(lineAt700("Original words"));
        const QImage before = m_doc->render(0, 1).value();
        openOn(QPointF(90, 703));
        replaceWith(QStringLiteral("Quixotic jazz"));
        openOn(QPointF(90, 703));
        QCOMPARE(m_view->textEditEditor()->toPlainText(), QStringLiteral("Quixotic jazz"));
        replaceWith(QStringLiteral("Final text"));
        QVERIFY(m_refusals.isEmpty());
        const QString read = readers();
        QVERIFY2(read.contains(QStringLiteral("Final text")) && !read.contains(QStringLiteral("Quixotic")) &&
                     !read.contains(QStringLiteral("Original")),
                 qPrintable(read));
        QCOMPARE(subsetTags().size(), 1);
        // Nor is anything of them left in the file's bytes, streams inflated: not as text, not as the UTF-16
        // of a marked-content /ActualText.
        const QByteArray bytes = fixtures::searchable(m_doc->save().value()).toLower();
        for (const char* word : {"Quixotic", "Original"}) {
            QVERIFY2(!bytes.contains(QByteArray(word).toLower()), word);
            QByteArray utf16;
            for (char c : QByteArray(word))
                utf16 += QByteArray("00") + QByteArray(1, c).toHex();
            QVERIFY2(!bytes.contains(utf16.toLower()), word);
        }
        m_undo->undo();
        m_undo->undo();
        QCOMPARE(m_doc->render(0, 1).value(), before);
    }

    // Over a scan the old words are a picture under invisible text: the picture's words are covered with the
    // paper around them and the new words show in ink.
    void scannedWordsAreCoveredBeforeTheNewOnesShow() {
        show(scannedLine());
        const QRectF beyondNewWords(120, 695.5, 50, 18);
        QVERIFY(darkPixels(*m_doc, beyondNewWords) > 0);
        openOn(QPointF(90, 703));
        replaceWith(QStringLiteral("New"));
        QVERIFY(m_refusals.isEmpty());
        QCOMPARE(darkPixels(*m_doc, beyondNewWords), 0);
        QVERIFY(darkPixels(*m_doc, QRectF(72, 699, 24, 9)) > 20);
        const QString read = readers();
        QVERIFY2(read.contains(QStringLiteral("New")) && !read.contains(QStringLiteral("Scanned")),
                 qPrintable(read));
    }

    // A line raised off its text position by a text rise stands where the rise puts it: its words leave
    // the file, as those of any other line.
    void lineWithTextRiseLeavesTheFile() {
        show(lineAt700("Risen words", "6 Ts"));
        openOn(QPointF(90, 709));
        replaceWith(QStringLiteral("New words"));
        QVERIFY(m_refusals.isEmpty());
        const QString read = readers();
        QVERIFY2(read.contains(QStringLiteral("New words")) && !read.contains(QStringLiteral("Risen")),
                 qPrintable(read));
    }

    // Character and word spacing stay as the line had them: the new glyphs stand as far apart as the same
    // words set without them, plus the spacing.
    void newWordsKeepTheLineSpacing_data() {
        QTest::addColumn<double>("tc");
        QTest::addColumn<double>("tw");
        QTest::newRow("character spacing") << 1.5 << 0.0;
        QTest::newRow("word spacing") << 0.0 << 4.0;
        QTest::newRow("both, negative character spacing") << -0.3 << 2.5;
    }
    void newWordsKeepTheLineSpacing() {
        QFETCH(double, tc);
        QFETCH(double, tw);
        const QString text = QStringLiteral("Spaced words");
        show(lineAt700("Old words"));
        openOn(QPointF(90, 703));
        replaceWith(text);
        const auto plain = onBaseline700(*m_doc);
        show(lineAt700("Old words", QByteArray::number(tc) + " Tc " + QByteArray::number(tw) + " Tw"));
        openOn(QPointF(90, 703));
        replaceWith(text);
        const auto spaced = onBaseline700(*m_doc);
        QCOMPARE(spaced.size(), plain.size());
        QCOMPARE(spaced.size(), std::size_t(11));
        // The i-th visible glyph follows i glyphs before it, and one space from the seventh on.
        for (std::size_t i = 0; i < spaced.size(); ++i) {
            const qreal expected = plain[i].second + tc * qreal(i + (i >= 6 ? 1 : 0)) + (i >= 6 ? tw : 0);
            QVERIFY2(std::abs(spaced[i].second - expected) < 0.05,
                     qPrintable(QStringLiteral("glyph %1 at %2, expected %3")
                                    .arg(i)
                                    .arg(spaced[i].second)
                                    .arg(expected)));
        }
    }

    // Longer words fit before the next column on the baseline, or the crop box's edge, condensed down to
    // three quarters of their width; beyond that the line is left as it was and the user is told. Before a
    // column they keep the gap its lines around keep (here more than two sizes, so two sizes), else a
    // quarter of a size.
    void longerWordsAreCondensedToFitOrRefused_data() {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("limit"); // where the text ahead begins
        QTest::addColumn<qreal>("gap");   // how far before it the new words must end
        QTest::addColumn<bool>("fits");
        const QByteArray columns = "BT /F1 12 Tf 72 700 Td (Left column line) Tj ET "
                                   "BT /F1 12 Tf 300 700 Td (Right column) Tj ET";
        const QByteArray linesAround = "BT /F1 12 Tf 72 686 Td (Second left line) Tj ET "
                                       "BT /F1 12 Tf 300 686 Td (Second right) Tj ET";
        const QString longer = QStringLiteral("A considerably longer line for the left column");
        const QString far =
            QStringLiteral("A line far too long for the left column, whatever one does to it");
        QTest::newRow("two columns: condensed")
            << pageOf(columns) << longer << qreal(300) << qreal(3) << true;
        QTest::newRow("two columns: refused") << pageOf(columns) << far << qreal(300) << qreal(3) << false;
        QTest::newRow("two columns with lines around: condensed short of the gutter")
            << pageOf(columns + " " + linesAround) << longer << qreal(300) << qreal(24) << true;
        QTest::newRow("crop box edge: condensed")
            << pageOf("BT /F1 12 Tf 72 700 Td (Left column line) Tj ET", "[0 0 300 792]") << longer
            << qreal(300) << qreal(0) << true;
    }
    void longerWordsAreCondensedToFitOrRefused() {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, text);
        QFETCH(qreal, limit);
        QFETCH(qreal, gap);
        QFETCH(bool, fits);
        // The words are wider than the room, and condensing them to 3/4 fits them or not, as the row says.
        const qreal width = annotations::naturalTextSize(text, editfonts::nimbusSans, 12).width();
        const qreal room = limit - gap - 72;
        QVERIFY(width > room);
        QCOMPARE(width * 0.75 < room, fits);
        show(pdf);
        const QImage before = m_doc->render(0, 1).value();
        openOn(QPointF(90, 703));
        replaceWith(text);
        if (!fits) {
            QCOMPARE(m_refusals.size(), 1);
            QCOMPARE(m_doc->render(0, 1).value(), before);
            QVERIFY(!m_undo->canUndo());
            return;
        }
        QVERIFY(m_refusals.isEmpty());
        const std::vector<QRectF> found = m_doc->search(0, text).value();
        QCOMPARE(found.size(), std::size_t(1));
        const QRectF set = found.front();
        QVERIFY2(set.left() > 71 && set.right() < limit - gap + 0.01,
                 qPrintable(QStringLiteral("new words from %1 to %2").arg(set.left()).arg(set.right())));
        const QString read = readers();
        QVERIFY2(read.contains(text), qPrintable(read));
        if (limit == 300 && m_doc->geometry(0).value().cropBox.width() > 300)
            QVERIFY2(read.contains(QStringLiteral("Right column")), qPrintable(read));
    }

    // The paper is what lies around the line, not the ink over it: a line whose glyphs fill their boxes is
    // set again in black on the white page, with no cover.
    void lineOfSolidGlyphsStaysOnWhitePaper() {
        show(blockLine());
        openOn(QPointF(80, 703));
        replaceWith(QStringLiteral("Blocks"));
        QVERIFY(m_refusals.isEmpty());
        QVERIFY(!fixtures::inflatedStreams(m_doc->save().value()).contains("h\nf"));
        QCOMPARE(darkPixels(*m_doc, QRectF(110, 697, 20, 10)), 0);
        QVERIFY(darkPixels(*m_doc, QRectF(72, 699, 30, 8)) > 20);
    }

    // The face follows the line's dominant run: a line that opens with one bold word but is regular for the
    // rest is set again in the regular face.
    void mixedLineKeepsItsDominantStyle() {
        show(pageOf("BT /F2 12 Tf 72 700 Td (Note:) Tj /F1 12 Tf ( the rest of this line is regular) Tj ET"));
        openOn(QPointF(120, 703));
        replaceWith(QStringLiteral("Note: all of it is regular now"));
        const QString bytes = QString::fromLatin1(fixtures::searchable(m_doc->save().value()));
        QVERIFY2(bytes.contains(QStringLiteral("+NimbusSans-Regular")) &&
                     !bytes.contains(QStringLiteral("+NimbusSans-Bold")),
                 "set in the bold face");
    }
};

QTEST_MAIN(TestTextEditCommit)
#include "test_text_edit_commit.moc"
