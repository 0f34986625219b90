// Text markup and text boxes in the annotating view, driven by real drags, clicks and keys: one markup per
// selected line undone in one step, QuadPoints and a multiplying highlight other readers show, the sticky
// mode; the text box's geometry, growth, key table, zoom and commit rules.
#include "AnnotatingViewHarness.h"
#include "pdfview/coordinator/PDFViewCoordinator.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace zepla;
using namespace zepla::annotations;
using zepla::pdfview::AnnotatingPDFView;

namespace {

// The newlines give the fixture page three separate text lines, so a selection across them splits
// into three per-line selections.
const QString threeLines = QStringLiteral("First line of text\nSecond line of text\nThird line of text");

// Counts the pixels in `area` whose summed red, green and blue distance from `color` is below
// `tolerance`. For example, (250, 215, 10) against (255, 220, 0) gives 5 + 5 + 10 = 20, which
// counts at the default 40. The area is clipped to the image first, so a rectangle partly off the
// page reads no pixel outside it, and one wholly outside returns 0.
int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 40) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison is a bool, so each matching pixel adds exactly 1.
            count += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                         std::abs(c.blue() - color.blue()) <
                     tolerance;
        }
    }
    return count;
}

} // namespace

class TestTextTools : public AnnotatingViewHarness {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Selects from the start of the first line to the end of the third with the select tool.
    void selectThreeLines() { drag(viewPoint(QPointF(70, 704)), viewPoint(QPointF(250, 675))); }

