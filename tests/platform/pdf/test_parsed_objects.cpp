// The objects MuPDF parsed for a document are given back where nobody holds them and the file gives them again
// as they were, and a save walks what the trailer reaches ahead of the write: a save of a large file never
// holds all of its objects parsed. The test links MuPDF itself to look at what the document holds.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocumentImpl.h"
#include "pdf/PdfPageWalk.h"
#include "pdf/PdfParsedObjects.h"
#include "pdf/PdfReachedObjects.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zepla::pdf;

namespace {

// `pages` pages drawing one shared content stream: a page is one object.
QByteArray manyPages(int pages) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {},
                              "<< /Length 33 >>\nstream\nBT /F1 12 Tf 72 720 Td (x) Tj ET\nendstream"};
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
        kids += QByteArray::number(i + 4) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
    return fixtures::assemblePdf(objects);
}

pdf_xref_entry* entryOf(const Access& a, int number) {
    pdf_xref_entry* entry = nullptr;
    guarded(a.ctx, [&] { entry = pdf_get_xref_entry_no_null(a.ctx, a.doc(), number); });
    return entry;
}

int parsedCount(const Access& a) {
    int objects = 0, parsed = 0;
    guarded(a.ctx, [&] { objects = pdf_xref_len(a.ctx, a.doc()); });
    for (int number = 1; number < objects; ++number)
        parsed += entryOf(a, number)->obj ? 1 : 0;
    return parsed;
}

pdf_obj* loaded(const Access& a, int number) {
    pdf_obj* object = nullptr;
    guarded(a.ctx, [&] { object = pdf_load_object(a.ctx, a.doc(), number); });
    return object;
}

} // namespace

class TestParsedObjects : public QObject {
    Q_OBJECT

private slots:
    void onlyTheFilesObjectsNobodyHoldsAreDropped() {
        auto document = Document::open(manyPages(3)).value();
        const Access a(*document);
        for (int number : {4, 5, 6})
            pdf_drop_obj(a.ctx, loaded(a, number));
        pdf_obj* held = loaded(a, 4);
        pdf_obj* changed = loaded(a, 5);
        QVERIFY(guarded(a.ctx, [&] { pdf_dict_put_int(a.ctx, changed, PDF_NAME(Rotate), 90); }));
        pdf_drop_obj(a.ctx, changed);

        dropParsedObjects(a.ctx, a.doc());
        QCOMPARE(entryOf(a, 4)->obj, held);
        QVERIFY(entryOf(a, 6)->obj == nullptr);
        pdf_obj* again = loaded(a, 5);
        QCOMPARE(pdf_dict_get_int(a.ctx, again, PDF_NAME(Rotate)), 90);
        pdf_drop_obj(a.ctx, again);
        // Dropped, it is parsed from the file again.
        pdf_obj* reread = loaded(a, 6);
        QVERIFY(pdf_name_eq(a.ctx, pdf_dict_get(a.ctx, reread, PDF_NAME(Type)), PDF_NAME(Page)));
        pdf_drop_obj(a.ctx, reread);
        pdf_drop_obj(a.ctx, held);
    }

