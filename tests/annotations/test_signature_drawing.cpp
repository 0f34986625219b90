// Signatures as images and stamps: the pad's smoothing through midpoints, the rendering at twice the size,
// trimming to the ink with its margin, the placement geometry of a click and of drags, and the signature
// annotation's image appearance in the file with its transparency.
#include "PdfFixtures.h"
#include "TestDocuments.h"
#include "annotations/SignatureAnnotation.h"
#include "annotations/SignatureDrawing.h"

#include <QPainter>
#include <QTest>

using namespace zepla::annotations;
namespace Drawing = zepla::annotations::SignatureDrawing;

// Each slot drives one function of SignatureDrawing or SignatureAnnotation directly with hand-made
// inputs, and only the last one goes through a saved file.
class TestSignatureDrawing : public QObject {
    Q_OBJECT

private slots:
    void smoothingRunsThroughTheMidpoints() {
        // An empty list gives an empty path, while a lone point still gives a moveTo and a lineTo,
        // so a dot shows as ink.
        QCOMPARE(Drawing::smoothedPath({}).elementCount(), 0);
        const QPainterPath dot = Drawing::smoothedPath({{5, 5}});
        QCOMPARE(dot.elementCount(), 2);
        QVERIFY(dot.elementAt(1).isLineTo());

        // With two samples there is no midpoint to curve to, so the path is one straight segment
        // ending at the second sample.
        const QPainterPath two = Drawing::smoothedPath({{0, 0}, {10, 0}});
        QCOMPARE(two.elementCount(), 2);
        QCOMPARE(QPointF(two.elementAt(1)), QPointF(10, 0));

        // Five samples: quadratic pieces to the midpoints of p1–p2, p2–p3, p3–p4, then straight to p4.
        const QList<QPointF> p{{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
        const QPainterPath five = Drawing::smoothedPath(p);
        QCOMPARE(QPointF(five.elementAt(0)), p[0]);
        QList<QPointF> ends;
        // Each quadratic piece is stored as cubic elements, so a piece's end is the last
        // CurveToData element in its group; lineTo elements are ends too.
        for (int i = 1; i < five.elementCount(); ++i) {
            const auto e = five.elementAt(i);
            if (e.isLineTo() || (e.type == QPainterPath::CurveToDataElement &&
                                 (i + 1 == five.elementCount() ||
                                  five.elementAt(i + 1).type != QPainterPath::CurveToDataElement)))
                ends << QPointF(e);
        }
        // Midpoints worked out: (10,10)–(20,0) gives (15,5), (20,0)–(30,10) gives (25,5),
        // (30,10)–(40,0) gives (35,5), and the final straight segment ends at (40,0).
        QCOMPARE(ends, (QList<QPointF>{{15, 5}, {25, 5}, {35, 5}, {40, 0}}));
        // The curve never passes through the interior samples.
        QVERIFY(!five.contains(QPointF(10, 10)));
    }

    void renderingIsTransparentInkAtTwiceTheSize() {
        // One stroke is passed inside the list of strokes. Its first sample (50,50), doubled,
        // lands on pixel (100,100), which is checked as opaque black; the corner (0,0) has no ink
        // and stays transparent.
        const QImage image = Drawing::render({{{50, 50}, {100, 60}, {150, 50}}});
        QCOMPARE(image.size(), QSize(840, 360));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(100, 100)), 255);
        QCOMPARE(qGray(image.pixel(100, 100)), 0);
    }

