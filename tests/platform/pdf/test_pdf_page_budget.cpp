// Pages whose drawing has no end in sight (a few kilobytes that inflate to a gigabyte of operators, forms
// that draw forms ten deep): reading and drawing them stops at the page budget, the page is damaged from then
// on, the other pages read as ever, and a save carries the page's bytes as the file holds them.
#include "OpenedFixtures.h"
#include "PdfFixtures.h"
#include "pdf/PdfBudget.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfRender.h"
#include "pdf/PdfSlowPages.h"

#include <QScopeGuard>
#include <QSemaphore>

#include <QTest>

#include <zlib.h>

using namespace zepla::pdf;

namespace {

// zlib data of `unit` repeated `count` times, made without ever holding what it inflates to: compressed with
// a full flush after each chunk, every chunk after the first comes out the same.
QByteArray repeatedDeflated(const QByteArray& unit, qint64 count) {
    const qint64 perChunk = std::max<qint64>(1, (1 << 20) / unit.size());
    const QByteArray chunk = unit.repeated(perChunk);
    z_stream z{};
    deflateInit(&z, 9);
    auto flushed = [&] {
        QByteArray out(int(compressBound(uLong(chunk.size()))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
        z.avail_in = uInt(chunk.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FULL_FLUSH);
        out.truncate(out.size() - int(z.avail_out));
        return out;
    };
    const QByteArray first = flushed();
    const QByteArray next = flushed();
    deflateEnd(&z);
    const qint64 chunks = std::max<qint64>(2, count / perChunk);
    const uLong chunkSum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData()),
                                   uInt(chunk.size()));
    uLong sum = adler32(0, nullptr, 0);
    for (qint64 i = 0; i < chunks; ++i)
        sum = adler32_combine(sum, chunkSum, z_off_t(chunk.size()));
    // An empty last block, then the checksum.
    QByteArray data = first + next.repeated(int(chunks - 1)) + QByteArray("\x03\x00", 2);
    for (int shift : {24, 16, 8, 0})
        data += char((sum >> shift) & 0xff);
    return data;
}

QByteArray deflated(const QByteArray& bytes) {
    QByteArray out(int(compressBound(uLong(bytes.size()))), '\0');
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
              uLong(bytes.size()), 9);
    out.truncate(int(size));
    return out;
}

QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// Two pages: "Page one", and a second page whose content is `content` (object 6) with `extra` objects from 8
// on. Object 7 is the font.
QByteArray withSecondPage(const QByteArray& content, const QByteArray& resources,
                          const QList<QByteArray>& extra) {
    const QByteArray page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 7 "
        "0 R >> ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                              page + ">> /Contents 5 0 R >>",
                              page + resources + " >> /Contents 6 0 R >>",
                              stream({}, "BT /F1 14 Tf 20 150 Td (Page one) Tj ET"),
                              content,
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    return fixtures::assemblePdf(objects + extra);
}

// A gigabyte of text operators, inflated twice from a few kilobytes: what reading it holds grows without end.
QByteArray operatorsBomb() {
    const QByteArray data =
        deflated(repeatedDeflated("BT /F1 1 Tf 0 0 Td (xx) Tj ET\n", (qint64(1) << 30) / 30));
    return withSecondPage(stream("/Filter [/FlateDecode /FlateDecode]", data), {}, {});
}

// Forms that each draw the next ten times, ten deep: 10^10 strokes from a few hundred bytes. Recorded, they
// fill memory; read for their text, which they have none of, they take time without end.
QByteArray formsBomb() {
    QList<QByteArray> forms;
    for (int level = 0; level < 10; ++level) {
        const int number = 8 + level;
        const bool last = level == 9;
        const QByteArray resources =
            last ? QByteArray()
                 : "/Resources << /XObject << /X " + QByteArray::number(number + 1) + " 0 R >> >>";
        forms << stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] " + resources,
                        last ? "0 0 m 1 1 l S" : QByteArray("/X Do ").repeated(10));
    }
    return withSecondPage(stream({}, "/X Do"), "/XObject << /X 8 0 R >>", forms);
}

// The data of stream object `number` of `pdf` as stored.
QByteArray storedStream(const QByteArray& pdf, int number) {
    const qsizetype object = pdf.indexOf("\n" + QByteArray::number(number) + " 0 obj");
    const qsizetype start = pdf.indexOf("stream\n", object) + 7;
    return pdf.mid(start, pdf.indexOf("\nendstream", start) - start);
}

} // namespace

