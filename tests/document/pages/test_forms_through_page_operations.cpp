// Forms, notes and links through page operations, as other readers find them in the saved copies (qpdf's
// reading of the form, poppler's listing of each page's fields and links): deleting pages leaves the form
// listing exactly the fields that keep a widget on a page; extract, split and merge keep a field's parent,
// kids and value; a note's pop-up goes with it; links and named destinations to pages that went are gone.
#include "ExternalTool.h"
#include "PdfFixtures.h"
#include "core/UndoManager.h"
#include "document/pages/PageOperations.h"

#include <poppler-form.h>
#include <poppler-qt6.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace zepla::document;
using zepla::platform::UndoManager;

namespace {

// A form as LibreOffice writes it: the text field "name" and the first button of the radio group "choice"
// on page 1, the group's second button (the one chosen, "b") on page 2, the text field "city" on page 3.
const QByteArray kFormDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
</office:automatic-styles>
<office:body><office:text>
 <office:forms form:automatic-focus="false" form:apply-design-mode="false">
  <form:form form:name="Form">
   <form:text form:name="name" form:id="c1" form:current-value="Quokka"/>
   <form:radio form:name="choice" form:id="c2" form:value="a" form:label="A"/>
   <form:radio form:name="choice" form:id="c3" form:value="b" form:label="B" form:current-selected="true"/>
   <form:text form:name="city" form:id="c4" form:current-value="Wombatville"/>
  </form:form>
 </office:forms>
 <text:p>Page one <draw:control draw:control="c1" text:anchor-type="as-char" svg:width="5cm" svg:height="0.8cm"/></text:p>
 <text:p>Choose <draw:control draw:control="c2" text:anchor-type="as-char" svg:width="2cm" svg:height="0.8cm"/></text:p>
 <text:p text:style-name="Break">Page two <draw:control draw:control="c3" text:anchor-type="as-char" svg:width="2cm" svg:height="0.8cm"/></text:p>
 <text:p text:style-name="Break">Page three <draw:control draw:control="c4" text:anchor-type="as-char" svg:width="5cm" svg:height="0.8cm"/></text:p>
</office:text></office:body></office:document>
)";

// Page 1 links to page 2 (/Dest), to page 3 (a go-to action) and to the name "third" (page 3); page 2 holds
// a note (7) with its pop-up (8). The names "second" and "third" stand for pages 2 and 3.
QByteArray linksNotesAndNames() {
    const QByteArray stream = "<< /Length 0 >>\nstream\n\nendstream";
    return fixtures::assemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(second) [4 0 R /Fit] (third) [5 0 R "
         "/Fit]] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 9 0 R /Annots ["
         "<< /Type /Annot /Subtype /Link /Rect [10 10 90 30] /Dest [4 0 R /Fit] >> "
         "<< /Type /Annot /Subtype /Link /Rect [10 40 90 60] /A << /S /GoTo /D [5 0 R /Fit] >> >> 6 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 9 0 R /Annots [7 0 R 8 0 R] >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 9 0 R >>",
         "<< /Type /Annot /Subtype /Link /Rect [10 70 90 90] /Dest (third) >>",
         "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (Platypus) /Popup 8 0 R /P 4 0 R >>",
         "<< /Type /Annot /Subtype /Popup /Rect [40 10 200 100] /Parent 7 0 R /Open true /P 4 0 R >>",
         stream});
}

// What poppler complained about while it read a file.
QStringList g_popplerErrors;

void notePopplerError(const QString& message, const QVariant&) {
    g_popplerErrors.append(message);
}

// One widget of a form as qpdf reads it.
struct Widget {
    QString name; // the field's full name
    int page;     // counted from 1
    QString parent;
    QString value;
    bool radio;
};

QList<Widget> qpdfWidgets(const QString& path) {
    const ToolRun run = runTool("qpdf", {"--json", "--json-key=acroform", path});
    QList<Widget> widgets;
    if (run.exitCode != 0)
        widgets.append({QString::fromLocal8Bit(run.report), 0, {}, {}, false});
    const QJsonObject form = QJsonDocument::fromJson(run.out).object().value("acroform").toObject();
    for (const QJsonValue& f : form.value("fields").toArray()) {
        const QJsonObject field = f.toObject();
        widgets.append({field.value("fullname").toString(), field.value("pageposfrom1").toInt(),
                        field.value("parent").toString(), field.value("value").toString(),
                        field.value("isradiobutton").toBool()});
    }
    return widgets;
}

