// The PDF layer: opening and unlocking, page identity, geometry and rendering, text, annotations,
// outline and document information.
#include "OpenedFixtures.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfImagePage.h"
#include "pdf/PdfRender.h"

#include <QBuffer>
#include <QTest>

#include <thread>

using namespace zepla::pdf;
using fixtures::DocSpec;
using fixtures::openOrFail;
using fixtures::PageSpec;

namespace {

// Collects each page's extracted text in page order, trimmed so comparisons ignore whitespace
// around the line, letting a test check page order and content in one comparison.
QStringList pageTexts(Document& d) {
    QStringList texts;
    for (int i = 0; i < d.pageCount(); ++i)
        texts << d.pageText(i).value().trimmed();
    return texts;
}

// The darkest pixel's position: where the page's one line of text sits in a render.
QPoint inkCentre(const QImage& image) {
    // Averages the position of every pixel darker than mid-grey (gray below 128), not one single
    // darkest pixel. For example, dark pixels at x 10 and x 20 give x 15. The sums are 64-bit so
    // large renders cannot overflow them.
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                sx += x;
                sy += y;
                ++n;
            }
    // A render with no dark pixel, such as a blank tile, yields (-1, -1). This keeps the division
    // by n from running on zero.
    return n ? QPoint(int(sx / n), int(sy / n)) : QPoint(-1, -1);
}

} // namespace

// Each private slot is one test case run by QTEST_GUILESS_MAIN. A slot ending in _data supplies
// the table rows for the slot of the same name without the suffix.
class TestPdfDocument : public QObject {
    Q_OBJECT

private slots:
    void opensAndCountsPages() {
        auto d = openOrFail(fixtures::makeTextPdf(3));
        QCOMPARE(d->pageCount(), 3);
        QVERIFY(!d->isLocked());
        QVERIFY(!d->isEncrypted());
        // The fixture writes "Page i" on page i, counting from 1, which the later page-order
        // checks also rely on.
        QCOMPARE(pageTexts(*d), QStringList({"Page 1", "Page 2", "Page 3"}));
    }

    void serialsAreNeverReused() {
        // Starting at 0 also requires the first serial to be above zero. The check needs each new
        // document's serial to be strictly larger than the one before.
        quint64 last = 0;
        for (int i = 0; i < 3; ++i) {
            auto d = Document::createEmpty();
            QVERIFY(d->serial() > last);
            last = d->serial();
        }
        QCOMPARE(Document::createEmpty()->pageCount(), 0);
    }

    void encryptedDocumentNeedsPassword() {
        auto plain = openOrFail(fixtures::makeTextPdf(2, "secret"));
        SaveOptions options{SaveOptions::Encryption::Aes256, "user", "owner"};
        // Saves the two-page fixture with AES-256, using "user" as the user password and "owner"
        // as the owner password, and keeps the bytes so they can be reopened twice.
        const QByteArray bytes = plain->save(options).value();

        auto locked = openOrFail(bytes);
        QVERIFY(locked->isEncrypted());
        QVERIFY(locked->isLocked());
        // While locked, the document reports no pages, and rendering fails with the NeedsPassword
        // kind rather than a generic error.
        QCOMPARE(locked->pageCount(), 0);
        QVERIFY(!locked->render(0, 1).ok());
        QCOMPARE(locked->render(0, 1).error().kind, Error::Kind::NeedsPassword);

        QVERIFY(!locked->authenticate("wrong"));
        QVERIFY(locked->isLocked());
        // A wrong password and an empty one are both refused, and the document stays locked.
        QVERIFY(!locked->authenticate(""));
        QVERIFY(locked->authenticate("user"));
        QVERIFY(!locked->isLocked());
        // The user password unlocks reading, but owner rights stay off.
        QVERIFY(!locked->isOwnerUnlocked());
        QCOMPARE(locked->pageCount(), 2);
        QCOMPARE(locked->pageText(1).value().trimmed(), QString("Page 2 secret"));

        // Opened afresh from the same bytes, so the owner check starts from a locked document
        // rather than one already unlocked with the user password.
        auto owner = openOrFail(bytes);
        QVERIFY(owner->authenticate("owner"));
        QVERIFY(owner->isOwnerUnlocked());
        QVERIFY(owner->hasPermission(Permission::Modify));
    }

