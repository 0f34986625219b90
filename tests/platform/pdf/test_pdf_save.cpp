// Saving: full rewrites without removed pages, undo after saving, and encryption on writing as other
// readers (qpdf, pdftotext) see it.
#include "DamagedFiles.h"
#include "ExternalTool.h"
#include "OpenedFixtures.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

using namespace zepla::pdf;
using fixtures::openOrFail;

namespace {

const QByteArray kUniqueWord = "Quagmirezebra";

struct Run {
    int exitCode;
    QByteArray out;
};

// A tool that did not start or did not finish reads as exit code -1, never as success.
Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(testsupport::hangGuardMs);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardOutput()};
}

// Catalog 1, pages 2; page 3 holds a reply note (5) to the note (7) on page 4, which also holds a filled
// text field (6). Contents 8 and 9.
QByteArray replyAcrossPages() {
    const QByteArray stream = "<< /Length 0 >>\nstream\n\nendstream";
    return fixtures::assemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 8 0 R /Annots [5 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 9 0 R /Annots [6 0 R 7 0 R] >>",
         "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Agreed) /IRT 7 0 R /P 3 0 R >>",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (secret) /V (Wallabyvault) /Rect [10 50 200 70]"
         " /DA (/Helv 12 Tf 0 g) /P 4 0 R >>",
         "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Marmosetmemo) /P 4 0 R >>", stream,
         stream});
}

// Catalog 1, pages 2; page 3 links to page 4, whose content (6) shows the unique word, with a link written
// inside its own dictionary. Nothing but the catalog is there to pack into an object stream.
QByteArray linkToTheSecondPage() {
    const QByteArray text = "BT /F1 12 Tf 20 100 Td (" + kUniqueWord + ") Tj ET";
    return fixtures::assemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R"
         " /Annots [<< /Type /Annot /Subtype /Link /Rect [10 10 90 30] /Dest [4 0 R /Fit] >>] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R"
         " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
         "<< /Length 0 >>\nstream\n\nendstream",
         "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream"});
}

} // namespace

