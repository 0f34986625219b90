// Packing a written file into object streams as its bytes come: the same packed file however the write is
// cut into pieces, one that opens with every page and word, unfiltered streams compressed where that pays,
// and nothing packed where the bytes are not laid out as a fresh write lays out a file. Each written object
// ends where its tokens say, however the bytes that have come so far cut it.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfObjectStreamPacking.h"
#include "pdf/PdfWrittenObjectScan.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <optional>

using namespace zepla::pdf;

namespace {

// Pages enough for two object streams. Packed as a large file, the first is compressed where the bytes are
// taken, and the last, once the packing has gone to a thread of its own, into a file beside the target until
// the end; as a small file, both where the bytes are taken.
constexpr int kPages = 450;
// What the packer is told the document numbers: more objects than the written file has makes it pack that
// file on a thread of its own, as a large file, and no more as a small file.
constexpr std::size_t kAsLarge = 100000, kAsSmall = 1;

QByteArray contentStream(const QByteArray& data) {
    return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A written file of `kPages` pages. Their dictionaries hold strings with what ends an object or starts a
// stream in them, escaped parentheses and brackets; their content streams hold "endobj" and "endstream"
// lines inside their data, and one stream is empty.
QByteArray writtenFile(const QByteArray& lengthOfFirst = {}) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (int i = 0; i < kPages; ++i) {
        const int page = 3 + 2 * i, content = page + 1;
        kids += QByteArray::number(page) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F << "
                       "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents " +
                       QByteArray::number(content) +
                       " 0 R /Note (a \\) endobj\nstream\n[ <<) /Hex <656e646f626a> >>");
        const QByteArray words =
            "BT /F 12 Tf 20 150 Td (Page " + QByteArray::number(i + 1) + " endobj) Tj ET";
        objects.append(contentStream(i == 1 ? QByteArray() : words + "\n% endobj\nendstream\n" + words));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(kPages) + " >>";
    if (!lengthOfFirst.isEmpty())
        objects[3].replace("/Length ", "/Length " + lengthOfFirst + " %");
    return fixtures::assemblePdf(objects);
}

// `written` handed to a packer told of `objects` in pieces of `piece` bytes, the write having ended whole or
// not; what the packer made of it, or nothing when it did not pack it.
std::optional<QByteArray> packed(const QByteArray& written, qsizetype piece, bool whole = true,
                                 std::size_t objects = kAsLarge) {
    QTemporaryFile target;
    if (!target.open())
        return std::nullopt;
    bool done = false;
    {
        ObjectStreamPacker packer(target, {}, objects);
        for (qsizetype at = 0; at < written.size(); at += piece)
            packer.take(QByteArrayView(written).sliced(at, std::min(piece, written.size() - at)));
        packer.end(whole);
        done = packer.packed();
    }
    if (!done || !target.flush() || !target.seek(0))
        return std::nullopt;
    return target.readAll();
}

// `written` with the cross-reference entry of object `number` moved by `by` bytes and of type `type`.
QByteArray withEntry(const QByteArray& written, int number, qint64 by, char type = 'n') {
    const qsizetype table = written.lastIndexOf("\nxref\n") + 1;
    const qsizetype entry = written.indexOf('\n', written.indexOf('\n', table) + 1) + 1 + 20 * number;
    const qint64 offset = written.mid(entry, 10).toLongLong() + by;
    return QByteArray(written)
        .replace(entry, 10, QByteArray::number(offset).rightJustified(10, '0'))
        .replace(entry + 17, 1, QByteArray(1, type));
}

} // namespace

