// Notes written one after the other share the font their text is embedded in, as long as it has every
// glyph they show: the file holds a font per growth of the text's glyphs, not one per note, and each note
// draws and reads as it would with a font of its own.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "TestDocuments.h"
#include "annotations/AnnotationTool.h"
#include "annotations/NoteAnnotation.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla;
using namespace zepla::annotations;

namespace {

// The notes, one a page: the second and fourth show only glyphs of those before them, the third adds some.
const QStringList texts = {QStringLiteral("Check the figure"), QStringLiteral("the figure"),
                           QStringLiteral("Zebra quiz 42"), QStringLiteral("quiz figure 42")};

void addNote(pdf::Document& document, int page, const QString& text) {
    NoteAnnotation note;
    note.bounds = QRectF(200, 500, 160, 90);
    note.color = QColor(Qt::yellow);
    note.contents = text;
    QVERIFY(writeNewAnnotation(document, page, note).ok());
}

} // namespace

class TestNoteFonts : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        testdocs::requireTool("pdffonts");
        testdocs::requireTool("pdftotext");
        testdocs::requireTool("qpdf");
    }

    void notesShareTheirFontWhileItHasTheirGlyphs() {
        const QByteArray blank = fixtures::makeTextPdf(int(texts.size()));
        auto together = fixtures::openOrFail(blank);
        for (int page = 0; page < texts.size(); ++page)
            addNote(*together, page, texts[page]);
        const QByteArray bytes = together->save().value();
        const QString path = writeTestBytes(m_dir.filePath(QStringLiteral("notes.pdf")), bytes);

        // Each page of the copy draws as it does with its note alone in a document.
        const auto saved = fixtures::openOrFail(bytes);
        for (int page = 0; page < texts.size(); ++page) {
            auto alone = fixtures::openOrFail(blank);
            addNote(*alone, page, texts[page]);
            const QImage expected = fixtures::openOrFail(alone->save().value())->render(page, 1.5).value();
            QVERIFY(!expected.isNull());
            QCOMPARE(saved->render(page, 1.5).value(), expected);
        }

        // Two fonts for the notes' text: one for the first two notes, a larger one for the other two.
        const ToolRun fonts = runTool(QStringLiteral("pdffonts"), {path});
        QVERIFY2(fonts.exitCode == 0, fonts.report.constData());
        QSet<QString> embedded;
        const QRegularExpression subset(QStringLiteral("^([A-Z]{6}\\+\\S+)\\s.*\\s(\\d+)\\s+0\\s*$"));
        for (const QString& line : QString::fromUtf8(fonts.out).split(u'\n')) {
            if (const QRegularExpressionMatch m = subset.match(line); m.hasMatch())
                embedded.insert(m.captured(2));
        }
        QCOMPARE(embedded.size(), 2);

        const ToolRun text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY2(text.exitCode == 0, text.report.constData());
        const QStringList pages = QString::fromUtf8(text.out).split(u'\f');
        for (int page = 0; page < texts.size(); ++page)
            QVERIFY2(pages.value(page).simplified().contains(texts[page]), qPrintable(pages.value(page)));
        const ToolRun check = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        QVERIFY2(check.exitCode == 0, check.report.constData());
    }
};

QTEST_MAIN(TestNoteFonts)
#include "test_note_fonts.moc"
