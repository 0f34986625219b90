// Damaged files whose pages other readers still count or read, through the document window as a user meets
// them: each is opened (unlocked with its password where it asks for one), edited with one rectangle and
// saved with Ctrl+S. The copy then has as many pages as pdfinfo counts in the original and, page by page,
// every word that pdftotext and mutool read there and every font pdffonts lists there; or the save is
// refused with an alert and the file left byte for byte.
#include "DamagedFiles.h"
#include "ExternalTool.h"
#include "ShellFixture.h"
#include "annotations/ToolState.h"
#include "pdfview/annotating/AnnotatingPDFView.h"
#include "ui/passwords/UnlockDocumentView.h"
#include "ui/window/ContentView.h"
#include "ui/workspace/PDFEditorWorkspaceView.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

using namespace zepla;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The words of each page of the file at `path` as a reader gives them: pdftotext or mutool (which writes each
// page's text into a file named after `scratch`).
QList<QStringList> wordsPerPage(const QString& tool, const QString& path, const QString& scratch) {
    auto words = [](const QByteArray& text) {
        return QString::fromUtf8(text).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    };
    QList<QStringList> pages;
    if (tool == "pdftotext") {
        QList<QByteArray> parts = runTool("pdftotext", {"-upw", "pw", path, "-"}).out.split('\f');
        parts.removeLast(); // what follows the last page's form feed
        for (const QByteArray& part : parts)
            pages << words(part);
        return pages;
    }
    auto pageFile = [&](int page) { return scratch + "-" + QString::number(page) + ".txt"; };
    runTool("mutool", {"draw", "-p", "pw", "-F", "txt", "-o", scratch + "-%d.txt", path});
    for (int page = 1; QFileInfo::exists(pageFile(page)); ++page)
        pages << words(readAll(pageFile(page)));
    return pages;
}

// The fonts of each page of the file at `path` as poppler lists them (name and type), pages 1 to `pages`.
QList<QStringList> fontsPerPage(const QString& path, int pages) {
    QList<QStringList> fonts;
    for (int page = 1; page <= pages; ++page) {
        const QString p = QString::number(page);
        QStringList lines = QString::fromUtf8(runTool("pdffonts", {"-upw", "pw", "-f", p, "-l", p, path}).out)
                                .split('\n', Qt::SkipEmptyParts)
                                .mid(2); // the heading and its rule
        for (QString& line : lines)
            line = line.section(QRegularExpression("\\s{2,}"), 0, 1); // name and type
        fonts << lines;
    }
    return fonts;
}

int pdfinfoPages(const QString& path) {
    const QByteArray info = runTool("pdfinfo", {"-upw", "pw", path}).out;
    return QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info)).captured(1).toInt();
}

} // namespace