    void pageIdentitySurvivesRemoveAndInsert() {
        auto d = openOrFail(fixtures::makeTextPdf(4));
        // Handles name pages, not positions; the rest of this test follows one handle as its index
        // changes.
        const PageHandle second = d->page(1);
        QVERIFY(!second.isNull());
        const quint64 revision = d->revision();

        auto removed = d->removePage(1);
        QVERIFY(removed.ok());
        // removePage hands back the handle of the detached page and bumps the revision. Afterwards
        // indexOf reports -1 for that handle.
        QCOMPARE(removed.value(), second);
        QVERIFY(d->revision() > revision);
        QCOMPARE(d->indexOf(second), -1);
        QCOMPARE(pageTexts(*d), QStringList({"Page 1", "Page 3", "Page 4"}));

        // Index 3 is one past the last of the three remaining pages, so this appends the page.
        QVERIFY(d->insertPage(second, 3).ok());
        QCOMPARE(d->indexOf(second), 3);
        QCOMPARE(d->page(3), second);
        QCOMPARE(pageTexts(*d), QStringList({"Page 1", "Page 3", "Page 4", "Page 2"}));

        // Moving from 3 to 0 takes the page from the end to the front; the other pages shift down
        // by one.
        QVERIFY(d->movePage(3, 0).ok());
        QCOMPARE(d->page(0), second);
        QCOMPARE(pageTexts(*d), QStringList({"Page 2", "Page 1", "Page 3", "Page 4"}));

        // Index 9 is outside the 4-page document, and a null handle cannot be inserted; both calls
        // report failure instead of changing the page list.
        QVERIFY(!d->removePage(9).ok());
        QVERIFY(!d->insertPage(PageHandle(), 0).ok());
    }

    void copiedPagesKeepAnnotationsAndFields() {
        DocSpec spec;
        // The two true flags give the page a Text annotation and a Widget, as the subtype check
        // below shows.
        spec.pages = {PageSpec{"Form page", {0, 0, 612, 792}, {}, 0, true, true}};
        auto source = openOrFail(fixtures::makePdf(spec));
        auto target = openOrFail(fixtures::makeTextPdf(2));
        // Starts at -1 so the check proves copyPages writes the count. The source has one page, so
        // source index 5 fails and 0 copies. The result is one returned handle and failures equal
        // to 1, and the copy is inserted at target index 1.
        int failures = -1;
        auto pages = target->copyPages(*source, {0, 5}, 1, &failures);
        QCOMPARE(int(pages.size()), 1);
        QCOMPARE(failures, 1);
        QCOMPARE(target->indexOf(pages[0]), 1);
        QCOMPARE(pageTexts(*target), QStringList({"Page 1", "Form page", "Page 2"}));
        auto annots = target->annotations(1).value();
        QStringList kinds;
        for (const auto& a : annots)
            kinds << a.subtype;
        QCOMPARE(kinds, QStringList({"Text", "Widget"}));

        // The field is a field of the target's form after a save and reopen.
        auto reopened = openOrFail(target->save().value());
        // Saved without encryption so the fixture helpers can search the plain bytes for the form
        // dictionary and its field list.
        const QByteArray saved = reopened->save(SaveOptions{SaveOptions::Encryption::None}).value();
        QVERIFY(fixtures::inflatedStreams(saved).size() > 0);
        QVERIFY(fixtures::searchable(saved).contains("/AcroForm"));
        QVERIFY(fixtures::searchable(saved).contains("/Fields"));
    }