    // As MuPDF's own walk: an object nothing reaches is hidden from the write for as long as the walk's
    // result lives, a reference to an object that is not there becomes null, and a stream's /Length in an
    // object of its own goes into the stream.
    void theWalkHidesWhatTheTrailerDoesNotReach() {
        auto document =
            Document::open(fixtures::assemblePdf({"<< /Type /Catalog /Pages 2 0 R /Lost 7 0 R >>",
                                  "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                                  "<< /Length 5 0 R >>\nstream\nBT ET\nendstream",
                                  "5",
                                  "<< /Unreached true >>",
                                  "null"}))
                .value();
        const Access a(*document);
        {
            const UnreachedObjectsHidden unreached(a.ctx, a.doc(), true);
            QVERIFY(unreached.walked());
            // Object 6; object 5, whose length went into the stream; object 7, null, which is no object.
            QCOMPARE(unreached.hidden(), std::size_t(3));
            QCOMPARE(entryOf(a, 6)->type, 'f');
            QCOMPARE(entryOf(a, 5)->type, 'f');
            pdf_obj* catalog = loaded(a, 1);
            QVERIFY(pdf_is_null(a.ctx, pdf_dict_gets(a.ctx, catalog, "Lost")));
            pdf_drop_obj(a.ctx, catalog);
            pdf_obj* stream = loaded(a, 4);
            QVERIFY(!pdf_is_indirect(a.ctx, pdf_dict_get(a.ctx, stream, PDF_NAME(Length))));
            QCOMPARE(pdf_dict_get_int(a.ctx, stream, PDF_NAME(Length)), 5);
            pdf_drop_obj(a.ctx, stream);
        }
        QCOMPARE(entryOf(a, 6)->type, 'n');
        QCOMPARE(entryOf(a, 5)->type, 'n');
        // The copy has what the trailer reaches, and nothing else: written anew, as after any edit (a document
        // saved as it was read is saved as its file).
        QVERIFY(document->setInfoValue("Title", "Edited").ok());
        auto copy = Document::open(document->save().value()).value();
        QCOMPARE(copy->pageCount(), 1);
        const Access c(*copy);
        int objects = 0, unreached = 0;
        guarded(c.ctx, [&] { objects = pdf_xref_len(c.ctx, c.doc()); });
        for (int number = 1; number < objects; ++number) {
            pdf_obj* object = loaded(c, number);
            unreached += pdf_dict_gets(c.ctx, object, "Unreached") ? 1 : 0;
            pdf_drop_obj(c.ctx, object);
        }
        QCOMPARE(unreached, 0);
    }

    // The full check of the page tree reads every page object, and a walk over every page visits each: in a
    // document of many objects neither holds the pages parsed, nor what the visits parse beside them, but a
    // stretch of them at a time.
    void checksAndWalksOfEveryPageHoldAStretchOfPages() {
        constexpr int pages = 100000;
        auto document = Document::open(manyPages(pages)).value();
        const Access a(*document);
        QVERIFY(readEveryPage(a).ok());
        QVERIFY2(parsedCount(a) < pages / 8, qPrintable(QString::number(parsedCount(a))));
        int visited = 0, mostParsed = 0;
        bool inOrder = true;
        forEachPage(a.ctx, a.doc(), [&](int index, pdf_obj* page) {
            inOrder = inOrder && index == visited++ && pdf_obj_parent_num(a.ctx, page) == index + 4;
            // Another page, half the document away: what a visit reads beside its page stays parsed.
            pdf_drop_obj(a.ctx, loaded(a, (index + pages / 2) % pages + 4));
            if (index % 5000 == 0)
                mostParsed = std::max(mostParsed, parsedCount(a));
        });
        QVERIFY(inOrder);
        QCOMPARE(visited, pages);
        QVERIFY2(mostParsed < pages / 8, qPrintable(QString::number(mostParsed)));
    }

