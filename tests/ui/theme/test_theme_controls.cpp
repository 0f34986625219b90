// The toolbar controls as drawn and as clicked: pill and labelled buttons, colour swatches and dividers.
#include "ui/theme/ColorSwatchButton.h"
#include "ui/theme/Colors.h"
#include "ui/theme/ThemePainting.h"
#include "ui/theme/ToolbarLabeledButton.h"
#include "ui/theme/ToolbarPillButton.h"
#include "ui/theme/ToolbarSectionDivider.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace zepla::ui;

namespace {

// The widget's own drawing over transparency, without a window background behind it.
QImage snapshot(QWidget& widget) {
    // Format_ARGB32 keeps an alpha channel, and the transparent fill means any pixel the widget
    // leaves untouched reads back with alpha 0, which several tests check for.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren is passed without DrawWindowBackground, so the window background is left out
    // and only the widget's own painting lands on the image.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void hover(QWidget& widget) {
    // The enter event is sent straight to the widget at local point (5, 5), so a test can hover
    // without moving a real pointer.
    QEnterEvent enter(QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)), widget.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&widget, &enter);
}

// Each of the four channels, alpha included, must be within the tolerance, so a half-transparent
// pixel never matches an opaque expected colour.
bool near(QRgb pixel, QColor expected, int tolerance = 3) {
    return qAbs(qRed(pixel) - expected.red()) <= tolerance &&
           qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance &&
           qAbs(qAlpha(pixel) - expected.alpha()) <= tolerance;
}

} // namespace

class TestThemeControls : public QObject {
    Q_OBJECT

private slots:
    void pillButtonIsBareUntilSelectedThenSitsOnItsTint() {
        ToolbarPillButton button("pencil.tip", false, Color::brandBlue());
        button.resize(button.sizeHint());
        QCOMPARE(button.sizeHint(), QSize(40, 33));
        // A point inside the 36 by 30 capsule, left of the symbol.
        const QPoint probe(button.width() / 2 - 14, button.height() / 2);
        // Unselected and not hovered, the probe point is fully transparent.
        QCOMPARE(qAlpha(snapshot(button).pixel(probe)), 0);

        button.setSelected(true);
        // QTRY_VERIFY polls until its timeout because the change of selection fades in, as
        // selectionChangeAnimates shows.
        QTRY_VERIFY(near(snapshot(button).pixel(probe), Color::brandBlue()));
        // Outside the capsule nothing is drawn even when selected.
        QCOMPARE(qAlpha(snapshot(button).pixel(0, 0)), 0);
    }

    void pillButtonDarkensWhileHovered() {
        ToolbarPillButton button("plus", false, Color::inkSlate());
        button.resize(button.sizeHint());
        const QPoint probe(button.width() / 2 - 14, button.height() / 2);
        hover(button);
        QVERIFY(button.isHovering());
        // The hover tint's alpha is 0.14 × 255 = 35.7, rounded to 36, and it is reached gradually,
        // hence QTRY.
        QTRY_COMPARE(qAlpha(snapshot(button).pixel(probe)), qRound(0.14 * 255));
        // A plain Leave event is enough to end the hover, after which the probe fades back to
        // alpha 0.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QTRY_COMPARE(qAlpha(snapshot(button).pixel(probe)), 0);
    }

    void pillButtonRunsItsAction() {
        int runs = 0;
        // The fourth argument is the action; it captures the counter by reference, so the test can
        // count runs.
        ToolbarPillButton button("plus", false, Color::inkSlate(), [&] { ++runs; });
        button.resize(button.sizeHint());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        // Selection belongs to the owner: a click does not toggle it.
        QVERIFY(!button.isSelected());
    }

    void labeledButtonShowsAFaintTintUntilSelected() {
        ToolbarLabeledButton button("sparkles", "Ask", false, Color::brandBlue());
        button.resize(button.sizeHint());
        QCOMPARE(button.sizeHint().height(), 31);
        // The width must exceed the sum 11 + 15 + 4 + 11 = 41 written out here.
        QVERIFY(button.sizeHint().width() > 11 + 15 + 4 + 11);
        const QPoint probe(5, button.height() / 2);
        const QRgb faint = snapshot(button).pixel(probe);
        // The unselected faint tint must be within 2 of alpha 36, that is 34 to 38.
        QVERIFY(qAbs(qAlpha(faint) - qRound(0.14 * 255)) <= 2);

        button.setSelected(true);
        QTRY_VERIFY(near(snapshot(button).pixel(probe), Color::brandBlue()));
    }

    void labeledButtonContentTurnsWhiteWhenSelected() {
        // With the third argument true and a deep blue tint, the middle row is scanned for pixels
        // within 40 per channel of white, and at least one must be found.
        ToolbarLabeledButton button("sparkles", "Ask", true, Color::brandBlueDeep());
        button.resize(button.sizeHint());
        const QImage image = snapshot(button);
        int white = 0;
        for (int x = 0; x < image.width(); ++x)
            white += near(image.pixel(x, image.height() / 2), Qt::white, 40);
        QVERIFY(white > 0);
    }

