// Placing signatures with the mouse: nothing without a saved signature, a click at the default size, drags
// that set the width, one undo step at the final size, the first page kept when the drag crosses to another,
// and the saved file showing the signature in pdftoppm and in Zepla, transparent around the ink.
#include "PdfFixtures.h"
#include "TestDocuments.h"
#include "annotations/SignatureAnnotation.h"
#include "core/Settings.h"
#include "pdfview/annotating/AnnotatingPDFView.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla;
using namespace zepla::annotations;
using zepla::pdfview::AnnotatingPDFView;

namespace {

// A 400 × 100 signature: a thick black bar in the middle of a transparent image.
QImage signatureImage() {
    // ARGB32 filled with transparent pixels, so only the bar is opaque; the last test depends on
    // the page showing through everywhere else in the stamp.
    QImage image(400, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The bar covers x 40 to 360 and y 30 to 70, leaving a transparent margin of a tenth of the
    // width on each side and three tenths of the height above and below; the temporary painter
    // finishes when the statement ends.
    QPainter(&image).fillRect(QRect(40, 30, 320, 40), Qt::black);
    return image;
}

} // namespace

// Each test must call showDocument before it uses any helper below, because the helpers read the
// members that showDocument fills.
class TestSignaturePlacement : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Every showDocument replaces all four members, so each test works on a fresh document, view,
    // tool state and undo history.
    std::unique_ptr<AnnotatingPDFView> m_view;
    std::unique_ptr<ToolState> m_tools;
    std::unique_ptr<platform::UndoManager> m_undo;
    std::shared_ptr<pdf::Document> m_doc;

    // The tool state and undo manager are attached before the document is set, and rendering must
    // be idle before any click lands. A failing QVERIFY here returns only from this helper, not
    // from the calling test.
    void showDocument(const QByteArray& bytes) {
        m_doc = fixtures::openOrFail(bytes);
        m_view = std::make_unique<AnnotatingPDFView>();
        m_tools = std::make_unique<ToolState>();
        m_undo = std::make_unique<platform::UndoManager>();
        m_view->setToolState(m_tools.get());
        m_view->setUndoManager(m_undo.get());
        m_view->resize(800, 900);
        m_view->setDocument(m_doc);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->setScaleFactor(1.0);
        QVERIFY(QTest::qWaitFor([&] { return m_view->isRenderingIdle(); }, testsupport::hangGuardMs));
        // Chosen last, so every test starts with the signature tool active.
        m_tools->setTool(AnnotationTool::signature);
    }

    QWidget* viewport() const { return m_view->viewport(); }
    // toPoint rounds to whole pixels, so a page point can land up to half a pixel off; the size
    // checks below allow 0.6 for this.
    QPoint viewPoint(const QPointF& pagePoint, int page = 0) const {
        return m_view->convertFromPage(pagePoint, page).toPoint();
    }
    std::vector<pdf::AnnotationInfo> annotations(int page = 0) const {
        return m_doc->annotations(page).value();
    }

    // Four moves, the last at `to`, so the view sees motion before the release; from (0,0) to
    // (10,0) the rounded moves fall at x 3, 5, 8 and 10.
    void drag(const QPoint& from, const QPoint& to) {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(viewport(), from + (to - from) * i / 4);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // Set before any settings are read, so saved signatures go to the temporary directory and
        // never to the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        testdocs::requireTool("pdftoppm");
    }

    // Runs before each test, so a test has no saved signature unless it adds one.
    void init() { platform::userSettings()->remove("zepla.savedSignatures"); }
    void cleanup() {
        // The view is reset before the tool state because it holds a raw pointer to it.
        m_view.reset();
        m_tools.reset();
    }

