#include "DamagedFiles.h"

#include "ExternalTool.h"
#include "PdfFixtures.h"

#include <QRegularExpression>

namespace fixtures {

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray contentStream(int page) {
    const QByteArray ops =
        "BT /F1 14 Tf 20 150 Td (Words of page " + QByteArray::number(page) + " here) Tj ET 10 10 50 50 re f";
    return "<< /Length " + QByteArray::number(ops.size()) + " >>\nstream\n" + ops + "\nendstream";
}

QByteArray pageObject(int parent, int contents) {
    return "<< /Type /Page /Parent " + QByteArray::number(parent) +
           " 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
           "/BaseFont /Helvetica >> >> >> /Contents " +
           QByteArray::number(contents) + " 0 R >>";
}

// Catalog 1, the tree's one node 2, pages 3 to `pages` + 2, then their contents.
QList<QByteArray> flatTree(int pages) {
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids +
                                                                       "] /Count " +
                                                                       QByteArray::number(pages) + " >>"};
    for (int i = 0; i < pages; ++i)
        objects << pageObject(2, 3 + pages + i);
    for (int i = 0; i < pages; ++i)
        objects << contentStream(i + 1);
    return objects;
}

// Six pages (objects 6 to 11) under two nodes of three (4 and 5) below the root 2; the root's second kid is
// `secondKid`.
QList<QByteArray> twoNodeObjects(const QByteArray& secondKid) {
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [4 0 R " + secondKid + "] /Count 6 >>", "<< >>",
                              "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>",
                              "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R 10 0 R 11 0 R] /Count 3 >>"};
    for (int i = 0; i < 6; ++i)
        objects << pageObject(i < 3 ? 4 : 5, 12 + i);
    for (int i = 0; i < 6; ++i)
        objects << contentStream(i + 1);
    return objects;
}

QByteArray twoNodes(const QByteArray& secondKid) {
    return assemblePdf(twoNodeObjects(secondKid));
}

// The root among its own kids, and the first page nested deeper than MuPDF parses: qpdf reads that page, but
// cannot walk the tree. The page takes its box, its rotation and its font from the node above it, which no
// longer hangs in the tree once MuPDF has mended it.
QByteArray selfNodeWithUnparseablePage() {
    QList<QByteArray> objects = twoNodeObjects("2 0 R");
    objects[3] =
        "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R 8 0 R] /Count 3 /MediaBox [0 0 300 200] "
        "/Rotate 90 /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
        ">> >> >>";
    objects[5] = "<< /Type /Page /Parent 4 0 R /Contents 12 0 R /Junk " + QByteArray(300, '[') +
                 QByteArray(300, ']') + " >>";
    return assemblePdf(objects);
}

// The file with the cross-reference entry of object `number` marked free.
QByteArray freed(QByteArray bytes, int number) {
    const qsizetype table = bytes.lastIndexOf("\nxref\n");
    const qsizetype entries = bytes.indexOf('\n', table + 6) + 1;
    const qsizetype type = entries + 20 * number + 17;
    bytes[type] = 'f';
    return bytes;
}

// Six pages in a three-level tree whose root hands its boxes, rotation and resources down; the second node
// of the last level (object 5) is a reference to itself, so that no reader reaches pages 4 to 6 through the
// tree, though each names that node as its parent.
QByteArray selfReferencingNode() {
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 6 /MediaBox [0 0 300 200] /Rotate 90 /Resources 18 0 R >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 6 >>",
        "<< /Type /Pages /Parent 3 0 R /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>", "5 0 R"};
    for (int i = 0; i < 6; ++i)
        objects << "<< /Type /Page /Parent " + QByteArray(i < 3 ? "4" : "5") + " 0 R /Contents " +
                       QByteArray::number(12 + i) + " 0 R >>";
    for (int i = 0; i < 6; ++i)
        objects << contentStream(i + 1);
    objects << "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    return assemblePdf(objects);
}

// Three pages of a form whose field, on the first page, has a parent that is a reference to itself.
QByteArray formWithSelfReference() {
    QList<QByteArray> objects = flatTree(3);
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R] >> >>";
    objects[2].insert(objects[2].lastIndexOf(">>"), "/Annots [9 0 R] ");
    objects << "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /Rect [20 20 120 40] /P 3 0 R "
               "/Parent 10 0 R >>"
            << "10 0 R";
    return assemblePdf(objects);
}

