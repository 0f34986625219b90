// The assistant's tools against a real document window view: every result text, untrusted page numbers,
// the whole-text limit, search limits, notes with undo, and tools that outlive their window.
#include "PdfFixtures.h"
#include "annotations/ToolState.h"
#include "core/UndoManager.h"
#include "pdfview/annotating/AnnotatingPDFView.h"
#include "pdfview/coordinator/CoordinatorAssistantViewer.h"
#include "pdfview/coordinator/PDFViewBridge.h"
#include "pdfview/coordinator/PDFViewCoordinator.h"
#include "support/SendAndWait.h"
#include "tools/AssistantToolFactory.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace zepla;
using namespace zepla::ai;

namespace {

// Page 4 holds only white space; "seven" is on seven pages.
const QList<int> sevenPages{2, 3, 5, 6, 8, 9, 11};

// Gives the fixture text of 1-based page n: page 4 is only spaces and a newline, and pages in
// sevenPages end with " seven", so pageText(2) is "Page 2 body text\nsecond line seven" while
// pageText(1) ends at "second line".
QString pageText(int n) {
    if (n == 4)
        return QStringLiteral("   \n   ");
    return QStringLiteral("Page %1 body text\nsecond line%2")
        .arg(n)
        .arg(sevenPages.contains(n) ? " seven" : "");
}

// Twenty entries in two levels: "Chapter 1".."Chapter 4", each with "Section c.1".."Section c.4".
std::vector<pdf::OutlineItem> twentyEntries() {
    // Each chapter and its four sections point at the same 0-based page, (c - 1) * 3, so "Chapter
    // 3" leads to index 6, which is page 7; four chapters plus sixteen sections make the twenty
    // entries.
    std::vector<pdf::OutlineItem> chapters;
    for (int c = 1; c <= 4; ++c) {
        pdf::OutlineItem chapter{QStringLiteral("Chapter %1").arg(c), (c - 1) * 3, {}, true, {}};
        for (int s = 1; s <= 4; ++s)
            chapter.children.push_back(
                {QStringLiteral("Section %1.%2").arg(c).arg(s), (c - 1) * 3, {}, false, {}});
        chapters.push_back(chapter);
    }
    return chapters;
}

// Builds twelve pages from pageText; with outline false the document has no table of contents,
// which go_to_section answers with its own text. The value() call presumes the fixture opens.
std::shared_ptr<pdf::Document> twelvePages(bool outline = true) {
    fixtures::DocSpec spec;
    for (int n = 1; n <= 12; ++n)
        spec.pages.append({pageText(n)});
    auto document = pdf::Document::open(fixtures::makePdf(spec)).value();
    if (outline)
        document->setOutline(twentyEntries());
    return document;
}

// Its result, or a text saying that it never came.
QString runTool(const AssistantTool& tool, const QJsonObject& input = {}) {
    // When no result arrives, the fallback text names the tool, so a failed QCOMPARE shows which
    // tool stayed silent instead of an empty string.
    return ai::test::runToolAndWait(tool, input)
        .value_or(QStringLiteral("<no result from %1>").arg(tool.name));
}

// A document window's view, coordinator and tools.
struct Window {
    // The view gets its tool state and undo manager before the bridge attaches it to the
    // coordinator and document. It is then shown and waited on until exposed, and pending events
    // are run, so it has a laid-out page before the tools are made over a
    // CoordinatorAssistantViewer of the same coordinator.
    explicit Window(std::shared_ptr<pdf::Document> doc = twelvePages()) : document(std::move(doc)) {
        view->setToolState(&toolState);
        view->setUndoManager(&undo);
        view->resize(600, 800);
        pdfview::PDFViewBridge::attach(*view, coordinator, document, QString(), Qt::white);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QCoreApplication::processEvents();
        tools = AssistantToolFactory::makeTools(
            AssistantSource::pdf({document, new pdfview::CoordinatorAssistantViewer(coordinator), {}}));
    }
    // Tests may delete the view early and set it to nullptr, and deleting a null pointer does
    // nothing. The body runs before the members are destroyed, so the view goes before the
    // coordinator, undo manager and tool state it was given.
    ~Window() { delete view; }

    // Finds the tool by name; an unknown name returns "no tool <name>" instead of failing here, so
    // the test's comparison shows the name that was asked for.
    QString run(const QString& name, const QJsonObject& input = {}) const {
        for (const AssistantTool& tool : tools) {
            if (tool.name == name)
                return runTool(tool, input);
        }
        return QStringLiteral("no tool ") + name;
    }

