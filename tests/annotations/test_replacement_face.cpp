// The face an edited line is set in when the page's own program cannot show the new text: read from the
// page's font dictionary (its base font name, and its descriptor's flags, weight and italic angle), the
// installed family of that name, else TeX's Computer Modern as Latin Modern, else the generic kind the name
// or the flags tell, in the weight and slant they tell. Names are read as fontconfig's rules read family
// names: subset tags, style parts and Monotype's "MT" endings left out, metric-compatible faces standing in
// for Arial, Times New Roman and Courier New. The fonts are pinned: the ones below, fontconfig's metric
// aliases and URW's, and Noto for the generic kinds.
#include "PdfFixtures.h"
#include "TestDocuments.h"
#include "annotations/ReplacementFont.h"
#include "support/PinnedFonts.h"

#include <QRawFont>
#include <QTest>

using namespace zepla;

namespace {

const bool fontsPinned = [] {
    QStringList files;
    for (const char* noto : {"NotoSans-Regular", "NotoSans-Bold", "NotoSerif-Regular", "NotoSerif-Italic",
                             "NotoSerif-BoldItalic", "NotoSansMono-Regular"})
        files << QStringLiteral("/usr/share/fonts/truetype/noto/%1.ttf").arg(QLatin1String(noto));
    for (const char* dejaVu : {"DejaVuSans-Bold", "DejaVuSerif"})
        files << QStringLiteral("/usr/share/fonts/truetype/dejavu/%1.ttf").arg(QLatin1String(dejaVu));
    for (const char* urw : {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-BoldItalic",
                            "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusMonoPS-Regular"})
        files << QStringLiteral("/usr/share/fonts/opentype/urw-base35/%1.otf").arg(QLatin1String(urw));
    for (const char* lm : {"lmroman10-regular", "lmroman10-bold", "lmroman10-italic", "lmsans10-regular",
                           "lmsans10-bold", "lmmono10-regular"})
        files << QStringLiteral("/usr/share/texmf/fonts/opentype/public/lm/%1.otf").arg(QLatin1String(lm));
    QStringList rules{QStringLiteral("/usr/share/fontconfig/conf.avail/30-metric-aliases.conf")};
    for (const char* urw : {"urw-nimbus-sans", "urw-nimbus-roman", "urw-nimbus-mono-ps"})
        rules << QStringLiteral("/usr/share/fontconfig/conf.avail/%1.conf").arg(QLatin1String(urw));
    return pinnedfonts::pin(
        files, rules,
        {{"sans-serif", "Noto Sans"}, {"serif", "Noto Serif"}, {"monospace", "Noto Sans Mono"}});
}();

// A page showing "Sample" at (72, 700) in a font that is not embedded, with the given dictionary entries.
QByteArray pageInFont(const QByteArray& baseFont, const QByteArray& descriptor) {
    const QByteArray content = "BT /F1 12 Tf 72 700 Td (Sample) Tj ET";
    QByteArray font = "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont +
                      " /FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding";
    if (!descriptor.isEmpty())
        font += " /FontDescriptor 6 0 R";
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
        " /Contents 5 0 R >>",
        font + " >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /FontDescriptor /FontName /" + baseFont + " /FontBBox [-200 -250 1100 900] /Ascent 900" +
            " /Descent -250 /CapHeight 700 /StemV 80 " + descriptor + " >>",
    });
}