class TestPdfPageBudget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Small enough to be met at once on these fixtures; far beyond what their first page needs.
        setPageBudget({64 << 20, std::chrono::seconds(2)});
    }

    void bombs_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bomb"); // the stream object that carries it
        QTest::newRow("a gigabyte of operators") << operatorsBomb() << 6;
        QTest::newRow("forms ten deep") << formsBomb() << 8;
    }

    // The page reads as damaged, every way it is read, and stays so; the page beside it reads as ever.
    void bombs() {
        QFETCH(QByteArray, file);
        QVERIFY(file.size() < 64 * 1024);
        auto document = fixtures::openOrFail(file);
        QCOMPARE(document->pageCount(), 2);
        QVERIFY(document->displayList(0).ok());
        QCOMPARE(document->pageText(0).value().trimmed(), QStringLiteral("Page one"));

        const auto text = document->pageText(1);
        QVERIFY(!text);
        QCOMPARE(text.error().kind, Error::Kind::Damaged);
        QVERIFY2(text.error().message.startsWith("Page 2 is too large to draw"),
                 qPrintable(text.error().message));
        QVERIFY(!document->displayList(1));
        QVERIFY(!document->render(1, 0.5));
        QVERIFY(!DisplayList::record(*document, 1, DisplayList::Layers::ContentsOnly));
        QVERIFY(document->render(0, 0.5).ok());
    }

    // A save, with a note drawn on the page, keeps the page's content as it is (stored as it was, or inflated
    // to the same) and adds the note.
    void savedAsTheFileHoldsIt() {
        QFETCH(QByteArray, file);
        QFETCH(int, bomb);
        auto document = fixtures::openOrFail(file);
        QVERIFY(!document->displayList(1));
        QVERIFY(fixtures::addSquare(*document, 1));
        const auto saved = document->save();
        QVERIFY2(saved.ok(), saved.ok() ? "" : qPrintable(saved.error().message));
        QVERIFY(fixtures::searchable(saved.value()).contains(storedStream(file, bomb)));
        auto copy = fixtures::openOrFail(saved.value());
        QCOMPARE(copy->pageCount(), 2);
        const auto notes = copy->annotations(1);
        QVERIFY(notes.ok());
        QCOMPARE(notes.value().size(), std::size_t(1));
        QCOMPARE(copy->pageText(0).value().trimmed(), QStringLiteral("Page one"));
        QVERIFY(!copy->displayList(1));
    }
    void savedAsTheFileHoldsIt_data() { bombs_data(); }

    // A glance at a page that needs longer gives up without taking the page as damaged; the reading apart
    // finds the bomb too large to draw and the plain page drawable, the same as the document draws it, and
    // the document is free all the while (it is read here while the bomb is read apart).
    void slowPagesAreReadApart() {
        const PageBudget budget = pageBudget();
        const auto restore = qScopeGuard([&] { setPageBudget(budget); });
        // No time for a glance at all; a budget whose time runs out long before its memory.
        setPageBudget({std::size_t(256) << 20, std::chrono::seconds(1), std::chrono::milliseconds(0)});
        auto document = fixtures::openOrFail(formsBomb());
        const auto glance = DisplayList::recordAtAGlance(*document, 1);
        QVERIFY(!glance);
        QCOMPARE(glance.error().kind, Error::Kind::TakesLong);
        QVERIFY(!document->isTooLargeToDraw(document->page(1)));
        // The next glance at it gives up at once, however long it may look: the view and the thumbnails each
        // glance at a page.
        setPageBudget({std::size_t(256) << 20, std::chrono::seconds(60), std::chrono::seconds(60)});
        QCOMPARE(DisplayList::recordAtAGlance(*document, 1).error().kind, Error::Kind::TakesLong);
        setPageBudget({std::size_t(256) << 20, std::chrono::seconds(1), std::chrono::milliseconds(0)});

        QSemaphore done;
        std::optional<SlowPage> bomb, plain;
        recordSlowPage(document, 1, document->page(1).objectNumber(), [&](SlowPage page) {
            bomb.emplace(std::move(page));
            done.release();
        });
        QCOMPARE(document->pageText(0).value().trimmed(), QStringLiteral("Page one"));
        recordSlowPage(document, 0, document->page(0).objectNumber(), [&](SlowPage page) {
            plain.emplace(std::move(page));
            done.release();
        });
        QVERIFY(done.tryAcquire(2, testsupport::hangGuardMs));
        QVERIFY(!bomb->list);
        QVERIFY(bomb->tooLarge);
        QVERIFY(!document->isTooLargeToDraw(document->page(1)));
        QVERIFY(plain->list.ok());
        QVERIFY(!plain->tooLarge);
        setPageBudget(budget);
        QCOMPARE(plain->list.value().render(1.0), document->displayList(0).value().render(1.0));

        document->setTooLargeToDraw(1);
        QVERIFY(document->isTooLargeToDraw(document->page(1)));
        QCOMPARE(document->displayList(1).error().kind, Error::Kind::Damaged);
        // A page that is not where the file holds it any more is not read for it.
        std::optional<SlowPage> moved;
        recordSlowPage(document, 0, document->page(1).objectNumber(), [&](SlowPage page) {
            moved.emplace(std::move(page));
            done.release();
        });
        QVERIFY(done.tryAcquire(1, testsupport::hangGuardMs));
        QVERIFY(!moved->list);
        QVERIFY(!moved->tooLarge);
    }

    // An encrypted file is read again with the password that unlocked it.
    void readAgainUnlocked() {
        auto plain = fixtures::openOrFail(fixtures::makeTextPdf(2, "Secret"));
        const auto locked = plain->save(SaveOptions{SaveOptions::Encryption::Aes256, "pw", "owner"});
        QVERIFY(locked.ok());
        auto document = fixtures::openOrFail(locked.value());
        QVERIFY(document->isLocked());
        QVERIFY(!document->readAgain());
        QVERIFY(document->authenticate("pw"));
        auto again = document->readAgain();
        QVERIFY(again.ok());
        QVERIFY(!again.value()->isLocked());
        QVERIFY(again.value()->pageText(1).value().contains("Secret"));
    }
};

QTEST_GUILESS_MAIN(TestPdfPageBudget)
#include "test_pdf_page_budget.moc"