class TestDamagedPageSaves : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { usePrivatePreferences(); }
    void cleanup() { closeAlerts(); }

    void everyPageKeptOrRefusedUntouched_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("page object that refers to itself") << "self page";
        QTest::newRow("node of the tree that refers to itself") << "self node";
        QTest::newRow("cross-reference entry flipped to free") << "flipped";
        QTest::newRow("node of the tree that MuPDF cannot parse") << "unparseable node";
        QTest::newRow("root of the tree flipped to free") << "freed root";
        QTest::newRow("content stream flipped to free") << "freed content";
        QTest::newRow("font of every page flipped to free") << "freed font";
        QTest::newRow("page drawn on nested deeper than MuPDF and qpdf read") << "deep nesting";
        QTest::newRow("stray reference in a stream's dictionary, cross-reference lost") << "stray reference";
        QTest::newRow("linearized with object streams, cut before its end") << "linearized cut";
        QTest::newRow("AES-256, a content stream's /Length a few bytes long") << "aes256";
        QTest::newRow("RC4-40, a content stream's /Length negative") << "rc4";
        QTest::newRow("AES-128, a content stream's /Length beyond 64 bits") << "aes128 huge";
        QTest::newRow("AES-256, a content stream's /Length beyond 64 bits") << "aes256 huge";
        QTest::newRow("RC4-128, a content stream's /Length beyond 64 bits") << "rc4 huge";
        QTest::newRow("node referring to itself in a three-level inherited tree")
            << "self node, three levels";
        QTest::newRow("form field whose parent refers to itself") << "self form";
        QTest::newRow("six pages MuPDF cannot open, two of them it cannot read") << "unopenable";
        QTest::newRow("root among its own kids, the page drawn on one MuPDF cannot parse")
            << "self node, page unparseable";
        QTest::newRow("page listed twice in its node's kids") << "page listed twice";
    }

    void everyPageKeptOrRefusedUntouched() {
        QFETCH(QString, damage);
        ShellFixture shell;
        const QByteArray bytes = fixtures::damagedFile(damage, shell.dir.path());
        const QString path = shell.write("Damaged.pdf", bytes);
        const int counted = pdfinfoPages(path);
        QVERIFY(counted >= 3);
        const QList<QStringList> byPoppler = wordsPerPage("pdftotext", path, {});
        const QList<QStringList> byMupdf = wordsPerPage("mutool", path, shell.dir.filePath("original"));
        const QList<QStringList> fonts = fontsPerPage(path, counted);
        QVERIFY(!byPoppler.isEmpty()); // MuPDF reads some of them not at all

        app::DocumentWindow* window = openAndWait(shell, path);
        QVERIFY(window);
        auto* content = window->findChild<ui::ContentView*>();
        if (auto* unlock = qobject_cast<ui::UnlockDocumentView*>(content->contentWidget())) {
            QTest::keyClicks(unlock->passwordField(), "pw");
            QTest::keyClick(unlock->passwordField(), Qt::Key_Return);
            QTRY_VERIFY(!window->document().pdfDocument()->isLocked());
        }
        ui::PDFEditorWorkspaceView* workspace = nullptr;
        QTRY_VERIFY((workspace = content->workspace()));
        QTRY_VERIFY(workspace->pdfView()->viewport()->isVisible());
        // The pages counted on a worker after opening are in place before the edit.
        QTRY_COMPARE(window->document().pdfDocument()->pageCount(), counted);
        closeAlerts();
        workspace->toolState().setTool(annotations::AnnotationTool::rectangle);
        QWidget* viewport = workspace->pdfView()->viewport();
        const QPoint from = viewport->rect().center() - QPoint(60, 40);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(viewport, from + QPoint(30 * step, 20 * step));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(120, 80));
        QTRY_VERIFY(window->isDocumentEdited());

        std::optional<bool> saved;
        window->save([&](bool ok) { saved = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(saved.has_value(), testsupport::hangGuardMs);
        // Nothing in these files stands in a save's way; were it refused, the file must be as it was.
        if (!*saved) {
            QVERIFY(readAll(path) == bytes);
            QTRY_COMPARE(visibleAlerts().size(), 1);
            QFAIL(qPrintable("the save was refused: " + visibleAlerts().first()->informativeText()));
        }
        // What the save itself put into the document (pages only qpdf could read) is in the file: no edit
        // is left unsaved.
        QVERIFY(!window->isDocumentEdited());
        QCOMPARE(pdfinfoPages(path), counted);
        for (const QString& tool : {QStringLiteral("pdftotext"), QStringLiteral("mutool")}) {
            const QList<QStringList> original = tool == "pdftotext" ? byPoppler : byMupdf;
            const QList<QStringList> copy = wordsPerPage(tool, path, shell.dir.filePath("copy"));
            QVERIFY2(copy.size() >= original.size(), qPrintable(tool));
            for (int page = 0; page < original.size(); ++page)
                for (const QString& word : original[page])
                    QVERIFY2(
                        copy[page].contains(word),
                        qPrintable(
                            QStringLiteral("%1: “%2” of page %3 is lost").arg(tool, word).arg(page + 1)));
        }
        // Every page keeps the fonts poppler finds on it: a font lost leaves its words to a stand-in, or
        // unshown.
        const QList<QStringList> copyFonts = fontsPerPage(path, counted);
        for (int page = 0; page < counted; ++page)
            for (const QString& font : fonts[page])
                QVERIFY2(
                    copyFonts[page].contains(font),
                    qPrintable(QStringLiteral("the font “%1” of page %2 is lost").arg(font).arg(page + 1)));
    }
};

QTEST_MAIN(TestDamagedPageSaves)
#include "test_damaged_page_saves.moc"
