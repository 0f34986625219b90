// The outline and the page labels follow the pages through deleting, moving, merging and replacing pages:
// bookmarks to pages that left go (their entries move up), the others keep their pages, every page keeps its
// label, and undo brings back both as they were. Saved files are read by qpdf and MuPDF's tool as well.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "core/UndoManager.h"
#include "document/pages/PageOperations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla;
using document::IndexSet;

namespace {

// Six pages showing "Page 1" to "Page 6", labelled i, ii, 1, 2, 3, A-1, with an outline of every kind of
// destination:
//   Cover -> page 1
//   Chapter 1 -> page 3
//     1.1 -> page 4
//     1.2 -> page 5 (a GoTo action)
//       1.2.1 -> page 6
//   Chapter 2 -> page 5, by a named destination
//   Web -> an address
//   By number -> page 6, named by its index as some producers write it
QByteArray labelledBook() {
    // The numeric constants assume objects are numbered from 1 in the order they are appended:
    // catalog 1, Pages 2, font 3, pages 4 to 9, contents 10 to 15, outline root 16, and entries 17
    // to 24.
    QList<QByteArray> objects;
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    const int firstPage = 4, firstContent = 10, outline = 16;
    // The label ranges start at index 0 with lower roman numerals, at index 2 with decimals, and
    // at index 5 with decimals and the prefix "A-". This yields i, ii, 1, 2, 3, A-1. The named
    // destination ch2 points at object 8, which is page 5.
    objects << "<< /Type /Catalog /Pages 2 0 R /Outlines " + ref(outline) +
                   " /PageLabels << /Nums [0 << /S /r >> 2 << /S /D >> 5 << /S /D /P (A-) >>] >>"
                   " /Names << /Dests << /Names [(ch2) [" +
                   ref(firstPage + 4) + " /Fit]] >> >> >>";
    QByteArray kids;
    for (int i = 0; i < 6; ++i)
        kids += ref(firstPage + i) + " ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    for (int i = 0; i < 6; ++i)
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >>"
               " /Contents " +
                   ref(firstContent + i) + " >>";
    for (int i = 0; i < 6; ++i) {
        const QByteArray content = "BT /F1 12 Tf 72 700 Td (Page " + QByteArray::number(i + 1) + ") Tj ET";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream";
    }
    auto page = [&](int index) { return ref(firstPage + index); };
    const int cover = outline + 1, chapter1 = outline + 2, s11 = outline + 3, s12 = outline + 4,
              s121 = outline + 5, chapter2 = outline + 6, web = outline + 7, byNumber = outline + 8;
    // /Count 8 counts all eight entries under the root, the nested ones included.
    objects << "<< /Type /Outlines /First " + ref(cover) + " /Last " + ref(byNumber) + " /Count 8 >>";
    objects << "<< /Title (Cover) /Parent " + ref(outline) + " /Next " + ref(chapter1) + " /Dest [" +
                   page(0) + " /Fit] >>";
    objects << "<< /Title (Chapter 1) /Parent " + ref(outline) + " /Prev " + ref(cover) + " /Next " +
                   ref(chapter2) + " /First " + ref(s11) + " /Last " + ref(s12) + " /Count 3 /Dest [" +
                   page(2) + " /XYZ 0 792 null] >>";
    objects << "<< /Title (1.1) /Parent " + ref(chapter1) + " /Next " + ref(s12) + " /Dest [" + page(3) +
                   " /Fit] >>";
    objects << "<< /Title (1.2) /Parent " + ref(chapter1) + " /Prev " + ref(s11) + " /First " + ref(s121) +
                   " /Last " + ref(s121) + " /Count 1 /A << /S /GoTo /D [" + page(4) + " /Fit] >> >>";
    objects << "<< /Title (1.2.1) /Parent " + ref(s12) + " /Dest [" + page(5) + " /Fit] >>";
    objects << "<< /Title (Chapter 2) /Parent " + ref(outline) + " /Prev " + ref(chapter1) + " /Next " +
                   ref(web) + " /Dest (ch2) >>";
    objects << "<< /Title (Web) /Parent " + ref(outline) + " /Prev " + ref(chapter2) + " /Next " +
                   ref(byNumber) + " /A << /S /URI /URI (https://example.org/) >> >>";
    // The destination holds the integer 5 instead of a page reference, meaning page index 5, which
    // is page 6.
    objects << "<< /Title (By number) /Parent " + ref(outline) + " /Prev " + ref(web) + " /Dest [5 /Fit] >>";
    return fixtures::assemblePdf(objects);
}

// The outline as "title>page" lines, one indent of two spaces per level; page numbers count from 1, "-" for
// an entry without a page.
void describe(const std::vector<pdf::OutlineItem>& items, int depth, QStringList& lines) {
    // Depth-first, so each child line directly follows its parent, indented two spaces deeper.
    for (const pdf::OutlineItem& item : items) {
        lines << QString(depth * 2, u' ') + item.title + ">" +
                     (item.pageIndex < 0 ? QStringLiteral("-") : QString::number(item.pageIndex + 1));
        describe(item.children, depth + 1, lines);
    }
}
QStringList describe(const std::vector<pdf::OutlineItem>& items) {
    QStringList lines;
    describe(items, 0, lines);
    return lines;
}

// Covers 1 to 10 only. Larger numbers come out as "?", which would make any label comparison fail
// visibly.
QString roman(int n) {
    static const QStringList numerals{"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};
    return n < numerals.size() ? numerals[n] : QStringLiteral("?");
}

// Every page's label as qpdf reads the saved file.
QStringList labelsOf(const QString& path, int pages) {
    // qpdf's JSON version 2 output gives the labels as ranges, each with a start index and a label
    // dictionary.
    const ToolRun run = runTool("qpdf", {"--json=2", "--json-key=pagelabels", path});
    if (run.exitCode != 0)
        qFatal("qpdf could not read %s", qPrintable(path));
    const QJsonArray ranges = QJsonDocument::fromJson(run.out).object().value("pagelabels").toArray();
    QStringList labels;
    for (int page = 0; page < pages; ++page) {
        QJsonObject label;
        int start = 0;
        // Takes the last range starting at or before the page, which assumes the ranges are listed
        // in ascending order. For example, page index 4 falls in the range starting at 2 with /D
        // and no /St, so the number is 1+4-2 = 3 and the label is "3".
        for (const QJsonValue& range : ranges) {
            if (range["index"].toInt() <= page) {
                start = range["index"].toInt();
                label = range["label"].toObject();
            }
        }
        const int number = label.value("/St").toInt(1) + page - start;
        const QString style = label.value("/S").toString();
        // A leading "u:" on the prefix string is removed, so "A-" is compared as plain text.
        const QString prefix = label.value("/P").toString().remove(QRegularExpression("^u:"));
        labels << prefix + (style == "/r"   ? roman(number)
                            : style == "/D" ? QString::number(number)
                                            : QString());
    }
    return labels;
}

std::shared_ptr<pdf::Document> reopened(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return pdf::Document::open(file.readAll()).value();
}

QStringList texts(const pdf::Document& pdf) {
    QStringList result;
    for (int i = 0; i < pdf.pageCount(); ++i)
        result << pdf.pageText(i).value().trimmed();
    return result;
}

// bookOutline and bookLabels are the fixture exactly as built. Every undo must return to them.
const QStringList bookOutline{"Cover>1",     "Chapter 1>3", "  1.1>4", "  1.2>5",
                              "    1.2.1>6", "Chapter 2>5", "Web>-",   "By number>6"};
const QStringList bookLabels{"i", "ii", "1", "2", "3", "A-1"};

} // namespace

class TestOutlineFollowsPages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts saves so that each one gets a new file name in m_dir.
    int m_saves = 0;