    void geometryAndRenderSizes_data() {
        QTest::addColumn<QRectF>("media");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<int>("rotate");
        QTest::addColumn<double>("userUnit");
        QTest::addColumn<int>("turned"); // the rotation the engine draws
        // Worked rows: letter at scale 2 is 612×2 by 792×2 = 1224×1584; a 90 or 270 turn swaps the
        // sides. -90 is reported as 270.
        QTest::addColumn<QSize>("size"); // at scale 2
        const QRectF letter(0, 0, 612, 792);
        QTest::newRow("letter") << letter << QRectF() << 0 << 1.0 << 0 << QSize(1224, 1584);
        QTest::newRow("rotated 90") << letter << QRectF() << 90 << 1.0 << 90 << QSize(1584, 1224);
        QTest::newRow("rotated 270") << letter << QRectF() << 270 << 1.0 << 270 << QSize(1584, 1224);
        QTest::newRow("rotated 180") << letter << QRectF() << 180 << 1.0 << 180 << QSize(1224, 1584);
        QTest::newRow("rotated -90") << letter << QRectF() << -90 << 1.0 << 270 << QSize(1584, 1224);
        // Not a quarter turn: the engine rounds it, and so must the layout or the ink is cut off.
        QTest::newRow("rotated 45") << letter << QRectF() << 45 << 1.0 << 90 << QSize(1584, 1224);
        QTest::newRow("rotated 135") << letter << QRectF() << 135 << 1.0 << 180 << QSize(1224, 1584);
        // Width 350 gives 700. The box's y range 400 to 1192 is clipped to the media's 792, so the
        // height is 392, giving 784.
        QTest::newRow("cropped") << letter << QRectF(50, 400, 350, 792) << 0 << 1.0 << 0 << QSize(700, 784);
        QTest::newRow("cropped and turned")
            << letter << QRectF(50, 400, 350, 792) << 90 << 1.0 << 90 << QSize(784, 700);
        // Crop x -50..50 clipped to media 0..200 leaves 50 (100 px). Crop y -50..350 clipped to
        // 0..300 leaves 300 (600 px).
        QTest::newRow("crop beyond media")
            << QRectF(0, 0, 200, 300) << QRectF(-50, -50, 100, 400) << 0 << 1.0 << 0 << QSize(100, 600);
        // With user unit 2, 200×800 counts as 400×1600, and scale 2 doubles that to 800×3200.
        QTest::newRow("user unit 2") << QRectF(0, 0, 200, 800) << QRectF() << 0 << 2.0 << 0
                                     << QSize(800, 3200);
        QTest::newRow("user unit 2 turned")
            << QRectF(0, 0, 200, 800) << QRectF() << 90 << 2.0 << 90 << QSize(3200, 800);
    }

    void geometryAndRenderSizes() {
        QFETCH(QRectF, media);
        QFETCH(QRectF, crop);
        QFETCH(int, rotate);
        QFETCH(double, userUnit);
        QFETCH(int, turned);
        QFETCH(QSize, size);
        DocSpec spec;
        PageSpec page{"Hello", media, crop, rotate};
        page.userUnit = userUnit;
        spec.pages = {page};
        auto d = openOrFail(fixtures::makePdf(spec));
        // Geometry must agree with the actual render. The size check compares the computed display
        // size with the rendered image, and the ink check compares the transform with where text
        // really lands.
        const PageGeometry g = d->geometry(0).value();
        QCOMPARE(g.rotation, turned);
        QCOMPARE(g.userUnit, userUnit);
        QCOMPARE(g.mediaBox, media);
        QCOMPARE((g.displaySize() * 2).toSize(), size);
        const QImage image = d->render(0, 2).value();
        QCOMPARE(image.size(), size);

        // The text drawn at (72, 700) lands where our own page-to-image transform says it does.
        const QPoint ink = inkCentre(image);
        // Only rows whose crop box holds the probe point are checked. In "crop beyond media" the
        // crop ends at x 50, so x 90 is outside and the ink check is skipped.
        if (g.cropBox.contains(QPointF(90, 704))) {
            const QPointF expected = g.pageToImage(2).map(QPointF(90, 704));
            // Allows 40 pixels of summed x and y distance between the ink centre and the mapped
            // point.
            QVERIFY2((QPointF(ink) - expected).manhattanLength() < 40,
                     qPrintable(QString("ink %1,%2 expected %3,%4")
                                    .arg(ink.x())
                                    .arg(ink.y())
                                    .arg(expected.x())
                                    .arg(expected.y())));
        }
    }

    // Read in one pass, each page of a run has its own geometry, in order; pages beyond the document are
    // errors in their places.
    void geometriesOfARunOfPages() {
        DocSpec spec;
        for (int i = 0; i < 20; ++i)
            spec.pages.append(
                PageSpec{QString::number(i), QRectF(0, 0, 300 + 10 * i, 400), QRectF(), 90 * (i % 4)});
        auto d = openOrFail(fixtures::makePdf(spec));
        for (const auto& [first, last] :
             {std::pair{0, 19}, std::pair{5, 7}, std::pair{3, 18}, std::pair{18, 21}}) {
            const auto run = d->geometries(first, last);
            QCOMPARE(int(run.size()), last - first + 1);
            for (int i = first; i <= last; ++i) {
                const auto& got = run[std::size_t(i - first)];
                QCOMPARE(got.ok(), i < 20);
                if (!got)
                    continue;
                QCOMPARE(got.value().mediaBox, QRectF(0, 0, 300 + 10 * i, 400));
                QCOMPARE(got.value().rotation, 90 * (i % 4));
            }
        }
        // A reversed range returns an empty run rather than errors.
        QVERIFY(d->geometries(4, 3).empty());
    }