class TestObjectStreamPacking : public QObject {
    Q_OBJECT

private slots:
    void packsAlikeHoweverTheWriteIsCut() {
        const QByteArray written = writtenFile();
        const std::optional<QByteArray> whole = packed(written, written.size());
        QVERIFY(whole);
        QCOMPARE(whole->count("/Type/ObjStm"), 2);
        QVERIFY(!whole->contains("/Note"));
        QVERIFY(whole->size() < written.size());
        for (const std::size_t objects : {kAsLarge, kAsSmall})
            for (const qsizetype piece :
                 std::initializer_list<qsizetype>{1, 2, 7, 100, 4096, written.size()}) {
                const std::optional<QByteArray> cut = packed(written, piece, true, objects);
                QVERIFY2(cut && *cut == *whole,
                         qPrintable(QString("pieces of %1 bytes, packed as a %2 file")
                                        .arg(piece)
                                        .arg(objects == kAsSmall ? "small" : "large")));
            }

        // Every page opens with its words, and the strings that looked like the ends of objects are whole.
        auto document = Document::open(*whole);
        QVERIFY(document);
        QCOMPARE(document.value()->pageCount(), kPages);
        for (const int page : {0, 2, kPages - 1}) {
            const auto text = document.value()->pageText(page);
            QVERIFY(text);
            QVERIFY2(text.value().contains(QString("Page %1 endobj").arg(page + 1)),
                     qPrintable(text.value()));
        }
        // qpdf finds every object where the cross-reference stream places it, with nothing to repair.
        QTemporaryDir dir;
        const ToolRun check =
            runTool("qpdf", {"--check", writeTestBytes(dir.filePath("packed.pdf"), *whole)});
        QVERIFY2(check.exitCode == 0, check.report.constData());
        QCOMPARE(
            fixtures::inflatedStreams(*whole).count("/Note (a \\) endobj\nstream\n[ <<) /Hex <656e646f626a>"),
            kPages);
    }

    // A stream written unfiltered is compressed where it shrinks enough to pay for the time; one that barely
    // shrinks, or that has a filter or filter parameters, comes out as it was written.
    void unfilteredStreamsAreCompressedWherePays() {
        QByteArray words;
        for (int line = 1; line <= 400; ++line)
            words += "BT /F 12 Tf 20 " + QByteArray::number(line % 180 + 10) + " Td (Line " +
                     QByteArray::number(line) + ") Tj ET\n";
        // Noise that shrinks by a few hundredths at most, as the encrypted part of a Type 1 font: long enough
        // to be judged by a sample, and short.
        auto noise = [seed = quint32(12345)](qsizetype size) mutable {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char& byte : bytes)
                byte = char(((seed = seed * 1103515245u + 12345u) >> 16) % 224);
            return bytes;
        };
        const QList<QByteArray> kept{
            contentStream(noise(64 * 1024)),
            contentStream(noise(200)),
            "<< /Length " + QByteArray::number(qCompress(words).size() - 4) +
                " /Filter /FlateDecode >>\nstream\n" + qCompress(words).mid(4) + "\nendstream",
            "<< /Length " + QByteArray::number(words.size()) + " /DecodeParms << /Columns 4 >> >>\nstream\n" +
                words + "\nendstream",
        };
        // A Type 1 font as TeX's are embedded: clear text, an encrypted part of noise and zeros to end it. It
        // is compressed, its encrypted part stored as it is.
        QByteArray clearText;
        for (int glyph = 0; glyph < 60; ++glyph)
            clearText +=
                "dup " + QByteArray::number(glyph) + " /glyph" + QByteArray::number(glyph) + " put\n";
        const QByteArray encrypted = noise(20000), zeros = QByteArray(512, '0') + "\ncleartomark\n";
        const QByteArray font = clearText + encrypted + zeros;
        QList<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R /Kept [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << "
            "/F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents 4 0 R >>",
            contentStream(words)};
        objects += kept;
        objects += "<< /Length " + QByteArray::number(font.size()) + " /Length1 " +
                   QByteArray::number(clearText.size()) + " /Length2 " +
                   QByteArray::number(encrypted.size()) + " /Length3 " + QByteArray::number(zeros.size()) +
                   " >>\nstream\n" + font + "\nendstream";
        const QByteArray written = fixtures::assemblePdf(objects);