    void withoutASavedSignatureAPressPlacesNothing() {
        showDocument(fixtures::makePdf({{fixtures::PageSpec{}}}));
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewPoint(QPointF(200, 500)));
        QVERIFY(annotations().empty());
        QVERIFY(!m_undo->canUndo());
    }

    // The press at page point (200, 600); the pointer released `dx`, `dy` page points away.
    void clicksAndDragsSizeTheSignature_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<QRectF>("expected"); // relative to the press point
        QTest::newRow("click") << 0 << 0 << QRectF(0, -40, 160, 40);
        QTest::newRow("100 right") << 100 << 0 << QRectF(0, -25, 100, 25);
        QTest::newRow("10 right") << 10 << 0 << QRectF(0, -6, 24, 6);
        QTest::newRow("100 left") << -100 << 0 << QRectF(-100, -25, 100, 25);
        QTest::newRow("10 left") << -10 << 0 << QRectF(-10, -6, 24, 6);
        QTest::newRow("straight down") << 0 << -150 << QRectF(0, -6, 24, 6);
        QTest::newRow("right and up") << 100 << 80 << QRectF(0, -25, 100, 25);
    }
    void clicksAndDragsSizeTheSignature() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(QRectF, expected);
        ToolState store;
        // Added before showDocument, so the tool state made there finds it among the saved
        // signatures.
        store.signatureStore().add(signatureImage());
        showDocument(fixtures::makePdf({{fixtures::PageSpec{}}}));
        const QPoint press = viewPoint(QPointF(200, 600));
        // Expectations are measured from where the rounded press actually lands, not from (200,
        // 600).
        const QPointF start = m_view->convertToPage(press, 0);
        if (dx == 0 && dy == 0)
            QTest::mouseClick(viewport(), Qt::LeftButton, {}, press);
        else
            drag(press, viewPoint(start + QPointF(dx, dy)));
        QCoreApplication::processEvents();
        const auto placed = annotations();
        QCOMPARE(placed.size(), std::size_t(1));
        QCOMPARE(placed[0].subtype, QString("Stamp"));
        const QRectF want = expected.translated(start);
        const QRectF got = placed[0].rect;
        // 0.6 covers the half pixel lost when both the press and the release are rounded.
        QVERIFY2(std::abs(got.left() - want.left()) < 0.6 && std::abs(got.top() - want.top()) < 0.6 &&
                     std::abs(got.width() - want.width()) < 0.6 &&
                     std::abs(got.height() - want.height()) < 0.6,
                 qPrintable(QStringLiteral("got %1,%2 %3×%4")
                                .arg(got.left())
                                .arg(got.top())
                                .arg(got.width())
                                .arg(got.height())));

        // One undo step takes it away; redo brings it back at its final size.
        m_undo->undo();
        QVERIFY(annotations().empty());
        m_undo->redo();
        QCOMPARE(annotations().size(), std::size_t(1));
        QCOMPARE(annotations()[0].rect, got);
        // Nothing is left to redo, and the undo below empties the history, so the whole drag made
        // exactly one step.
        QVERIFY(!m_undo->canRedo());
        m_undo->undo();
        QVERIFY(!m_undo->canUndo());
    }

    void aDragOverTheNextPageStaysOnTheFirst() {
        ToolState store;
        store.signatureStore().add(signatureImage());
        showDocument(fixtures::makeTextPdf(2));
        // Near the bottom of page 0. The pageForPoint check proves that the release really falls
        // on page 1.
        const QPoint press = viewPoint(QPointF(200, 60), 0);
        const QPoint onNext = viewPoint(QPointF(300, 700), 1);
        QVERIFY(m_view->pageForPoint(onNext, false) == 1);
        drag(press, onNext);
        QCOMPARE(annotations(0).size(), std::size_t(1));
        QVERIFY(annotations(1).empty());
    }

    void anUnreadableStoredSignatureIsSkipped() {
        // The stored list: a PNG that does not decode, then a good one.
        const QList<SavedSignature> list{{QUuid::createUuid(), QByteArray("not a png")},
                                         {QUuid::createUuid(), pngData(signatureImage())}};
        platform::userSettings()->setValue("zepla.savedSignatures", encodeSignatures(list));
        showDocument(fixtures::makePdf({{fixtures::PageSpec{}}}));
        // Both entries load even though one does not decode.
        QCOMPARE(m_tools->signatureStore().signatures().size(), 2);
        // Active, the unreadable one places nothing; the other still works.
        m_tools->signatureStore().setActiveID(list[0].id);
        // With the undecodable entry active, the click must neither place a stamp nor fail in some
        // other way.
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewPoint(QPointF(200, 500)));
        QVERIFY(annotations().empty());
        m_tools->signatureStore().setActiveID(list[1].id);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewPoint(QPointF(200, 500)));
        QCOMPARE(annotations().size(), std::size_t(1));
    }

    // On a turned, cropped page the signature lies under the pointer, in Zepla and in pdftoppm, and the page
    // shows through around the ink.
    void theSavedFileShowsTheSignatureWhereItWasPlaced_data() {
        QTest::addColumn<bool>("turned");
        QTest::newRow("plain page") << false;
        QTest::newRow("rotated and cropped page") << true;
    }
    void theSavedFileShowsTheSignatureWhereItWasPlaced() {
        QFETCH(bool, turned);
        ToolState store;
        store.signatureStore().add(signatureImage());
        fixtures::PageSpec page{"Signed"};
        if (turned) {
            page.rotate = 90;
            page.cropBox = QRectF(40, 60, 500, 650);
        }
        showDocument(fixtures::makePdf({{page}}));
        const QRectF shown = m_view->pageRectInView(0);
        // Chosen as a share of the shown page in view space, so the same press works on the turned
        // page too.
        const QPoint press = (shown.topLeft() + QPointF(shown.width() * 0.3, shown.height() * 0.4)).toPoint();
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, press);
        QCOMPARE(annotations().size(), std::size_t(1));
        // The stamp's rectangle holds the press point.
        const QRectF rect = annotations()[0].rect;
        const QPointF pressed = m_view->convertToPage(press, 0);
        // One point of slack absorbs the pixel rounding of the press.
        QVERIFY(rect.adjusted(-1, -1, 1, 1).contains(pressed));

        QTemporaryDir dir;
        const QString path = testdocs::saveTo(*m_doc, dir.filePath("signed.pdf"));
        QProcess pdftoppm;
        // With the output prefix equal to the input path and -singlefile, the image is written to
        // path plus ".png"; -cropbox renders the same area as the view.
        pdftoppm.start("pdftoppm", {"-png", "-r", "72", "-cropbox", "-singlefile", path, path});
        QVERIFY(pdftoppm.waitForFinished(testsupport::hangGuardMs));
        QCOMPARE(pdftoppm.exitCode(), 0);
        const QImage other(path + ".png");
        // Reopened from saved bytes, so the render shows what was written, not the open document's
        // state.
        auto reopened = fixtures::openOrFail(m_doc->save().value());
        QCOMPARE(reopened->annotations(0).value().size(), std::size_t(1));
        const QImage ours = reopened->render(0, 1).value();
        // Equal sizes mean a pixel position can be compared between the two renderers.
        QCOMPARE(other.size(), ours.size());
        const QRectF area = reopened->geometry(0).value().pageToImage(1).mapRect(rect);
        // The bar in the middle is black; the corners of the stamp show the white page.
        const QPointF middle = area.center();
        // Two pixels inside the top-left corner lies in the transparent margin: on a 160 by 40
        // stamp the bar starts 16 in and 12 down.
        const QPoint corner = (area.topLeft() + QPointF(2, 2)).toPoint();
        for (const QImage* image : {&ours, &other}) {
            // Below 60 is the black bar; above 200 is the white page showing through the
            // transparent margin.
            QVERIFY(qGray(image->pixel(middle.toPoint())) < 60);
            QVERIFY(qGray(image->pixel(corner)) > 200);
        }
    }
};

QTEST_MAIN(TestSignaturePlacement)
#include "test_signature_placement.moc"