// Six pages, the first and the fifth nested deeper than MuPDF parses, and a stray reference in a stream's
// dictionary with the cross-reference lost: MuPDF cannot open the file at all, while qpdf and poppler read
// every page.
QByteArray unopenableWithUnreadablePages() {
    QList<QByteArray> objects = flatTree(6);
    const QByteArray nesting = " /Junk " + QByteArray(300, '[') + QByteArray(300, ']');
    for (int page : {0, 4})
        objects[2 + page].insert(objects[2 + page].lastIndexOf(">>"), nesting + " ");
    QByteArray bytes = assemblePdf(objects);
    const qsizetype length = bytes.indexOf("/Length", bytes.indexOf("\n10 0 obj"));
    bytes.insert(bytes.indexOf(" >>", length), " 0 R 0 R");
    return bytes.replace("startxref", "startxreg");
}

// What the /Length of a content stream is made to say.
enum class Lie {
    FewBytesLong, // of the same width, so that every offset stays right
    Negative,     // of the same width
    Beyond64Bits, // twenty digits: every later offset moves
};

// Four pages encrypted by qpdf with the password "pw" and the given method, then the /Length of page 3's
// content stream made a lie.
QByteArray encryptedWithBrokenLength(const QString& dir, const QStringList& method, Lie lie) {
    const QString plain = writeTestBytes(dir + "/plain.pdf", assemblePdf(flatTree(4)));
    const QString encrypted = dir + "/encrypted.pdf";
    if (runTool("qpdf", QStringList{"--allow-weak-crypto", "--encrypt", "pw", "owner"} + method +
                            QStringList{"--", plain, encrypted})
            .exitCode != 0)
        qFatal("qpdf did not encrypt");
    const QString pages =
        QString::fromUtf8(runTool("qpdf", {"--password=pw", "--show-pages", encrypted}).out);
    const QRegularExpressionMatch third =
        QRegularExpression("page 3: .*\\n\\s*content:\\n\\s*(\\d+) 0 R").match(pages);
    if (!third.hasMatch())
        qFatal("qpdf did not show page 3's content: %s", qPrintable(pages));
    QByteArray bytes = readAll(encrypted);
    const qsizetype object = bytes.indexOf("\n" + third.captured(1).toUtf8() + " 0 obj") + 1;
    const qsizetype at = bytes.indexOf("/Length ", object) + 8;
    const qsizetype width = bytes.indexOf(' ', at) - at;
    const QByteArray length = bytes.mid(at, width);
    const QByteArray told = lie == Lie::Negative       ? "-" + QByteArray(width - 1, '9')
                            : lie == Lie::FewBytesLong ? QByteArray::number(length.toInt() + 3)
                                                       : QByteArray("99999999999999999999");
    if (lie != Lie::Beyond64Bits && told.size() != width)
        qFatal("the length %s has no lie of its width", length.constData());
    return bytes.replace(at, width, told);
}

// Three pages, the first with 30 notes, linearized by qpdf with object streams (the first page's objects
// packed at the front, numbered above the others), then cut before the cross-reference stream at its end, as
// a download that stopped short leaves it.
QByteArray linearizedCutShort(const QString& dir) {
    QList<QByteArray> objects = flatTree(3);
    QByteArray notes;
    for (int i = 0; i < 30; ++i) {
        notes += QByteArray::number(9 + i) + " 0 R ";
        objects << "<< /Type /Annot /Subtype /Text /Rect [" + QByteArray::number(10 * i) + " 10 " +
                       QByteArray::number(10 * i + 10) + " 20] /Contents (note " + QByteArray::number(i) +
                       ") >>";
    }
    objects[2].insert(objects[2].lastIndexOf(">>"), "/Annots [" + notes + "] ");
    const QString plain = writeTestBytes(dir + "/plain.pdf", assemblePdf(objects));
    const QString linearized = dir + "/linearized.pdf";
    if (runTool("qpdf", {"--linearize", "--object-streams=generate", plain, linearized}).exitCode != 0)
        qFatal("qpdf did not linearize");
    QByteArray bytes = readAll(linearized);
    const qsizetype header = bytes.lastIndexOf(" 0 obj", bytes.lastIndexOf("/Type /XRef"));
    bytes.truncate(bytes.lastIndexOf('\n', header) + 1);
    return bytes;
}

} // namespace