    // Given less room than its label needs, the button shows its symbol in a capsule of the symbol's size,
    // however much of its label's room it keeps: no wide, empty pills.
    void labeledButtonCapsuleFitsWhatItShows_data() {
        QTest::addColumn<int>("extra"); // beyond the symbol-only width, in pixels
        QTest::addColumn<bool>("label");
        ToolbarLabeledButton probe("character.cursor.ibeam", "Edit Text", false, Color::brandBlue());
        // room is the width between symbol-only and full-label sizes; if the hints were 90 and 41
        // wide, room would be 49, so the rows would try 48 (no label) and 49 (label).
        const int room = probe.sizeHint().width() - probe.minimumSizeHint().width();
        QTest::newRow("symbol only") << 0 << false;
        QTest::newRow("a little more") << 9 << false;
        QTest::newRow("one pixel short of the label") << room - 1 << false;
        QTest::newRow("room for the label") << room << true;
    }
    void labeledButtonCapsuleFitsWhatItShows() {
        QFETCH(int, extra);
        QFETCH(bool, label);
        ToolbarLabeledButton button("character.cursor.ibeam", "Edit Text", false, Color::brandBlue());
        // Widths start at the symbol-only minimum and add the row's extra; the height stays at the
        // hint.
        button.resize(button.minimumSizeHint().width() + extra, button.sizeHint().height());
        QCOMPARE(button.showsLabel(), label);
        const QImage image = snapshot(button);
        int painted = 0;
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, image.height() / 2)) > 0;
        // A one-pixel allowance absorbs antialiased capsule edges.
        const int expected = label ? button.width() : button.minimumSizeHint().width();
        QVERIFY2(qAbs(painted - expected) <= 1, qPrintable(QStringLiteral("%1 wide, %2 painted, %3 expected")
                                                               .arg(button.width())
                                                               .arg(painted)
                                                               .arg(expected)));
    }

    void selectionChangeAnimates() {
        ToolbarPillButton button("plus", false, Color::brandBlue());
        button.resize(button.sizeHint());
        const QPoint probe(button.width() / 2 - 14, button.height() / 2);
        button.setSelected(true);
        // Right after setSelected the fill has not reached full opacity, so the change is animated
        // rather than immediate.
        QVERIFY(qAlpha(snapshot(button).pixel(probe)) < 255);
        QTRY_COMPARE(qAlpha(snapshot(button).pixel(probe)), 255);
    }

    void swatchTakesPressesUpToTenPointsOutsideItsCircle_data() {
        QTest::addColumn<QPoint>("offset"); // from the first swatch's centre
        QTest::addColumn<int>("chosen");    // index of the swatch chosen, -1 for none
        QTest::newRow("centre") << QPoint(0, 0) << 0;
        QTest::newRow("just outside the circle, above") << QPoint(0, -20) << 0;
        QTest::newRow("beyond the reach, above") << QPoint(0, -23) << -1;
        // Each swatch is 23 wide and the spacing is 7, so the second centre lies 30 to the right;
        // 14 is 14 from the first and 16 from the second, while 17 is 17 from the first and 13
        // from the second.
        QTest::newRow("gap nearer the first") << QPoint(14, 0) << 0;
        QTest::newRow("gap nearer the second") << QPoint(17, 0) << 1;
    }
    void swatchTakesPressesUpToTenPointsOutsideItsCircle() {
        QFETCH(QPoint, offset);
        QFETCH(int, chosen);
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        // The wide margins leave room around the swatches so that presses beyond a circle still
        // fall inside the row.
        layout->setContentsMargins(30, 30, 30, 30);
        layout->setSpacing(7);
        QList<ColorSwatchButton*> swatches;
        for (const QColor& colour : Color::annotationPresets().mid(0, 2)) {
            swatches << new ColorSwatchButton(colour);
            layout->addWidget(swatches.last());
        }
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QColor selection;
        for (ColorSwatchButton* swatch : swatches)
            connect(swatch, &ColorSwatchButton::colorSelected, [&](const QColor& c) { selection = c; });

        const QPoint at = swatches[0]->geometry().center() + offset;
        // The click goes to the widget childAt finds under the point, or to the row itself, so the
        // result does not depend on which widget receives presses outside a circle.
        QWidget* target = row.childAt(at);
        const QPoint local = target ? target->mapFrom(&row, at) : at;
        QTest::mouseClick(target ? target : &row, Qt::LeftButton, {}, local);
        QCOMPARE(selection, chosen < 0 ? QColor() : swatches[chosen]->color());
    }

    void swatchLooksTheSameWhetherChosenOrNot() {
        ColorSwatchButton swatch(Color::markerAmber());
        QCOMPARE(swatch.size(), QSize(23, 23));
        const QImage before = snapshot(swatch);
        swatch.click();
        // A click must leave the swatch's drawing unchanged, pixel for pixel.
        QCOMPARE(snapshot(swatch), before);
        QVERIFY(near(before.pixel(11, 11), Color::markerAmber()));
    }

    void dividerIsAThinFaintRule() {
        ToolbarSectionDivider divider;
        // The divider has this size without any resize; the pixel at (0, 9) is mid-height and its
        // alpha must be within 1 of 0.15 × 255 = 38.
        QCOMPARE(divider.size(), QSize(1, 18));
        const QRgb pixel = snapshot(divider).pixel(0, 9);
        QVERIFY(qAbs(qAlpha(pixel) - qRound(0.15 * 255)) <= 1);
    }

    void sidebarPanelIsWhiteWithABlueWash() {
        QWidget panel;
        Theme::liquidGlassBluePanel(&panel);
        panel.resize(20, 20);
        // grab() renders the background too, unlike snapshot, so the panel's fill shows and must
        // equal the app tint exactly.
        QCOMPARE(panel.grab().toImage().pixel(10, 10), Color::appTint().rgba());
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(TestThemeControls)
#include "test_theme_controls.moc"
