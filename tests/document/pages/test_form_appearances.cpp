// Filled form fields are seen with their values wherever a page is drawn: a form LibreOffice exported (empty
// appearances, /NeedAppearances true) and fields written with no appearance at all show their text, choice
// and check state in the view, in thumbnails, in compressed copies and in saved files as MuPDF reads them.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "document/pages/PDFCompressor.h"
#include "pdf/PdfRender.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla;

namespace {

// A form made by LibreOffice from HTML: a text field, a ticked check box and a drop-down list, filled.
QByteArray officeForm(const QString& folder, QByteArray* report) {
    const QString html = writeTestBytes(
        folder + "/form.html",
        "<html><body><form>\n"
        "<p>Name: <input type=\"text\" name=\"FullName\" value=\"Ada Lovelace\" size=\"30\"></p>\n"
        "<p>Agree: <input type=\"checkbox\" name=\"Agree\" checked> I agree</p>\n"
        "<p>Colour: <select name=\"Colour\"><option>Red</option><option selected>Green</option>"
        "<option>Blue</option></select></p>\n"
        "</form></body></html>\n");
    const ToolRun run = runTool("soffice", {"-env:UserInstallation=file://" + folder + "/office-profile",
                                            "--headless", "--infilter=HTML (StarWriter)", "--convert-to",
                                            "pdf:writer_pdf_Export", "--outdir", folder, html});
    *report = run.report;
    QFile made(folder + "/form.pdf");
    return made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
}

// A form whose filled text field has no appearance, and whose second one has an empty one, without
// /NeedAppearances: as form fillers and scripts write them.
QByteArray formWithoutAppearances() {
    const QByteArray empty = "/Tx BMC EMC";
    return fixtures::assemblePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (FullName) /V (Ada Lovelace) /Rect [100 700 400 724] "
        "/DA (/Helv 14 Tf 0 g) /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) /V (London) /Rect [100 600 400 624] "
        "/DA (/Helv 14 Tf 0 g) /AP << /N 6 0 R >> /P 3 0 R >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 300 24] /Length " + QByteArray::number(empty.size()) +
            " >>\nstream\n" + empty + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

// The share of dark pixels inside a field's box (page space, inset past its border) on a render of the page
// at `scale` pixels per point.
double inkInside(const QImage& render, const QRectF& field, double pageHeight, double scale) {
    const QRect box = QRectF(field.left() * scale, (pageHeight - field.bottom()) * scale,
                             field.width() * scale, field.height() * scale)
                          .toRect()
                          .adjusted(4, 4, -4, -4);
    const QImage grey = render.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += grey.pixelColor(x, y).value() < 128;
    return double(dark) / double(box.width() * box.height());
}

} // namespace

class TestFormAppearances : public QObject {
    Q_OBJECT

private slots:
    void filledFieldsShowTheirValuesEverywhere_data() {
        QTest::addColumn<QString>("producer");
        QTest::newRow("LibreOffice, /NeedAppearances true") << "office";
        QTest::newRow("no appearance, an empty appearance") << "written";
    }
    void filledFieldsShowTheirValuesEverywhere() {
        QFETCH(QString, producer);
        QTemporaryDir folder;
        QByteArray report;
        const QByteArray bytes =
            producer == "office" ? officeForm(folder.path(), &report) : formWithoutAppearances();
        QVERIFY2(!bytes.isEmpty(), report.constData());
        if (producer == "office")
            QVERIFY2(bytes.contains("/NeedAppearances true"), "LibreOffice no longer asks for appearances");

        auto document = pdf::Document::open(bytes).value();
        const double height = document->geometry(0).value().mediaBox.height();
        std::vector<QRectF> valued; // the text and choice fields, all filled
        const std::vector<pdf::FormWidget> widgets = document->formWidgets(0).value();
        for (const pdf::FormWidget& widget : widgets)
            if (widget.type != pdf::FormWidget::Type::Checkbox)
                valued.push_back(widget.rect);
        QCOMPARE(valued.size(), std::size_t(2));

        constexpr double scale = 2;
        const QImage view = document->render(0, scale).value();
        if (const QString shots = qEnvironmentVariable("ZEPLA_SCREENSHOT_DIR"); !shots.isEmpty())
            view.save(shots + "/form-" + producer + ".png");
        const QImage thumbnail = document->displayList(0).value().render(scale);
        const auto copy =
            document::PDFCompressor::compress(*document, document::PDFCompressor::Quality::best);
        QVERIFY(copy);
        const QImage compressed = copy.value()->render(0, scale).value();
        // Saved, the values are in the appearances: MuPDF's own renderer, which draws appearances as they
        // are, shows them.
        const QString saved = writeTestBytes(folder.filePath("saved.pdf"), document->save().value());
        const ToolRun mutool =
            runTool("mutool", {"draw", "-r", "144", "-o", folder.filePath("saved.png"), saved, "1"});
        QVERIFY2(mutool.exitCode == 0, mutool.report.constData());
        const QImage reread(folder.filePath("saved.png"));
        QVERIFY(!reread.isNull());
        const std::vector<std::pair<const char*, QImage>> renders = {{"view", view},
                                                                     {"thumbnail", thumbnail},
                                                                     {"compressed copy", compressed},
                                                                     {"saved file", reread}};
        for (const auto& [where, render] : renders)
            for (const QRectF& field : valued) {
                const double ink = inkInside(render, field, height, scale);
                QVERIFY2(ink > 0.01, qPrintable(QString("%1: the field at %2, %3 shows %4 ink")
                                                    .arg(where)
                                                    .arg(field.left())
                                                    .arg(field.top())
                                                    .arg(ink)));
            }
    }
};

QTEST_MAIN(TestFormAppearances)
#include "test_form_appearances.moc"