// A page showing "Sample" at (72, 700) in a Type 3 font of bitmap glyphs, as pdfTeX writes the fonts
// Metafont made: named only /F24, each glyph an image mask, the letters as wide as those of `face`.
QByteArray bitmapTeXPage(const QString& face) {
    const QByteArray content = "BT /F24 12 Tf 72 700 Td (Sample) Tj ET";
    const QByteArray glyph = "50 0 0 0 40 60 d1 q 40 0 0 60 0 0 cm BI /W 1 /H 1 /IM true /BPC 1 ID " +
                             QByteArray(1, '\0') + " EI Q";
    // Widths in hundredths of an em, by the font matrix.
    const QRawFont letters(face, 100);
    QByteArray widths;
    for (char32_t c = 0; c < 256; ++c) {
        const QList<quint32> glyph = letters.glyphIndexesForString(QString::fromUcs4(&c, 1));
        const qreal width =
            QChar::isLetter(c) && c < 128
                ? letters.advancesForGlyphIndexes(glyph, QRawFont::UseDesignMetrics).value(0).x()
                : 50.0;
        widths += QByteArray::number(width) + ' ';
    }
    QByteArray procedures;
    QByteArray differences;
    for (char c : QByteArray("Sample")) {
        procedures += "/a" + QByteArray::number(int(c)) + " 6 0 R ";
        differences += QByteArray::number(int(c)) + " /a" + QByteArray::number(int(c)) + " ";
    }
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F24 4 0 R >> >>"
        " /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type3 /Name /F24 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 50 60]"
        " /Resources << /ProcSet [/PDF /ImageB] >> /FirstChar 0 /LastChar 255 /Widths [" +
            widths +
            "]"
            " /Encoding << /Type /Encoding /Differences [" +
            differences + "] >> /CharProcs << " + procedures + ">> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Length " + QByteArray::number(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream",
    });
}

// A page showing "Sample" at (72, 700) in a font named "ABCDEF+Face", flagged neither serif nor fixed
// pitch, as Ghostscript flags the fonts it embeds, with the program of `file` embedded.
QByteArray pageEmbedding(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("%s is needed (scripts/setup installs it)", qPrintable(file));
    const QByteArray program = in.readAll();
    const bool trueType = file.endsWith(QLatin1String(".ttf"));
    const QByteArray content = "BT /F1 12 Tf 72 700 Td (Sample) Tj ET";
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
        " /Contents 5 0 R >>",
        QByteArray("<< /Type /Font /Subtype ") + (trueType ? "/TrueType" : "/Type1") +
            " /BaseFont /ABCDEF+Face /FirstChar 32 /LastChar 126 /Encoding /WinAnsiEncoding"
            " /FontDescriptor 6 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        QByteArray("<< /Type /FontDescriptor /FontName /ABCDEF+Face /Flags 32 /FontBBox [-200 -250 1100 900]"
                   " /ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 ") +
            (trueType ? "/FontFile2" : "/FontFile3") + " 7 0 R >>",
        "<< /Length " + QByteArray::number(program.size()) + (trueType ? "" : " /Subtype /OpenType") +
            " >>\nstream\n" + program + "\nendstream",
    });
}

} // namespace

