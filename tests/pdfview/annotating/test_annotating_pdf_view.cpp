// The annotating view driven by real mouse and key events on its viewport: each drag tool's click, drag,
// reverse drag and Esc; undo and redo putting back the very same annotation; the redaction callback; note
// moves; inline editors committed on a press; cursors; and what a saved file shows in another reader, on
// plain, rotated and cropped pages.
#include "AnnotatingViewHarness.h"
#include "annotations/FormFieldPlacer.h"
#include "annotations/InkAnnotation.h"
#include "annotations/LineAnnotation.h"
#include "annotations/NoteAnnotation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla;
using namespace zepla::annotations;
using zepla::pdfview::AnnotatingPDFView;

namespace {

// A one-page document with text, neither rotated nor cropped.
fixtures::PageSpec plainPage() {
    return fixtures::PageSpec{"Annotate me"};
}

// Rotated by 90 degrees, with a crop box whose origin is not 0, so the view-to-page mapping has to
// handle both the turn and the crop offset.
fixtures::PageSpec rotatedCroppedPage() {
    fixtures::PageSpec page{"Turned and cropped"};
    page.rotate = 90;
    page.cropBox = QRectF(40, 60, 500, 650);
    return page;
}

// Counts pixels darker than gray 200 inside the area; clipping to the image first keeps rectangles
// that reach past the page edge inside the image.
int inkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += qGray(image.pixel(x, y)) < 200;
    }
    return count;
}

} // namespace