    // Ink pixels on a transparent bitmap, and the crop the trim must give.
    void trimKeepsSixPixelsAroundTheInk_data() {
        QTest::addColumn<QRect>("ink");
        QTest::addColumn<QRect>("crop");
        // For ink away from the edges the crop grows by six pixels on every side: 20×10 at
        // (100,50) becomes 32×22 at (94,44).
        QTest::newRow("inside") << QRect(100, 50, 20, 10) << QRect(94, 44, 32, 22);
        QTest::newRow("at the left edge") << QRect(0, 50, 20, 10) << QRect(0, 44, 32, 22);
        QTest::newRow("at the top left corner") << QRect(2, 3, 10, 10) << QRect(0, 0, 22, 22);
        QTest::newRow("at the right edge") << QRect(820, 50, 20, 10) << QRect(814, 44, 26, 22);
        // For a single pixel, 1 + 2×6 = 13 on both sides.
        QTest::newRow("one pixel") << QRect(400, 200, 1, 1) << QRect(394, 194, 13, 13);
    }
    void trimKeepsSixPixelsAroundTheInk() {
        QFETCH(QRect, ink);
        QFETCH(QRect, crop);
        QImage image(840, 360, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // A faint wash (alpha 10) everywhere else counts as empty; alpha 11 is ink.
        image.fill(qRgba(0, 0, 0, 10));
        QPainter(&image).fillRect(ink, QColor(0, 0, 0, 11));
        // The crop is compared pixel for pixel with a plain copy of the expected rectangle, not
        // just by its size.
        const std::optional<QImage> trimmed = Drawing::trimmedToOpaqueContent(image);
        QVERIFY(trimmed);
        QCOMPARE(trimmed->size(), crop.size());
        QCOMPARE(*trimmed, image.copy(crop));
    }

    void trimOfNothingIsNothingAndOpaqueImagesStayWhole() {
        QImage faint(40, 20, QImage::Format_ARGB32);
        faint.fill(qRgba(0, 0, 0, 10));
        // Nothing above the faint threshold means there is no crop at all, shown by an empty
        // optional.
        QVERIFY(!Drawing::trimmedToOpaqueContent(faint));
        QImage opaque(40, 20, QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // An RGB32 image has no alpha, so every pixel counts as ink and the whole image comes
        // back.
        QCOMPARE(Drawing::trimmedToOpaqueContent(opaque)->size(), QSize(40, 20));
    }

    // A 400 × 100 image pressed at (300, 500): where a click and drags to x put it.
    void placementGeometry_data() {
        QTest::addColumn<bool>("dragged");
        QTest::addColumn<qreal>("x");
        QTest::addColumn<QRectF>("bounds");
        // A click gives a width of 160 and a height of 160 × 100/400 = 40, with the press point as
        // the bottom-left corner, so the top is 500 − 40 = 460.
        QTest::newRow("click") << false << 0.0 << QRectF(300, 460, 160, 40);
        QTest::newRow("100 right") << true << 400.0 << QRectF(300, 475, 100, 25);
        // Short drags still give a width of 24 and a height of 24 × 100/400 = 6. Leftward drags
        // move the left edge to x, and the bottom stays at the press point's y.
        QTest::newRow("10 right") << true << 310.0 << QRectF(300, 494, 24, 6);
        QTest::newRow("100 left") << true << 200.0 << QRectF(200, 475, 100, 25);
        QTest::newRow("10 left") << true << 290.0 << QRectF(290, 494, 24, 6);
        QTest::newRow("vertical only") << true << 300.0 << QRectF(300, 494, 24, 6);
    }
    void placementGeometry() {
        QFETCH(bool, dragged);
        QFETCH(qreal, x);
        QFETCH(QRectF, bounds);
        const QSizeF image(400, 100);
        const QPointF start(300, 500);
        QCOMPARE(dragged ? SignatureAnnotation::draggedBounds(image, start, x)
                         : SignatureAnnotation::placedBounds(image, start),
                 bounds);
    }

    void aNarrowImageCountsAsOnePointWide() {
        // aspectRatio is height over width with the width taken as at least 1: 30 / 1 = 30.
        QCOMPARE(SignatureAnnotation::aspectRatio(QSizeF(0.5, 30)), 30.0);
        // A zero-width, 2-high image gets the ratio 2, so a click-placed width of 160 gives a
        // height of 320.
        QCOMPARE(SignatureAnnotation::placedBounds(QSizeF(0, 2), QPointF(0, 0)).height(), 320.0);
    }

    void theFileHoldsTheImageWithItsSoftMask() {
        QImage image(40, 10, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(10, 2, 20, 6), Qt::black);
        auto document = fixtures::openOrFail(fixtures::makePdf({{fixtures::PageSpec{}}}));
        SignatureAnnotation signature(image, QRectF(100, 600, 160, 40));
        // The signature is written as a Stamp. Its transparency has to survive as an /SMask, and
        // the appearance, once its streams are inflated, must draw the image with "/Im0 Do".
        QVERIFY(writeNewAnnotation(*document, 0, signature).ok());
        const QByteArray saved = document->save().value();
        auto reopened = fixtures::openOrFail(saved);
        const auto annotations = reopened->annotations(0).value();
        QCOMPARE(annotations.size(), std::size_t(1));
        QCOMPARE(annotations[0].subtype, QString("Stamp"));
        QCOMPARE(annotations[0].rect, QRectF(100, 600, 160, 40));
        QVERIFY(saved.contains("/SMask"));
        QVERIFY(fixtures::inflatedStreams(saved).contains("/Im0 Do"));
    }
};

QTEST_MAIN(TestSignatureDrawing)
#include "test_signature_drawing.moc"