const QStringList& damages() {
    static const QStringList names{"self page",
                                   "self node",
                                   "flipped",
                                   "unparseable node",
                                   "freed root",
                                   "freed content",
                                   "freed font",
                                   "deep nesting",
                                   "stray reference",
                                   "linearized cut",
                                   "aes256",
                                   "rc4",
                                   "aes128 huge",
                                   "aes256 huge",
                                   "rc4 huge",
                                   "self node, three levels",
                                   "self form",
                                   "unopenable",
                                   "self node, page unparseable",
                                   "page listed twice"};
    return names;
}

QByteArray damagedFile(const QString& damage, const QString& scratch) {
    if (damage == "self page") {
        QList<QByteArray> objects = flatTree(3);
        objects[3] = "4 0 R";
        return assemblePdf(objects);
    }
    if (damage == "self node")
        return twoNodes("2 0 R");
    if (damage == "page listed twice") { // poppler and MuPDF show it twice
        QList<QByteArray> objects = flatTree(3);
        objects[1].replace("/Kids [3 0 R 4 0 R 5 0 R ] /Count 3",
                           "/Kids [3 0 R 4 0 R 4 0 R 5 0 R ] /Count 4");
        return assemblePdf(objects);
    }
    if (damage == "unparseable node") // a key of the second node without its slash: the offsets stay right
        return twoNodes("5 0 R").replace("<< /Type /Pages /Parent 2 0 R /Kids [9",
                                         "<<  Type /Pages /Parent 2 0 R /Kids [9");
    if (damage == "freed root")
        return freed(assemblePdf(flatTree(3)), 2);
    if (damage == "freed content")
        return freed(assemblePdf(flatTree(3)), 7);
    if (damage == "deep nesting") { // poppler reads the first page; MuPDF and qpdf give up on it
        QList<QByteArray> objects = flatTree(3);
        objects[2].insert(objects[2].lastIndexOf(">>"),
                          "/Junk " + QByteArray(50000, '[') + QByteArray(50000, ']'));
        return assemblePdf(objects);
    }
    if (damage == "freed font") { // the one font of every page, object 9
        QList<QByteArray> objects = flatTree(3);
        for (int page = 2; page < 5; ++page)
            objects[page].replace("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "9 0 R");
        objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
        return freed(assemblePdf(objects), 9);
    }
    if (damage == "flipped")
        return freed(assemblePdf(flatTree(3)), 4);
    if (damage == "stray reference") {
        // MuPDF's repair gives up on the whole file at the dictionary of page 2's content.
        QByteArray bytes = assemblePdf(flatTree(3));
        const qsizetype length = bytes.indexOf("/Length", bytes.indexOf("\n7 0 obj"));
        bytes.insert(bytes.indexOf(" >>", length), " 0 R 0 R");
        return bytes.replace("startxref", "startxreg");
    }
    if (damage == "linearized cut")
        return linearizedCutShort(scratch);
    if (damage == "self node, three levels")
        return selfReferencingNode();
    if (damage == "self form")
        return formWithSelfReference();
    if (damage == "unopenable")
        return unopenableWithUnreadablePages();
    if (damage == "self node, page unparseable")
        return selfNodeWithUnparseablePage();
    if (damage.endsWith("huge")) {
        const QStringList method = damage.startsWith("aes128")   ? QStringList{"128", "--use-aes=y"}
                                   : damage.startsWith("aes256") ? QStringList{"256"}
                                                                 : QStringList{"128", "--use-aes=n"};
        return encryptedWithBrokenLength(scratch, method, Lie::Beyond64Bits);
    }
    if (damage == "aes256")
        return encryptedWithBrokenLength(scratch, {"256"}, Lie::FewBytesLong);
    if (damage == "rc4")
        return encryptedWithBrokenLength(scratch, {"40"}, Lie::Negative);
    qFatal("no damaged file is called %s", qPrintable(damage));
}

} // namespace fixtures
