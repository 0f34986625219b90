// Annotation appearances: the drawing rules of each kind, and the same picture live (QPainter), in
// Zepla's renders of the file, and in another reader's (pdftoppm) after saving, on plain, rotated and
// cropped pages, also beside malformed annotations.
#include "AnnotationSamples.h"
#include "PdfFixtures.h"
#include "TestDocuments.h"
#include "annotations/AppearancePainter.h"
#include "annotations/AppearanceStream.h"

#include <QFontDatabase>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace zepla;
using namespace zepla::annotations;
using fixtures::openOrFail;

namespace {

// The share of pixels whose colour differs by more than `tolerance` in some channel.
double differingShare(const QImage& a, const QImage& b, int tolerance = 60) {
    // Both pictures are converted to three bytes a pixel (red, green, blue), so a live RGB32 image
    // and a render compare byte for byte whatever format each arrived in.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    // Pictures of different sizes count as wholly different, so a size mismatch always fails any
    // threshold below 1.
    if (x.size() != y.size())
        return 1;
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width(); ++i) {
            // d is the largest of the three channel differences: pixels (200,100,50) and
            // (150,100,50) give d = 50, which the default tolerance of 60 lets pass.
            const int d = std::max({std::abs(p[3 * i] - q[3 * i]), std::abs(p[3 * i + 1] - q[3 * i + 1]),
                                    std::abs(p[3 * i + 2] - q[3 * i + 2])});
            differing += d > tolerance;
        }
    }
    // The share is over every pixel: 400 differing pixels in a 400×250 picture give 0.004.
    return double(differing) / (x.width() * x.height());
}

// Counts pixels noticeably darker than white, whose channel sum is below 600 of 765: mid grey
// (128,128,128) sums to 384 and counts, pale grey (210,210,210) sums to 630 and does not, pure
// blue sums to 255 and counts.
int inkPixels(const QImage& image) {
    const QImage x = image.convertToFormat(QImage::Format_RGB888);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        for (int i = 0; i < x.width(); ++i)
            count += (p[3 * i] + p[3 * i + 1] + p[3 * i + 2]) < 600;
    }
    return count;
}

// Lists every element of the path in order, curve control points included, so tests can check a
// polygon's corners by index.
QList<QPointF> pathPoints(const QPainterPath& path) {
    QList<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(path.elementAt(i));
    return points;
}

// Equality within a millionth of a point, since corners computed with sin and cos are not exact.
bool near(const QPointF& a, const QPointF& b) {
    return QLineF(a, b).length() < 1e-6;
}

// An appearance on a blank page, painted live over the page's render and drawn into the page: the two
// pictures at scale 1, and the map from page space to their pixels. The file's picture is null when the
// drawing could not be added.
struct LiveAndInFile {
    // Painted over Zepla's render of the bare page, in RGB32.
    QImage live;
    // Zepla's render after the appearance stream was drawn into the page; null when drawing into
    // the page failed.
    QImage inFile;
    // Page space to pixels at scale 1, for picking the pixel under a page point in either picture.
    QTransform toImage;
};
// Uses a default one-page document, so both pictures share the same page, size and transform.
LiveAndInFile drawnLiveAndInFile(const Appearance& appearance) {
    auto doc = openOrFail(fixtures::makePdf({{fixtures::PageSpec{}}}));
    LiveAndInFile drawn;
    drawn.toImage = doc->geometry(0).value().pageToImage(1);
    drawn.live = doc->render(0, 1).value().convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&drawn.live);
        painter.setTransform(drawn.toImage);
        paintAppearance(painter, appearance);
    }
    // On failure inFile stays null, which callers check before reading pixels.
    if (doc->drawOnPage(0, appearanceStream(appearance)).ok())
        drawn.inFile = doc->render(0, 1).value();
    return drawn;
}

} // namespace