// "name@page" for every widget, sorted: what a reader lists.
QStringList listed(const QList<Widget>& widgets) {
    QStringList names;
    for (const Widget& w : widgets)
        names.append(w.name + '@' + QString::number(w.page));
    names.sort();
    return names;
}

// The fields of every page as poppler lists them ("name@page", sorted), and for each radio button whether it
// is on and how many other buttons poppler finds in its group.
struct PopplerForm {
    QStringList fields;
    QStringList radios; // "name@page on|off siblings"
};

PopplerForm popplerForm(const QString& path) {
    PopplerForm form;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) {
        form.fields.append("poppler cannot read " + path);
        return form;
    }
    for (int i = 0; i < document->numPages(); ++i) {
        const QString at = '@' + QString::number(i + 1);
        for (const auto& field : document->page(i)->formFields()) {
            form.fields.append(field->fullyQualifiedName() + at);
            if (field->type() != Poppler::FormField::FormButton)
                continue;
            const auto* button = static_cast<const Poppler::FormFieldButton*>(field.get());
            if (button->buttonType() == Poppler::FormFieldButton::Radio)
                form.radios.append(field->fullyQualifiedName() + at + (button->state() ? " on " : " off ") +
                                   QString::number(button->siblings().size()));
        }
    }
    form.fields.sort();
    form.radios.sort();
    return form;
}

// The objects of a file as qpdf reads them, and the object a value stands for: the value itself, or the
// object it refers to.
struct QpdfObjects {
    QJsonObject objects;
    QJsonValue resolve(const QJsonValue& value) const {
        const QString ref = value.toString();
        if (!ref.endsWith(" R"))
            return value;
        const QJsonObject object = objects.value("obj:" + ref).toObject();
        return object.contains("stream") ? object.value("stream").toObject().value("dict")
                                         : object.value("value");
    }
    QJsonValue at(const QJsonValue& from, const QStringList& keys) const {
        QJsonValue value = resolve(from);
        for (const QString& key : keys)
            value = resolve(value.toObject().value(key));
        return value;
    }
    QJsonValue root() const { return at(objects.value("trailer").toObject().value("value"), {"/Root"}); }
    QJsonArray pages() const { return at(root(), {"/Pages", "/Kids"}).toArray(); }
};

QpdfObjects qpdfObjects(const QString& path) {
    const ToolRun run = runTool("qpdf", {"--json", "--json-key=qpdf", path});
    if (run.exitCode != 0)
        qWarning("%s", run.report.constData());
    return {QJsonDocument::fromJson(run.out).object().value("qpdf").toArray().at(1).toObject()};
}

// The nulls in the form's field list and in the kids of its fields.
int nullsInFieldLists(const QpdfObjects& file) {
    int nulls = 0;
    std::function<void(const QJsonValue&, int)> count = [&](const QJsonValue& list, int depth) {
        for (const QJsonValue& item : file.resolve(list).toArray()) {
            if (file.resolve(item).isNull())
                ++nulls;
            else if (depth < 8)
                count(file.resolve(item).toObject().value("/Kids"), depth + 1);
        }
    };
    count(file.at(file.root(), {"/AcroForm", "/Fields"}), 0);
    return nulls;
}

} // namespace

class TestFormsThroughPageOperations;
using MakeCopy = std::function<std::shared_ptr<zepla::pdf::Document>(TestFormsThroughPageOperations&)>;
Q_DECLARE_METATYPE(IndexSet)
Q_DECLARE_METATYPE(MakeCopy)