// Each test builds its view through the harness; m_dir holds the saved files handed to pdftoppm
// and is removed with the test object.
class TestAnnotatingPDFView : public AnnotatingViewHarness {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Test mode sends QStandardPaths to test locations so the view's settings do not touch the
    // user's; pdftoppm is needed by the saved-file test.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        testdocs::requireTool("pdftoppm");
    }

    // The view is dropped after each test so the next showDocument starts with a new window; the
    // tools and undo manager are replaced there as well.
    void cleanup() { m_view.reset(); }

    // One row per drawing tool, named by the tool's raw value.
    void clickWithoutDragLeavesNothing_data() {
        QTest::addColumn<AnnotationTool>("tool");
        for (AnnotationTool tool : {AnnotationTool::ink, AnnotationTool::rectangle, AnnotationTool::oval,
                                    AnnotationTool::line, AnnotationTool::redact, AnnotationTool::form})
            QTest::newRow(qPrintable(rawValue(tool))) << tool;
    }
    // A press and release at one point must leave no annotation, no undo step, no redaction
    // callback and no annotation in progress.
    void clickWithoutDragLeavesNothing() {
        QFETCH(AnnotationTool, tool);
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setTool(tool);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(0.3, 0.3));
        QCoreApplication::processEvents();
        QVERIFY(annotations().empty());
        QVERIFY(!m_undo->canUndo());
        QCOMPARE(m_redactions, 0);
        QVERIFY(m_view->currentAnnotation() == nullptr);
    }

    // Six tools, each dragged forwards and backwards, on a plain page and on a turned one: 24
    // rows. Redaction is expected to give a Square and the form tool a Widget.
    void dragLeavesOneShownAnnotationWithOneUndoStep_data() {
        QTest::addColumn<AnnotationTool>("tool");
        QTest::addColumn<QString>("subtype");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("turnedPage");
        const std::vector<std::pair<AnnotationTool, QString>> kinds{
            {AnnotationTool::ink, "Ink"},       {AnnotationTool::rectangle, "Square"},
            {AnnotationTool::oval, "Circle"},   {AnnotationTool::line, "Line"},
            {AnnotationTool::redact, "Square"}, {AnnotationTool::form, "Widget"}};
        for (const auto& [tool, subtype] : kinds) {
            for (bool reverse : {false, true}) {
                for (bool turned : {false, true}) {
                    QTest::addRow("%s%s%s", qPrintable(rawValue(tool)), reverse ? ", reverse" : "",
                                  turned ? ", rotated and cropped page" : "")
                        << tool << subtype << reverse << turned;
                }
            }
        }
    }
    void dragLeavesOneShownAnnotationWithOneUndoStep() {
        QFETCH(AnnotationTool, tool);
        QFETCH(QString, subtype);
        QFETCH(bool, reverse);
        QFETCH(bool, turnedPage);
        showDocument(fixtures::makePdf({{turnedPage ? rotatedCroppedPage() : plainPage()}}));
        m_tools->setTool(tool);
        m_tools->setLineWidth(3);
        // The reverse rows swap the ends so the drag runs up and to the left, which checks that
        // the rectangle is normalised.
        QPoint from = at(0.25, 0.3), to = at(0.6, 0.5);
        if (reverse)
            std::swap(from, to);
        drag(from, to);
        const auto list = annotations();
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].subtype, subtype);
        QCOMPARE(m_doc->annotationNumber(list[0].handle, "F"), 4.0); // shown and printed, no longer hidden
        QVERIFY(m_undo->canUndo());
        // The expected rectangle is built in page coordinates from the two end points, so on the
        // turned page it also checks the rotation and crop mapping.
        const QRectF dragged = AnnotatingPDFView::normalizedRect(pagePoint(from), pagePoint(to));
        const QRectF rect = list[0].rect;
        if (tool == AnnotationTool::ink) {
            // The points' box grown by the width plus 2.
            QVERIFY(std::abs(rect.left() - (dragged.left() - 5)) < 0.01);
            QVERIFY(std::abs(rect.width() - (dragged.width() + 10)) < 0.01);
        } else if (tool == AnnotationTool::line) {
            // Tight around the segment, not the page.
            QVERIFY(rect.contains(dragged.adjusted(0.5, 0.5, -0.5, -0.5)));
            QVERIFY(dragged.adjusted(-3, -3, 3, 3).contains(rect));
        } else {
            // Rectangle, oval, redaction and form take the dragged box exactly, to 0.01.
            QVERIFY(std::abs(rect.left() - dragged.left()) < 0.01 &&
                    std::abs(rect.top() - dragged.top()) < 0.01);
            QVERIFY(std::abs(rect.width() - dragged.width()) < 0.01);
            QVERIFY(std::abs(rect.height() - dragged.height()) < 0.01);
        }
        QCOMPARE(m_redactions, tool == AnnotationTool::redact ? 1 : 0);

        // Undo removes the annotation, and for the form tool the field goes too.
        m_undo->undo();
        QVERIFY(annotations().empty());
        if (tool == AnnotationTool::form)
            QVERIFY(m_doc->fieldNames().isEmpty());
        m_undo->redo();
        QCOMPARE(annotations().size(), std::size_t(1));
        QVERIFY(annotations()[0].handle == list[0].handle); // the very same object
        // Redo does not fire the redaction callback again, so the count stays at 1.
        QCOMPARE(m_redactions, tool == AnnotationTool::redact ? 1 : 0);
    }

    // Uses the same six tool rows as the click test.
    void escapeMidDragLeavesNothing_data() { clickWithoutDragLeavesNothing_data(); }
    void escapeMidDragLeavesNothing() {
        QFETCH(AnnotationTool, tool);
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setTool(tool);
        // A markup mode is set and text editing turned off so that Esc's reset of modes can be
        // checked below.
        m_tools->setActiveMarkupMode(MarkupAction::highlight);
        m_tools->setTextEditingModeEnabled(false);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(0.2, 0.2));
        QTest::mouseMove(viewport(), at(0.4, 0.4));
        QTest::mouseMove(viewport(), at(0.5, 0.5));
        // Esc reaches the view while the button is still down; the release after it must not
        // finish the gesture.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(0.5, 0.5));
        QCoreApplication::processEvents();
        QVERIFY(annotations().empty());
        QVERIFY(m_doc->fieldNames().isEmpty());
        QVERIFY(!m_undo->canUndo());
        QCOMPARE(m_redactions, 0);
        // Esc also drops back to the select tool and clears the markup mode.
        QCOMPARE(m_tools->tool(), AnnotationTool::select);
        QVERIFY(!m_tools->activeMarkupMode());
    }

    // The toolbar may switch tools while the mouse is down: the gesture that began goes on to its release.
    void toolSwitchedMidDragFinishesTheGestureThatBegan_data() {
        QTest::addColumn<AnnotationTool>("switchTo");
        QTest::newRow("to the line tool") << AnnotationTool::line;
        QTest::newRow("to select") << AnnotationTool::select;
    }
    void toolSwitchedMidDragFinishesTheGestureThatBegan() {
        QFETCH(AnnotationTool, switchTo);
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setTool(AnnotationTool::ink);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(0.2, 0.2));
        QTest::mouseMove(viewport(), at(0.3, 0.3));
        // The tool changes after movement has begun; the ink stroke still finishes with one
        // visible Ink annotation, none in progress, and a single undo step.
        m_tools->setTool(switchTo);
        QTest::mouseMove(viewport(), at(0.4, 0.3));
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(0.4, 0.3));
        QCoreApplication::processEvents();
        const auto list = annotations();
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0].subtype, QString("Ink"));
        QCOMPARE(m_doc->annotationNumber(list[0].handle, "F"), 4.0);
        QVERIFY(m_view->currentAnnotation() == nullptr);
        m_undo->undo();
        QVERIFY(annotations().empty());
    }

    // With the select tool, Esc leaves the markup mode and text editing alone; once a drawing tool
    // is chosen, Esc resets the tool, the markup mode and text editing together.
    void escapeWithSelectChangesNoMode() {
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setActiveMarkupMode(MarkupAction::underline);
        m_tools->setTextEditingModeEnabled(true);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(m_tools->activeMarkupMode(), std::optional(MarkupAction::underline));
        QVERIFY(m_tools->isTextEditingModeEnabled());
        m_tools->setTool(AnnotationTool::ink);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(m_tools->tool(), AnnotationTool::select);
        QVERIFY(!m_tools->activeMarkupMode());
        QVERIFY(!m_tools->isTextEditingModeEnabled());
    }

    // Two points give a move and a straight line. Three points give a move, a cubic whose two
    // control points both sit on the middle point (10,10) and which ends at the midpoint of the
    // last two points, ((10+20)/2, (10+0)/2) = (15,5), and then a line to the last point.
    void inkSmoothing() {
        const QList<QPointF> two{{0, 0}, {10, 0}};
        const QPainterPath line = InkAnnotation::smoothedPath(two);
        QCOMPARE(line.elementCount(), 2);
        QVERIFY(line.elementAt(1).isLineTo());
        QCOMPARE(QPointF(line.elementAt(1)), QPointF(10, 0));
        const QList<QPointF> three{{0, 0}, {10, 10}, {20, 0}};
        const QPainterPath curve = InkAnnotation::smoothedPath(three);
        QCOMPARE(curve.elementCount(), 5); // move, curve (3 elements), line
        QVERIFY(curve.elementAt(1).isCurveTo());
        QCOMPARE(QPointF(curve.elementAt(1)), QPointF(10, 10));
        QCOMPARE(QPointF(curve.elementAt(2)), QPointF(10, 10));
        QCOMPARE(QPointF(curve.elementAt(3)), QPointF(15, 5));
        QVERIFY(curve.elementAt(4).isLineTo());
        QCOMPARE(QPointF(curve.elementAt(4)), QPointF(20, 0));

        // One drag event makes a stroke of two points, drawn straight.
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setTool(AnnotationTool::ink);
        // A press and a single move leave an ink annotation in progress with two points, the press
        // point and the move point.
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(0.2, 0.2));
        QTest::mouseMove(viewport(), at(0.4, 0.3));
        const auto& ink = static_cast<const InkAnnotation&>(*m_view->currentAnnotation());
        QCOMPARE(ink.points().size(), 2);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(0.4, 0.3));
    }

    void lineTakesTheToolsEndStyleAtItsEndOnly() {
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setTool(AnnotationTool::line);
        // The tool's end style is closedArrow; the line must take it only at its end and start
        // with none.
        m_tools->setLineEndStyle(LineEndStyle::closedArrow);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(0.2, 0.2));
        QTest::mouseMove(viewport(), at(0.6, 0.2));
        const auto& line = static_cast<const LineAnnotation&>(*m_view->currentAnnotation());
        QCOMPARE(line.startLineStyle(), LineEndStyle::none);
        QCOMPARE(line.endLineStyle(), LineEndStyle::closedArrow);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(0.6, 0.2));
        // For a horizontal line the saved rectangle's height stays below twice endingSize(1) plus
        // 2, so the box hugs the segment and its arrowhead.
        QVERIFY(annotations()[0].rect.height() < 2 * LineAnnotation::endingSize(1) + 2);
    }

    // What the view draws while the mouse is still down is what the page shows once the file's appearance
    // has been rendered.
    void livePictureIsThePageAfterwards_data() {
        // The rows cover opaque and translucent ink, a rectangle, a line with arrowheads and a
        // redaction.
        QTest::addColumn<AnnotationTool>("tool");
        QTest::addColumn<QColor>("color");
        QTest::newRow("ink") << AnnotationTool::ink << QColor(30, 60, 200);
        QTest::newRow("ink, translucent") << AnnotationTool::ink << QColor(200, 30, 60, 120);
        QTest::newRow("rectangle") << AnnotationTool::rectangle << QColor(30, 150, 60);
        QTest::newRow("line") << AnnotationTool::line << QColor(120, 30, 160);
        QTest::newRow("redaction") << AnnotationTool::redact << QColor(30, 60, 200);
    }
    void livePictureIsThePageAfterwards() {
        QFETCH(AnnotationTool, tool);
        QFETCH(QColor, color);
        showDocument(fixtures::makePdf({{plainPage()}}));
        // The page must finish rendering before drawing starts, so the live grab does not catch
        // the page half drawn; hangGuardMs bounds the wait.
        QVERIFY(QTest::qWaitFor([&] { return m_view->isRenderingIdle(); }, testsupport::hangGuardMs));
        m_tools->setTool(tool);
        m_tools->setColor(color);
        m_tools->setLineWidth(4);
        m_tools->setLineEndStyle(LineEndStyle::closedArrow);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at(0.2, 0.3));
        // 60 moves sweep x from 0.2 to 0.8 of the page while y swings ±0.1 around 0.3 on a sine
        // wave, giving a curved stroke; the release lands on the t = 1 point.
        for (int i = 1; i <= 60; ++i) {
            const qreal t = i / 60.0;
            QTest::mouseMove(viewport(), at(0.2 + 0.6 * t, 0.3 + 0.1 * std::sin(t * 9)));
        }
        // Grabbed while the button is still down: the picture drawn live, before anything is
        // written to the file.
        const QImage live = viewport()->grab().toImage();
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at(0.8, 0.3 + 0.1 * std::sin(9.0)));
        QVERIFY(QTest::qWaitFor([&] { return m_view->isRenderingIdle(); }, testsupport::hangGuardMs));
        // A short wait after rendering goes idle, so the repaint of the finished annotation
        // reaches the viewport before the second grab.
        QTest::qWait(50);
        const QImage after = viewport()->grab().toImage();
        QCOMPARE(live.size(), after.size());
        // marked counts dark pixels in the final picture; differing counts pixels where any
        // channel differs by more than 60 between the two grabs.
        int differing = 0, marked = 0;
        for (int y = 0; y < live.height(); ++y) {
            for (int x = 0; x < live.width(); ++x) {
                const QColor a = live.pixelColor(x, y), b = after.pixelColor(x, y);
                marked += qGray(b.rgb()) < 200;
                differing += std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())}) > 60;
            }
        }
        // More than 300 dark pixels shows a stroke was drawn; fewer than 1/25 of them may differ,
        // so 1000 marked pixels allow at most 39 differing.
        QVERIFY(marked > 300);
        QVERIFY2(differing < marked / 25, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(marked)));
    }

    // A document saved with a field "text_1" gets a form field of another name.
    void formFieldNameSkipsTheDocumentsOwn() {
        // The earlier document gets a text field named "text_1" written straight into it, and is
        // then saved and shown.
        auto earlier = fixtures::openOrFail(fixtures::makeTextPdf(1));
        auto old = FormFieldPlacer::makeAnnotation(FormFieldMode::text, QRectF(72, 72, 100, 20), {});
        old->fieldName = "text_1";
        QVERIFY(writeNewAnnotation(*earlier, 0, *old).ok());
        showDocument(earlier->save().value());
        m_tools->setTool(AnnotationTool::form);
        // Two form drags on top of the existing field make three fields in all, with "text_1" once
        // and every name distinct.
        drag(at(0.3, 0.3), at(0.6, 0.35));
        drag(at(0.3, 0.5), at(0.6, 0.55));
        const QStringList names = m_doc->fieldNames();
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.count("text_1"), 1);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 3);
    }

    void noteMovesWithTheSelectToolAndUndoes() {
        showDocument(fixtures::makePdf({{plainPage()}}));
        auto note = std::make_shared<NoteAnnotation>();
        note->bounds = QRectF(100, 400, 120, 80);
        note->color = Qt::red;
        // The note is added through the view; the events are processed and the undo history
        // cleared, so only the moves below leave undo steps.
        QVERIFY(m_view->addAnnotation(note, m_doc->page(0)).ok());
        QCoreApplication::processEvents();
        m_undo->removeAllActions();

        // Page point (150, 440) lies inside the note's bounds, which span 100–220 by 400–480.
        const QPoint grab = m_view->convertFromPage(QPointF(150, 440), 0).toPoint();
        drag(grab, grab); // let go where it started: nothing recorded
        QVERIFY(!m_undo->canUndo());
        // The drag moves 60 by 40 view pixels; the note keeps its 120 by 80 size, and its top-left
        // moves by that drag converted to page units, which differ from view pixels when the view
        // is scaled.
        drag(grab, grab + QPoint(60, 40));
        const QRectF moved = annotations()[0].rect;
        QVERIFY(std::abs(moved.width() - 120) < 0.01 && std::abs(moved.height() - 80) < 0.01);
        const QPointF shift = pagePoint(grab + QPoint(60, 40)) - pagePoint(grab);
        QVERIFY(QLineF(moved.topLeft(), QPointF(100, 400) + shift).length() < 0.01);
        QVERIFY(m_view->selectionsByLine().empty()); // the press did not start a text selection
        // Undo puts the note back at its original rectangle, and redo restores the moved one
        // exactly.
        m_undo->undo();
        QCOMPARE(annotations()[0].rect, QRectF(100, 400, 120, 80));
        m_undo->redo();
        QCOMPARE(annotations()[0].rect, moved);

        // Esc during a move puts the note back.
        QTest::mousePress(viewport(), Qt::LeftButton, {},
                          m_view->convertFromPage(moved.center(), 0).toPoint());
        // No release is sent: Esc during the move must leave the note at its last saved rectangle.
        QTest::mouseMove(viewport(), m_view->convertFromPage(moved.center(), 0).toPoint() + QPoint(30, 30));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(annotations()[0].rect, moved);
    }

    // Three editors are registered as open, in the order text edit, note, text box; a press must
    // commit all of them in the order text box, note, text edit.
    void pressCommitsOpenEditorsInOrder() {
        showDocument(fixtures::makePdf({{plainPage()}}));
        QStringList committed;
        m_view->setOpenEditor(AnnotatingPDFView::InlineEditor::textEdit, [&] { committed << "text edit"; });
        m_view->setOpenEditor(AnnotatingPDFView::InlineEditor::note, [&] { committed << "note"; });
        m_view->setOpenEditor(AnnotatingPDFView::InlineEditor::textBox, [&] { committed << "text box"; });
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(0.5, 0.5));
        QCOMPARE(committed, QStringList({"text box", "note", "text edit"}));
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(0.5, 0.5));
        // A second press commits nothing more, because every committed editor was closed.
        QCOMPARE(committed.size(), 3); // committed editors are closed
    }

    // The shape travels as an int. Only bitmap cursors have a hot spot worth checking; the rows
    // give an empty point for system shapes.
    void cursorsAndHotSpots_data() {
        QTest::addColumn<AnnotationTool>("tool");
        QTest::addColumn<int>("shape");
        QTest::addColumn<QPoint>("hotSpot");
        QTest::newRow("select") << AnnotationTool::select << int(Qt::ArrowCursor) << QPoint();
        QTest::newRow("rectangle") << AnnotationTool::rectangle << int(Qt::CrossCursor) << QPoint();
        QTest::newRow("form") << AnnotationTool::form << int(Qt::CrossCursor) << QPoint();
        QTest::newRow("ink") << AnnotationTool::ink << int(Qt::BitmapCursor) << QPoint(4, 4);
        QTest::newRow("text box") << AnnotationTool::textBox << int(Qt::BitmapCursor) << QPoint(10, 17);
        QTest::newRow("note") << AnnotationTool::note << int(Qt::BitmapCursor) << QPoint(4, 17);
        QTest::newRow("signature") << AnnotationTool::signature << int(Qt::BitmapCursor) << QPoint(4, 17);
    }
    void cursorsAndHotSpots() {
        QFETCH(AnnotationTool, tool);
        QFETCH(int, shape);
        QFETCH(QPoint, hotSpot);
        // The cursor comes from a static lookup by tool, with no view involved.
        const QCursor c = AnnotatingPDFView::cursor(tool);
        QCOMPARE(int(c.shape()), shape);
        if (shape == Qt::BitmapCursor)
            QCOMPARE(c.hotSpot(), hotSpot);
    }

    // The viewport's cursor changes on the tool change alone, with no mouse move; ink is
    // recognised by its (4,4) hot spot, and Esc brings back the arrow.
    void cursorFollowsTheToolWithoutAMove() {
        showDocument(fixtures::makePdf({{plainPage()}}));
        m_tools->setTool(AnnotationTool::rectangle);
        QCOMPARE(viewport()->cursor().shape(), Qt::CrossCursor);
        m_tools->setTool(AnnotationTool::ink);
        QCOMPARE(viewport()->cursor().hotSpot(), QPoint(4, 4));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    // With the select tool the pointer is an I-beam over text only; blank paper shows the arrow.
    void selectToolShowsAnIBeamOverTextOnly() {
        // Scale 1, and the word's rectangle in page units from a search, to place points on the
        // text and away from it.
        showDocument(fixtures::makeTextPdf(1, "selectable"));
        m_view->setScaleFactor(1);
        m_tools->setTool(AnnotationTool::select);
        const QRectF word = m_doc->search(0, "selectable").value().at(0);
        const std::vector<std::pair<QPointF, Qt::CursorShape>> cases{
            {word.center(), Qt::IBeamCursor},
            {QPointF(300, 300), Qt::ArrowCursor},
            {QPointF(word.right() + 80, word.center().y()), Qt::ArrowCursor},
            {word.center(), Qt::IBeamCursor},
        };
        for (const auto& [point, shape] : cases) {
            QTest::mouseMove(viewport(), viewPoint(point));
            QCOMPARE(viewport()->cursor().shape(), shape);
        }
    }

    // Every drag tool on one page, saved: Zepla reading the file again and pdftoppm show each annotation.
    void savedFileShowsEveryAnnotationInOtherReaders_data() {
        // The saved-file check runs on a plain page and on a rotated, cropped one.
        QTest::addColumn<bool>("turnedPage");
        QTest::newRow("plain page") << false;
        QTest::newRow("rotated and cropped page") << true;
    }
    void savedFileShowsEveryAnnotationInOtherReaders() {
        QFETCH(bool, turnedPage);
        showDocument(fixtures::makePdf({{turnedPage ? rotatedCroppedPage() : plainPage()}}));
        m_tools->setLineWidth(3);
        m_tools->setColor(QColor(30, 60, 200));
        m_tools->setLineEndStyle(LineEndStyle::openArrow);
        // Areas are (left, top, width, height) as fractions of the shown page, laid out in a 2×3
        // grid that does not overlap; each is dragged corner to corner in 8 steps.
        const std::vector<std::pair<AnnotationTool, QRectF>> strokes{
            {AnnotationTool::ink, {0.1, 0.1, 0.3, 0.15}},
            {AnnotationTool::rectangle, {0.55, 0.1, 0.3, 0.15}},
            {AnnotationTool::oval, {0.1, 0.35, 0.3, 0.15}},
            {AnnotationTool::line, {0.55, 0.35, 0.3, 0.15}},
            {AnnotationTool::redact, {0.1, 0.6, 0.3, 0.15}},
            {AnnotationTool::form, {0.55, 0.6, 0.3, 0.15}}};
        for (const auto& [tool, area] : strokes) {
            m_tools->setTool(tool);
            drag(at(area.left(), area.top()), at(area.right(), area.bottom()), 8);
        }
        QCOMPARE(annotations().size(), strokes.size());
        // One copy is saved to a file for pdftoppm, and the bytes from save() are reopened for
        // Zepla's own rendering.
        const QString path =
            testdocs::saveTo(*m_doc, m_dir.filePath(QStringLiteral("drawn-%1.pdf").arg(turnedPage)));
        auto reopened = fixtures::openOrFail(m_doc->save().value());
        QCOMPARE(reopened->annotations(0).value().size(), strokes.size());

        QProcess pdftoppm;
        // 72 dpi with the crop box matches a render at scale 1; with -singlefile the output is the
        // path plus ".png".
        pdftoppm.start("pdftoppm", {"-png", "-r", "72", "-cropbox", "-singlefile", path, path});
        QVERIFY(pdftoppm.waitForFinished(testsupport::hangGuardMs));
        QCOMPARE(pdftoppm.exitCode(), 0);
        const QImage other(path + ".png");
        // Rendering at scale 1 gives the same pixel size as pdftoppm at 72 dpi, which the size
        // check confirms.
        const QImage ours = reopened->render(0, 1).value();
        QCOMPARE(other.size(), ours.size());
        const pdf::PageGeometry geometry = reopened->geometry(0).value();
        const auto drawn = reopened->annotations(0).value();
        for (const pdf::AnnotationInfo& info : drawn) {
            // Each annotation's page rectangle is mapped into image pixels at scale 1, which takes
            // in the rotation and crop of the turned page.
            const QRect area = geometry.pageToImage(1).mapRect(info.rect).toAlignedRect();
            QVERIFY2(inkPixels(ours, area) > 20, qPrintable(info.subtype));
            QVERIFY2(inkPixels(other, area) > 20, qPrintable(info.subtype));
            // Both renderers must show ink in the area, and their dark-pixel counts must agree to
            // within a fifth of ours plus 30: 500 dark pixels allow a difference below 130.
            QVERIFY2(std::abs(inkPixels(ours, area) - inkPixels(other, area)) <
                         inkPixels(ours, area) / 5 + 30,
                     qPrintable(info.subtype));
        }
    }

    // Annotations without a rectangle or of an unknown kind neither stop the view nor the tools.
    void toolsWorkBesideMalformedAnnotations() {
        auto odd = fixtures::openOrFail(fixtures::makePdf({{plainPage()}}));
        using pdf::ObjectValue;
        // A Text annotation with no Rect, and one of an unknown subtype whose Rect covers 0,0 to
        // 700,900.
        QVERIFY(odd->createAnnotation(0, {{"Subtype", ObjectValue::name("Text")}}, {}).ok());
        QVERIFY(odd->createAnnotation(0,
                                      {{"Subtype", ObjectValue::name("Nonsense")},
                                       {"Rect", ObjectValue::numbers({0, 0, 700, 900})}},
                                      {})
                    .ok());
        showDocument(odd->save().value());
        m_tools->setTool(AnnotationTool::rectangle);
        drag(at(0.2, 0.2), at(0.5, 0.4));
        // The rectangle drag adds a third annotation next to the two odd ones.
        QCOMPARE(annotations().size(), std::size_t(3));
        m_tools->setTool(AnnotationTool::select);
        // A select drag across them changes no annotation.
        drag(at(0.3, 0.3), at(0.4, 0.4));
        QCOMPARE(annotations().size(), std::size_t(3));
        // Rendering must still finish with the odd annotations present.
        QVERIFY(QTest::qWaitFor([&] { return m_view->isRenderingIdle(); }, testsupport::hangGuardMs));
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT test class lives in
// this .cpp.
QTEST_MAIN(TestAnnotatingPDFView)
#include "test_annotating_pdf_view.moc"