class TestReplacementFace : public QObject {
    Q_OBJECT

private slots:
    void faceFollowsTheFontDictionary_data() {
        QTest::addColumn<QByteArray>("baseFont");
        QTest::addColumn<QByteArray>("descriptor");
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        // A sans face that is not installed, as cairo names and flags it: no serif bit, so sans.
        QTest::newRow("Roboto, not installed") << QByteArray("ABCDEF+Roboto-Regular")
                                               << QByteArray("/Flags 32") << "Noto Sans" << false << false;
        QTest::newRow("weight 700") << QByteArray("BCDEFG+Roboto-Medium")
                                    << QByteArray("/Flags 32 /FontWeight 700") << "Noto Sans" << true
                                    << false;
        QTest::newRow("force bold flag")
            << QByteArray("Inter") << QByteArray("/Flags 262176") << "Noto Sans" << true << false;
        QTest::newRow("serif flag, italic angle")
            << QByteArray("Merriweather") << QByteArray("/Flags 34 /ItalicAngle -12") << "Noto Serif" << false
            << true;
        QTest::newRow("fixed pitch flag")
            << QByteArray("Iosevka") << QByteArray("/Flags 33") << "Noto Sans Mono" << false << false;
        QTest::newRow("name over flags: a serif by name")
            << QByteArray("ZillaSerif-BoldItalic") << QByteArray("/Flags 32") << "Noto Serif" << true << true;
        // Semibold and demi faces are set again bold: by their name where no weight nor flag says so, and by
        // a weight of 600.
        QTest::newRow("semibold by name")
            << QByteArray("Roboto-Semibold") << QByteArray("/Flags 32") << "Noto Sans" << true << false;
        QTest::newRow("semibold without a separator")
            << QByteArray("BCDEFG+RobotoSemiBold") << QByteArray("/Flags 32") << "Noto Sans" << true << false;
        QTest::newRow("weight 600") << QByteArray("BCDEFG+Roboto-Medium")
                                    << QByteArray("/Flags 32 /FontWeight 600") << "Noto Sans" << true
                                    << false;
        QTest::newRow("demi by name")
            << QByteArray("Futura-Demi") << QByteArray("/Flags 32") << "Noto Sans" << true << false;
        QTest::newRow("installed family by its PostScript name")
            << QByteArray("CDEFGH+DejaVuSans-Bold") << QByteArray("/Flags 32") << "DejaVu Sans" << true
            << false;
        // The style run on to the family, as LibreOffice names Type 1 faces.
        QTest::newRow("installed family, style without a separator")
            << QByteArray("BAAAAA+NimbusRomanRegular") << QByteArray("/Flags 6") << "Nimbus Roman" << false
            << false;
        QTest::newRow("installed family, bold italic without a separator")
            << QByteArray("NimbusSansBoldItalic") << QByteArray("/Flags 4") << "Nimbus Sans" << true << true;
        // TeX's faces, flagged symbolic as TeX flags them.
        QTest::newRow("CMR10") << QByteArray("DEFGHI+CMR10") << QByteArray("/Flags 4") << "Latin Modern Roman"
                               << false << false;
        QTest::newRow("CMBX12") << QByteArray("CMBX12") << QByteArray("/Flags 4") << "Latin Modern Roman"
                                << true << false;
        QTest::newRow("CMTI10") << QByteArray("CMTI10") << QByteArray("/Flags 4") << "Latin Modern Roman"
                                << false << true;
        QTest::newRow("CMSS10") << QByteArray("CMSS10") << QByteArray("/Flags 4") << "Latin Modern Sans"
                                << false << false;
        QTest::newRow("CMTT10") << QByteArray("CMTT10") << QByteArray("/Flags 4") << "Latin Modern Mono"
                                << false << false;
        QTest::newRow("cm-super SFRM1000")
            << QByteArray("SFRM1000") << QByteArray("/Flags 4") << "Latin Modern Roman" << false << false;
        QTest::newRow("Latin Modern Type 1") << QByteArray("EFGHIJ+LMSans10-Bold") << QByteArray("/Flags 4")
                                             << "Latin Modern Sans" << true << false;
        QTest::newRow("no descriptor, TeX by name")
            << QByteArray("CMSL10") << QByteArray() << "Latin Modern Roman" << false << true;
        // Office and browser names, through fontconfig's own rules.
        QTest::newRow("ArialMT: its metric-compatible face")
            << QByteArray("ArialMT") << QByteArray("/Flags 32") << "Nimbus Sans" << false << false;
        QTest::newRow("Arial,Bold") << QByteArray("Arial,Bold") << QByteArray("/Flags 32") << "Nimbus Sans"
                                    << true << false;
        QTest::newRow("TimesNewRomanPSMT") << QByteArray("ABCDEF+TimesNewRomanPSMT")
                                           << QByteArray("/Flags 34") << "Nimbus Roman" << false << false;
        QTest::newRow("TimesNewRomanPS-BoldMT") << QByteArray("TimesNewRomanPS-BoldMT")
                                                << QByteArray("/Flags 34") << "Nimbus Roman" << true << false;
        QTest::newRow("CourierNewPSMT")
            << QByteArray("CourierNewPSMT") << QByteArray("/Flags 33") << "Nimbus Mono PS" << false << false;
        // WeasyPrint writes the family's words apart.
        QTest::newRow("DejaVu-Serif, installed")
            << QByteArray("BCDEFG+DejaVu-Serif") << QByteArray("/Flags 34") << "DejaVu Serif" << false
            << false;
    }
    // Old pdfTeX pages show Computer Modern as bitmaps under no name at all: set again in Latin Modern, in
    // the style whose letters are as wide as the bitmaps' (widths of Latin Modern's own faces here).
    void bitmapTeXFontIsSetInLatinModern_data() {
        QTest::addColumn<QString>("widthsOf");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        const QString lm = QStringLiteral("/usr/share/texmf/fonts/opentype/public/lm/");
        QTest::newRow("roman") << lm + "lmroman10-regular.otf" << false << false;
        QTest::newRow("bold") << lm + "lmroman10-bold.otf" << true << false;
        QTest::newRow("italic") << lm + "lmroman10-italic.otf" << false << true;
    }
    void bitmapTeXFontIsSetInLatinModern() {
        QFETCH(QString, widthsOf);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QVERIFY(fontsPinned);
        auto doc = fixtures::openOrFail(bitmapTeXPage(widthsOf));
        const auto font = doc->fontAt(0, QPointF(74, 702)).value();
        QVERIFY(font);
        const QRawFont face(annotations::replacementFontFile(*font, QStringLiteral("Revised text")), 12);
        QCOMPARE(face.familyName(), QStringLiteral("Latin Modern Roman"));
        QCOMPARE(face.weight() >= QFont::DemiBold, bold);
        QCOMPARE(face.style() != QFont::StyleNormal, italic);
    }

