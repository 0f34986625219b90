// Bookmarks written as one flat level sorted by page and undone back to the very outline object they
// replaced; document information saved with its keyword rules and its modification date, the XMP packet
// rewritten with the same values (or taken out where it cannot be) and put back by undo.
#include "../../ui/support/EditorDocuments.h"
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "core/UndoManager.h"
#include "document/bookmarks/BookmarkOperations.h"
#include "document/metadata/DocumentMetadata.h"
#include "pdf/PdfCatalog.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace zepla;
using document::BookmarkOperations::Bookmark;

namespace {

// Collects only the top-level titles, in order, and does not visit children. A nested entry would
// therefore not appear in the list, which is why the first test also checks that every item's
// children are empty.
QStringList titles(const std::vector<pdf::OutlineItem>& items) {
    QStringList out;
    for (const pdf::OutlineItem& item : items)
        out << item.title;
    return out;
}

// Builds a fixture PDF in which page index i shows "Page i+1", for three pages by default.
// withOutline asks the fixture generator for its built-in outline. The bytes are then wrapped as
// an editor document, so the operations below can record undo steps against it.
std::unique_ptr<document::PDFEditorDocument> documentWithOutline(bool withOutline, int pages = 3) {
    fixtures::DocSpec spec;
    for (int page = 0; page < pages; ++page)
        spec.pages << fixtures::PageSpec{QStringLiteral("Page %1").arg(page + 1)};
    spec.withOutline = withOutline;
    return testsupport::editorDocument(fixtures::makePdf(spec));
}

// Lets the undo manager close the step the last edit opened.
void endStep() {
    // Every apply, undo and redo below is followed by this call before anything is checked, so the
    // assertions see the document after the step has been closed and not while it is still open.
    QCoreApplication::processEvents();
}

} // namespace