    void displayListRendersTilesOffThread() {
        auto d = openOrFail(fixtures::makeTextPdf(1));
        DisplayList list = d->displayList(0).value();
        QImage tile;
        // The display list is rendered on another thread. join() must come before tile is read,
        // since the lambda writes it by reference.
        std::thread worker([&] { tile = list.render(1.0, QRect(0, 0, 300, 120)); });
        worker.join();
        QCOMPARE(tile.size(), QSize(300, 120));
        QVERIFY(inkCentre(tile).x() > 60); // "Page 1" sits at 72 pt from the left, 92 pt from the top
        // A tile whose rectangle starts at (700, 900) renders to a null image rather than a blank
        // one.
        QVERIFY(list.render(1.0, QRect(700, 900, 10, 10)).isNull());
    }

    void structuredTextHasBoxesInPageSpace() {
        auto d = openOrFail(fixtures::makeTextPdf(1, "word"));
        const StructuredText text = d->structuredText(0).value();
        QCOMPARE(int(text.blocks.size()), 1);
        const TextLine& line = text.blocks[0].lines.at(0);
        QCOMPARE(line.text(), QString("Page 1 word"));
        const TextChar& p = line.chars.at(0);
        QCOMPARE(p.character, char32_t('P'));
        QVERIFY(p.fontName.contains("Helvetica"));
        // The first character carries its font name and size as well as its code point.
        QCOMPARE(qRound(p.fontSize), 12);
        // Baseline at y 700 in a y-up space: the box straddles it, starting at x 72.
        QVERIFY(qAbs(p.box.left() - 72) < 1);
        // In y-up page space the box's top is the smaller y value, so top below 700 and bottom
        // above it means the box spans the baseline.
        QVERIFY(p.box.top() < 700 && p.box.bottom() > 700);

        // Upper-case "WORD" finds the lower-case word once, so search ignores case. The hit must
        // lie right of the 'P' box, after "Page 1 ".
        auto hits = d->search(0, "WORD").value();
        QCOMPARE(int(hits.size()), 1);
        QVERIFY(hits[0].left() > p.box.right());
        // No match gives an empty result, not an error.
        QVERIFY(d->search(0, "absent").value().empty());
    }

    void annotationRemovedAndPutBackIsTheSameObject() {
        DocSpec spec;
        spec.pages = {PageSpec{"Notes", {0, 0, 612, 792}, {}, 0, true, true}};
        auto d = openOrFail(fixtures::makePdf(spec));
        auto before = d->annotations(0).value();
        QCOMPARE(int(before.size()), 2);
        QCOMPARE(before[0].subtype, QString("Text"));
        QCOMPARE(before[0].contents, QString("Remember"));
        QCOMPARE(before[0].rect, QRectF(100, 100, 20, 20));

        const AnnotationHandle note = before[0].handle;
        // Removal returns the annotation's former index, here 0, which restoreAnnotation needs to
        // put it back in the same place.
        const int position = d->removeAnnotation(0, note).value();
        QCOMPARE(position, 0);
        QCOMPARE(int(d->annotations(0).value().size()), 1);
        // Removing the same handle twice fails once it is gone.
        QVERIFY(!d->removeAnnotation(0, note).ok());

        QVERIFY(d->restoreAnnotation(0, note, position).ok());
        auto after = d->annotations(0).value();
        QCOMPARE(int(after.size()), 2);
        // The restored entry has the same handle and contents at its old index, not a new copy
        // appended at the end.
        QCOMPARE(after[0].handle, note);
        QCOMPARE(after[0].contents, QString("Remember"));

        // Still there after a save and reopen.
        auto reopened = openOrFail(d->save().value());
        QCOMPARE(int(reopened->annotations(0).value().size()), 2);
    }

    void outlineRoundTrip() {
        DocSpec spec;
        spec.pages = {PageSpec{"A"}, PageSpec{"B"}, PageSpec{"C"}};
        spec.withOutline = true;
        auto d = openOrFail(fixtures::makePdf(spec));
        auto outline = d->outline();
        QCOMPARE(int(outline.size()), 2);
        QCOMPARE(outline[0].title, QString("First"));
        QCOMPARE(outline[0].pageIndex, 0);
        QCOMPARE(outline[1].pageIndex, 1);
        // The fixture outline has two top-level items pointing at pages 0 and 1; the second has a
        // child titled "Child".
        QCOMPARE(outline[1].children.at(0).title, QString("Child"));

        std::vector<OutlineItem> edited = outline;
        edited.push_back(OutlineItem{QString::fromUtf8("Été – chapter 3"), 2, {}, false, {}});
        // A link entry uses page index -1 with a URI. Together with the non-ASCII title, this
        // checks that both kinds survive the save as well as page targets.
        edited[1].children.push_back(OutlineItem{"Site", -1, "https://example.org/", false, {}});
        QVERIFY(d->setOutline(edited).ok());
        auto reopened = openOrFail(d->save().value());
        // The whole tree, children and flags included, must compare equal after the reopen.
        QCOMPARE(reopened->outline(), edited);

        QVERIFY(reopened->setOutline({}).ok());
        QVERIFY(reopened->outline().empty());
    }

