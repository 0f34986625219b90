// Form fields placed with the form tool: their names, and real form fields that other readers list.
#include "PdfFixtures.h"
#include "TestDocuments.h"
#include "annotations/FormFieldPlacer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zepla;
using namespace zepla::annotations;
using fixtures::openOrFail;

namespace {

// The fields qpdf finds in the file's form: name → whether it is a checkbox.
QMap<QString, bool> qpdfFields(const QString& path) {
    // Non-JSON or empty output from qpdf gives an empty map, which the caller's comparison then
    // reports.
    QProcess qpdf;
    qpdf.start("qpdf", {"--json", "--json-key=acroform", path});
    qpdf.waitForFinished(testsupport::hangGuardMs);
    const QJsonObject form =
        QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("acroform").toObject();
    QMap<QString, bool> fields;
    for (const QJsonValue& f : form.value("fields").toArray()) {
        const QJsonObject field = f.toObject();
        // Keys are qpdf's full field names; the value is true only for checkboxes.
        fields.insert(field.value("fullname").toString(), field.value("ischeckbox").toBool());
    }
    return fields;
}

} // namespace

class TestFormFields : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // A missing qpdf stops the whole run through qFatal.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        testdocs::requireTool("qpdf");
    }

    // Runs first: the counter starts at 1 with the process. A document saved earlier already has text_1.
    void namesCountOnAndSkipNamesInUse() {
        auto earlier = openOrFail(fixtures::makeTextPdf(1));
        // With no names in use, the first text field of the process is text_1.
        auto old = FormFieldPlacer::makeAnnotation(FormFieldMode::text, QRectF(72, 500, 150, 20), {});
        QCOMPARE(old->fieldName, QString("text_1"));
        QVERIFY(writeNewAnnotation(*earlier, 0, *old).ok());
        auto reopened = openOrFail(earlier->save().value());
        QCOMPARE(reopened->fieldNames(), QStringList{"text_1"});

        // One counter serves both kinds and skips names in use: 2 gives text_2, 3 would be
        // checkbox_3, which is taken, so checkbox_4, and then 5 gives text_5.
        const QStringList inUse = reopened->fieldNames() << "checkbox_3";
        QCOMPARE(FormFieldPlacer::makeAnnotation(FormFieldMode::text, {}, inUse)->fieldName,
                 QString("text_2"));
        QCOMPARE(FormFieldPlacer::makeAnnotation(FormFieldMode::checkbox, {}, inUse)->fieldName,
                 QString("checkbox_4"));
        QCOMPARE(FormFieldPlacer::makeAnnotation(FormFieldMode::text, {}, inUse)->fieldName,
                 QString("text_5"));
    }

    void newFieldsLookLikeTheProgramsAndStartEmpty() {
        // A zero-size rectangle is kept as given.
        auto box = FormFieldPlacer::makeAnnotation(FormFieldMode::checkbox, QRectF(0, 0, 0, 0), {});
        QCOMPARE(box->bounds, QRectF(0, 0, 0, 0));
        QCOMPARE(box->borderWidth, std::optional<qreal>(1));
        QCOMPARE(box->color, QColor(0, 122, 255));
        QCOMPARE(box->backgroundColor.alpha(), 20); // 0.08 of 255
        const auto entries = box->entries();
        // Looks up the first entry with the key, or an empty value when there is none.
        auto value = [&](const QByteArray& key) {
            for (const auto& [k, v] : entries) {
                if (k == key)
                    return v;
            }
            return pdf::ObjectValue();
        };
        // A button field whose value and appearance state are both Off starts unchecked.
        QCOMPARE(value("FT").nameValue(), QByteArray("Btn"));
        QCOMPARE(value("V").nameValue(), QByteArray("Off"));
        QCOMPARE(value("AS").nameValue(), QByteArray("Off"));
        QCOMPARE(box->appearanceStates().size(), std::size_t(2));
    }

    // Placed fields are real form fields: qpdf lists them, with the one the file had, and MuPDF can fill
    // them in; a field taken off its page leaves the form's list too.
    void otherReadersListAndFillThePlacedFields() {
        fixtures::PageSpec page{"Form"};
        page.withTextField = true;
        auto doc = openOrFail(fixtures::makePdf({{page}}));
        // Each call reads the document's current names, while the process-wide counter keeps the
        // three placed names apart.
        auto text =
            FormFieldPlacer::makeAnnotation(FormFieldMode::text, QRectF(72, 400, 200, 24), doc->fieldNames());
        auto box = FormFieldPlacer::makeAnnotation(FormFieldMode::checkbox, QRectF(72, 300, 20, 20),
                                                   doc->fieldNames());
        auto gone =
            FormFieldPlacer::makeAnnotation(FormFieldMode::text, QRectF(72, 200, 200, 24), doc->fieldNames());
        for (auto* field : {text.get(), box.get(), gone.get()})
            QVERIFY(writeNewAnnotation(*doc, 0, *field).ok());
        // Both steps are needed to drop the field: removing the annotation takes it off the page,
        // and unlisting takes it out of the form.
        QVERIFY(doc->removeAnnotation(0, gone->handle).ok());
        QVERIFY(doc->setFieldListed(gone->handle, false).ok());

        const QString path = testdocs::saveTo(*doc, m_dir.filePath("fields.pdf"));
        const QMap<QString, bool> fields = qpdfFields(path);
        // "name" is the field the fixture page already had; sorting matches QMap's sorted keys.
        QStringList expected{"name", box->fieldName, text->fieldName};
        expected.sort();
        QCOMPARE(fields.keys(), expected);
        QVERIFY(fields.value(box->fieldName));
        QVERIFY(!fields.value(text->fieldName));

        auto reopened = openOrFail(doc->save().value());
        const auto widgets = reopened->formWidgets(0).value();
        // Three widgets: the file's own field plus the placed text field and checkbox, the removed
        // one not among them.
        QCOMPARE(widgets.size(), std::size_t(3));
        for (const pdf::FormWidget& w : widgets) {
            if (w.name == text->fieldName)
                QVERIFY(reopened->setTextFieldValue(0, w.handle, "Filled in").ok());
            if (w.name == box->fieldName) {
                QVERIFY(!w.checked);
                QVERIFY(reopened->toggleCheckbox(0, w.handle).ok());
            }
        }
        // The widgets are read again so the values are checked as the document now holds them.
        const auto filled = reopened->formWidgets(0).value();
        for (const pdf::FormWidget& w : filled) {
            if (w.name == text->fieldName)
                QCOMPARE(w.value, QString("Filled in"));
            if (w.name == box->fieldName)
                QVERIFY(w.checked);
        }
    }
};

// Generates main, which runs the private slots in declaration order, so the naming test runs
// first.
QTEST_MAIN(TestFormFields)
#include "test_form_fields.moc"