    std::shared_ptr<pdf::Document> document;
    annotations::ToolState toolState;
    platform::UndoManager undo;
    pdfview::PDFViewCoordinator coordinator;
    // Deleted by the destructor; tests set it to nullptr after deleting it themselves, to check
    // the tools without a view.
    pdfview::AnnotatingPDFView* view = new pdfview::AnnotatingPDFView;
    QList<AssistantTool> tools;
};

// Parses a JSON literal; text that is not a JSON object, such as "[1, 2]", yields an empty object,
// which is how a test passes input the tool must ignore.
QJsonObject args(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

QStringList names(const QList<AssistantTool>& tools) {
    QStringList list;
    for (const AssistantTool& tool : tools)
        list.append(tool.name);
    return list;
}

} // namespace

// m_longManual is opened once, on first use by longReadsLeaveTheWindowAnswering, shared by its
// rows, and released in cleanupTestCase.
class TestAssistantTools : public QObject {
    Q_OBJECT

    std::shared_ptr<pdf::Document> m_longManual;

private slots:
    // Test mode points QStandardPaths at test locations, so nothing the tools write lands in the
    // user's own directories.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanupTestCase() { m_longManual.reset(); }

    // Checks the pdf tools' names in order (the indices used below rely on it) and their input
    // schemas as compact JSON, whose object keys QJsonDocument writes sorted. It then checks the
    // text-only tools, and every description against two words it must not contain.
    void offersTheToolsOfEachSourceWithTheirSchemas() {
        Window w;
        QCOMPARE(names(w.tools),
                 (QStringList{"go_to_page", "go_to_section", "get_selection_text", "get_page_text",
                              "get_document_text", "search_document", "add_note"}));
        const auto schema = [&](int i) {
            return QJsonDocument(w.tools[i].inputSchema).toJson(QJsonDocument::Compact);
        };
        QCOMPARE(
            schema(0),
            QByteArray(R"({"properties":{"page":{"description":"1-based page number","type":"integer"}},)"
                       R"("required":["page"],"type":"object"})"));
        // get_selection_text takes no arguments.
        QCOMPARE(schema(2), QByteArray(R"({"properties":{},"type":"object"})"));
        // get_page_text's page is optional, so this schema has no "required" list.
        QCOMPARE(schema(3), QByteArray(R"({"properties":{"page":{"type":"integer"}},"type":"object"})"));
        QCOMPARE(schema(6),
                 QByteArray(R"({"properties":{"page":{"type":"integer"},"text":{"type":"string"}},)"
                            R"("required":["page","text"],"type":"object"})"));
        QCOMPARE(
            w.tools[3].description,
            QString("Get the full text content of a specific 1-based page. Omit 'page' (or the user said "
                    "\"this page\"/\"the current page\") to use whatever page is currently shown in the "
                    "viewer."));

        const auto textTools =
            AssistantToolFactory::makeTools(AssistantSource::textOnly({"/tmp/a.xlsx", "x"}));
        QCOMPARE(names(textTools), (QStringList{"get_full_text", "search_text"}));
        for (const AssistantTool& tool : textTools + w.tools) {
            QVERIFY2(!tool.description.contains("Spotlight") && !tool.description.contains("macOS"),
                     qPrintable(tool.description));
        }
    }

