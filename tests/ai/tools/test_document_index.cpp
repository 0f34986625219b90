// The document index: the flattened outline, the three passes of the section match, and the search with
// one excerpt per page.
#include "PdfFixtures.h"
#include "tools/DocumentIndex.h"

#include <QTest>

using namespace zepla;
using namespace zepla::ai;

namespace {

// Builds an outline item with the given title, page and children; the two fields between are left
// empty and false.
pdf::OutlineItem item(const QString& title, int page = 0, std::vector<pdf::OutlineItem> children = {}) {
    return pdf::OutlineItem{title, page, {}, false, std::move(children)};
}

std::shared_ptr<pdf::Document> withOutline(const std::vector<pdf::OutlineItem>& outline) {
    // Every document is a three-page text PDF; with an empty list the fixture's own outline stays,
    // which the first test expects to flatten to nothing.
    auto document = pdf::Document::open(fixtures::makeTextPdf(3)).value();
    if (!outline.empty())
        document->setOutline(outline);
    return document;
}

QStringList titles(const QList<DocumentIndex::OutlineEntry>& entries) {
    QStringList list;
    for (const auto& entry : entries)
        list.append(entry.title);
    return list;
}

QList<DocumentIndex::OutlineEntry> entries(const QStringList& titles) {
    QList<DocumentIndex::OutlineEntry> list;
    for (const QString& title : titles)
        list.append({title, item(title)});
    return list;
}

} // namespace

class TestDocumentIndex : public QObject {
    Q_OBJECT

private slots:
    void flattensInPreOrderSkippingBlankLabels() {
        auto document = withOutline({
            item("  Part One ", 0, {item("Intro", 0), item("   ", 1, {item("Hidden child", 2)})}),
            item(" \t ", 1, {item("Orphan", 1)}),
            item("\n", 2),
        });
        const auto flat = DocumentIndex::flattenedOutline(*document);
        // Titles are kept untrimmed and in pre-order. Entries whose title is only spaces or tabs
        // are left out, but their children stay: "   " is dropped and "Hidden child" kept, " \t "
        // dropped and "Orphan" kept. The entry titled "\n" is kept.
        QCOMPARE(titles(flat), (QStringList{"  Part One ", "Intro", "Hidden child", "Orphan", "\n"}));
        QCOMPARE(flat[2].outline.pageIndex, 2);
        // A flattened entry holds its item without children, even where the original had some.
        QVERIFY(flat[0].outline.children.empty());
        QVERIFY(DocumentIndex::flattenedOutline(*withOutline({})).isEmpty());
    }

    void flattensALargeOutline() {
        std::vector<pdf::OutlineItem> many;
        // 10000 siblings on pages 0 to 2; the count and the last title show that none was dropped
        // or reordered.
        for (int i = 0; i < 10000; ++i)
            many.push_back(item(QStringLiteral("Entry %1").arg(i), i % 3));
        const auto flat = DocumentIndex::flattenedOutline(*withOutline(many));
        QCOMPARE(flat.size(), 10000);
        QCOMPARE(flat.last().title, QString("Entry 9999"));
    }

    void flattensAnOutlineThatLoopsBackOnItself() {
        fixtures::DocSpec spec;
        spec.pages = {{"one"}, {"two"}};
        spec.withOutline = true;
        QByteArray bytes = fixtures::makePdf(spec);
        // Finds an entry's object number from its title: the nearest " 0 obj" before it and the
        // line that starts there, so a line "12 0 obj" gives "12".
        const auto objectNumber = [&](const QByteArray& title) {
            const qsizetype entry = bytes.indexOf("<< /Title (" + title + ")");
            const qsizetype header = bytes.lastIndexOf(" 0 obj", entry);
            const qsizetype lineStart = bytes.lastIndexOf('\n', header) + 1;
            return bytes.mid(lineStart, header - lineStart);
        };
        // The child's children start at its parent, and its next sibling is the first entry again.
        const QByteArray first = objectNumber("First");
        const QByteArray second = objectNumber("Second");
        // Gives Child a /First pointing at Second and a /Next pointing at First, which makes the
        // outline cyclic; flattening must still end, with each entry listed once.
        bytes.replace("/Title (Child)", "/Title (Child) /First " + second + " 0 R /Next " + first + " 0 R");
        // Shows that both numbers were found and the edit took place, so the test cannot pass on
        // an unchanged file.
        QVERIFY(!first.isEmpty() && !second.isEmpty() && bytes.contains("/Next " + first + " 0 R"));
        auto document = pdf::Document::open(bytes).value();
        QCOMPARE(titles(DocumentIndex::flattenedOutline(*document)),
                 (QStringList{"First", "Second", "Child"}));
        // bestMatch works on the looping outline too, finding Child on page 0.
        QCOMPARE(
            DocumentIndex::bestMatch("child", DocumentIndex::flattenedOutline(*document))->outline.pageIndex,
            0);
    }