        const std::optional<QByteArray> whole = packed(written, written.size());
        QVERIFY(whole);
        // The page's content is compressed; the same words under filter parameters are not.
        QCOMPARE(whole->count(words), 1);
        for (const QByteArray& stream : kept)
            QVERIFY(whole->contains(stream));
        QVERIFY(!whole->contains(clearText));
        QVERIFY(whole->contains(encrypted));
        QVERIFY(fixtures::inflatedStreams(*whole).contains(font));
        QVERIFY(whole->size() < written.size() - clearText.size() / 2);
        for (const std::size_t objects : {kAsLarge, kAsSmall})
            for (const qsizetype piece : std::initializer_list<qsizetype>{1, 7, 4096, written.size()})
                QVERIFY2(packed(written, piece, true, objects) == whole,
                         qPrintable(QString("pieces of %1 bytes").arg(piece)));

        auto document = Document::open(*whole);
        QVERIFY(document);
        const auto text = document.value()->pageText(0);
        QVERIFY(text);
        QVERIFY2(text.value().contains("Line 400"), qPrintable(text.value()));
        QTemporaryDir dir;
        const ToolRun check =
            runTool("qpdf", {"--check", writeTestBytes(dir.filePath("packed.pdf"), *whole)});
        QVERIFY2(check.exitCode == 0, check.report.constData());
    }

    // The end of each object is where its tokens put it, not the first "endobj" its bytes hold: not in a
    // string, a comment, a name or a longer word, nor inside a dictionary or array. Bytes cut anywhere
    // before that end are not yet an object.
    void writtenObjectsEndWhereTheirTokensSay_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("body"); // an object's, or a stream's dictionary
        QTest::addColumn<qint64>("length");
        using Kind = ScannedObject::Kind;
        const int object = int(Kind::Object), stream = int(Kind::Stream), bad = int(Kind::Bad);
        QTest::addRow("a dictionary") << QByteArray("3 0 obj\n<</D[12 0 R/XYZ 72 708.6 null]>>\nendobj\n")
                                      << object << QByteArray("<</D[12 0 R/XYZ 72 708.6 null]>>") << -1ll;
        QTest::addRow("strings that hold the keywords")
            << QByteArray("14 0 obj\n<</S/GoTo/D(a\\) endobj (b\\\\) stream\n[<<)/T(()endobj)>>\nendobj\n")
            << object << QByteArray("<</S/GoTo/D(a\\) endobj (b\\\\) stream\n[<<)/T(()endobj)>>") << -1ll;
        QTest::addRow("a string alone") << QByteArray("4 0 obj\n(a\\) endobj )\nendobj\n") << object
                                        << QByteArray("(a\\) endobj )") << -1ll;
        QTest::addRow("names and words that hold it")
            << QByteArray("5 0 obj\n<</endobj/Xendobj/A endobjs>>endobj\n") << object
            << QByteArray("<</endobj/Xendobj/A endobjs>>") << -1ll;
        QTest::addRow("a name and a longer word alone") << QByteArray("10 0 obj\n/endobj endobjs\nendobj\n")
                                                        << object << QByteArray("/endobj endobjs") << -1ll;
        QTest::addRow("a string in hex")
            << QByteArray("5 0 obj\n<FEFF0067>endobj ") << object << QByteArray("<FEFF0067>") << -1ll;
        QTest::addRow("a comment that holds it") << QByteArray("6 1 obj\n<</A 1 % endobj\n>>\nendobj\n")
                                                 << object << QByteArray("<</A 1 % endobj\n>>") << -1ll;
        QTest::addRow("the keyword inside an array")
            << QByteArray("7 0 obj\n[1 endobj 2]\nendobj\n") << object << QByteArray("[1 endobj 2]") << -1ll;
        QTest::addRow("no space after obj")
            << QByteArray("8 0 obj<<>>endobj\n") << object << QByteArray("<<>>") << -1ll;
        QTest::addRow("a stream") << QByteArray(
                                         "9 0 obj\n<</Length 5/D(endobj)>>\nstream\nendobj\nendstream\n")
                                  << stream << QByteArray("<</Length 5/D(endobj)>>") << 5ll;
        QTest::addRow("a stream whose length is a reference")
            << QByteArray("9 0 obj\n<</Length 10 0 R>>stream\r\nab") << stream
            << QByteArray("<</Length 10 0 R>>") << -1ll;
        QTest::addRow("a dictionary closed twice")
            << QByteArray("3 0 obj\n<</A 1>>>>\nendobj\n") << bad << QByteArray() << -1ll;
        QTest::addRow("an array closed first")
            << QByteArray("3 0 obj\n]\nendobj\n") << bad << QByteArray() << -1ll;
        QTest::addRow("object number 0")
            << QByteArray("0 0 obj\n<<>>\nendobj\n") << bad << QByteArray() << -1ll;
        QTest::addRow("not obj") << QByteArray("4 0 obx\n<<>>\nendobj\n") << bad << QByteArray() << -1ll;
    }
    void writtenObjectsEndWhereTheirTokensSay() {
        QFETCH(QByteArray, object);
        QFETCH(int, kind);
        QFETCH(QByteArray, body);
        QFETCH(qint64, length);
        const ScannedObject scanned = scanWrittenObject(object);
        QCOMPARE(int(scanned.kind), kind);
        if (scanned.kind == ScannedObject::Kind::Bad)
            return;
        QCOMPARE(object.sliced(scanned.bodyBegin, scanned.bodyEnd - scanned.bodyBegin).trimmed(), body);
        QCOMPARE(scanned.length, length);
        const QByteArray ending = scanned.kind == ScannedObject::Kind::Object ? "endobj" : "stream";
        QCOMPARE(object.mid(scanned.bodyEnd, 6), ending);
        QVERIFY(scanned.kind == ScannedObject::Kind::Stream ? object.at(scanned.end - 1) == '\n'
                                                            : scanned.end == scanned.bodyEnd + 6);
        // A keyword that ends the bytes may be the start of a longer word.
        const qsizetype cuts = scanned.kind == ScannedObject::Kind::Object ? scanned.end : scanned.end - 1;
        for (qsizetype cut = 0; cut <= cuts; ++cut)
            QVERIFY2(scanWrittenObject(QByteArrayView(object).first(cut)).kind == ScannedObject::Kind::More,
                     qPrintable(QString("cut after %1 bytes").arg(cut)));
    }

    void bytesNotLaidOutAsAFreshWriteAreNotPacked_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("whole");
        const QByteArray written = writtenFile();
        QTest::addRow("an object the table places elsewhere") << withEntry(written, 5, 1) << true;
        QTest::addRow("an object the table does not place") << withEntry(written, 5, 0, 'f') << true;
        QTest::addRow("a stream whose length is a reference") << writtenFile("82 0 R") << true;
        QTest::addRow("a stream whose data runs past its length") << writtenFile("20") << true;
        QTest::addRow("a write cut short") << written.left(written.size() - 40) << true;
        QTest::addRow("a write that failed") << written << false;
        QTest::addRow("an encrypted file")
            << QByteArray(written).replace("trailer\n<<", "trailer\n<< /Encrypt 1 0 R") << true;
        QTest::addRow("a file that extends another")
            << QByteArray(written).replace("trailer\n<<", "trailer\n<< /Prev 9") << true;
    }
    void bytesNotLaidOutAsAFreshWriteAreNotPacked() {
        QFETCH(QByteArray, written);
        QFETCH(bool, whole);
        for (const std::size_t objects : {kAsLarge, kAsSmall}) {
            QVERIFY(!packed(written, 64 * 1024, whole, objects));
            QVERIFY(!packed(written, 5, whole, objects));
        }
    }
};

QTEST_GUILESS_MAIN(TestObjectStreamPacking)
#include "test_object_stream_packing.moc"