    // go_to_page truncates numbers toward zero: 5.9 gives page 5 (index 4), and -0.5 gives 0. It
    // counts true as 1 and echoes out-of-range values as asked, 1e12 as a whole number and 1e300
    // in exponent form. 9223372036854777856 is the first double above 2^63 (9223372036854775808),
    // past any 64-bit signed integer. Strings, null and a missing key are all invalid. A
    // shownIndex of 0 means the view never moved.
    void goToPageTrustsNoPageNumber_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("shownIndex");
        QTest::newRow("third") << QByteArray(R"({"page": 3})") << "Navigated to page 3." << 2;
        QTest::newRow("fraction truncated") << QByteArray(R"({"page": 5.9})") << "Navigated to page 5." << 4;
        QTest::newRow("true is one") << QByteArray(R"({"page": true})") << "Navigated to page 1." << 0;
        QTest::newRow("zero") << QByteArray(R"({"page": 0})")
                              << "Page 0 is out of range. This document has 12 pages." << 0;
        QTest::newRow("one past") << QByteArray(R"({"page": 13})")
                                  << "Page 13 is out of range. This document has 12 pages." << 0;
        QTest::newRow("a million millions, as asked")
            << QByteArray(R"({"page": 1e12})")
            << "Page 1000000000000 is out of range. This document has 12 pages." << 0;
        QTest::newRow("beyond any integer, as asked")
            << QByteArray(R"({"page": 1e300})")
            << "Page 1e+300 is out of range. This document has 12 pages." << 0;
        QTest::newRow("hugely negative")
            << QByteArray(R"({"page": -1e300})")
            << "Page -1e+300 is out of range. This document has 12 pages." << 0;
        QTest::newRow("just past 2^63")
            << QByteArray(R"({"page": 9223372036854777856})")
            << "Page 9223372036854777856 is out of range. This document has 12 pages." << 0;
        QTest::newRow("a small negative fraction") << QByteArray(R"({"page": -0.5})")
                                                   << "Page 0 is out of range. This document has 12 pages." << 0;
        QTest::newRow("string") << QByteArray(R"({"page": "3"})") << "Missing or invalid 'page' argument."
                                << 0;
        QTest::newRow("null") << QByteArray(R"({"page": null})") << "Missing or invalid 'page' argument."
                              << 0;
        QTest::newRow("missing") << QByteArray("{}") << "Missing or invalid 'page' argument." << 0;
    }
    // Each row gets a fresh Window, so a rejected page leaves the view on index 0.
    void goToPageTrustsNoPageNumber() {
        QFETCH(QByteArray, input);
        QFETCH(QString, result);
        QFETCH(int, shownIndex);
        Window w;
        QCOMPARE(w.run("go_to_page", args(input)), result);
        QCOMPARE(w.coordinator.currentPageIndex(), std::optional<int>(shownIndex));
    }

    // Infinity and NaN cannot be written in JSON text, so the input is built as a QJsonObject;
    // both tools treat the non-finite page as absent, each with its own message.
    void nonFiniteNumbersCountAsMissing() {
        Window w;
        const QJsonObject infinite{{"page", std::numeric_limits<double>::infinity()}};
        QCOMPARE(w.run("go_to_page", infinite), QString("Missing or invalid 'page' argument."));
        QCOMPARE(w.run("add_note", {{"page", std::nan("")}, {"text", "x"}}),
                 QString("Missing 'page' or 'text' argument."));
    }

    void readsPageText() {
        Window w;
        QCOMPARE(w.run("get_page_text", args(R"({"page": 2})")),
                 QString("Page 2 body text\nsecond line seven"));
        // A page of only white space gets a message instead of an empty string.
        QCOMPARE(w.run("get_page_text", args(R"({"page": 4})")), QString("Page 4 has no extractable text."));
        QCOMPARE(w.run("get_page_text", args(R"({"page": 13})")),
                 QString("Page 13 is out of range. This document has 12 pages."));
        // Without a usable number, the page shown.
        w.view->goToPage(6);
        // goToPage takes a 0-based index, so index 6 shows page 7; a page given as a string falls
        // back to that shown page, the same as giving no page.
        QCOMPARE(w.run("get_page_text", args(R"({"page": "2"})")), pageText(7));
        QCOMPARE(w.run("get_page_text"), pageText(7));
        // With the view gone there is no shown page, but an explicit page is still read from the
        // document.
        delete w.view;
        w.view = nullptr;
        QCOMPARE(w.run("get_page_text"), QString("No page is currently open to use as \"this page\"."));
        QCOMPARE(w.run("get_page_text", args(R"({"page": 1})")), pageText(1));
    }

    // Each page is wrapped as "--- Page n of 12 ---\n", its text, then a blank line; page 4 gets a
    // placeholder instead of nothing.
    void readsTheWholeDocumentWithHeaders() {
        Window w;
        const QString text = w.run("get_document_text");
        QVERIFY(
            text.startsWith("--- Page 1 of 12 ---\nPage 1 body text\nsecond line\n\n--- Page 2 of 12 ---\n"));
        QVERIFY(text.contains("--- Page 4 of 12 ---\n(no extractable text)\n\n--- Page 5 of 12 ---\n"));
        QVERIFY(text.endsWith("--- Page 12 of 12 ---\n" + pageText(12) + "\n\n"));
    }