    // The walk visits the pages as MuPDF's lookups find them, down nested nodes and pages written whole in
    // their node's kids, and in a small document leaves what it parsed parsed.
    void aWalkOfEveryPageVisitsThemInReadingOrder() {
        auto document =
            Document::open(
                fixtures::assemblePdf(
                    {"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Count 5 /Kids [3 0 R 6 0 R 4 0 R] >>",
                     "<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [5 0 R << /Type /Page /Parent 3 0 R "
                     "/MediaBox [0 0 100 100] >>] >>",
                     "<< /Type /Pages /Parent 2 0 R /Count 2 /Kids [8 0 R 7 0 R] >>",
                     "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 100] >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] >>",
                     "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 400 100] >>",
                     "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 500 100] >>"}))
                .value();
        QCOMPARE(document->pageCount(), 5);
        const Access a(*document);
        QVERIFY(readEveryPage(a).ok());
        auto width = [&](pdf_obj* page) {
            return int(
                pdf_to_real(a.ctx, pdf_array_get(a.ctx, pdf_dict_get(a.ctx, page, PDF_NAME(MediaBox)), 2)));
        };
        QList<int> walked, lookedUp;
        forEachPage(a.ctx, a.doc(), [&](int, pdf_obj* page) { walked << width(page); });
        for (int i = 0; i < 5; ++i)
            guarded(a.ctx, [&] { lookedUp << width(lookupPage(a.ctx, a.doc(), i)); });
        QCOMPARE(walked, (QList<int>{200, 100, 300, 500, 400}));
        QCOMPARE(walked, lookedUp);
        QVERIFY(entryOf(a, 5)->obj != nullptr);
    }

    // A document of many objects: the save parses them a stretch at a time and gives them back, and its copy
    // is whole, with the change made before it.
    // The encryption dictionary is never given back: parsed again in a document that decrypts what it reads,
    // its password hashes would be decrypted too, and no copy would open with the password.
    void theEncryptionDictionaryStaysParsed() {
        // qpdf's AES-128 file keeps the dictionary an object of its own.
        QTemporaryDir dir;
        const QString in = writeTestBytes(dir.filePath("plain.pdf"), fixtures::makeTextPdf(2, "Secret"));
        const QString out = dir.filePath("locked.pdf");
        const ToolRun run = runTool("qpdf", {"--encrypt", "pw", "owner", "128", "--use-aes=y", "--", in, out});
        QVERIFY2(run.exitCode == 0, run.report.constData());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto document = Document::open(file.readAll()).value();
        QVERIFY(document->authenticate("pw"));
        {
            const Access a(*document);
            pdf_obj* encrypt = nullptr;
            guarded(a.ctx,
                    [&] { encrypt = pdf_dict_get(a.ctx, pdf_trailer(a.ctx, a.doc()), PDF_NAME(Encrypt)); });
            QVERIFY(pdf_is_indirect(a.ctx, encrypt));
            const int number = pdf_to_num(a.ctx, encrypt);
            pdf_drop_obj(a.ctx, loaded(a, number));
            dropParsedObject(a.ctx, a.doc(), number);
            dropParsedObjects(a.ctx, a.doc());
            QVERIFY(entryOf(a, number)->obj);
        }
        QVERIFY(document->setInfoValue(QStringLiteral("Title"), QStringLiteral("Kept")));
        const auto copy = document->save();
        QVERIFY2(copy.ok(), copy.ok() ? "" : qPrintable(copy.error().message));
        auto reopened = Document::open(copy.value()).value();
        QVERIFY(reopened->authenticate("pw"));
        QVERIFY(reopened->pageText(1).value().contains("Secret"));
    }

    void aSaveOfManyObjectsGivesBackWhatItParsed() {
        constexpr int pages = 100000;
        auto document = Document::open(manyPages(pages)).value();
        QVERIFY(document->setInfoValue(QStringLiteral("Title"), QStringLiteral("Kept")));
        const QByteArray copy = document->save().value();
        {
            const Access a(*document);
            QVERIFY2(parsedCount(a) < pages / 8, qPrintable(QString::number(parsedCount(a))));
        }
        auto reopened = Document::open(copy).value();
        QCOMPARE(reopened->pageCount(), pages);
        const Access a(*reopened);
        pdf_obj* title = nullptr;
        guarded(a.ctx, [&] { title = pdf_dict_getp(a.ctx, pdf_trailer(a.ctx, a.doc()), "Info/Title"); });
        QCOMPARE(QByteArray(pdf_to_text_string(a.ctx, title)), QByteArray("Kept"));
    }
};

QTEST_GUILESS_MAIN(TestParsedObjects)
#include "test_parsed_objects.moc"