// Each slot builds its own document. m_dir is shared by all slots and holds the saved files that
// are handed to mutool and pdfinfo, so each test uses its own file name.
class TestBookmarksAndInfo : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // The fixture's tree is read as a flat list, written back flat, and then undone. nestedRoot
    // keeps the object number of the catalog's Outlines entry, so undo can be shown to restore
    // that very object and not just an equal-looking copy.
    void nestedOutlineReadsFlatWritesFlatAndUndoesToTheOldTree() {
        auto document = documentWithOutline(true);
        pdf::Document& file = *document->pdfDocument();
        const std::vector<pdf::OutlineItem> nested = file.outline();
        // catalogObject gives the object number behind a catalog key. Zero means the key is
        // absent, as the empty-outline test relies on.
        const int nestedRoot = pdf::catalogObject(file, "Outlines");
        QVERIFY(nestedRoot > 0);

        const std::vector<Bookmark> read = document::BookmarkOperations::read(file);
        QStringList readTitles;
        for (const Bookmark& bookmark : read)
            readTitles << bookmark.title;
        QCOMPARE(readTitles, (QStringList{"First", "Second", "Child"}));

        // The undo manager is passed to writeBookmarks, so the write becomes one undoable step.
        platform::UndoManager undo;
        document::BookmarkOperations::writeBookmarks(read, *document, &undo);
        endStep();
        // Sorted by page, stable: First and Child are both on page 1 and keep their list order.
        QCOMPARE(titles(file.outline()), (QStringList{"First", "Child", "Second"}));
        for (const pdf::OutlineItem& item : file.outline())
            QVERIFY(item.children.empty());
        // save().value() assumes saving succeeds. The bytes go to a real file because mutool reads
        // from disk.
        const QString saved = writeTestBytes(m_dir.filePath("flat.pdf"), file.save().value());
        const QString shown = QString::fromUtf8(runTool("mutool", {"show", saved, "outline"}).out);
        // mutool's outline listing is checked for a doubled tab, which here is taken to mark an
        // entry one level down.
        QVERIFY2(!shown.contains("\t\t"), qPrintable(shown)); // no nested entry
        // Destinations land at the top of their page.
        QVERIFY(fixtures::searchable(file.save().value()).contains("/XYZ 0 792 null"));

        // Undo must restore both the same root object number and an outline equal to the nested
        // tree, item for item.
        undo.undo();
        endStep();
        QCOMPARE(pdf::catalogObject(file, "Outlines"), nestedRoot);
        QCOMPARE(file.outline(), nested);
        // Redo writes the flat, page-sorted outline again.
        undo.redo();
        endStep();
        QCOMPARE(titles(file.outline()), (QStringList{"First", "Child", "Second"}));
    }

    // Entries are given out of page order, with two entries on page 1 and one on page 40 of a
    // three-page document. The result keeps "b1" before "b2", as listed, and leaves out "beyond"
    // entirely. No undo manager is passed.
    void bookmarksOfOnePageKeepTheirOrder() {
        auto document = documentWithOutline(false);
        const std::vector<Bookmark> list{{QUuid::createUuid(), "c", 2},
                                         {QUuid::createUuid(), "b1", 1},
                                         {QUuid::createUuid(), "a", 0},
                                         {QUuid::createUuid(), "b2", 1},
                                         {QUuid::createUuid(), "beyond", 40}};
        document::BookmarkOperations::writeBookmarks(list, *document, nullptr);
        QCOMPARE(titles(document->pdfDocument()->outline()), (QStringList{"a", "b1", "b2", "c"}));
    }

    // The document starts with no Outlines entry. Writing an empty list still creates a root with
    // no items. Undo then takes the root away again, so the key returns to 0 instead of an empty
    // root being left behind.
    void emptyListLeavesAnEmptyRootAndUndoRemovesANewOutline() {
        auto document = documentWithOutline(false);
        pdf::Document& file = *document->pdfDocument();
        QCOMPARE(pdf::catalogObject(file, "Outlines"), 0);
        platform::UndoManager undo;
        document::BookmarkOperations::writeBookmarks({}, *document, &undo);
        endStep();
        QVERIFY(pdf::catalogObject(file, "Outlines") > 0);
        QVERIFY(file.outline().empty());
        undo.undo();
        endStep();
        QCOMPARE(pdf::catalogObject(file, "Outlines"), 0);
    }

    // 10000 entries alternate between pages 0 and 1, followed by a 10240-character title and a
    // Hebrew title that contains a newline.
    void manyLongAndStrangeTitles() {
        auto document = documentWithOutline(false, 2);
        std::vector<Bookmark> list;
        for (int i = 0; i < 10000; ++i)
            list.push_back({QUuid::createUuid(), QStringLiteral("Entry %1").arg(i), i % 2});
        list.push_back({QUuid::createUuid(), QString(10240, u'w'), 0});
        list.push_back({QUuid::createUuid(), QString::fromUtf8("שלום\nעולם"), 1});
        // Because the sort is stable, every page-1 entry follows all page-0 entries. The Hebrew
        // title is the last page-1 entry pushed, so it is expected as read.back().
        document::BookmarkOperations::writeBookmarks(list, *document, nullptr);
        // Reopening from the saved bytes means the count and title checks cover the written file,
        // not just the in-memory objects.
        auto reopened = pdf::Document::open(document->pdfDocument()->save().value()).value();
        const std::vector<Bookmark> read = document::BookmarkOperations::read(*reopened);
        QCOMPARE(read.size(), list.size());
        QCOMPARE(read.back().title, QString::fromUtf8("שלום\nעולם"));
    }

    // Each row pairs typed text with the expected list. Splitting happens only at commas. Each
    // piece loses surrounding spaces and tabs, empty pieces are dropped, and a leading line break
    // survives, as the "\ny" row shows.
    void keywordsSplitAtCommasOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("keywords");
        QTest::newRow("doubled comma, space before a comma, trailing comma and space")
            << "alpha,, beta ,gamma, " << QStringList{"alpha", "beta", "gamma"};
        QTest::newRow("only commas and spaces") << " , ,, " << QStringList{};
        QTest::newRow("a semicolon is no separator") << "one; two" << QStringList{"one; two"};
        QTest::newRow("tabs trimmed, line breaks kept") << "\tx\t,\ny" << QStringList{"x", "\ny"};
    }
    void keywordsSplitAtCommasOnly() {
        QFETCH(QString, typed);
        QFETCH(QStringList, keywords);
        QCOMPARE(document::DocumentMetadata::splitKeywords(typed), keywords);
    }

    // The title mixes Cyrillic and CJK text. applyAttributes takes the new attributes, the
    // document, the attributes they replace and the undo manager. pdfinfo then reads the saved
    // file as an independent reader.
    void savedInfoReachesOtherReadersAndUndoesWhole() {
        auto document = documentWithOutline(false);
        pdf::Document& file = *document->pdfDocument();
        platform::UndoManager undo;
        const document::DocumentAttributes first{
            QString::fromUtf8("Заголовок 标题"), "Ada", "Engines", {"alpha", "beta"}};
        document::DocumentMetadata::applyAttributes(first, *document, document::DocumentMetadata::read(file),
                                                    &undo);
        endStep();
        const QString path = writeTestBytes(m_dir.filePath("info.pdf"), file.save().value());
        const QString info = QString::fromUtf8(runTool("pdfinfo", {path}).out);
        QVERIFY2(info.contains(QString::fromUtf8("Title:           Заголовок 标题")), qPrintable(info));
        QVERIFY(info.contains("Author:          Ada"));
        // pdfinfo pads each label to a fixed column and shows the keywords joined by ", ".
        QVERIFY(info.contains("Keywords:        alpha, beta"));
        // Reading the dictionary back must give exactly the attributes that were applied.
        QCOMPARE(document::DocumentMetadata::read(file), first);

        // Clearing the author removes the key; a title of spaces stays as typed.
        document::DocumentAttributes second = first;
        second.author.clear();
        second.title = "   ";
        document::DocumentMetadata::applyAttributes(second, *document, first, &undo);
        endStep();
        QCOMPARE(file.infoValue("Author"), QString());
        QCOMPARE(file.infoValue("Title"), QString("   "));
        // Undo restores all four fields as one step, including the cleared author.
        undo.undo();
        endStep();
        QCOMPARE(document::DocumentMetadata::read(file), first);
        undo.redo();
        endStep();
        QCOMPARE(file.infoValue("Author"), QString());

        // Saving without changes is still a step of its own.
        document::DocumentMetadata::applyAttributes(second, *document, second, &undo);
        endStep();
        // canUndo confirms that a step was recorded even though nothing changed.
        QVERIFY(undo.canUndo());
        undo.undo();
        endStep();
        // Undoing that unchanged step leaves the attributes as they were, equal to second.
        QCOMPARE(document::DocumentMetadata::read(file), second);
    }

    // The packet holds the title and author as elements in one Description, and keywords, modify
    // date and producer as attributes in another. After the edit, the edited fields carry the new
    // values. The identifiers, the producer and the packet wrapper stay, and with the author empty
    // the creator element must disappear.
    void xmpPacketGetsTheEditedFieldsAndKeepsTheRest() {
        auto document = documentWithOutline(false);
        pdf::Document& file = *document->pdfDocument();
        // Fields as elements in one description, as attributes in another, as producers write them.
        const QByteArray packet =
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
            "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
            " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
            "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt>"
            "</dc:title>\n<dc:creator><rdf:Seq><rdf:li>Old author</rdf:li></rdf:Seq></dc:creator>\n"
            "<xmpMM:DocumentID>uuid:document-1</xmpMM:DocumentID>\n"
            "<xmpMM:InstanceID>uuid:instance-1</xmpMM:InstanceID>\n</rdf:Description>\n"
            "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\""
            " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" pdf:Keywords=\"old words\""
            " xmp:ModifyDate=\"2001-01-01T00:00:00Z\" pdf:Producer=\"Hand\"/>\n"
            "</rdf:RDF></x:xmpmeta>\n" +
            QByteArray(200, ' ') + "\n<?xpacket end=\"w\"?>";
        // The packet is added as a stream and set as the catalog's Metadata. Its object number is
        // kept so undo can be checked against it.
        const int original = pdf::addMetadataStream(file, packet).value();
        QVERIFY(pdf::setCatalogObject(file, "Metadata", original));
        platform::UndoManager undo;
        const document::DocumentAttributes next{"New title", QString(), "About it", {"alpha", "beta"}};
        document::DocumentMetadata::applyAttributes(next, *document, document::DocumentMetadata::read(file),
                                                    &undo);
        endStep();

        const QString path = writeTestBytes(m_dir.filePath("xmp.pdf"), file.save().value());
        const QString xmp = QString::fromUtf8(runTool("pdfinfo", {"-meta", path}).out);
        // Reading every token to the end is a well-formedness check on the rewritten packet.
        QXmlStreamReader reader(xmp);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString() + "\n" + xmp));
        for (const char* kept :
             {"New title", "About it", "<rdf:li>alpha</rdf:li>", ">alpha, beta<", "uuid:document-1",
              "uuid:instance-1", "Hand", "xpacket end", "<x:xmpmeta", "<rdf:RDF"})
            QVERIFY2(xmp.contains(QLatin1String(kept)), qPrintable(QString(kept) + " missing in\n" + xmp));
        // "<?xml" is on the forbidden list, so the rewrite must not add an XML declaration ahead
        // of the packet.
        for (const char* gone : {"Old title", "Old author", "old words", "2001-01-01", "creator", "<?xml"})
            QVERIFY2(!xmp.contains(QLatin1String(gone)), qPrintable(QString(gone) + " left in\n" + xmp));
        // The packet's dates and the dictionary's name one moment.
        const QString modDate = file.infoValue("ModDate");
        // This matches the dictionary form D, fourteen digits, a sign and HH'mm'. For example, an
        // offset of +05'30' gives (5*60+30)*60 = 19800 seconds, which is subtracted from the clock
        // reading to reach UTC, while a "-" sign adds it instead.
        const auto fromDictionary =
            QRegularExpression("^D:(\\d{14})([+-])(\\d\\d)'(\\d\\d)'$").match(modDate);
        QVERIFY2(fromDictionary.hasMatch(), qPrintable(modDate));
        QDateTime local = QDateTime::fromString(fromDictionary.captured(1), "yyyyMMddHHmmss");
        // Marking the parsed clock reading as UTC keeps the machine's own zone out of
        // toSecsSinceEpoch. The zone offset is then applied by hand.
        local.setTimeSpec(Qt::UTC);
        const int offset =
            (fromDictionary.captured(3).toInt() * 60 + fromDictionary.captured(4).toInt()) * 60;
        const qint64 dictionaryTime =
            local.toSecsSinceEpoch() - (fromDictionary.captured(2) == "-" ? -offset : offset);
        // Both the ModifyDate and MetadataDate elements must name the same second as the
        // dictionary, and exactly two such elements must be present.
        auto stamps = QRegularExpression("<xmp:(?:Modify|Metadata)Date>([^<]+)<").globalMatch(xmp);
        int dates = 0;
        while (stamps.hasNext()) {
            QCOMPARE(QDateTime::fromString(stamps.next().captured(1), Qt::ISODate).toSecsSinceEpoch(),
                     dictionaryTime);
            ++dates;
        }
        QCOMPARE(dates, 2);
        QVERIFY(runTool("pdfinfo", {path}).out.contains("ModDate:"));

        // Undo puts back the original Metadata object and leaves no ModDate, since the fixture had
        // none.
        undo.undo();
        endStep();
        QCOMPARE(pdf::catalogObject(file, "Metadata"), original);
        QCOMPARE(file.infoValue("ModDate"), QString());
    }

    // With Metadata pointing at an object that is not an XMP packet, applying a change removes the
    // catalog entry, and undo restores the same object number.
    void xmpIsTakenOutWhileItWouldContradictAndComesBackOnUndo() {
        auto document = documentWithOutline(false);
        pdf::Document& file = *document->pdfDocument();
        // Any object will do as the catalog's metadata for this check: what matters is which one is there.
        const int metadata = pdf::catalogObject(file, "Pages");
        QVERIFY(pdf::setCatalogObject(file, "Metadata", metadata));
        platform::UndoManager undo;
        const document::DocumentAttributes previous = document::DocumentMetadata::read(file);
        document::DocumentAttributes next = previous;
        next.title = "New";
        document::DocumentMetadata::applyAttributes(next, *document, previous, &undo);
        endStep();
        QCOMPARE(pdf::catalogObject(file, "Metadata"), 0);
        undo.undo();
        endStep();
        QCOMPARE(pdf::catalogObject(file, "Metadata"), metadata);
        // Saving without a change leaves it.
        document::DocumentMetadata::applyAttributes(previous, *document, previous, &undo);
        // No endStep runs before this check, so the unchanged save must leave Metadata in place
        // right away.
        QCOMPARE(pdf::catalogObject(file, "Metadata"), metadata);
    }
};

QTEST_MAIN(TestBookmarksAndInfo)
#include "test_bookmarks_and_info.moc"