class TestFormsThroughPageOperations : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_form;
    int m_saved = 0;
    QByteArray m_failure; // why the last copy could not be saved and checked

    // Saves `pdf` to a file of its own and checks it with qpdf; empty when that fails (`m_failure` says why).
    QString saved(zepla::pdf::Document& pdf) {
        const auto bytes = pdf.save();
        if (!bytes) {
            m_failure = "the copy was not saved: " + bytes.error().message.toUtf8();
            return {};
        }
        const QString path =
            writeTestBytes(m_dir.filePath(QString("copy-%1.pdf").arg(++m_saved)), bytes.value());
        const ToolRun check = runTool("qpdf", {"--check", path});
        m_failure = check.report;
        return check.exitCode == 0 ? path : QString();
    }

    std::shared_ptr<zepla::pdf::Document> form() { return zepla::pdf::Document::open(m_form).value(); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        Poppler::setDebugErrorFunction(notePopplerError, QVariant());
        const QString source = writeTestBytes(m_dir.filePath("form.fodt"), kFormDocument);
        const OfficeFixture made = convertWithOffice(source, "pdf", m_dir.path());
        QVERIFY2(!made.path.isEmpty(), made.report.constData());
        QFile file(made.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        m_form = file.readAll();
        // The form is as described: one radio group with a button on each of the first two pages.
        const QList<Widget> widgets = qpdfWidgets(made.path);
        QCOMPARE(listed(widgets), (QStringList{"choice@1", "choice@2", "city@3", "name@1"}));
        QCOMPARE(widgets[1].parent, widgets[2].parent);
    }

    void init() { g_popplerErrors.clear(); }

    void deletingPagesLeavesTheFieldsStillOnAPage_data() {
        QTest::addColumn<IndexSet>("deleted");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("page 1") << IndexSet{0} << QStringList{"choice@1", "city@2"};
        QTest::newRow("page 2") << IndexSet{1} << QStringList{"choice@1", "city@2", "name@1"};
        QTest::newRow("page 3") << IndexSet{2} << QStringList{"choice@1", "choice@2", "name@1"};
        QTest::newRow("pages 1 and 2") << IndexSet{0, 1} << QStringList{"city@1"};
        QTest::newRow("pages 2 and 3") << IndexSet{1, 2} << QStringList{"choice@1", "name@1"};
    }

    // The form lists exactly the fields that keep a widget on a page, with no null in its lists; a radio
    // group that keeps one of its buttons keeps its value; undo brings the whole form back.
    void deletingPagesLeavesTheFieldsStillOnAPage() {
        QFETCH(IndexSet, deleted);
        QFETCH(QStringList, fields);
        auto document = PDFEditorDocument::read(m_form).value();
        UndoManager undo;
        PageOperations::deletePages(*document, deleted, &undo);
        const QString path = saved(*document->pdfDocument());
        QVERIFY2(!path.isEmpty(), m_failure.constData());

        const QList<Widget> widgets = qpdfWidgets(path);
        QCOMPARE(listed(widgets), fields);
        QCOMPARE(nullsInFieldLists(qpdfObjects(path)), 0);
        QCOMPARE(popplerForm(path).fields, fields);
        QVERIFY2(g_popplerErrors.isEmpty(), qPrintable(g_popplerErrors.join('\n')));
        for (const Widget& w : widgets)
            if (w.radio)
                QCOMPARE(w.value, QString("/b"));

        undo.undo();
        const QString restored = saved(*document->pdfDocument());
        QVERIFY2(!restored.isEmpty(), m_failure.constData());
        QCOMPARE(listed(qpdfWidgets(restored)), (QStringList{"choice@1", "choice@2", "city@3", "name@1"}));
    }

    void aRadioGroupStaysOneGroup_data() {
        using Make = MakeCopy;
        QTest::addColumn<Make>("make");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("radios");
        QTest::newRow("extract pages 1 and 2") << Make([](auto& t) {
            return PageOperations::extractPages({0, 1}, *t.form()).document;
        }) << QStringList{"choice@1", "choice@2", "name@1"}
                                               << QStringList{"choice@1 off 1", "choice@2 on 1"};
        QTest::newRow("split, first part")
            << Make([](auto& t) { return PageOperations::extractPages({0}, *t.form()).document; })
            << QStringList{"choice@1", "name@1"} << QStringList{"choice@1 off 0"};
        QTest::newRow("split, second part") << Make([](auto& t) {
            return PageOperations::extractPages({1, 2}, *t.form()).document;
        }) << QStringList{"choice@1", "city@2"}
                                            << QStringList{"choice@1 on 0"};
        // The second document's fields are renamed, so that each copy keeps its own values.
        QTest::newRow("merge of two files")
            << Make([](auto& t) {
                   return PageOperations::mergeFiles({t.form(), t.form()}).document;
               })
            << QStringList{"choice@1", "choice@2", "choice_2@4", "choice_2@5",
                           "city@3",   "city_2@6", "name@1",     "name_2@4"}
            << QStringList{"choice@1 off 1", "choice@2 on 1", "choice_2@4 off 1", "choice_2@5 on 1"};
        QTest::newRow("merge into the open document")
            << Make([](auto& t) {
                   auto document = PDFEditorDocument::read(t.m_form).value();
                   PageOperations::merge(*document, *t.form(), 1, nullptr);
                   return document->pdfDocument();
               })
            << QStringList{"choice@1", "choice@5", "choice_2@2", "choice_2@3",
                           "city@6",   "city_2@4", "name@1",     "name_2@2"}
            << QStringList{"choice@1 off 1", "choice@5 on 1", "choice_2@2 off 1", "choice_2@3 on 1"};
    }

    // Extract, split and merge keep the radio group one field with its buttons as kids and its value.
    void aRadioGroupStaysOneGroup() {
        QFETCH(MakeCopy, make);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, radios);
        const QString path = saved(*make(*this));
        QVERIFY2(!path.isEmpty(), m_failure.constData());

        const QList<Widget> widgets = qpdfWidgets(path);
        QCOMPARE(listed(widgets), fields);
        QMap<QString, QString> parents; // the group each radio button's field name belongs to
        for (const Widget& w : widgets) {
            if (!w.radio)
                continue;
            QCOMPARE(w.value, QString("/b"));
            QVERIFY2(!w.parent.isEmpty(), qPrintable(w.name));
            QCOMPARE(parents.value(w.name, w.parent), w.parent);
            parents.insert(w.name, w.parent);
        }
        const PopplerForm poppler = popplerForm(path);
        QCOMPARE(poppler.fields, fields);
        QCOMPARE(poppler.radios, radios);
        QVERIFY2(g_popplerErrors.isEmpty(), qPrintable(g_popplerErrors.join('\n')));
    }

    // Merged, a note keeps its pop-up, and the pop-up its note.
    void aNotesPopupTravelsWithIt() {
        auto source = zepla::pdf::Document::open(linksNotesAndNames()).value();
        auto merged = PageOperations::mergeFiles({source, source}).document;
        const QString path = saved(*merged);
        QVERIFY2(!path.isEmpty(), m_failure.constData());
        const QpdfObjects file = qpdfObjects(path);
        const QJsonArray pages = file.pages();
        QCOMPARE(pages.size(), 6);
        for (int page : {1, 4}) {
            const QJsonArray annots = file.at(pages[page], {"/Annots"}).toArray();
            QCOMPARE(annots.size(), 2);
            const QJsonObject note = file.resolve(annots[0]).toObject();
            const QJsonObject popup = file.resolve(annots[1]).toObject();
            QCOMPARE(note.value("/Subtype").toString(), QString("/Text"));
            QCOMPARE(note.value("/Popup").toString(), annots[1].toString());
            QCOMPARE(popup.value("/Subtype").toString(), QString("/Popup"));
            QCOMPARE(popup.value("/Parent").toString(), annots[0].toString());
            QCOMPARE(popup.value("/P").toString(), pages[page].toString());
        }
    }

    // Links to a page that went leave their page, named destinations to it leave the names; a link to a page
    // still there stays.
    void linksAndNamesToPagesThatWentAreGone_data() {
        QTest::addColumn<bool>("deleting"); // else extracting
        QTest::newRow("deleting page 3") << true;
        QTest::newRow("extracting pages 1 and 2") << false;
    }

    void linksAndNamesToPagesThatWentAreGone() {
        QFETCH(bool, deleting);
        std::shared_ptr<zepla::pdf::Document> pdf;
        if (deleting) {
            auto document = PDFEditorDocument::read(linksNotesAndNames()).value();
            PageOperations::deletePages(*document, {2}, nullptr);
            pdf = document->pdfDocument();
        } else {
            pdf = PageOperations::extractPages({0, 1},
                                               *zepla::pdf::Document::open(linksNotesAndNames()).value())
                      .document;
        }
        const QString path = saved(*pdf);
        QVERIFY2(!path.isEmpty(), m_failure.constData());
        std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(path);
        QVERIFY(poppler);
        const auto links = poppler->page(0)->links();
        QCOMPARE(int(links.size()), 1);
        QCOMPARE(static_cast<const Poppler::LinkGoto*>(links[0].get())->destination().pageNumber(), 2);
        const QpdfObjects file = qpdfObjects(path);
        QCOMPARE(file.at(file.pages()[0], {"/Annots"}).toArray().size(), 1);
        QVERIFY2(g_popplerErrors.isEmpty(), qPrintable(g_popplerErrors.join('\n')));
        if (deleting) {
            QCOMPARE(poppler->linkDestination("second")->pageNumber(), 2);
            QCOMPARE(poppler->linkDestination("third")->pageNumber(), 0); // a name poppler cannot find
            const QJsonArray names = file.at(file.root(), {"/Names", "/Dests", "/Names"}).toArray();
            QCOMPARE(names.size(), 2);
        }
    }
};

QTEST_GUILESS_MAIN(TestFormsThroughPageOperations)
#include "test_forms_through_page_operations.moc"