    void matchesSections_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected"); // empty: no match
        const QStringList paper{"Introduction", "Methods"};
        QTest::newRow("exact, query trimmed") << paper << "  Methods "
                                              << "Methods";
        QTest::newRow("exact ignores case") << paper << "METHODS"
                                            << "Methods";
        // The exact match, ignoring case, wins even though the title that contains the query comes
        // first.
        QTest::newRow("exact before containment")
            << QStringList{"Methods and Materials", "methods"} << "Methods"
            << "methods";
        QTest::newRow("title contains query")
            << QStringList{"Introduction", "Methods and Materials"} << "method"
            << "Methods and Materials";
        QTest::newRow("query contains title") << QStringList{"Introduction", "Results"} << "chapter 3 results"
                                              << "Results";
        // "ls" only appears inside the word "Models", so it loses to "Linear models", whose words
        // the query contains in full.
        QTest::newRow("query naming a title beats a part of a word")
            << QStringList{"ls", "Linear models"} << "Fitting Linear Models"
            << "Linear models";
        QTest::newRow("title containing the query as words")
            << QStringList{"Nonlinear models", "Generalized linear models"} << "linear models"
            << "Generalized linear models";
        // None of these short titles is a whole word of the query, so there is no match.
        QTest::newRow("a reference manual's titles, none named")
            << QStringList{"lm", "ls", "t", "is"} << "Fitting Linear Models"
            << "";
        // Among titles the query contains, the longest wins: "Linear models" over "Models" and
        // "Fitting".
        QTest::newRow("longest title the query names")
            << QStringList{"Models", "Linear models", "Fitting"} << "fitting linear models"
            << "Linear models";
        // "Analysis of Data" shares both words of the query, "Data Sources" only one.
        QTest::newRow("more shared words win")
            << QStringList{"Data Sources", "Analysis of Data"} << "data analysis"
            << "Analysis of Data";
        // Each title shares one word, so the earlier one wins.
        QTest::newRow("ties go to the earlier")
            << QStringList{"Data Sources", "Deep Analysis"} << "data analysis"
            << "Data Sources";
        QTest::newRow("no shared word") << paper << "conclusion"
                                        << "";
        QTest::newRow("blank query") << paper << " \t "
                                     << "";
        QTest::newRow("empty query") << paper << ""
                                     << "";
        // Words are runs of letters, so the newline splits the title as a space would.
        QTest::newRow("words are runs of letters") << QStringList{"Data\nSources"} << "data sources"
                                                   << "Data\nSources";
        // A reference manual's titles: the entry sharing one word of the query loses to the one sharing two.
        const QStringList manual{"function",
                                 "lapply: Apply a Function over a List or Vector",
                                 "mean",
                                 "vector",
                                 "sum: Sum of Vector Elements",
                                 "weighted.mean: Weighted Arithmetic Mean"};
        QTest::newRow("lapply function") << manual << "lapply function"
                                         << "lapply: Apply a Function over a List or Vector";
        // The entry sharing sum, of and vector beats "vector", which shares one word.
        QTest::newRow("sum of a vector") << manual << "sum of a vector"
                                         << "sum: Sum of Vector Elements";
        // The dot splits "weighted.mean" into weighted and mean, both in the query, so it beats
        // "mean".
        QTest::newRow("weighted mean") << manual << "weighted mean"
                                       << "weighted.mean: Weighted Arithmetic Mean";
        // The R reference manual's outline names each entry by its topic alone.
        const QStringList refman{"Contents",      "The base package",
                                 "as.function",   "function",
                                 "is.function",   "lapply",
                                 "mean",          "sum",
                                 "vector",        "The stats package",
                                 "weighted.mean", "The grid package",
                                 "grid.function"};
        // In each of these rows the query names two bare titles, and the expected title is the one
        // the query names first.
        QTest::newRow("bare titles: lapply function") << refman << "lapply function"
                                                      << "lapply";
        QTest::newRow("bare titles: the mean function") << refman << "the mean function"
                                                        << "mean";
        QTest::newRow("bare titles: sum of a vector") << refman << "sum of a vector"
                                                      << "sum";
        QTest::newRow("bare titles: weighted mean") << refman << "Weighted Mean"
                                                    << "weighted.mean";
        // Both titles share two words; "Data mean" has them next to each other, so it beats the
        // earlier title.
        QTest::newRow("equal counts: the longer run in a row")
            << QStringList{"Mean of the data", "Data mean"} << "data mean values"
            << "Data mean";
        QTest::newRow("exact beats more shared words")
            << QStringList{"Apply a function over a list", "Function"} << "FUNCTION"
            << "Function";
        // Both titles equal the query once accents are dropped, so the earlier "Resume" wins.
        QTest::newRow("exact ignores accents") << QStringList{"Resume", "Résumé"} << "RÉSUMÉ"
                                               << "Resume";
        // The title with combining accents matches the precomposed query, so the exact pass
        // compares titles across Unicode forms.
        QTest::newRow("exact across Unicode forms")
            << QStringList{"Intro", QString::fromUtf8("Re\u0301sume\u0301")} << QString::fromUtf8("résumé")
            << QString::fromUtf8("Re\u0301sume\u0301");
        // ß folds to ss, so "Straße" is an exact match and beats "Hauptstrasse 1", which only
        // contains the query.
        QTest::newRow("sharp s folds to ss") << QStringList{"Hauptstrasse 1", "Straße"} << "STRASSE"
                                             << "Straße";
        QTest::newRow("accents ignored in words")
            << QStringList{"Chapitre", "Les Données brutes"} << "donnees"
            << "Les Données brutes";
    }
    void matchesSections() {
        QFETCH(QStringList, titles);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        const auto match = DocumentIndex::bestMatch(query, entries(titles));
        // No match compares as the empty expected string.
        QCOMPARE(match ? match->title : QString(), expected);
    }

    void searchesOneExcerptPerPageUpToTheLimit() {
        fixtures::DocSpec spec;
        // Each page has two occurrences in different case, 60 digits apart; only the first gives
        // the page's excerpt.
        const QString filler = QStringLiteral("0123456789").repeated(6);
        for (int i = 1; i <= 8; ++i)
            spec.pages.append({filler + QStringLiteral(" needle %1 ").arg(i) + filler + " NEEDLE again"});
        // Page 7 has no match, so with room for 50 the search finds seven pages, the last of them
        // page 8.
        spec.pages[6].text = QStringLiteral("nothing here");
        auto document = pdf::Document::open(fixtures::makePdf(spec)).value();

        const auto matches = DocumentIndex::search(*document, "Needle", 5);
        QCOMPARE(matches.size(), 5);
        QCOMPARE(matches[0].page, 1);
        QCOMPARE(matches[4].page, 5);
        // 40 characters each side of the first occurrence.
        QCOMPARE(matches[0].excerpt, filler.right(39) + " needle 1 " + filler.left(37));

        const auto rest = DocumentIndex::search(*document, "needle", 50);
        QCOMPARE(rest.size(), 7);
        QCOMPARE(rest.last().page, 8);
    }

    void excerptsStartAtTheTextStartAndJoinLines() {
        fixtures::DocSpec spec;
        spec.pages.append({"Abstract first\nsecond line"});
        auto document = pdf::Document::open(fixtures::makePdf(spec)).value();
        const auto matches = DocumentIndex::search(*document, "abstract", 5);
        QCOMPARE(matches.size(), 1);
        // The match is at the start of the text, so nothing precedes it, and the newline becomes a
        // space.
        QCOMPARE(matches[0].excerpt, QString("Abstract first second line"));
        // A query of 1 << 20 characters, longer than any page's text, finds nothing.
        QVERIFY(DocumentIndex::search(*document, QString(1 << 20, u'x'), 5).isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestDocumentIndex)
#include "test_document_index.moc"