class TestPdfSave : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString& name, const QByteArray& bytes) {
        return writeTestBytes(m_dir.filePath(name), bytes);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable("qpdf").isEmpty() ||
            QStandardPaths::findExecutable("pdftotext").isEmpty())
            QFAIL("qpdf and pdftotext are needed (scripts/setup installs them)");
    }

    void removedPageLeavesNoTraceAndUndoStillWorks_data() {
        QTest::addColumn<bool>("withOutline");
        QTest::newRow("plain") << false;
        // The outline's second entry points at the removed page: that reference must not drag it along.
        QTest::newRow("outline points at it") << true;
    }

    void removedPageLeavesNoTraceAndUndoStillWorks() {
        QFETCH(bool, withOutline);
        fixtures::DocSpec spec;
        spec.pages = {{"Page one"}, {"Page two " + kUniqueWord}, {"Page three"}};
        spec.withOutline = withOutline;
        auto d = openOrFail(fixtures::makePdf(spec));
        QVERIFY(fixtures::inflatedStreams(d->save().value()).contains(kUniqueWord));

        const PageHandle removed = d->removePage(1).value();
        if (withOutline) // the entry loses its page while the page is out; the rest of the outline stays
            QCOMPARE(d->outline().at(1).pageIndex, -1);
        const QByteArray saved = d->save().value();
        QVERIFY(!saved.contains(kUniqueWord));
        QVERIFY(!fixtures::inflatedStreams(saved).contains(kUniqueWord));
        QCOMPARE(openOrFail(saved)->pageCount(), 2);
        if (withOutline)
            QCOMPARE(openOrFail(saved)->outline().at(1).pageIndex, -1);

        // Undo after the save: the very same page comes back with its content and saves again.
        QVERIFY(d->insertPage(removed, 1).ok());
        QVERIFY(d->pageText(1).value().contains(kUniqueWord));
        if (withOutline)
            QCOMPARE(d->outline().at(1).pageIndex, 1);
        auto again = openOrFail(d->save().value());
        QCOMPARE(again->pageCount(), 3);
        QVERIFY(again->pageText(1).value().contains(kUniqueWord));
    }

    // After an edit, a file its producer wrote with every object on its own is written so again where that
    // keeps it no larger than the file (long content stored unfiltered shrinks as it is compressed); a file
    // of short pages, which that would make larger, is packed into object streams instead.
    void fileWithoutObjectStreamsIsPackedOnlyWhereItWouldGrow_data() {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<bool>("packedCopy");
        fixtures::DocSpec drawn;
        for (int i = 0; i < 20; ++i) {
            fixtures::PageSpec page{QStringLiteral("Page %1").arg(i + 1)};
            page.drawing = QByteArray("72 72 m 540 720 l S\n").repeated(200);
            drawn.pages.append(page);
        }
        QTest::newRow("long content") << fixtures::makePdf(drawn) << false;
        QTest::newRow("short pages") << fixtures::makeTextPdf(40, QString::fromLatin1(kUniqueWord)) << true;
    }
    void fileWithoutObjectStreamsIsPackedOnlyWhereItWouldGrow() {
        QFETCH(QByteArray, original);
        QFETCH(bool, packedCopy);
        QVERIFY(!original.contains("/ObjStm"));
        auto d = openOrFail(original);
        QVERIFY(d->setInfoValue("Title", "Edited").ok());
        const QByteArray saved = d->save().value();
        qInfo("original %lld bytes, saved %lld bytes", original.size(), saved.size());
        QCOMPARE(saved.contains("/ObjStm"), packedCopy);
        if (!packedCopy)
            QVERIFY(saved.size() <= original.size());
        auto reopened = openOrFail(saved);
        QCOMPARE(reopened->pageCount(), d->pageCount());
        QCOMPARE(reopened->infoValue("Title"), QStringLiteral("Edited"));
        QCOMPARE(run("qpdf", {"--check", write("edited.pdf", saved)}).exitCode, 0);
    }

    // A copy whose packing does not hold up (here it would come out no smaller: page objects stay on their
    // own, and only the catalog is left to pack) is written again, unpacked, still without the removed page
    // that the link on page one points at.
    void unpackedCopyLeavesRemovedPagesOut() {
        auto d = openOrFail(linkToTheSecondPage());
        QVERIFY(fixtures::inflatedStreams(d->save().value()).contains(kUniqueWord));
        QVERIFY(d->removePage(1).ok());
        const QByteArray saved = d->save().value();
        QVERIFY(!saved.contains("/ObjStm"));
        QVERIFY(!fixtures::inflatedStreams(saved).contains(kUniqueWord));
        QCOMPARE(openOrFail(saved)->pageCount(), 1);
    }

    // The removed page's field (held by the form's field list) and its note (held by a reply on another
    // page) leave the file with it, and come back with undo.
    void removedPageTakesItsFieldsAndRepliedNotes() {
        auto d = openOrFail(replyAcrossPages());
        QVERIFY(fixtures::searchable(d->save().value()).contains("Wallabyvault"));
        const PageHandle removed = d->removePage(1).value();
        const QByteArray saved = d->save().value();
        for (const QByteArray& secret : {QByteArray("Wallabyvault"), QByteArray("Marmosetmemo")}) {
            QVERIFY2(!saved.contains(secret), secret.constData());
            QVERIFY2(!fixtures::inflatedStreams(saved).contains(secret), secret.constData());
        }
        auto reopened = openOrFail(saved);
        QCOMPARE(reopened->fieldNames(), QStringList());
        QCOMPARE(reopened->annotations(0).value().at(0).contents, QStringLiteral("Agreed"));
        QCOMPARE(run("qpdf", {"--check", write("removed.pdf", saved)}).exitCode, 0);

        QVERIFY(d->insertPage(removed, 1).ok());
        const QByteArray restored = d->save().value();
        QVERIFY(fixtures::searchable(restored).contains("Wallabyvault"));
        QVERIFY(fixtures::searchable(restored).contains("Marmosetmemo"));
        QCOMPARE(openOrFail(restored)->fieldNames(), QStringList{"secret"});
    }

    void copiedPagesNeverDragOtherPagesAlong() {
        // Page 1 links to page 3, which holds the word; copying page 1 alone must not copy page 3.
        fixtures::DocSpec spec;
        fixtures::PageSpec first{"Page one"};
        first.linkToPage = 2;
        spec.pages = {first, {"Page two"}, {"Page three " + kUniqueWord}};
        auto source = openOrFail(fixtures::makePdf(spec));

        auto alone = Document::createEmpty();
        QCOMPARE(int(alone->copyPages(*source, {0}, 0).size()), 1);
        const QByteArray saved = alone->save().value();
        QVERIFY(!fixtures::inflatedStreams(saved).contains(kUniqueWord));
        QVERIFY(!fixtures::inflatedStreams(saved).contains("Page two"));
        QCOMPARE(openOrFail(saved)->pageCount(), 1);

        // Copied together, the link points at the copy of its page.
        auto both = Document::createEmpty();
        QCOMPARE(int(both->copyPages(*source, {0, 2}, 0).size()), 2);
        auto reopened = openOrFail(both->save().value());
        const auto links = reopened->links(0).value();
        QCOMPARE(int(links.size()), 1);
        QCOMPARE(links[0].pageIndex, 1);
    }

    void aes256IsWhatOtherReadersSee() {
        auto d = openOrFail(fixtures::makeTextPdf(2, "classified"));
        const QByteArray bytes =
            d->save(SaveOptions{SaveOptions::Encryption::Aes256, "u-pass", "o-pass"}).value();
        const QString path = write("protected.pdf", bytes);
        QVERIFY(!fixtures::inflatedStreams(bytes).contains("classified"));

        QCOMPARE(run("qpdf", {"--requires-password", path}).exitCode, 0); // 0: a password is required
        QVERIFY(run("pdftotext", {path, "-"}).exitCode != 0);
        const Run withUser = run("pdftotext", {"-upw", "u-pass", path, "-"});
        QCOMPARE(withUser.exitCode, 0);
        QVERIFY(withUser.out.contains("Page 2 classified"));
        QVERIFY(run("qpdf", {"--show-encryption", "--password=o-pass", path}).out.contains("AESv3"));
    }

    void normalSaveKeepsProtectionAndDecryptRemovesIt() {
        auto plain = openOrFail(fixtures::makeTextPdf(3, "kept"));
        auto d = openOrFail(plain->save(SaveOptions{SaveOptions::Encryption::Aes256, "pw", "owner"}).value());
        QVERIFY(d->authenticate("pw"));
        QVERIFY(d->removePage(0).ok());

        const QString kept = write("kept.pdf", d->save().value());
        QCOMPARE(run("qpdf", {"--requires-password", kept}).exitCode, 0);
        auto reopened = openOrFail(d->save().value());
        QVERIFY(reopened->isLocked());
        QVERIFY(reopened->authenticate("pw"));
        QCOMPARE(reopened->pageCount(), 2);

        const QString open = write("open.pdf", d->save(SaveOptions{SaveOptions::Encryption::None}).value());
        QCOMPARE(run("qpdf", {"--requires-password", open}).exitCode, 2); // 2: not encrypted
        QVERIFY(run("pdftotext", {open, "-"}).out.contains("Page 2 kept"));
    }

    // A page whose dictionary cannot be parsed keeps its place, as a blank page, in the document, with or
    // without a repair of the file, and so does one lost with the end of the file; the pages after it stay
    // where they were, in the saved copy too.
    void unreadablePageKeepsItsPlace_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("sound table") << "nesting";
        QTest::newRow("table repaired") << "nesting, table repaired";
        QTest::newRow("cut off with the end of the file") << "cut";
    }

    void unreadablePageKeepsItsPlace() {
        QFETCH(QString, damage);
        auto content = [](const QByteArray& words) {
            const QByteArray ops = "BT /Helvetica 14 Tf 20 150 Td (" + words + ") Tj ET";
            return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
        };
        const QByteArray page =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << "
            "/Helvetica << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents ";
        // The second page is object 4, or the last object, 9, which the file is cut before.
        const bool cut = damage == "cut";
        QByteArray bytes = fixtures::assemblePdf(
            {"<< /Type /Catalog /Pages 2 0 R >>",
             "<< /Type /Pages /Kids [3 0 R " + QByteArray(cut ? "9" : "4") + " 0 R 5 0 R] /Count 3 >>",
             page + "6 0 R >>",
             page + "7 0 R /Junk " + QByteArray(50000, '[') + QByteArray(50000, ']') + " >>",
             page + "8 0 R >>", content("Page one"), content("Page two"), content("Page three"),
             page + "7 0 R >>"});
        if (damage.endsWith("table repaired"))
            bytes.replace("xref", "xreg");
        if (cut)
            bytes.truncate(bytes.indexOf("\n9 0 obj") + 1);
        auto d = openOrFail(bytes);
        QCOMPARE(d->pageCount(), 3);
        QCOMPARE(d->unreadablePageCount(), 1);
        QVERIFY(d->pageText(0).value().contains("Page one"));
        QVERIFY(d->pageText(1).value().trimmed().isEmpty());
        QCOMPARE(d->geometry(1).value().mediaBox, QRectF(0, 0, 300, 200)); // as large as its neighbours
        QVERIFY(d->render(1, 1).ok());
        QVERIFY(d->pageText(2).value().contains("Page three"));

        const QString path = write("unreadable.pdf", d->save().value());
        QCOMPARE(run("pdfinfo", {path}).out.contains("Pages:           3"), true);
        const QByteArray text = run("pdftotext", {path, "-"}).out;
        QVERIFY(text.indexOf("Page one") < text.indexOf("Page three"));
    }

    // An object whose header is damaged, where the cross-reference places it, makes MuPDF repair the file the
    // first time it is read; read first by the save, it must not take what was edited before with it.
    void editsOutliveARepairTheFileNeeds() {
        QByteArray bytes = fixtures::makeTextPdf(3, "kept");
        const qsizetype content = bytes.lastIndexOf(" 0 obj\n<< /Length");
        QVERIFY(content > 0);
        bytes.replace(content, 7, " 0 objD"); // same length: every other object stays where it was
        auto d = openOrFail(bytes);
        QVERIFY(fixtures::addSquare(*d, 0));
        const auto saved = d->save();
        QVERIFY2(saved.ok(), saved.ok() ? "" : qPrintable(saved.error().message));
        auto reopened = openOrFail(saved.value());
        QCOMPARE(reopened->pageCount(), 3);
        QCOMPARE(reopened->annotations(0).value().size(), std::size_t(1));
        QCOMPARE(d->annotations(0).value().size(), std::size_t(1));
    }

    // A saved file packs its objects into object streams where the copy is not encrypted, which makes it
    // smaller than mutool's compressed rewrite, and every reader reads it as the document was: MuPDF,
    // poppler and qpdf, turned and cropped pages, text, links, and the password of a protected copy.
    void savedFileReadsEverywhere_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QString();
        QTest::newRow("protected") << QStringLiteral("pw");
    }

    void savedFileReadsEverywhere() {
        QFETCH(QString, password);
        constexpr int pages = 40;
        fixtures::DocSpec spec;
        for (int i = 0; i < pages; ++i) {
            fixtures::PageSpec page{QStringLiteral("Leaf %1 %2").arg(i + 1).arg(QString(kUniqueWord)),
                                    {0, 0, 612, 792},
                                    {},
                                    (i % 4) * 90,
                                    i % 5 == 0};
            if (i % 3 == 1)
                page.cropBox = QRectF(36, 48, 400, 500);
            if (i % 7 == 2)
                page.linkToPage = i / 2;
            spec.pages.append(page);
        }
        spec.withOutline = true;
        const QByteArray original = fixtures::makePdf(spec);
        auto d = openOrFail(original);
        if (!password.isEmpty()) {
            d = openOrFail(d->save(SaveOptions{SaveOptions::Encryption::Aes256, password, "owner"}).value());
            QVERIFY(d->authenticate(password));
        }
        QVERIFY(d->setInfoValue("Title", "Everywhere").ok()); // written anew, as after any edit
        const QByteArray saved = d->save().value();
        QVERIFY(d->verifyCopy(saved).ok()); // every page loaded from the packed objects
        const QString path = write("everywhere.pdf", saved);
        const QString originalPath = write("original.pdf", original);
        const QStringList popplerPassword =
            password.isEmpty() ? QStringList() : QStringList{"-upw", password};
        const QStringList mutoolPassword = password.isEmpty() ? QStringList() : QStringList{"-p", password};

        const QString cleaned = m_dir.filePath("cleaned.pdf");
        QCOMPARE(
            run("mutool", QStringList{"clean"} + mutoolPassword + QStringList{"-gz", path, cleaned}).exitCode,
            0);
        if (password.isEmpty()) {
            QVERIFY(saved.contains("/ObjStm"));
            qInfo("saved %lld bytes, mutool clean -gz %lld", saved.size(), QFileInfo(cleaned).size());
            QVERIFY(saved.size() < QFileInfo(cleaned).size());
        } else {
            QCOMPARE(run("qpdf", {"--requires-password", path}).exitCode, 0);
            QVERIFY(run("pdftotext", {path, "-"}).exitCode != 0);
        }
        QCOMPARE(run("qpdf", {"--check", "--password=" + password, path}).exitCode, 0);

        // Poppler sees every page with its size, turn and boxes, and its text, as in the original.
        auto pageLines = [&](const QString& file, const QStringList& extra) {
            QByteArrayList lines;
            const Run info =
                run("pdfinfo", extra + QStringList{"-f", "1", "-l", QString::number(pages), "-box", file});
            for (const QByteArray& line : info.out.split('\n'))
                if (line.startsWith("Page ") || line.startsWith("Pages:"))
                    lines.append(line);
            return lines;
        };
        const QByteArrayList expectedPages = pageLines(originalPath, {});
        QCOMPARE(expectedPages.size(), 1 + pages * 7);
        QCOMPARE(pageLines(path, popplerPassword), expectedPages);
        QCOMPARE(run("pdftotext", popplerPassword + QStringList{path, "-"}).out,
                 run("pdftotext", {originalPath, "-"}).out);

        // MuPDF's own tool reads the last page's text and every link.
        const Run lastPage =
            run("mutool", QStringList{"draw"} + mutoolPassword +
                              QStringList{"-F", "txt", "-o", "-", path, QString::number(pages)});
        QCOMPARE(lastPage.exitCode, 0);
        QVERIFY(lastPage.out.contains(QStringLiteral("Leaf %1 ").arg(pages).toUtf8() + kUniqueWord));
        auto reopened = openOrFail(saved);
        if (reopened->isLocked())
            QVERIFY(reopened->authenticate(password));
        QCOMPARE(reopened->pageCount(), pages);
        QCOMPARE(reopened->outline().size(), size_t(2));
        for (int i = 2; i < pages; i += 7)
            QCOMPARE(reopened->links(i).value().front().pageIndex, i / 2);
    }

    // A file that came with object streams is saved with object streams, so it does not grow; its
    // encryption stays.
    void objectStreamsAreKept_data() {
        QTest::addColumn<QStringList>("encryption");
        QTest::newRow("plain") << QStringList();
        QTest::newRow("AES 256") << QStringList{"--encrypt", "pw", "owner", "256", "--"};
    }

    void objectStreamsAreKept() {
        QFETCH(QStringList, encryption);
        fixtures::DocSpec spec;
        for (int i = 0; i < 300; ++i)
            spec.pages.append(fixtures::PageSpec{
                QStringLiteral("Page %1").arg(i + 1), {0, 0, 612, 792}, {}, 0, i % 3 == 0});
        spec.withOutline = true;
        const QString plain = write("plain.pdf", fixtures::makePdf(spec));
        const QString packed = m_dir.filePath("packed.pdf");
        QCOMPARE(run("qpdf", encryption + QStringList{"--object-streams=generate", plain, packed}).exitCode,
                 0);
        QFile file(packed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();

        auto d = openOrFail(original);
        if (d->isLocked())
            QVERIFY(d->authenticate("pw"));
        const QByteArray saved = d->save().value();
        qInfo("original %lld bytes, saved %lld bytes", original.size(), saved.size());
        QVERIFY(saved.contains("/ObjStm"));
        QVERIFY(saved.size() <= original.size() * 11 / 10);
        auto reopened = openOrFail(saved);
        QCOMPARE(reopened->isLocked(), !encryption.isEmpty());
        if (reopened->isLocked())
            QVERIFY(reopened->authenticate("pw"));
        QCOMPARE(reopened->pageCount(), 300);
        QCOMPARE(reopened->outline().size(), size_t(2));
        QCOMPARE(run("qpdf", {"--check", "--password=pw", write("saved.pdf", saved)}).exitCode, 0);
    }

    // A real manual packed into object streams at zlib's best level (by pdfTeX as shipped, or by qpdf with
    // a password) comes out no larger from a save that changed nothing, and reads as before in qpdf. Its
    // first pages packed by qpdf are a small file that a packing anew made some bytes larger: the file itself
    // is kept. A save after an edit writes the edit.
    void unchangedSaveOfAPackedManualDoesNotGrow_data() {
        QTest::addColumn<QStringList>("encryption");
        QTest::addColumn<QString>("pages");
        QTest::newRow("as shipped") << QStringList() << QString();
        QTest::newRow("AES 256") << QStringList{"--encrypt", "pw", "owner", "256", "--"} << QString();
        QTest::newRow("first pages") << QStringList() << "1-2";
        QTest::newRow("first pages, AES 256")
            << QStringList{"--encrypt", "pw", "owner", "256", "--"} << "1-2";
    }

    void unchangedSaveOfAPackedManualDoesNotGrow() {
        QFETCH(QStringList, encryption);
        QFETCH(QString, pages);
        QString path = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";
        if (!QFileInfo(path).isFile())
            QFAIL("libtasn1.pdf is needed (scripts/setup installs libtasn1-doc)");
        if (!encryption.isEmpty() || !pages.isEmpty()) {
            const QString packed = m_dir.filePath("repacked-manual.pdf");
            const QStringList input =
                pages.isEmpty() ? QStringList{path} : QStringList{"--empty", "--pages", path, pages, "--"};
            QCOMPARE(run("qpdf", encryption +
                                     QStringList{"--object-streams=generate", "--compression-level=9",
                                                 "--recompress-flate"} +
                                     input + QStringList{packed})
                         .exitCode,
                     0);
            path = packed;
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        QVERIFY(original.contains("/ObjStm"));
        auto d = openOrFail(original);
        if (d->isLocked())
            QVERIFY(d->authenticate("pw"));
        const QByteArray saved = d->save().value();
        qInfo("original %lld bytes, saved %lld bytes", original.size(), saved.size());
        QVERIFY(saved.size() <= original.size());
        auto reopened = openOrFail(saved);
        QCOMPARE(reopened->isLocked(), !encryption.isEmpty());
        QCOMPARE(run("qpdf", {"--check", "--password=pw", write("manual.pdf", saved)}).exitCode, 0);

        QVERIFY(d->setInfoValue("Title", "Edited").ok());
        auto edited = openOrFail(d->save().value());
        if (edited->isLocked())
            QVERIFY(edited->authenticate("pw"));
        QCOMPARE(edited->infoValue("Title"), QStringLiteral("Edited"));
    }

    // A document saved as it was read, from a file read without damage, is saved as that file, byte for byte
    // (its objects not packed anew), once the file passes the check; a protected one is written anew and
    // keeps its protection. An edit is written.
    void unchangedSaveIsTheFileItself() {
        const QByteArray original = fixtures::makeTextPdf(40, QString::fromLatin1(kUniqueWord));
        auto d = openOrFail(original);
        QCOMPARE(d->save().value(), original);
        QTemporaryDir dir;
        QSaveFile file(dir.filePath("same.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(d->saveInto(file).ok());
        QVERIFY(file.commit());
        QFile same(dir.filePath("same.pdf"));
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), original);

        const QByteArray protectedFile =
            d->save(SaveOptions{SaveOptions::Encryption::Aes256, "pw", "owner"}).value();
        auto locked = openOrFail(protectedFile);
        QVERIFY(locked->authenticate("pw"));
        const QByteArray again = locked->save().value();
        QVERIFY(again != protectedFile);
        QVERIFY(openOrFail(again)->isLocked());

        QVERIFY(d->setInfoValue("Title", "Edited").ok());
        const QByteArray edited = d->save().value();
        QVERIFY(edited != original);
        QCOMPARE(openOrFail(edited)->infoValue("Title"), QStringLiteral("Edited"));
    }

    // A trailer whose file identifier is no pair of strings: a copy written anew gets a sound one, so that no
    // reader warns of the copy; one it has without fault stays as it is.
    void copyOfAFileWithAMalformedIdentifierHasASoundOne_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("firstKept"); // the identifier's first string, which is sound, goes on
        QTest::newRow("a string") << QByteArray("(notanarray)") << false;
        QTest::newRow("numbers") << QByteArray("[1 2]") << false;
        QTest::newRow("empty") << QByteArray("[]") << false;
        QTest::newRow("one string") << QByteArray("[<0123456789abcdef>]") << true;
        QTest::newRow("a pair") << QByteArray("[<0123456789abcdef> <fedcba9876543210>]") << true;
    }

    void copyOfAFileWithAMalformedIdentifierHasASoundOne() {
        QFETCH(QByteArray, id);
        QFETCH(bool, firstKept);
        QByteArray file = fixtures::makeTextPdf(2, QString::fromLatin1(kUniqueWord));
        const qsizetype trailer = file.lastIndexOf("trailer");
        QVERIFY(trailer > 0);
        const qsizetype root = file.indexOf("/Root", trailer);
        QVERIFY(root > 0);
        file.insert(root, "/ID " + id + " ");
        QVERIFY(run("qpdf", {"--show-object=trailer", write("id-source.pdf", file)}).out.contains("/ID"));

        auto d = openOrFail(file);
        QVERIFY(d->setInfoValue("Title", "Edited").ok()); // written anew
        const QByteArray saved = d->save().value();
        const QString copy = write("id-copy.pdf", saved);
        QCOMPARE(run("qpdf", {"--check", copy}).exitCode, 0); // 3: warnings
        QCOMPARE(run("pdftotext", {copy, "-"}).out.count(kUniqueWord), 2);
        const QByteArray copyTrailer = run("qpdf", {"--show-object=trailer", copy}).out;
        QVERIFY2(QRegularExpression("/ID \\[ <[0-9a-f]+> <[0-9a-f]+> \\]")
                     .match(QString::fromLatin1(copyTrailer))
                     .hasMatch(),
                 copyTrailer.constData());
        QCOMPARE(copyTrailer.contains("<0123456789abcdef>"), firstKept);
    }

    // A file without pages opens in no reader: a document read from a file whose every page was taken out is
    // not written, whatever the encryption asked for, and putting a page back makes it savable again.
    void documentWithoutPagesIsNotSaved() {
        auto d = openOrFail(fixtures::makeTextPdf(2));
        const PageHandle second = d->removePage(1).value();
        const PageHandle first = d->removePage(0).value();
        for (const SaveOptions& options : {SaveOptions{}, SaveOptions{SaveOptions::Encryption::None, {}, {}},
                                           SaveOptions{SaveOptions::Encryption::Aes256, "pw", "pw"}}) {
            const auto saved = d->save(options);
            QVERIFY(!saved.ok());
            QVERIFY2(saved.error().message.contains("without pages"), qPrintable(saved.error().message));
        }
        QVERIFY(d->insertPage(first, 0).ok());
        const QString path = write("one page.pdf", d->save().value());
        QVERIFY(run("pdfinfo", {path}).out.contains("Pages:           1"));
        QVERIFY(d->insertPage(second, 1).ok());
        QCOMPARE(openOrFail(d->save().value())->pageCount(), 2);
    }

    // Saving into a file, as the application saves through a QSaveFile, writes the checked copy a save into
    // memory makes, packed or encrypted anew, and leaves nothing else in the folder: not the scratch file
    // beside it that MuPDF writes an encrypted copy of a packed file into, for qpdf to pack.
    void savingIntoAFileLeavesOnlyTheCheckedCopy_data() {
        QTest::addColumn<QByteArray>("original");
        QTest::addColumn<int>("encryption");
        QTest::addColumn<bool>("packedCopy");
        const QByteArray plain = fixtures::makeTextPdf(3, QString::fromLatin1(kUniqueWord));
        QTest::newRow("packed") << fixtures::makeTextPdf(40, QString::fromLatin1(kUniqueWord))
                                << int(SaveOptions::Encryption::Keep) << true;
        QTest::newRow("encrypted anew") << plain << int(SaveOptions::Encryption::Aes256) << false;
        const QString packed = m_dir.filePath("came-packed.pdf");
        QCOMPARE(run("qpdf", {"--object-streams=generate", write("came-plain.pdf", plain), packed}).exitCode,
                 0);
        QFile file(packed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.contains("/ObjStm"));
        QTest::newRow("came packed, encrypted anew") << bytes << int(SaveOptions::Encryption::Aes256) << true;
    }
    void savingIntoAFileLeavesOnlyTheCheckedCopy() {
        QFETCH(QByteArray, original);
        QFETCH(int, encryption);
        QFETCH(bool, packedCopy);
        const SaveOptions options{SaveOptions::Encryption(encryption), "pw", "pw"};
        QTemporaryDir dir;
        const QString path = dir.filePath("saved.pdf");
        auto d = openOrFail(original);
        QVERIFY(d->setInfoValue("Title", "Saved").ok()); // written anew, as after any edit
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(d->saveInto(file, options).ok());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        QVERIFY(file.commit());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"saved.pdf"});
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QCOMPARE(bytes.contains("/ObjStm"), packedCopy);
        QVERIFY(d->verifyCopy(bytes, options).ok());
        auto reopened = openOrFail(bytes);
        QVERIFY(!reopened->isLocked() || reopened->authenticate("pw"));
        QCOMPARE(reopened->pageCount(), d->pageCount());
        QVERIFY(run("pdftotext", {"-upw", "pw", path, "-"}).out.contains(kUniqueWord));
    }

    // A page past where MuPDF's repair of the file stops (a hex string left open in the page before it, a
    // stray token in its own dictionary), which qpdf and poppler read, words and all: the save is refused,
    // naming the page, rather than writing a copy without it.
    void pagePastTheRepairIsNotDropped() {
        QByteArray bytes = fixtures::makeTextPdf(5, "mutant");
        bytes.replace(bytes.indexOf("/Font << /F1", bytes.indexOf("\n11 0 obj")), 12, "/Font [< /F1");
        bytes.replace("/Contents 12 0 R", "/Contents 12 0 R 1K");
        bytes.replace("startxref", "startxreg");
        const QString path = write("past the repair.pdf", bytes);
        QVERIFY(run("pdftotext", {"-f", "5", "-l", "5", path, "-"}).out.contains("Page 5 mutant"));
        QCOMPARE(run("qpdf", {"--show-npages", path}).out.trimmed(), QByteArray("5"));
        const auto saved = openOrFail(bytes)->save();
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error().message.startsWith("Page 5 of the file"), qPrintable(saved.error().message));
    }

    // The cross-reference marks the font of every page free while the file holds it: the save finds it by
    // its header, as poppler's repair does, and every page of the copy still has it.
    void fontMarkedFreeIsFoundAndKept() {
        const QByteArray bytes = fixtures::damagedFile("freed font", m_dir.path());
        const QString original = write("freed font.pdf", bytes);
        auto d = openOrFail(bytes);
        QVERIFY(fixtures::addSquare(*d, 0));
        const auto saved = d->save();
        QVERIFY2(saved.ok(), saved.ok() ? "" : qPrintable(saved.error().message));
        const QString copy = write("freed font copy.pdf", saved.value());
        for (const QString& page : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
            QVERIFY(run("pdffonts", {"-f", page, "-l", page, original}).out.contains("Helvetica"));
            QVERIFY2(run("pdffonts", {"-f", page, "-l", page, copy}).out.contains("Helvetica"),
                     qPrintable("page " + page));
        }
    }

    // Page trees that repeat or loop, as poppler and MuPDF show them: a page listed twice is shown twice, a
    // node listed twice shows its pages twice, inheriting from it both times, and a node that lists the node
    // above it is walked once. Drawn on one showing and saved, the copy shows the same pages to every reader
    // in a sound tree, each with its words, fonts, pictures and rotation, and the note on that showing alone.
    void repeatedKidsAreShownAsOtherReadersShowThem_data() {
        QTest::addColumn<QList<QByteArray>>("tree");  // the catalog 1, the root 2 and whatever nodes follow 9
        QTest::addColumn<QList<QByteArray>>("shown"); // the words of each page shown
        QTest::addColumn<QList<int>>("rotations");
        QTest::addColumn<int>("drawnOn");
        auto page = [](int parent, int contents) {
            return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /Contents " +
                   QByteArray::number(contents) + " 0 R >>";
        };
        const QByteArray resources = "/MediaBox [0 0 300 200] /Resources << /Font << /F1 9 0 R >> >>";
        QTest::newRow("page listed twice")
            << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R 4 0 R 4 0 R 5 0 R] /Count 4 " + resources +
                                     " >>",
                                 page(2, 6), page(2, 7), page(2, 8)}
            << QList<QByteArray>{"Page one", "Page two", "Page two", "Page three"} << QList<int>{0, 0, 0, 0}
            << 2;
        QTest::newRow("node listed twice, its pages inheriting")
            << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R 10 0 R 10 0 R] /Count 5 " + resources + " >>",
                                 page(2, 6), page(10, 7), page(10, 8),
                                 "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /Rotate 90 >>"}
            << QList<QByteArray>{"Page one", "Page two", "Page three", "Page two", "Page three"}
            << QList<int>{0, 90, 90, 90, 90} << 3;
        QTest::newRow("nodes listing each other after page one")
            << QList<QByteArray>{"<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 3 " + resources + " >>",
                                 page(2, 6),
                                 page(10, 7),
                                 page(11, 8),
                                 "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 11 0 R] /Count 2 >>",
                                 "<< /Type /Pages /Parent 10 0 R /Kids [5 0 R 10 0 R] /Count 1 >>"}
            << QList<QByteArray>{"Page one", "Page two", "Page three"} << QList<int>{0, 0, 0} << 1;
    }

    void repeatedKidsAreShownAsOtherReadersShowThem() {
        QFETCH(QList<QByteArray>, tree);
        QFETCH(QList<QByteArray>, shown);
        QFETCH(QList<int>, rotations);
        QFETCH(int, drawnOn);
        auto content = [](const QByteArray& words, const QByteArray& more = {}) {
            const QByteArray ops = "BT /F1 14 Tf 20 150 Td (" + words + ") Tj ET" + more;
            return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
        };
        // Page two (object 4) has resources of its own, unlike what the tree hands down: its font and its
        // picture, which the object after the tree holds; and a note of its own, the last object, which each
        // showing has.
        const int picture = 10 + int(tree.size()) - 4;
        tree[2].replace("/Contents 7 0 R",
                        "/Contents 7 0 R /Annots [" + QByteArray::number(picture + 1) +
                            " 0 R] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                            "/Courier >> >> /XObject << /Im1 " +
                            QByteArray::number(picture) + " 0 R >> >>");
        QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
        objects << tree.mid(0, 4) << content("Page one")
                << content("Page two", " q 40 0 0 40 200 20 cm /Im1 Do Q") << content("Page three")
                << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" << tree.mid(4)
                << "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8 /Length 4 >>\nstream\n\x10\xf0\xf0\x10\nendstream"
                << "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /P 4 0 R >>";
        QCOMPARE(objects.size(), picture + 1);
        const QByteArray bytes = fixtures::assemblePdf(objects);
        const QString original = write("tree.pdf", bytes);
        const int count = int(shown.size());
        // The words of each page as poppler and MuPDF read them, as many pages as each finds.
        auto wordsOf = [](const QString& path) {
            QByteArrayList poppler = run("pdftotext", {path, "-"}).out.split('\f');
            poppler.removeLast(); // what follows the last page's form feed
            QByteArrayList mupdf;
            const int pages = int(run("mutool", {"pages", path}).out.count("<page "));
            for (int i = 1; i <= pages; ++i)
                mupdf << run("mutool", {"draw", "-F", "txt", "-o", "-", path, QString::number(i)}).out;
            return std::pair{poppler, mupdf};
        };
        auto sameWords = [&](const QByteArrayList& pages) {
            return pages.size() == count && std::equal(pages.begin(), pages.end(), shown.begin(),
                                                       [](const QByteArray& page, const QByteArray& words) {
                                                           return page.contains(words);
                                                       });
        };
        const auto [popplerShows, mupdfShows] = wordsOf(original);
        QVERIFY2(sameWords(popplerShows) && sameWords(mupdfShows), "the other readers show these pages");

        auto d = openOrFail(bytes);
        QCOMPARE(d->pageCount(), count);
        QVERIFY(fixtures::addSquare(*d, drawnOn));
        auto notesOn = [&](const Document& document) {
            QList<int> notes;
            for (int i = 0; i < document.pageCount(); ++i)
                notes << int(document.annotations(i).value().size());
            return notes;
        };
        QList<int> drawn;
        for (const QByteArray& words : shown)
            drawn << (words == "Page two" ? 1 : 0);
        drawn[drawnOn] += 1;
        QCOMPARE(notesOn(*d), drawn);
        const auto saved = d->save();
        QVERIFY2(saved.ok(), saved.ok() ? "" : qPrintable(saved.error().message));
        const QString copy = write("tree copy.pdf", saved.value());
        QCOMPARE(run("qpdf", {"--check", copy}).exitCode, 0);
        QCOMPARE(run("qpdf", {"--show-npages", copy}).out.trimmed(), QByteArray::number(count));
        const auto [popplerReads, mupdfReads] = wordsOf(copy);
        QVERIFY2(sameWords(popplerReads), popplerReads.join('|').constData());
        QVERIFY2(sameWords(mupdfReads), mupdfReads.join('|').constData());
        QCOMPARE(notesOn(*openOrFail(saved.value())), drawn);
        const QString info =
            QString::fromUtf8(run("pdfinfo", {"-f", "1", "-l", QString::number(count), copy}).out);
        for (int i = 0; i < count; ++i)
            QVERIFY2(info.contains(QRegularExpression(
                         QStringLiteral("Page\\s+%1 rot:\\s+%2\\b").arg(i + 1).arg(rotations[i]))),
                     qPrintable(info));
        // Each page draws with what it drew with in the file: page two with its own font and picture, the
        // others with what they inherit.
        for (int i = 0; i < count; ++i) {
            const QString page = QString::number(i + 1);
            const QByteArray fonts = run("pdffonts", {"-f", page, "-l", page, copy}).out;
            const bool own = shown[i] == "Page two";
            QVERIFY2(fonts.contains("Courier") == own && fonts.contains("Helvetica") == !own,
                     qPrintable(QString("page %1: %2").arg(page, fonts)));
            // Two lines of heading, then one line per picture.
            const QByteArray pictures = run("pdfimages", {"-list", "-f", page, "-l", page, copy}).out;
            QCOMPARE(pictures.trimmed().count('\n') - 1, own ? 1 : 0);
        }
    }

    // A page listed twice whose form fields every reader shows on both showings, the one /Annots array
    // serving both: the document shows them there too, filled in on either, and so does the copy, with the
    // same widget objects on both pages (one value per field, a field's kids whole) and the form's field list
    // as it was.
    void fieldsOfAPageListedTwiceAreOnBothShowings() {
        auto appearance = [](const QByteArray& words) {
            const QByteArray ops = "/Tx BMC BT /Helv 12 Tf 0 g 2 12 Td (" + words + ") Tj ET EMC";
            return "<< /Type /XObject /Subtype /Form /BBox [0 0 180 30] /Resources << /Font << /Helv 8 0 R "
                   ">> "
                   ">> /Length " +
                   QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
        };
        auto words = [](const QByteArray& text) {
            const QByteArray ops = "BT /Helv 14 Tf 20 170 Td (" + text + ") Tj ET";
            return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
        };
        // Page two (4) holds a field that is its own widget (9) and the widget (11) of a field of its own
        // (10), beside a note; it is listed twice.
        const QByteArray widget = " /Type /Annot /Subtype /Widget /F 4 /DA (/Helv 12 Tf 0 g) /P 4 0 R";
        const QByteArray bytes = fixtures::assemblePdf(
            {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R 10 0 R] /DA (/Helv 12 Tf 0 g) "
             "/DR << /Font << /Helv 8 0 R >> >> >> >>",
             "<< /Type /Pages /Kids [3 0 R 4 0 R 4 0 R 5 0 R] /Count 4 /MediaBox [0 0 300 200] "
             "/Resources << /Font << /Helv 8 0 R >> >> >>",
             "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
             "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [9 0 R 14 0 R 11 0 R] >>",
             "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>", words("Page one"), words("Page two"),
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
             "<<" + widget +
                 " /FT /Tx /T (name) /V (Wombatname) /Rect [20 100 200 130] /AP << /N 12 0 R >> >>",
             "<< /FT /Tx /T (city) /V (Quokkacity) /Kids [11 0 R] >>",
             "<<" + widget + " /Parent 10 0 R /Rect [20 40 200 70] /AP << /N 13 0 R >> >>",
             appearance("Wombatname"), appearance("Quokkacity"),
             "<< /Type /Annot /Subtype /Square /Rect [250 10 280 40] /P 4 0 R >>"});
        // Poppler and MuPDF read four pages, and both showings of page two show the field named "name" with
        // `name` in it beside the city.
        auto checkShowings = [](const QString& path, const QByteArray& name) {
            QByteArrayList poppler = run("pdftotext", {path, "-"}).out.split('\f');
            poppler.removeLast();
            QByteArrayList mupdf;
            for (int i = 1; i <= 4; ++i)
                mupdf << run("mutool", {"draw", "-F", "txt", "-o", "-", path, QString::number(i)}).out;
            for (const QByteArrayList& pages : {poppler, mupdf}) {
                QCOMPARE(pages.size(), 4);
                for (int i : {1, 2})
                    QVERIFY2(pages[i].contains(name) && pages[i].contains("Quokkacity"),
                             pages[i].constData());
            }
        };
        // Per field (its full name and value), the pages qpdf finds its widget on.
        auto fieldsOf = [](const QString& path) {
            const QJsonArray fields =
                QJsonDocument::fromJson(run("qpdf", {"--json", "--json-key=acroform", path}).out)
                    .object()["acroform"]
                    .toObject()["fields"]
                    .toArray();
            std::map<QString, QList<int>> pages;
            QSet<QString> widgets;
            for (const QJsonValue& field : fields) {
                pages[field["fullname"].toString() + "=" + field["value"].toString()]
                    << field["pageposfrom1"].toInt();
                widgets << field["annotation"]["object"].toString();
            }
            return std::pair{pages, int(widgets.size())};
        };
        const QString original = write("field twice.pdf", bytes);
        checkShowings(original, "Wombatname");
        if (QTest::currentTestFailed())
            return;
        const std::map<QString, QList<int>> fieldsInFile{{"name=u:Wombatname", {2, 3}},
                                                         {"city=u:Quokkacity", {2, 3}}};
        QCOMPARE(fieldsOf(original), std::pair(fieldsInFile, 2));

        auto d = openOrFail(bytes);
        QCOMPARE(d->pageCount(), 4);
        const QStringList fieldNames = d->fieldNames();
        auto widgetsOn = [&](int page) {
            QStringList found;
            const auto widgets = d->formWidgets(page);
            for (const FormWidget& w : widgets.value())
                found << QString("%1 %2=%3").arg(w.handle.objectNumber()).arg(w.name, w.value);
            return found;
        };
        QCOMPARE(widgetsOn(1), (QStringList{"9 name=Wombatname", "11 city=Quokkacity"}));
        QCOMPARE(widgetsOn(2), widgetsOn(1));
        QCOMPARE(d->annotations(2).value().size(), d->annotations(1).value().size());
        // Typed on the second showing, the value is the field's, shown on the first: both draw alike.
        const QImage before = d->render(1, 1.0).value();
        QCOMPARE(d->render(2, 1.0).value(), before);
        const AnnotationHandle name = d->formWidgets(2).value().front().handle;
        QVERIFY(d->setTextFieldValue(2, name, "Numbatname").ok());
        QCOMPARE(widgetsOn(1), (QStringList{"9 name=Numbatname", "11 city=Quokkacity"}));
        const QImage typed = d->render(1, 1.0).value();
        QVERIFY(typed != before);
        QCOMPARE(d->render(2, 1.0).value(), typed);

        const auto saved = d->save();
        QVERIFY2(saved.ok(), saved.ok() ? "" : qPrintable(saved.error().message));
        const QString copy = write("field twice copy.pdf", saved.value());
        QCOMPARE(run("qpdf", {"--check", copy}).exitCode, 0);
        checkShowings(copy, "Numbatname");
        if (QTest::currentTestFailed())
            return;
        const std::map<QString, QList<int>> fieldsInCopy{{"name=u:Numbatname", {2, 3}},
                                                         {"city=u:Quokkacity", {2, 3}}};
        QCOMPARE(fieldsOf(copy), std::pair(fieldsInCopy, 2));
        QCOMPARE(openOrFail(saved.value())->fieldNames(), fieldNames);
    }

    // A copy that MuPDF reads with the document's pages while qpdf reads one more (a page listed again past
    // the count its root claims, which MuPDF leaves out and qpdf's walk of the tree takes) is refused where
    // the file's reading shows damage, as qpdf then reads the copy too.
    void copyWithAPageMoreForOtherReadersIsRefused() {
        auto file = [](const QByteArray& kids, int count) {
            QList<QByteArray> objects{
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) +
                    " /MediaBox [0 0 300 200] /Resources << /Font << /F1 << /Type /Font "
                    "/Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"};
            for (int i = 0; i < 3; ++i)
                objects << "<< /Type /Page /Parent 2 0 R /Contents " + QByteArray::number(6 + i) + " 0 R >>";
            for (int i = 0; i < 3; ++i) {
                const QByteArray ops =
                    "BT /F1 14 Tf 20 150 Td (Leaf " + QByteArray::number(i + 1) + ") Tj ET";
                objects << "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops +
                               "\nendstream";
            }
            return fixtures::assemblePdf(objects);
        };
        // The file's cross-reference is lost: MuPDF's reading of it is a repair.
        auto d = openOrFail(file("3 0 R 4 0 R 5 0 R", 3).replace("startxref", "startxreg"));
        QCOMPARE(d->pageCount(), 3);
        QVERIFY2(d->verifyCopy(file("3 0 R 4 0 R 5 0 R", 3)).ok(), "the copy as it should be");
        const QByteArray more = file("3 0 R 4 0 R 5 0 R 5 0 R", 3);
        QCOMPARE(openOrFail(more)->pageCount(), 3);
        const QByteArray pages =
            run("qpdf", {"--json", "--json-key=pages", write("page more.pdf", more)}).out;
        QCOMPARE(pages.count("\"object\""), 4);
        const Status verified = d->verifyCopy(more);
        QVERIFY(!verified.ok());
        QCOMPARE(verified.error().message,
                 QStringLiteral("Other readers find 4 pages in the saved copy instead of 3."));
    }

    void lockedDocumentDoesNotSave() {
        auto plain = openOrFail(fixtures::makeTextPdf(1));
        auto locked =
            openOrFail(plain->save(SaveOptions{SaveOptions::Encryption::Aes256, "pw", "pw"}).value());
        auto result = locked->save();
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, Error::Kind::NeedsPassword);
    }
};

QTEST_GUILESS_MAIN(TestPdfSave)
#include "test_pdf_save.moc"