    // Opens an inline text box at a page point by clicking it with the text box tool, and checks
    // that the editor appeared.
    void openBox(const QPointF& page) {
        m_tools->setTool(AnnotationTool::textBox);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewPoint(page));
        QVERIFY(m_view->inlineTextEditor());
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The saved-highlight test renders the saved file with this external renderer.
        testdocs::requireTool("pdftoppm");
    }
    // Dropping the view after each test means every test builds its own view through showDocument.
    void cleanup() { m_view.reset(); }

    // One row per markup action, named by the action's raw value.
    void threeLineSelectionGivesThreeMarkupsUndoneTogether_data() {
        QTest::addColumn<MarkupAction>("action");
        for (MarkupAction action : EnumCases<MarkupAction>::all)
            QTest::newRow(qPrintable(rawValue(action))) << action;
    }
    void threeLineSelectionGivesThreeMarkupsUndoneTogether() {
        QFETCH(MarkupAction, action);
        showDocument(fixtures::makePdf({{fixtures::PageSpec{threeLines}}}));
        pdfview::PDFViewCoordinator coordinator;
        coordinator.setPdfView(m_view.get());
        // With no selection, applyMarkup reports false and adds nothing.
        QVERIFY(!coordinator.applyMarkup(action)); // nothing selected
        selectThreeLines();
        QCOMPARE(m_view->selectionsByLine().size(), std::size_t(3));
        m_tools->setColor(QColor(40, 200, 90));
        // Applying consumes the selection: the next check expects it to be empty.
        QVERIFY(coordinator.applyMarkup(action));
        QVERIFY(m_view->selectionsByLine().empty());
        QCoreApplication::processEvents();
        const auto list = annotations();
        QCOMPARE(list.size(), std::size_t(3));
        for (const auto& markup : list) {
            QCOMPARE(markup.subtype, subtype(action));
            const auto quads = m_doc->annotationNumberArrays(markup.handle, "QuadPoints");
            // Each selected line becomes its own annotation, so each one carries a single
            // quadrilateral of four x, y pairs.
            QCOMPARE(quads.size(), std::size_t(1));
            QCOMPARE(quads[0].size(), std::size_t(8));
            // Upper left corner, then lower right, of the line's box.
            QCOMPARE(quads[0][0], markup.rect.left());
            // QRectF's bottom() is top() + height(). In page space, where y grows upward, that is
            // the upper edge, so quads[0][1] is the upper y.
            QCOMPARE(quads[0][1], markup.rect.bottom());
            QCOMPARE(quads[0][6], markup.rect.right());
            QCOMPARE(quads[0][7], markup.rect.top());
            const auto color = m_doc->annotationNumberArrays(markup.handle, "C");
            // The green channel, 200, is stored as a 0–1 fraction, about 0.784.
            QVERIFY(std::abs(color[0][1] - 200 / 255.0) < 0.01);
        }
        // A single undo removes all three markups, so they form one undo step, and a single redo
        // brings all three back.
        m_undo->undo();
        QVERIFY(annotations().empty());
        m_undo->redo();
        QCOMPARE(annotations().size(), std::size_t(3));
    }

    // Another reader draws the highlight under the text: the words stay dark, the space between them
    // takes the colour.
    void savedHighlightMultipliesInOtherReaders() {
        showDocument(fixtures::makePdf({{fixtures::PageSpec{threeLines}}}));
        selectThreeLines();
        m_tools->setColor(QColor(255, 220, 0));
        QVERIFY(m_view->applyMarkup(MarkupAction::highlight));
        const QString pdf = testdocs::saveTo(*m_doc, m_dir.filePath("highlight.pdf"));
        QProcess render;
        // At 72 dpi one pixel is one page point. With -singlefile the output name has no page
        // suffix, which is why the PNG is read back as highlight.png.
        render.start("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, m_dir.filePath("highlight")});
        QVERIFY(render.waitForFinished(testsupport::hangGuardMs) && render.exitCode() == 0);
        const QImage image(m_dir.filePath("highlight.png"));
        QVERIFY(!image.isNull());
        // The first line's band: y from 792 - 710 to 792 - 698 in pixels at 72 dpi.
        const QRect band(72, 792 - 712, 90, 14);
        // More than 200 of the band's pixels take the highlight colour.
        QVERIFY(pixelsNear(image, band, QColor(255, 220, 0)) > 200);
        // More than 30 pixels stay near black under a wider tolerance of 120: these are the glyphs
        // left dark under the highlight.
        QVERIFY(pixelsNear(image, band, QColor(0, 0, 0), 120) > 30);
    }

    void stickyModeMarksUpOnReleaseWithTheSelectToolOnly() {
        showDocument(fixtures::makePdf({{fixtures::PageSpec{threeLines}}}));
        m_tools->setActiveMarkupMode(MarkupAction::underline);
        // The sticky underline mode is set, but the ink tool owns the drag, so the first drag
        // yields an Ink annotation rather than a markup.
        m_tools->setTool(AnnotationTool::ink);
        drag(viewPoint(QPointF(70, 704)), viewPoint(QPointF(250, 704)));
        QCOMPARE(annotations().size(), std::size_t(1));
        QCOMPARE(annotations()[0].subtype, QStringLiteral("Ink"));
        m_tools->setTool(AnnotationTool::select);
        // With the select tool, the release marks up the two lines the drag spans. The two
        // underlines follow the ink stroke at index 0.
        drag(viewPoint(QPointF(70, 704)), viewPoint(QPointF(250, 689)));
        const auto list = annotations();
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[1].subtype, QStringLiteral("Underline"));
        QCOMPARE(list[2].subtype, QStringLiteral("Underline"));
        QVERIFY(m_view->selectionsByLine().empty());
        // A release without a selection marks up nothing.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(0.5, 0.9));
        QCOMPARE(annotations().size(), std::size_t(3));
    }

    void boxHangsFromTheClickAndGrowsAtTheBottom() {
        showDocument(fixtures::makeTextPdf(1));
        // At scale 1 the editor's pixel size is tested directly: 220 pixels wide, and one line
        // height plus 8 high.
        m_view->setScaleFactor(1);
        const QPoint click = viewPoint(QPointF(100, 600));
        m_tools->setTool(AnnotationTool::textBox);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, click);
        auto* editor = m_view->inlineTextEditor();
        QVERIFY(editor);
        const QRect first = editor->geometry();
        QCOMPARE(first.topLeft(), click);
        QCOMPARE(first.width(), 220);
        QVERIFY(std::abs(first.height() - (editor->lineHeight() + 8)) <= 1);
        QCOMPARE(m_view->inlineTextEditorHandles().size(), std::size_t(8));
        // QRect's bottomRight() is one pixel short of top + height. The corner is built by hand so
        // that it matches where the last handle is centred, within 2 pixels.
        const QPoint corner = first.topLeft() + QPoint(first.width(), first.height());
        QVERIFY((m_view->inlineTextEditorHandles()[7]->geometry().center() - corner).manhattanLength() <= 2);

        QTest::keyClicks(editor, QStringLiteral("a few words that wrap onto a second line of the box"));
        const QRect grown = editor->geometry();
        QCOMPARE(grown.top(), first.top());
        // Wrapped text grows the box downward only. The top stays put, and the height rises by
        // more than half a line.
        QVERIFY(grown.height() > first.height() + editor->lineHeight() / 2);
        QVERIFY(std::abs(m_view->inlineTextEditorHandles()[7]->geometry().center().y() - grown.bottom()) <=
                1);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Clearing the text shrinks the box back to exactly its first geometry.
        QCOMPARE(editor->geometry(), first);
    }

    // `commits` means a stored, undoable annotation. `stillOpen` means the editor survives the
    // key.
    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("commits");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << true << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << false;
        QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier) << true << false;
        // Shift+Return is the only row that keeps the editor open, because it inserts a line break
        // instead of committing.
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << true;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << false << false;
    }
    void keyTable() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, commits);
        QFETCH(bool, stillOpen);
        showDocument(fixtures::makeTextPdf(1));
        openBox(QPointF(100, 600));
        // The padding spaces check that committed contents are trimmed to "Hello".
        QTest::keyClicks(m_view->inlineTextEditor(), QStringLiteral("  Hello  "));
        QTest::keyClick(m_view->inlineTextEditor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        QCOMPARE(bool(m_view->inlineTextEditor()), stillOpen);
        if (stillOpen) {
            QVERIFY(m_view->inlineTextEditor()->toPlainText().contains('\n'));
            return;
        }
        QCOMPARE(annotations().size(), std::size_t(commits ? 1 : 0));
        QCOMPARE(m_undo->canUndo(), commits);
        // Committing or cancelling leaves the text box tool selected for the next box.
        QCOMPARE(m_tools->tool(), AnnotationTool::textBox);
        if (commits) {
            QCOMPARE(annotations()[0].subtype, QStringLiteral("FreeText"));
            QCOMPARE(annotations()[0].contents, QStringLiteral("Hello"));
        }
    }

    void blankBoxLeavesNothing() {
        showDocument(fixtures::makeTextPdf(1));
        openBox(QPointF(100, 600));
        QTest::keyClicks(m_view->inlineTextEditor(), QStringLiteral("   "));
        // Spaces plus a line break trim to nothing, so Return commits neither an annotation nor an
        // undo entry.
        QTest::keyClick(m_view->inlineTextEditor(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(m_view->inlineTextEditor(), Qt::Key_Return);
        QVERIFY(annotations().empty());
        QVERIFY(!m_undo->canUndo());
    }

    // At 200 % the box is 110 page points wide and its text keeps the tool's size; the colour is the one
    // chosen while the box was open; a click elsewhere commits and opens the next box.
    void commitAtZoomTakesTheColourOfThatMoment() {
        showDocument(fixtures::makeTextPdf(1));
        m_view->setScaleFactor(2);
        // Font size 20 at scale 2 must show as about 40 pixels, as the next check expects.
        m_tools->setFontSize(20);
        m_tools->setColor(Qt::blue);
        openBox(QPointF(100, 600));
        const QFont shown = m_view->inlineTextEditor()->font();
        QVERIFY(std::abs(QFontInfo(shown).pixelSize() - 40) <= 1);
        QTest::keyClicks(m_view->inlineTextEditor(), QStringLiteral("WWWW"));
        // The colour changes while the box is open. The commit must take this red, not the blue
        // the box opened with.
        m_tools->setColor(QColor(230, 0, 0));
        // Clicking elsewhere with the box open commits the first box and opens a second one at the
        // new point.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewPoint(QPointF(100, 500)));
        QVERIFY(m_view->inlineTextEditor()); // the second box
        QCOMPARE(annotations().size(), std::size_t(1));
        const QRectF bounds = annotations()[0].rect;
        // The box's 220 view pixels at scale 2 make 110 page points.
        QVERIFY(std::abs(bounds.width() - 110) < 0.6);
        // Its upper edge in y-up page space sits at the clicked y of 600, so the box hangs down
        // from the click.
        QVERIFY(std::abs(bounds.top() + bounds.height() - 600) < 0.6);
        const QImage page = m_doc->render(0, 1).value();
        // Converts the page rectangle to image pixels at scale 1 by flipping y against the page
        // height of 792.
        const QRect box =
            QRectF(bounds.left(), 792 - bounds.bottom(), bounds.width(), bounds.height()).toRect();
        QVERIFY(pixelsNear(page, box, QColor(230, 0, 0), 60) > 40);
        // No pixel in the box is near the blue that was active when the box opened.
        QCOMPARE(pixelsNear(page, box, QColor(0, 0, 255), 60), 0);
        m_undo->undo();
        QVERIFY(annotations().empty());
        m_undo->redo();
        QCOMPARE(annotations().size(), std::size_t(1));
    }

    // Pasted pages of text, emoji and right-to-left words come through whole.
    void largeAndMixedTextCommits() {
        showDocument(fixtures::makeTextPdf(1));
        openBox(QPointF(100, 700));
        QString text = QStringLiteral("שלום עולם 😀 مرحبا ");
        // The text grows to more than 100 × 1024 UTF-16 units, starting with Hebrew, an emoji and
        // Arabic.
        while (text.size() < 100 * 1024)
            text += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
        // The text is inserted in one call, as a paste would be, rather than typed key by key.
        m_view->inlineTextEditor()->insertPlainText(text);
        QTest::keyClick(m_view->inlineTextEditor(), Qt::Key_Return);
        QCOMPARE(annotations().size(), std::size_t(1));
        // The repeated phrase ends with a space, so the stored contents are the inserted text with
        // that trailing space trimmed.
        QCOMPARE(annotations()[0].contents, text.trimmed());
        // Rendering the page must still succeed with the large box on it.
        QVERIFY(m_doc->render(0, 1));
    }
};

// Q_OBJECT in a .cpp file needs this moc include for the test's slots to be found and run.
QTEST_MAIN(TestTextTools)
#include "test_text_tools.moc"