    void cutsTheWholeDocumentInsideAPage() {
        // 12 pages of 6,000 characters: the limit falls inside page 10.
        fixtures::DocSpec spec;
        for (int n = 1; n <= 12; ++n)
            spec.pages.append({QStringList(60, QString(99, QChar(u'a' + n))).join(u'\n')});
        Window w(pdf::Document::open(fixtures::makePdf(spec)).value());
        // Headers take 21 characters for pages 1–9 and 22 for pages 10–12. Pages 1–9 use 9 × (21 +
        // 5,999 + 2) = 54,198, and page 10's header brings that to 54,220. That leaves 5,780
        // characters of page 10, 57 full lines plus 80 letters, so the kept text ends with 'k' and
        // holds no page 11 header.
        const QString text = w.run("get_document_text");
        const QString note =
            "\n\n[Truncated — document is longer than fits in one call. Use get_page_text or "
            "search_document for anything past this point.]";
        QVERIFY(text.endsWith(note));
        // The text before the note must be exactly the 60,000-character limit.
        const QString kept = text.chopped(note.size());
        QCOMPARE(kept.size(), 60000);
        QVERIFY(kept.contains("--- Page 10 of 12 ---\n"));
        QVERIFY(!kept.contains("--- Page 11 of 12 ---"));
        QVERIFY(kept.endsWith(QChar(u'a' + 10)));
    }

    void goesToSections() {
        Window w;
        // Titles match regardless of case, and Chapter 3 points at index 6.
        QCOMPARE(w.run("go_to_section", args(R"({"title": "chapter 3"})")),
                 QString("Navigated to section 'Chapter 3'."));
        QCOMPARE(w.coordinator.currentPageIndex(), std::optional<int>(6));

        // The failure text lists at most 15 titles in outline order, each chapter followed by its
        // sections. Three chapters with four sections each fill exactly 15, so mid(0, 15) drops
        // the Chapter 4 entries appended after them.
        QStringList fifteen;
        for (int c = 1; c <= 3; ++c) {
            fifteen << QStringLiteral("Chapter %1").arg(c);
            for (int s = 1; s <= 4; ++s)
                fifteen << QStringLiteral("Section %1.%2").arg(c).arg(s);
        }
        fifteen << "Chapter 4"
                << "Section 4.1"
                << "Section 4.2"
                << "Section 4.3";
        fifteen = fifteen.mid(0, 15);
        // A title matching nothing, an empty one and an all-space one get the same answer, each
        // echoed as given.
        for (const char* title : {R"({"title": "zebra"})", R"({"title": ""})", R"({"title": "   "})"}) {
            const QString given = args(title).value("title").toString();
            QCOMPARE(w.run("go_to_section", args(title)), "No section title closely matches '" + given +
                                                              "'. Available sections: " + fifteen.join("; "));
        }
        // A non-string title counts as missing.
        QCOMPARE(w.run("go_to_section", args(R"({"title": 3})")), QString("Missing 'title' argument."));

        Window bare(twelvePages(false));
        QCOMPARE(bare.run("go_to_section", args(R"({"title": "intro"})")),
                 QString("This document has no table of contents to navigate by. Try go_to_page or "
                         "search_document instead."));
    }