    // Saves the document, checks that qpdf finds nothing wrong with the file, and returns its path.
    QString saved(const pdf::Document& pdf) {
        const auto bytes = pdf.save();
        if (!bytes)
            qFatal("save failed: %s", qPrintable(bytes.error().message));
        const QString path =
            writeTestBytes(m_dir.filePath(QStringLiteral("%1.pdf").arg(++m_saves)), bytes.value());
        // A failing qpdf --check stops the whole run instead of letting later comparisons read a
        // damaged file.
        const ToolRun check = runTool("qpdf", {"--check", path});
        if (check.exitCode != 0)
            qFatal("qpdf --check: %s", check.out.constData());
        return path;
    }

private slots:
    void theFixtureReadsAsWritten() {
        auto pdf = pdf::Document::open(labelledBook()).value();
        QCOMPARE(describe(pdf->outline()), bookOutline);
        QCOMPARE(labelsOf(saved(*pdf), 6), bookLabels);
    }

    void outlineAndLabelsFollowThePages_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("outline");
        QTest::addColumn<QStringList>("labels");
        // Deleting page indices 2 and 4 removes "Page 3" and "Page 5". Chapter 1 and 1.2 go, and
        // 1.1 and 1.2.1 move up a level. Chapter 2, which points at page 5 by name, goes too. "By
        // number" goes from page 6 to page 4. The remaining pages keep i, ii, 2 and A-1.
        QTest::newRow("delete pages 3 and 5: their entries go, what they held moves up")
            << "delete 2 4" << QStringList{"Page 1", "Page 2", "Page 4", "Page 6"}
            << QStringList{"Cover>1", "1.1>3", "1.2.1>4", "Web>-", "By number>4"}
            << QStringList{"i", "ii", "2", "A-1"};
        QTest::newRow("delete the last page: an entry naming it by number goes too")
            << "delete 5" << QStringList{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}
            << QStringList{"Cover>1", "Chapter 1>3", "  1.1>4", "  1.2>5", "Chapter 2>5", "Web>-"}
            << QStringList{"i", "ii", "1", "2", "3"};
        QTest::newRow("move the last page first")
            << "move 5 0" << QStringList{"Page 6", "Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}
            << QStringList{"Cover>2",     "Chapter 1>4", "  1.1>5", "  1.2>6",
                           "    1.2.1>1", "Chapter 2>6", "Web>-",   "By number>1"}
            << QStringList{"A-1", "i", "ii", "1", "2", "3"};
        // The merged page is inserted at index 2 and is expected to be labelled "3". Every later
        // entry moves down one page, while the original pages keep their labels.
        QTest::newRow("merge a page in at 2: it shows its page number")
            << "merge 2"
            << QStringList{"Page 1", "Page 2", "Page 1 merged", "Page 3", "Page 4", "Page 5", "Page 6"}
            << QStringList{"Cover>1",     "Chapter 1>4", "  1.1>5", "  1.2>6",
                           "    1.2.1>7", "Chapter 2>6", "Web>-",   "By number>7"}
            << QStringList{"i", "ii", "3", "1", "2", "3", "A-1"};
        // Replacing a page with a copy must leave the outline and the labels exactly as in the
        // fixture.
        QTest::newRow("replace page 3: its entries go to the page in its place")
            << "replace 2" << QStringList{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6"}
            << bookOutline << bookLabels;
    }
    void outlineAndLabelsFollowThePages() {
        QFETCH(QString, edit);
        QFETCH(QStringList, pages);
        QFETCH(QStringList, outline);
        QFETCH(QStringList, labels);
        // Each row reads a fresh document, so edits never carry over from one row to the next.
        auto read = document::PDFEditorDocument::read(labelledBook());
        QVERIFY(read.ok());
        document::PDFEditorDocument& document = *read.value();
        pdf::Document& pdf = *document.pdfDocument();
        platform::UndoManager undo;
        const QStringList words = edit.split(' ');
        auto run = [&] {
            if (words[0] == "delete") {
                IndexSet indices;
                for (const QString& index : words.mid(1))
                    indices.insert(index.toInt());
                document::PageOperations::deletePages(document, indices, &undo);
            } else if (words[0] == "move") {
                document::PageOperations::movePage(document, words[1].toInt(), words[2].toInt(), &undo);
            } else if (words[0] == "merge") {
                auto source = pdf::Document::open(fixtures::makeTextPdf(1, "merged")).value();
                document::PageOperations::merge(document, *source, words[1].toInt(), &undo);
            } else {
                auto replaced = document::PageOperations::replaceWithCopy(pdf, words[1].toInt());
                QVERIFY(replaced.ok());
                document::PageOperations::pagesReplaced(document, {replaced.value()}, &undo);
            }
            QCoreApplication::processEvents(); // closes the undo step
        };
        run();
        QCOMPARE(texts(pdf), pages);
        QCOMPARE(describe(pdf.outline()), outline);
        const QString path = saved(pdf);
        // Reopening the saved file checks that the written outline matches, not just the in-memory
        // objects.
        QCOMPARE(describe(reopened(path)->outline()), outline);
        QCOMPARE(labelsOf(path, int(pages.size())), labels);
        // MuPDF's tool finds a page for every entry that has one.
        const QString shown = QString::fromUtf8(runTool("mutool", {"show", path, "outline"}).out);
        // Every row keeps "Web", which has no page, so the number of page links is the number of
        // entries minus one.
        QCOMPARE(shown.count(QRegularExpression("#page=\\d+")), outline.size() - 1);

        // Undo must give back the original outline and labels, and redo the edited ones, each
        // confirmed through a fresh save.
        undo.undo();
        QCoreApplication::processEvents();
        QCOMPARE(describe(pdf.outline()), bookOutline);
        QCOMPARE(labelsOf(saved(pdf), 6), bookLabels);
        undo.redo();
        QCoreApplication::processEvents();
        QCOMPARE(describe(pdf.outline()), outline);
        QCOMPARE(labelsOf(saved(pdf), int(pages.size())), labels);
    }
};

QTEST_MAIN(TestOutlineFollowsPages)
#include "test_outline_follows_pages.moc"
