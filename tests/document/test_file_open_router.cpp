// Routing of opened files by extension, and the types the open dialogs and drop zones accept.
#include "document/FileOpenRouter.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zepla::document;
using Kind = FileOpenRouter::Kind;
// Registers `Kind` with Qt's meta-type system so it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(FileOpenRouter::Kind)

namespace {

// Records where each file was sent; the application's real targets come with the windows.
struct RecordingTargets : FileOpenTargets {
    // Each call is appended in order with a prefix naming its target, so one list shows both which
    // target was chosen and the order of calls.
    QStringList calls;
    void openDocument(const QString& path) override { calls << "document:" + path; }
    void importDocument(const QString& path) override { calls << "import:" + path; }
    void openPreview(const QString& path) override { calls << "preview:" + path; }
};

} // namespace

class TestFileOpenRouter : public QObject {
    Q_OBJECT

private slots:
    void classify_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        // Extensions match regardless of case, and only the last one counts ("report.pdf.txt" is
        // text). A trailing slash on an .rtfd folder still finds "rtfd". A dot only in a folder
        // name gives no extension.
        QTest::newRow("pdf") << "/tmp/a.pdf" << Kind::pdf;
        QTest::newRow("PDF upper case") << "/tmp/A.PDF" << Kind::pdf;
        QTest::newRow("MD") << "/tmp/notes.MD" << Kind::converted;
        QTest::newRow("Key mixed case") << "/tmp/talk.Key" << Kind::preview;
        QTest::newRow("only the last extension") << "/tmp/report.pdf.txt" << Kind::converted;
        QTest::newRow("rtfd folder") << "/tmp/Letter.rtfd/" << Kind::converted;
        QTest::newRow("heic") << "/tmp/photo.heic" << Kind::converted;
        QTest::newRow("epub") << "/tmp/book.epub" << Kind::preview;
        QTest::newRow("OpenDocument text") << "/tmp/letter.odt" << Kind::preview;
        QTest::newRow("OpenDocument spreadsheet") << "/tmp/budget.ODS" << Kind::preview;
        QTest::newRow("OpenDocument presentation") << "/tmp/talk.odp" << Kind::preview;
        QTest::newRow("OpenDocument drawing") << "/tmp/plan.odg" << Kind::preview;
        QTest::newRow("flat OpenDocument text") << "/tmp/letter.fodt" << Kind::preview;
        QTest::newRow("OpenDocument template") << "/tmp/letterhead.ott" << Kind::preview;
        QTest::newRow("Word with macros") << "/tmp/form.docm" << Kind::preview;
        QTest::newRow("Excel template") << "/tmp/invoice.XLTX" << Kind::preview;
        QTest::newRow("PowerPoint show") << "/tmp/talk.ppsx" << Kind::preview;
        QTest::newRow("comma-separated table") << "/tmp/ledger.csv" << Kind::preview;
        QTest::newRow("zip") << "/tmp/archive.zip" << Kind::unknown;
        QTest::newRow("no extension") << "/tmp/README" << Kind::unknown;
        QTest::newRow("dot in folder only") << "/tmp/v1.2/README" << Kind::unknown;
    }

    void classify() {
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QCOMPARE(FileOpenRouter::classify(path), kind);
    }

    // What a file holds outranks its name when it is a PDF; other files keep the rules of their extension.
    void pdfsByContent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        // A real header line followed by the usual binary comment line, so the content check sees
        // a genuine PDF start.
        const QByteArray pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
        QTest::newRow("named .docx") << "report.docx" << pdf << Kind::pdf;
        QTest::newRow("no extension") << "download" << pdf << Kind::pdf;
        QTest::newRow("named .txt") << "invoice.txt" << pdf << Kind::pdf;
        QTest::newRow("named .xlsx") << "sheet.xlsx" << pdf << Kind::pdf;
        // A header beginning at byte 1000 is still found. One beginning at byte 1020 is not, so
        // the ".txt" extension decides instead.
        QTest::newRow("header after junk") << "mail-part" << QByteArray(1000, ' ') + pdf << Kind::pdf;
        QTest::newRow("header past the first kilobyte")
            << "notes.txt" << QByteArray(1020, 'x') + pdf << Kind::converted;
        QTest::newRow("text that is no PDF")
            << "notes.txt" << QByteArray("Dear reader,\n") << Kind::converted;
        QTest::newRow("empty file, no extension") << "empty" << QByteArray() << Kind::unknown;
        // Starting with "%PDF" alone is not taken as a PDF. With no extension the file stays
        // unknown.
        QTest::newRow("PDF word only") << "readme" << QByteArray("%PDF is a format") << Kind::unknown;
    }

    void pdfsByContent() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QTemporaryDir folder;
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        QCOMPARE(FileOpenRouter::classify(file.fileName()), kind);

        RecordingTargets targets;
        // The targets are cleared before `targets` goes out of scope, so no later call can reach
        // the destroyed local. Only PDFs have a target checked here.
        FileOpenRouter::setTargets(&targets);
        FileOpenRouter::open(file.fileName());
        FileOpenRouter::setTargets(nullptr);
        if (kind == Kind::pdf)
            QCOMPARE(targets.calls, QStringList{"document:" + file.fileName()});
    }

    void extensionListsAreExact() {
        // Both lists are compared in order. Track 1 holds the 16 extensions classified as
        // converted, and track 2 holds the 32 sent to preview.
        QCOMPARE(FileOpenRouter::track1Extensions(),
                 QStringList({"rtf", "rtfd", "txt", "doc", "docx", "html", "htm", "md", "jpg", "jpeg", "png",
                              "heic", "gif", "bmp", "tiff", "tif"}));
        QCOMPARE(FileOpenRouter::track2Extensions(),
                 QStringList({"xls",  "xlsx", "ppt", "pptx", "pages", "numbers", "key",  "epub",
                              "odt",  "ods",  "odp", "odg",  "fodt",  "fods",    "fodp", "fodg",
                              "ott",  "ots",  "otp", "otg",  "dot",   "dotx",    "docm", "xlt",
                              "xltx", "xlsm", "pot", "potx", "pps",   "ppsx",    "pptm", "csv"}));
    }

    void openSendsEachKindOnItsRoad() {
        RecordingTargets targets;
        FileOpenRouter::setTargets(&targets);
        // Each kind goes to its own target: pdf goes to document, docx (track 1) to import, and
        // xlsx (track 2) to preview. An unknown zip also goes to preview.
        for (const char* path : {"/a.pdf", "/b.docx", "/c.xlsx", "/d.zip"})
            FileOpenRouter::open(path);
        FileOpenRouter::setTargets(nullptr);
        QCOMPARE(targets.calls,
                 QStringList({"document:/a.pdf", "import:/b.docx", "preview:/c.xlsx", "preview:/d.zip"}));
    }

    void dialogAndDropTypes() {
        const QStringList types = FileOpenRouter::allSupportedContentTypes();
        // 16 track-1 and 32 track-2 patterns plus "*.pdf" make 49, with no duplicates. The drop
        // list has one more entry, the catch-all "*" at its end.
        QCOMPARE(types.size(), 49);
        QCOMPARE(QSet<QString>(types.begin(), types.end()).size(), 49);
        QVERIFY(types.contains("*.pdf") && types.contains("*.jpeg") && types.contains("*.epub") &&
                types.contains("*.odt"));
        const QStringList drops = FileOpenRouter::allDropUTTypes();
        QCOMPARE(drops.size(), 50);
        QCOMPARE(drops.last(), QString("*"));
        QVERIFY(FileOpenRouter::openDialogNameFilter().contains("*.docx"));
    }
};

QTEST_GUILESS_MAIN(TestFileOpenRouter)
#include "test_file_open_router.moc"