    void infoRoundTrip() {
        auto d = openOrFail(fixtures::makeTextPdf(1)); // no Info dictionary at all
        // A missing key, here with no Info dictionary at all, reads as an empty string.
        QCOMPARE(d->infoValue("Title"), QString());
        QVERIFY(d->setInfoValue("Title", QString::fromUtf8("Über π")).ok());
        QVERIFY(d->setInfoValue("Author", "Ada").ok());
        auto reopened = openOrFail(d->save().value());
        QCOMPARE(reopened->infoValue("Title"), QString::fromUtf8("Über π"));
        QCOMPARE(reopened->infoValue("Author"), QString("Ada"));
        // Setting an empty value makes the key read back empty after the next save and reopen.
        QVERIFY(reopened->setInfoValue("Author", "").ok());
        QCOMPARE(openOrFail(reopened->save().value())->infoValue("Author"), QString());
    }

    // Pictures become pages of their own: pixels stored Flate-compressed with their opacity as a soft mask,
    // JPEG data as it is, and a picture page put in place of another keeps that page's boxes and rotation.
    void imagePages() {
        auto document = Document::createEmpty();
        QImage translucent(40, 20, QImage::Format_ARGB32);
        // Alpha 128 of 255 is about half opacity.
        translucent.fill(qRgba(0, 0, 255, 128));
        const QTransform fill = QTransform::fromScale(200, 100);
        // The fill transform scales the unit square to 200×100, so the picture covers the whole
        // page. Index -1 appends.
        QVERIFY(insertImagePage(*document, -1, {{0, 0, 200, 100}, {}, 0, {{}, translucent, fill}}));
        QImage opaque(10, 10, QImage::Format_RGB32);
        opaque.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(opaque.save(&buffer, "JPEG", 90));
        const auto first = insertImagePage(*document, 0, {{0, 0, 50, 50}, {}, 0, {jpeg, {}, fill}});
        QVERIFY(first);
        // The returned handle names the new page, which was inserted at index 0 and so pushes the
        // translucent page to index 1.
        QCOMPARE(document->page(0), first.value());
        QCOMPARE(document->pageCount(), 2);
        QCOMPARE(document->geometry(1).value().mediaBox, QRectF(0, 0, 200, 100));
        // Half-transparent blue over white.
        const QColor shown = document->render(1, 1).value().pixelColor(100, 50);
        // The probe is the centre pixel. Blue at alpha 128 over white gives red of about 255 × (1
        // − 128/255) ≈ 127, with blue staying near 255.
        QVERIFY2(qAbs(shown.red() - 127) < 6 && shown.blue() > 250, qPrintable(shown.name()));
        const QByteArray saved = document->save().value();
        QVERIFY(saved.contains(jpeg));
        // Only the translucent picture needs a soft mask. The JPEG is stored byte for byte, so the
        // saved file contains the encoded data unchanged.
        QCOMPARE(saved.count("/SMask"), 1);

        auto turned =
            Document::open(fixtures::makePdf({{{"x", {0, 0, 612, 792}, {50, 60, 400, 500}, 270}}})).value();
        // Returns the handle of the replaced page, which is no longer in the document. The picture
        // page at index 0 takes over its crop box and rotation.
        const auto original = replaceWithImagePage(*turned, 0, opaque, {50, 60, 400, 500});
        QVERIFY(original);
        QVERIFY(turned->indexOf(original.value()) < 0);
        const PageGeometry g = turned->geometry(0).value();
        QCOMPARE(g.cropBox, QRectF(50, 60, 400, 500));
        QCOMPARE(g.rotation, 270);
        QCOMPARE(turned->render(0, 1).value().pixelColor(200, 100), QColor(Qt::red));
        // An image spec with neither encoded data nor pixels is refused.
        QVERIFY(!insertImagePage(*turned, -1, {{0, 0, 10, 10}, {}, 0, {}}));
    }
};

QTEST_GUILESS_MAIN(TestPdfDocument)
#include "test_pdf_document.moc"