class TestAnnotationAppearances : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Test mode points QStandardPaths at test locations; a missing pdftoppm stops the whole run
    // through qFatal rather than failing rows later.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        testdocs::requireTool("pdftoppm");
    }

    // With no border set, the stroke is expected at width 2.
    void outlineShapesStrokeInsideTheirBounds_data() {
        QTest::addColumn<bool>("oval");
        QTest::addColumn<std::optional<qreal>>("border");
        QTest::addColumn<qreal>("width");
        QTest::newRow("rectangle, no border") << false << std::optional<qreal>() << 2.0;
        QTest::newRow("rectangle, width 6") << false << std::optional<qreal>(6) << 6.0;
        QTest::newRow("oval, width 6") << true << std::optional<qreal>(6) << 6.0;
    }
    // The path is inset by half the stroke width, so the stroke's outer edge lies on the bounds:
    // width 6 on (100,100,80,40) gives a path rectangle of (103,103,74,34). Ovals are expected
    // with mitre joins, rectangles with round ones.
    void outlineShapesStrokeInsideTheirBounds() {
        QFETCH(bool, oval);
        QFETCH(std::optional<qreal>, border);
        QFETCH(qreal, width);
        std::unique_ptr<OutlineShapeAnnotation> shape;
        if (oval)
            shape = std::make_unique<OvalAnnotation>();
        else
            shape = std::make_unique<RectangleAnnotation>();
        shape->bounds = QRectF(100, 100, 80, 40);
        shape->borderWidth = border;
        shape->color = Qt::red;
        const Appearance a = shape->appearance();
        QCOMPARE(a.ops().size(), std::size_t(1));
        const DrawOp& op = a.ops().front();
        QCOMPARE(op.kind, DrawOp::Kind::Stroke);
        QCOMPARE(op.stroke.width, width);
        QCOMPARE(op.stroke.join, oval ? Qt::MiterJoin : Qt::RoundJoin);
        QCOMPARE(op.path.boundingRect(),
                 shape->bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    }

    // Width 1 gives an ending of 8, width 5 one of 17.
    void lineEndingSizes_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("size");
        QTest::newRow("width 1") << 1.0 << 8.0;
        QTest::newRow("width 5") << 5.0 << 17.0;
    }
    void lineEndingSizes() {
        QFETCH(qreal, width);
        QFETCH(qreal, size);
        QCOMPARE(LineAnnotation::endingSize(width), size);
    }

    // The ops are the line's stroke, then the arrow's fill. The tip sits on the end point and the
    // wings lie 8 (the ending size for width 1) back along the line at π/7 either side: c ≈ 7.21,
    // s ≈ 3.47. Either wing may come first; the third corner must mirror the second across the
    // line.
    void closedArrowIsTheFilledTriangle() {
        LineAnnotation line;
        line.color = Qt::black;
        line.setWidth(1);
        line.setLineStyles(LineEndStyle::none, LineEndStyle::closedArrow);
        line.setPoints(QPointF(0, 0), QPointF(100, 0));
        const Appearance a = line.appearance();
        QCOMPARE(a.ops().size(), std::size_t(2));
        const DrawOp& arrow = a.ops()[1];
        QCOMPARE(arrow.kind, DrawOp::Kind::Fill);
        QCOMPARE(arrow.path.fillRule(), Qt::WindingFill);
        const QList<QPointF> corners = pathPoints(arrow.path);
        const qreal c = 8 * std::cos(M_PI / 7), s = 8 * std::sin(M_PI / 7);
        QVERIFY(near(corners[0], QPointF(100, 0)));
        QVERIFY(near(corners[1], QPointF(100 - c, s)) || near(corners[1], QPointF(100 - c, -s)));
        QVERIFY(near(corners[2], QPointF(100 - c, -corners[1].y())));
    }

    // Both ends have styles, yet with zero length only the line's own op is drawn.
    void coincidentEndsGetNoEndings() {
        LineAnnotation line;
        line.setLineStyles(LineEndStyle::closedArrow, LineEndStyle::square);
        line.setPoints(QPointF(50, 50), QPointF(50, 50));
        QCOMPARE(line.appearance().ops().size(), std::size_t(1));
    }

    // The line's rectangle hugs the segment, its ending and its width, not the page.
    void lineBoundsAreTight() {
        LineAnnotation line;
        line.setWidth(2);
        line.setLineStyles(LineEndStyle::none, LineEndStyle::openArrow);
        line.setPoints(QPointF(100, 100), QPointF(200, 100));
        const QRectF b = line.bounds;
        // The left edge sits at 99: the start point less half the width of 2, with no ending at
        // that end.
        QVERIFY2(b.left() >= 98.9 && b.left() <= 99.1, qPrintable(QString::number(b.left())));
        QVERIFY(b.right() >= 201 && b.right() < 203.5); // the open arrow's tip sticks out by its miter
        // The open arrow's wings reach 8·sin(π/7) ≈ 3.47 above and below y = 100; the top and
        // bottom must lie beyond that but within 2 more, room for the stroke's width.
        const qreal wingReach = 8 * std::sin(M_PI / 7);
        QVERIFY(b.top() < 100 - wingReach && b.top() > 100 - wingReach - 2);
        QVERIFY(b.bottom() > 100 + wingReach && b.bottom() < 100 + wingReach + 2);
    }

    // The note's ops, in order, are shadow, card, outline and band, with text only when there are
    // contents.
    void noteDrawsBandInItsColourAndTextOnlyWhenThereIsSome() {
        NoteAnnotation note;
        note.bounds = QRectF(100, 100, 120, 80);
        note.color = QColor(255, 0, 0);
        const Appearance empty = note.appearance();
        QCOMPARE(empty.ops().size(), std::size_t(4)); // shadow, card, outline, band
        // The band takes the note's colour at 0.85 opacity.
        QCOMPARE(empty.ops()[3].color, QColor::fromRgbF(1, 0, 0, 0.85f));
        // Shadow and card are each the bounds less 3 in width and height, the shadow shifted 3
        // right and the card 3 down.
        QCOMPARE(empty.ops()[0].path.boundingRect(), QRectF(103, 100, 117, 77));
        QCOMPARE(empty.ops()[1].path.boundingRect(), QRectF(100, 103, 117, 77));
        note.contents = "Hello";
        const Appearance written = note.appearance();
        QCOMPARE(written.ops().size(), std::size_t(5));
        QCOMPARE(written.ops()[4].kind, DrawOp::Kind::Text);
        QCOMPARE(written.ops()[4].text.color, NoteAnnotation::ink());
        // The text's baseline stays more than 7 above the card's bottom at 100 + 80 − 3.
        QVERIFY(written.ops()[4].text.origin.y() < 100 + 80 - 3 - 7);
    }

    // Letters the handwriting face lacks come from a font that has them, in a run of their own.
    void lettersTheFaceLacksComeFromAnotherFont() {
        NoteAnnotation note;
        note.bounds = QRectF(100, 100, 200, 80);
        note.contents = QStringLiteral("Hi Привет");
        std::vector<TextRun> runs;
        const Appearance appearance = note.appearance();
        for (const DrawOp& op : appearance.ops()) {
            if (op.kind == DrawOp::Kind::Text)
                runs.push_back(op.text);
        }
        // No run may hold glyph 0, so every letter, Cyrillic included, found a glyph in some font.
        QVERIFY(!runs.empty());
        for (const TextRun& run : runs)
            QVERIFY(!run.glyphs.contains(0u));
        // Only where that family is installed is the split fixed: two runs from different font
        // files, the second drawn to the right of the first.
        if (QFontDatabase::hasFamily("Comic Neue")) {
            QCOMPARE(runs.size(), std::size_t(2));
            QVERIFY(runs[0].fontFile != runs[1].fontFile);
            QVERIFY(runs[1].origin.x() > runs[0].origin.x());
        }
    }

    // An empty free text draws nothing at all.
    void freeTextDefaultsAndEmptyText() {
        FreeTextAnnotation text;
        text.bounds = QRectF(50, 50, 200, 60);
        QVERIFY(text.appearance().ops().empty());
        text.contents = "Words";
        const Appearance a = text.appearance();
        QCOMPARE(a.ops().size(), std::size_t(1));
        QCOMPARE(a.ops()[0].text.color, QColor(Qt::black));
        QCOMPARE(a.ops()[0].text.font.pixelSize(), 16.0);
        // Text starts 6 in from the bounds' left of 50.
        QCOMPARE(a.ops()[0].text.origin.x(), 56.0);
    }

    // Only the exact string counts: a trailing space, a change of letter case or no contents all
    // fail.
    void pendingRedactionMarker_data() {
        QTest::addColumn<QString>("contents");
        QTest::addColumn<bool>("pending");
        QTest::newRow("exact") << "com.local.zepla.pending-redaction" << true;
        QTest::newRow("trailing space") << "com.local.zepla.pending-redaction " << false;
        QTest::newRow("letter case") << "com.local.zepla.Pending-redaction" << false;
        QTest::newRow("none") << "" << false;
    }
    // A rectangle object and bare annotation info of subtype Square with the same contents must
    // agree, while a redaction marker counts whatever its contents, empty ones included.
    void pendingRedactionMarker() {
        QFETCH(QString, contents);
        QFETCH(bool, pending);
        RectangleAnnotation square;
        square.contents = contents;
        QCOMPARE(isPendingRedactionMarker(square), pending);
        QCOMPARE(isPendingRedactionMarker(pdf::AnnotationInfo{{}, "Square", {}, contents}), pending);
        RedactionMarkerAnnotation marker;
        marker.contents = contents;
        QVERIFY(isPendingRedactionMarker(marker));
    }

    // Every kind, painted live over a render of the bare page, matches Zepla's render of the page with the
    // annotations written into it; saved and read by pdftoppm, the page matches again.
    void samePictureLiveInTheFileAndInOtherReaders_data() {
        // Rotations and offset crop boxes make the page-to-image map turn and shift, not only
        // scale.
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("cropBox");
        QTest::newRow("plain") << 0 << QRectF();
        QTest::newRow("rotated 90") << 90 << QRectF();
        QTest::newRow("rotated 270, cropped with an offset") << 270 << QRectF(40, 60, 500, 650);
        QTest::newRow("cropped with an offset") << 0 << QRectF(30, 50, 520, 700);
    }
    void samePictureLiveInTheFileAndInOtherReaders() {
        QFETCH(int, rotation);
        QFETCH(QRectF, cropBox);
        fixtures::PageSpec page{"Annotated page"};
        page.rotate = rotation;
        page.cropBox = cropBox;
        auto doc = openOrFail(fixtures::makePdf({{page}}));
        const pdf::PageGeometry geometry = doc->geometry(0).value();
        // pdftoppm's 108 dpi below is 1.5 × 72, so both readers' pictures come out the same size.
        const double scale = 1.5;
        QImage live = doc->render(0, scale).value().convertToFormat(QImage::Format_RGB32);

        // The samples stay inside the crop box, 20 in from three sides and 120 from the fourth.
        const QRectF area = geometry.cropBox.adjusted(20, 20, -20, -120);
        const auto samples = samples::everyKind(area);
        for (const auto& sample : samples)
            sample.annotation->pageRotation = rotation; // drawn live upright, as the file will be
        {
            QPainter painter(&live);
            // Painting goes through the same page-to-image map as the render, at the same scale.
            painter.setTransform(geometry.pageToImage(scale));
            for (const auto& sample : samples)
                paintAppearance(painter, sample.annotation->appearance());
        }
        for (const auto& sample : samples)
            QVERIFY2(writeNewAnnotation(*doc, 0, *sample.annotation).ok(), qPrintable(sample.name));
        const QImage rendered = doc->render(0, scale).value();
        // Enough ink must show that two near-blank pictures cannot match by default.
        QVERIFY(inkPixels(rendered) > 4000);
        // Anti-aliased edges differ between the live painter and the renderer; under 0.4 % of
        // pixels may differ by more than 60.
        QVERIFY2(differingShare(live, rendered) < 0.004,
                 qPrintable(QString::number(differingShare(live, rendered))));

        // Saving and reopening must change almost nothing: a tolerance of only 8 and under 0.05 %
        // of pixels.
        const QImage reopened = openOrFail(doc->save().value())->render(0, scale).value();
        QVERIFY(differingShare(reopened, rendered, 8) < 0.0005);

        // The file is named after the data row, so rows do not overwrite each other's files.
        const QString path = testdocs::saveTo(
            *doc, m_dir.filePath(QStringLiteral("every-kind-%1.pdf").arg(QTest::currentDataTag())));
        QProcess pdftoppm;
        // -cropbox renders the crop box as Zepla does, and -singlefile with the path as output
        // root writes path + ".png".
        pdftoppm.start("pdftoppm", {"-png", "-r", "108", "-cropbox", "-singlefile", path, path});
        // hangGuardMs bounds the wait, so a hung pdftoppm fails the row instead of stalling the
        // run.
        QVERIFY(pdftoppm.waitForFinished(testsupport::hangGuardMs));
        QCOMPARE(pdftoppm.exitCode(), 0);
        const QImage other(path + ".png");
        const QImage ours = doc->render(0, scale).value();
        // Sizes are compared first; otherwise differingShare would return 1 and hide the reason.
        QCOMPARE(other.size(), ours.size());
        const double share = differingShare(other, ours);
        QVERIFY2(share < 0.006, qPrintable(QString::number(share)));
    }

    // A filled path keeps its fill rule in the file: a square inside a square, both drawn the same way round,
    // is filled whole under the nonzero rule and keeps its hole under the even-odd rule, live and in the
    // file.
    void fillRuleReachesTheFile_data() {
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("centreFilled");
        QTest::newRow("nonzero") << int(Qt::WindingFill) << true;
        QTest::newRow("even-odd") << int(Qt::OddEvenFill) << false;
    }
    void fillRuleReachesTheFile() {
        QFETCH(int, rule);
        QFETCH(bool, centreFilled);
        QPainterPath squares;
        squares.setFillRule(Qt::FillRule(rule));
        // Both squares come from addRect and so run the same way round, so only the fill rule
        // decides whether the inner one is a hole.
        squares.addRect(100, 100, 200, 200);
        squares.addRect(150, 150, 100, 100);
        Appearance appearance(QRectF(90, 90, 220, 220));
        appearance.fill(squares, Qt::black);

        const LiveAndInFile drawn = drawnLiveAndInFile(appearance);
        QVERIFY(!drawn.inFile.isNull());
        // (200,200) is the inner square's centre; (125,200) lies in the ring between the squares
        // and is dark under both rules.
        const QPoint centre = drawn.toImage.map(QPointF(200, 200)).toPoint();
        const QPoint ring = drawn.toImage.map(QPointF(125, 200)).toPoint();
        for (const QImage& picture : {drawn.live, drawn.inFile}) {
            QVERIFY(qGray(picture.pixel(ring)) < 128);
            QCOMPARE(qGray(picture.pixel(centre)) < 128, centreFilled);
        }
    }

    // A thick stroke's outer corner takes its join, live and in the file: a mitre reaches out to the
    // square's corner, a round join to its stroke's half width, a bevel cuts the corner short of that.
    void joinsReachTheFile_data() {
        QTest::addColumn<int>("join");
        // The stroke is 60 wide, so half of it, 30, lies outside the corner at (300,300). A mitre
        // reaches the square corner at (330,330), 30·√2 ≈ 42.4 out; a round join reaches 30; a
        // bevel's cut from (330,300) to (300,330) lies 30/√2 ≈ 21.2 out. So 25 is dark for mitre
        // and round only, and 36 for mitre only.
        QTest::addColumn<bool>("nearDark"); // 25 pt out along the corner's diagonal
        QTest::addColumn<bool>("farDark");  // 36 pt out
        QTest::newRow("mitre") << int(Qt::MiterJoin) << true << true;
        QTest::newRow("round") << int(Qt::RoundJoin) << true << false;
        QTest::newRow("bevel") << int(Qt::BevelJoin) << false << false;
    }
    void joinsReachTheFile() {
        QFETCH(int, join);
        QFETCH(bool, nearDark);
        QFETCH(bool, farDark);
        QPainterPath corner(QPointF(100, 300));
        corner.lineTo(300, 300);
        corner.lineTo(300, 100);
        Appearance appearance(QRectF(60, 60, 300, 300));
        // Flat caps keep the free ends from reaching the corner's diagonal.
        appearance.stroke(corner, Qt::black, StrokeStyle{60, Qt::FlatCap, Qt::PenJoinStyle(join)});

        const LiveAndInFile drawn = drawnLiveAndInFile(appearance);
        QVERIFY(!drawn.inFile.isNull());
        // Steps out from the corner along the diagonal towards +x, +y, away from the angle the two
        // segments enclose.
        const auto out = [&](qreal distance) {
            return drawn.toImage.map(QPointF(300, 300) + QPointF(distance, distance) / std::sqrt(2.0))
                .toPoint();
        };
        for (const QImage& picture : {drawn.live, drawn.inFile}) {
            QCOMPARE(qGray(picture.pixel(out(25))) < 128, nearDark);
            QCOMPARE(qGray(picture.pixel(out(36))) < 128, farDark);
        }
    }

    // Annotations that are missing their rectangle, or have a subtype nobody knows, neither stop the page
    // from opening and drawing nor stand in the way of new ones.
    void malformedAnnotationsStillOpenAndDraw() {
        auto doc = openOrFail(fixtures::makePdf({{{"Page with odd annotations"}}}));
        using pdf::ObjectValue;
        // A Square with no Rect, a subtype nobody knows with a two-number Rect, and an Ink whose
        // InkList is text.
        QVERIFY(doc->createAnnotation(0, {{"Subtype", ObjectValue::name("Square")}}, {}).ok());
        QVERIFY(
            doc->createAnnotation(
                   0, {{"Subtype", ObjectValue::name("Bogus")}, {"Rect", ObjectValue::numbers({1, 2})}}, {})
                .ok());
        QVERIFY(doc->createAnnotation(0,
                                      {{"Subtype", ObjectValue::name("Ink")},
                                       {"Rect", ObjectValue::numbers({10, 10, 50, 50})},
                                       {"InkList", ObjectValue::text("not a list")}},
                                      {})
                    .ok());
        auto reopened = openOrFail(doc->save().value());
        // All three survive saving and reopening, and the page still renders.
        QCOMPARE(reopened->annotations(0).value().size(), std::size_t(3));
        QVERIFY(!reopened->render(0, 1).value().isNull());

        RectangleAnnotation box;
        box.bounds = QRectF(100, 100, 100, 100);
        box.color = Qt::blue;
        QVERIFY(writeNewAnnotation(*reopened, 0, box).ok());
        QCOMPARE(reopened->annotations(0).value().size(), std::size_t(4));
        // A new blue rectangle still goes in beside them and draws: blue sums to 255, under
        // inkPixels' 600.
        QVERIFY(inkPixels(reopened->render(0, 1).value()) > 300);
    }

    // A translucent colour is applied once: in Zepla's render and in another reader's, the stroke shows
    // the colour at its own opacity over the paper.
    void translucentColourIsAppliedOnce() {
        auto doc = openOrFail(fixtures::makeTextPdf(1));
        RectangleAnnotation box;
        box.bounds = QRectF(100, 100, 200, 200);
        box.borderWidth = 20;
        box.color = QColor(0, 0, 255, 128);
        QVERIFY(writeNewAnnotation(*doc, 0, box).ok());
        const QString path = testdocs::saveTo(*doc, m_dir.filePath("translucent.pdf"));
        QProcess pdftoppm;
        // 72 dpi makes pixels equal points, matching Zepla's render at scale 1.
        pdftoppm.start("pdftoppm", {"-png", "-r", "72", "-singlefile", path, path});
        QVERIFY(pdftoppm.waitForFinished(testsupport::hangGuardMs));
        const QImage other(path + ".png");
        const QImage ours = openOrFail(doc->save().value())->render(0, 1).value();
        for (const QImage& image : {ours, other}) {
            // (110, 592) lies in the stroke band from 100 to 120, with the page's y flipped over
            // its height of 792. Blue at alpha 128 over white gives red 255·(1 − 128/255) ≈ 127
            // and blue 255; alpha applied twice would give red near 191.
            const QColor stroke = image.pixelColor(110, 792 - 200);
            QVERIFY2(
                std::abs(stroke.red() - 127) < 12 && stroke.blue() > 245,
                qPrintable(
                    QStringLiteral("%1 %2 %3").arg(stroke.red()).arg(stroke.green()).arg(stroke.blue())));
        }
    }

    void updatingMovesAndRedrawsTheSameObject() {
        auto doc = openOrFail(fixtures::makeTextPdf(1));
        RectangleAnnotation box;
        box.bounds = QRectF(100, 100, 50, 50);
        box.color = Qt::black;
        QVERIFY(writeNewAnnotation(*doc, 0, box).ok());
        // The handle is kept to check that the rewrite updates this object rather than adding
        // another.
        const pdf::AnnotationHandle before = box.handle;
        box.bounds = QRectF(300, 300, 80, 80);
        QVERIFY(rewriteAnnotation(*doc, box).ok());
        const auto infos = doc->annotations(0).value();
        QCOMPARE(infos.size(), std::size_t(1));
        QVERIFY(infos[0].handle == before);
        QCOMPARE(infos[0].rect, QRectF(300, 300, 80, 80));
        const QImage image = doc->render(0, 1).value();
        // Page point (300, 340) is on the new left edge, halfway up its 300 to 380; (100, 125) lay
        // on the old left edge and must now be paper.
        QVERIFY(image.pixelColor(300, 792 - 340).lightness() < 80);  // the new left edge
        QVERIFY(image.pixelColor(100, 792 - 125).lightness() > 200); // the old one is gone
    }
};

// Generates main, which runs the private slots in declaration order.
QTEST_MAIN(TestAnnotationAppearances)
#include "test_annotation_appearances.moc"