    // Where neither the name nor the flags tell the kind (Ghostscript never sets the serif flag), the
    // page's own program tells it by its outlines, for every face of the table.
    void kindFollowsTheOutlines_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        const int serif = int(platform::GenericFamily::serif);
        const int sans = int(platform::GenericFamily::sans);
        const QString dejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
        const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
        const QString urw = QStringLiteral("/usr/share/fonts/opentype/urw-base35/");
        const QString lm = QStringLiteral("/usr/share/texmf/fonts/opentype/public/lm/");
        QTest::newRow("DejaVu Serif") << dejaVu + "DejaVuSerif.ttf" << serif;
        QTest::newRow("Noto Serif") << noto + "NotoSerif-Regular.ttf" << serif;
        QTest::newRow("Noto Serif italic") << noto + "NotoSerif-Italic.ttf" << serif;
        QTest::newRow("Nimbus Roman") << urw + "NimbusRoman-Regular.otf" << serif;
        QTest::newRow("Nimbus Roman bold") << urw + "NimbusRoman-Bold.otf" << serif;
        QTest::newRow("Latin Modern Roman") << lm + "lmroman10-regular.otf" << serif;
        QTest::newRow("DejaVu Sans bold") << dejaVu + "DejaVuSans-Bold.ttf" << sans;
        QTest::newRow("Noto Sans") << noto + "NotoSans-Regular.ttf" << sans;
        QTest::newRow("Nimbus Sans") << urw + "NimbusSans-Regular.otf" << sans;
        QTest::newRow("Nimbus Sans bold italic") << urw + "NimbusSans-BoldItalic.otf" << sans;
        QTest::newRow("Latin Modern Sans") << lm + "lmsans10-regular.otf" << sans;
    }
    void kindFollowsTheOutlines() {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QVERIFY(fontsPinned);
        auto doc = fixtures::openOrFail(pageEmbedding(file));
        const auto font = doc->fontAt(0, QPointF(80, 703)).value();
        QVERIFY(font && !font->program.isEmpty());
        QCOMPARE(int(annotations::closestFaceRequest(*font).generic), kind);
    }

    void faceFollowsTheFontDictionary() {
        QFETCH(QByteArray, baseFont);
        QFETCH(QByteArray, descriptor);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QVERIFY(fontsPinned);
        auto doc = fixtures::openOrFail(pageInFont(baseFont, descriptor));
        const auto font = doc->fontAt(0, QPointF(80, 703)).value();
        QVERIFY(font);
        QCOMPARE(font->name, QString::fromLatin1(baseFont));
        const QRawFont face(annotations::replacementFontFile(*font, QStringLiteral("Revised text")), 12);
        QCOMPARE(face.familyName(), family);
        QCOMPARE(face.weight() >= QFont::DemiBold, bold);
        QCOMPARE(face.style() != QFont::StyleNormal, italic);
    }
};

QTEST_MAIN(TestReplacementFace)
#include "test_replacement_face.moc"