    void searchesTheDocument() {
        Window w;
        // Matching ignores case. Seven pages hold "seven", but only five lines come back (pages 2,
        // 3, 5, 6 and 8), and each excerpt shows the page's line break as a space.
        const QStringList lines = w.run("search_document", args(R"({"query": "SEVEN"})")).split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QString("Page 2: …Page 2 body text second line seven…"));
        QCOMPARE(lines[4], QString("Page 8: …Page 8 body text second line seven…"));
        QCOMPARE(w.run("search_document", args(R"({"query": ""})")), QString("Missing 'query' argument."));
        QCOMPARE(w.run("search_document", args(R"({"query": ["seven"]})")),
                 QString("Missing 'query' argument."));
        // A query of only white space is still searched and echoed, not treated as missing.
        QCOMPARE(w.run("search_document", args(R"({"query": "  \t "})")),
                 QString("No matches found for '  \t '."));
        // 1 << 20 is 1,048,576 characters; the no-match message echoes it in full, without
        // shortening.
        const QString huge(1 << 20, u'q');
        QCOMPARE(w.run("search_document", {{"query", huge}}), "No matches found for '" + huge + "'.");
    }

    void returnsTheSelection() {
        Window w;
        QCOMPARE(w.run("get_selection_text"), QString("No text is currently selected."));
        // Points on page 0 are converted to viewport positions; the drag along y 704 from x 70 to
        // 200 is expected to select the first line's three words.
        const QPoint from = w.view->convertFromPage({70, 704}, 0).toPoint();
        const QPoint to = w.view->convertFromPage({200, 704}, 0).toPoint();
        QTest::mousePress(w.view->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.view->viewport(), (from + to) / 2);
        QTest::mouseMove(w.view->viewport(), to);
        QTest::mouseRelease(w.view->viewport(), Qt::LeftButton, {}, to);
        // "[1, 2]" parses to an empty object, and the tool takes no input.
        QCOMPARE(w.run("get_selection_text", args("[1, 2]")), QString("Page 1 body text"));
    }

    void addsUndoableNotes() {
        Window w;
        // Empty text is accepted. Page 2 is annotation index 1, and the note is a "Text"
        // annotation with a fixed 120 × 80 rectangle at 472, 692.
        QCOMPARE(w.run("add_note", args(R"({"page": 2, "text": ""})")), QString("Added a note on page 2."));
        auto notes = w.document->annotations(1).value();
        QCOMPARE(notes.size(), size_t(1));
        QCOMPARE(notes[0].subtype, QString("Text"));
        QCOMPARE(notes[0].rect, QRectF(472, 692, 120, 80));
        QCOMPARE(notes[0].contents, QString());
        // The note is registered with the window's undo manager, so one undo removes it.
        w.undo.undo();
        QVERIFY(w.document->annotations(1).value().empty());

        QCOMPARE(w.run("add_note", args(R"({"page": 12, "text": " Check this "})")),
                 QString("Added a note on page 12."));
        // The note text is stored untrimmed.
        QCOMPARE(w.document->annotations(11).value()[0].contents, QString(" Check this "));
        // add_note's out-of-range message, unlike go_to_page's, gives no page count.
        QCOMPARE(w.run("add_note", args(R"({"page": 13, "text": "x"})")),
                 QString("Page 13 is out of range."));
        QCOMPARE(w.run("add_note", args(R"({"page": 2})")), QString("Missing 'page' or 'text' argument."));
        QCOMPARE(w.run("add_note", args(R"({"page": "2", "text": "x"})")),
                 QString("Missing 'page' or 'text' argument."));
    }

    // Reads and searches of a long document run off the main thread: its event loop keeps turning all through
    // the scan, and the result comes through it, never from inside the call. (The longest pause between
    // heartbeats is printed for a look; the verdict is the count of heartbeats, which a blocked thread has
    // none of.)
    void longReadsLeaveTheWindowAnswering_data() {
        // leastBeats is the fewest heartbeats allowed while the tool works; it is 0 for a single
        // page, where only the later delivery is checked.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("leastBeats");
        QTest::newRow("search reading every page")
            << "search_document" << QByteArray(R"({"query": "absent"})") << 2;
        QTest::newRow("whole text") << "get_document_text" << QByteArray("{}") << 2;
        QTest::newRow("one page, also off the main thread")
            << "get_page_text" << QByteArray(R"({"page": 2415})") << 0;
    }
    void longReadsLeaveTheWindowAnswering() {
        QFETCH(QString, tool);
        QFETCH(QByteArray, input);
        QFETCH(int, leastBeats);
        // The 2,415-page document is built once and shared by the rows; 2415 is its last page.
        if (!m_longManual)
            m_longManual = pdf::Document::open(fixtures::makeTextPdf(2415, "filler")).value();
        Window w(m_longManual);
        const auto found = std::find_if(w.tools.cbegin(), w.tools.cend(),
                                        [&](const AssistantTool& t) { return t.name == tool; });
        QVERIFY(found != w.tools.cend());

        std::optional<QString> result;
        int beatsWhileReading = 0;
        qint64 longestPauseMs = 0;
        QElapsedTimer sinceLastBeat;
        QTimer heartbeat;
        // A 1 ms timer counts beats until the result arrives; restart() returns the time since the
        // previous beat, which gives the longest gap.
        heartbeat.setInterval(1);
        connect(&heartbeat, &QTimer::timeout, this, [&] {
            if (result)
                return;
            ++beatsWhileReading;
            longestPauseMs = std::max(longestPauseMs, sinceLastBeat.restart());
        });
        heartbeat.start();
        sinceLastBeat.start();
        // execute hands the result to the callback; if the callback runs before execute returns,
        // the next check fails.
        found->execute(QJsonDocument::fromJson(input).object(),
                       [&](QString text) { result = std::move(text); });
        QVERIFY2(!result, "the result came from inside the call: the read ran on the main thread");
        // QTRY_VERIFY turns the event loop until the result arrives or its default timeout passes.
        QTRY_VERIFY(result);
        qInfo("%d heartbeats while reading, the longest pause %lld ms", beatsWhileReading, longestPauseMs);
        QVERIFY(beatsWhileReading >= leastBeats);
        QVERIFY(!result->isEmpty());
    }

    // The tools are copied out, so the list outlives both the view and the Window.
    void toolsOutlivingTheirWindowAnswerWithoutIt() {
        auto w = std::make_unique<Window>();
        const QList<AssistantTool> tools = w->tools;
        delete w->view;
        w->view = nullptr;
        // Without a view, add_note refuses, go_to_page still works through the coordinator, and
        // the selection is empty.
        QCOMPARE(runTool(tools[6], args(R"({"page": 1, "text": "x"})")), QString("Viewer is not available."));
        QCOMPARE(runTool(tools[0], args(R"({"page": 2})")), QString("Navigated to page 2."));
        QCOMPARE(runTool(tools[2]), QString("No text is currently selected."));
        // Once the Window and its coordinator are gone, every tool, given every argument any of
        // them reads, gives the same closed-window text.
        w.reset();
        for (const AssistantTool& tool : tools)
            QCOMPARE(runTool(tool, args(R"({"page": 1, "text": "x", "query": "x", "title": "x"})")),
                     QString("No document is open in this window any more."));
    }

    // tools(text)[0] is get_full_text and [1] is search_text; empty text comes back as an empty
    // string.
    void readsAndSearchesExtractedText() {
        const auto tools = [](const QString& text) {
            return AssistantToolFactory::makeTools(AssistantSource::textOnly({"/tmp/deck.pptx", text}));
        };
        QCOMPARE(runTool(tools("")[0], {}), QString());
        // 59,999 'x' plus "e" and a combining accent is 60,001 UTF-16 units but 60,000 characters.
        // It comes back whole, so the limit counts characters and keeps the accent with its
        // letter. One more 'y' goes over the limit and adds the note, which names only
        // search_text.
        const QString exact = QString(59999, u'x') + "e\u0301"; // the last character is two code points
        QCOMPARE(runTool(tools(exact)[0], {}), exact);
        QCOMPARE(
            runTool(tools(exact + "y")[0], {}),
            exact + "\n\n[Truncated — document is longer than fits in one call. Use search_text for anything "
                    "past this point.]");

        // "Revenue" appears three times, in three cases; the second is at offset 14 + 70 + 1 = 85.
        const QString text = "Revenue grew. " + QString(70, u'.') + " revenue fell\nagain. " +
                             QString(70, u'-') + " REVENUE flat.";
        // Excerpts are joined by newlines, and each is wrapped in "…", so splitting on "\n…"
        // separates them.
        const QStringList excerpts = runTool(tools(text)[1], args(R"({"query": "Revenue"})")).split("\n…");
        QCOMPARE(excerpts.size(), 3);
        // Excerpts take 60 characters on each side of a match, so the match at 0 gives the opening
        // 7 + 60 characters.
        QCOMPARE(excerpts[0], "…" + text.left(7 + 60) + "…");
        // For the match at 85 the window starts at 25: offsets 25–83 are dots and 84 is a space,
        // so there are 59 dots.
        QVERIFY(excerpts[1].startsWith(QString(60 - 1, u'.') + " revenue fell"));
        // Line breaks stay as they are here, unlike in search_document's excerpts.
        QVERIFY(excerpts[1].contains("fell\nagain"));
        // Even an excerpt reaching the end of the text closes with "…".
        QVERIFY(excerpts[2].endsWith("REVENUE flat.…"));

        // "ab " seven times gives seven matches but only five lines, the same cap as
        // search_document.
        const QStringList many =
            runTool(tools(QString("ab ").repeated(7))[1], args(R"({"query": "AB"})")).split('\n');
        QCOMPARE(many.size(), 5);
        QCOMPARE(runTool(tools(text)[1], args(R"({"query": "profit"})")),
                 QString("No matches found for 'profit'."));
        QCOMPARE(runTool(tools(text)[1], args(R"({"query": ""})")), QString("Missing 'query' argument."));
    }
};

QTEST_MAIN(TestAssistantTools)
#include "test_assistant_tools.moc"
