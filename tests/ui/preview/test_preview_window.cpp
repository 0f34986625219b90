// The preview window: spreadsheets, presentations and books shown read-only with their text read once;
// the placeholder for other files; one window per request, each living until it closes.
#include "ExternalTool.h"
#include "OffscreenScreen.h"
#include "assistant/AssistantViewModel.h"
#include "assistant/SystemPrompts.h"
#include "core/SerialWriter.h"
#include "document/preview/PreviewDocument.h"
#include "pdfview/view/PDFView.h"
#include "support/ScriptedProvider.h"
#include "support/TestHome.h"
#include "ui/assistant/AssistantConversation.h"
#include "ui/assistant/AssistantInputArea.h"
#include "ui/assistant/AssistantPanel.h"
#include "ui/assistant/ChatInputField.h"
#include "ui/preview/PreviewContentView.h"
#include "ui/preview/PreviewWindowController.h"
#include "ui/preview/UnsupportedFileView.h"
#include "ui/theme/ToolbarLabeledButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zepla;
using ui::PreviewContentView;
using ui::PreviewWindowController;

namespace {

// An EPUB zipped by Python's zipfile: the mimetype first and stored, as readers expect.
QString writeEpub(const QString& path, const QString& chapterBody) {
    // The parts are written into a sibling folder named after the book with ".parts" appended,
    // then zipped into `path` by a python3 script.
    const QString folder = path + ".parts";
    QDir().mkpath(folder + "/META-INF");
    // Written with no trailing newline, and zipped first and uncompressed by the script below.
    writeTestBytes(folder + "/mimetype", "application/epub+zip");
    // The container names content.opf as the package file.
    writeTestBytes(
        folder + "/META-INF/container.xml",
        R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">)"
        R"(<rootfiles><rootfile full-path="content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>)");
    // The package lists one chapter in both its manifest and spine, so the book has exactly that
    // one chapter.
    writeTestBytes(
        folder + "/content.opf",
        R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">)"
        R"(<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Test Book</dc:title><dc:identifier id="id">x</dc:identifier></metadata>)"
        R"(<manifest><item id="c1" href="chapter.xhtml" media-type="application/xhtml+xml"/></manifest>)"
        R"(<spine><itemref idref="c1"/></spine></package>)");
    writeTestBytes(
        folder + "/chapter.xhtml",
        (R"(<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>c</title></head><body>)" +
         chapterBody + "</body></html>")
            .toUtf8());
    // The script takes the zip path as argv[1] and the parts folder as argv[2]. It stores mimetype
    // uncompressed and deflates the other three entries.
    const QString script = "import zipfile,sys\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                           "d=sys.argv[2]\n"
                           "z.write(d+'/mimetype','mimetype',zipfile.ZIP_STORED)\n"
                           "for n in ['META-INF/container.xml','content.opf','chapter.xhtml']:\n"
                           "    z.write(d+'/'+n,n,zipfile.ZIP_DEFLATED)\n"
                           "z.close()\n";
    // A failing zip is recorded against the running test with python's output as the message; the
    // path is returned either way.
    if (const ToolRun zip = runTool("python3", {"-c", script, path, folder}); zip.exitCode != 0)
        QTest::qFail(zip.report.constData(), __FILE__, __LINE__);
    return path;
}

// The namespaces and version of an OpenDocument root element, as office suites write them.
const QString odfNamespaces =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2")";

// An OpenDocument package as office suites write it: the MIME type first and stored, then the content and
// the manifest, zipped by Python's zipfile.
QString writeOpenDocument(const QString& path, const QString& mimeType, const QString& body) {
    // Built the same way as writeEpub, but the MIME type comes from the caller and is written both
    // as the mimetype entry and as the manifest's root entry.
    const QString folder = path + ".parts";
    QDir().mkpath(folder + "/META-INF");
    writeTestBytes(folder + "/mimetype", mimeType.toUtf8());
    writeTestBytes(folder + "/content.xml",
                   (R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content )" + odfNamespaces +
                    R"(><office:body>)" + body + "</office:body></office:document-content>")
                       .toUtf8());
    writeTestBytes(
        folder + "/META-INF/manifest.xml",
        (R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
         R"(<manifest:file-entry manifest:full-path="/" manifest:media-type=")" +
         mimeType +
         R"("/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
         R"(</manifest:manifest>)")
            .toUtf8());
    const QString script = "import zipfile,sys\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                           "d=sys.argv[2]\n"
                           "z.write(d+'/mimetype','mimetype',zipfile.ZIP_STORED)\n"
                           "for n in ['content.xml','META-INF/manifest.xml']:\n"
                           "    z.write(d+'/'+n,n,zipfile.ZIP_DEFLATED)\n"
                           "z.close()\n";
    // Unlike writeEpub, a zip failure here stops the whole test program through qFatal.
    if (runTool("python3", {"-c", script, path, folder}).exitCode != 0)
        qFatal("cannot zip %s", qPrintable(path));
    return path;
}

// Returns at once when the text was already read. Otherwise it waits for textReady up to
// testsupport::hangGuardMs, and returns the view even when the wait timed out.
PreviewContentView* waitForText(PreviewWindowController* controller) {
    PreviewContentView* content = controller->content();
    if (!content->isTextReady()) {
        QSignalSpy ready(content, &PreviewContentView::textReady);
        // The test case fails here; what follows only adds its own failures.
        if (!ready.wait(testsupport::hangGuardMs))
            QTest::qFail("the preview's text never came", __FILE__, __LINE__);
    }
    return content;
}

} // namespace

class TestPreviewWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static void closeAll() {
        // A copy: each window leaves the list as it closes.
        const QList<PreviewWindowController*> open = PreviewWindowController::openControllers();
        for (PreviewWindowController* controller : open)
            controller->window()->close();
        // Closed controllers are deleted later, so this runs the pending deferred deletions before
        // the next test begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    // cleanup runs after every test function and every data row, so no window outlives the row
    // that opened it.
    void cleanup() { closeAll(); }

    // Converts a CSV to xlsx and renames it with an upper-case extension, so the file must still
    // be recognised. Before the text arrives, the reading capsule shows and Ask is disabled;
    // afterwards the reverse holds.
    void spreadsheetInCapitalsIsShownWithItsText() {
        const QString csv =
            writeTestBytes(m_dir.filePath("ledger.csv"), "Item,Amount\nZebrafeed,42\nOstrichwax,7\n");
        // convertWithOffice yields an empty path on failure, with its output in `report`.
        const OfficeFixture xlsx = convertWithOffice(csv, "xlsx", m_dir.path());
        QVERIFY2(!xlsx.path.isEmpty(), xlsx.report.constData());
        const QString capitals = m_dir.filePath("LEDGER.XLSX");
        QVERIFY(QFile::rename(xlsx.path, capitals));

        PreviewWindowController* controller = PreviewWindowController::open(capitals);
        PreviewContentView* content = controller->content();
        QVERIFY(content->isSupported());
        QCOMPARE(controller->window()->windowTitle(), QString("LEDGER.XLSX"));
        // Checked straight after open, before the event loop has run, so the text cannot have been
        // read yet.
        QVERIFY(content->readingCapsule()->isVisible());
        QVERIFY(!content->askButton()->isEnabled());

        waitForText(controller);
        QVERIFY(!content->readingCapsule()->isVisible());
        QVERIFY2(content->indexedText().contains("Zebrafeed"), qPrintable(content->indexedText()));
        QVERIFY(content->indexedText().contains("Ostrichwax"));
        QVERIFY(content->pdfView()->document());
        QVERIFY(content->pdfView()->document()->pageCount() >= 1);
        QVERIFY(content->errorLine()->isHidden());
        QVERIFY(content->askButton()->isEnabled());
    }

    // OpenDocument files are shown like the other office suites' files, through the same LibreOffice.
    void openDocumentFilesAreShownWithTheirText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("word");
        // One text frame on one page, with %1 replaced by the word; shared by the presentation and
        // drawing rows.
        const QString frame =
            R"(<draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" )"
            R"(svg:height="3cm"><draw:text-box><text:p>%1</text:p></draw:text-box></draw:frame>)"
            R"(</draw:page>)";
        QTest::newRow("text") << "letter.odt"
                              << "application/vnd.oasis.opendocument.text"
                              << "<office:text><text:p>Quibbling wombats</text:p></office:text>"
                              << "Quibbling wombats";
        QTest::newRow("spreadsheet")
            << "budget.ods"
            << "application/vnd.oasis.opendocument.spreadsheet"
            << R"(<office:spreadsheet><table:table table:name="Sheet1"><table:table-row><table:table-cell )"
               R"(office:value-type="string"><text:p>Marmalade</text:p></table:table-cell></table:table-row>)"
               R"(</table:table></office:spreadsheet>)"
            << "Marmalade";
        QTest::newRow("presentation")
            << "talk.odp"
            << "application/vnd.oasis.opendocument.presentation"
            << "<office:presentation>" + frame.arg("Nocturnal otters") + "</office:presentation>"
            << "Nocturnal otters";
        QTest::newRow("drawing") << "plan.odg"
                                 << "application/vnd.oasis.opendocument.graphics"
                                 << "<office:drawing>" + frame.arg("Gazebo blueprint") + "</office:drawing>"
                                 << "Gazebo blueprint";
    }
    void openDocumentFilesAreShownWithTheirText() {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(QString, body);
        QFETCH(QString, word);
        // Each row zips its body under its own MIME type, and the row's word must appear in the
        // text read from the result.
        const QString path = writeOpenDocument(m_dir.filePath(name), mimeType, body);
        PreviewWindowController* controller = PreviewWindowController::open(path);
        QVERIFY(controller->content()->isSupported());
        PreviewContentView* content = waitForText(controller);
        QVERIFY2(content->errorLine()->isHidden(), qPrintable(content->errorLine()->text()));
        QVERIFY2(content->indexedText().contains(word), qPrintable(content->indexedText()));
        QVERIFY(content->pdfView()->document() && content->pdfView()->document()->pageCount() >= 1);
    }

    // A flat OpenDocument presentation is converted to pptx. The resulting preview is then resized
    // through four window sizes to check how the slide fits.
    void presentationIsShownWithItsText() {
        const QString flat = writeTestBytes(m_dir.filePath("talk.fodp"),
                                            R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation><draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>Migrating flamingos</text:p></draw:text-box></draw:frame></draw:page></office:presentation></office:body></office:document>
)");
        const OfficeFixture pptx = convertWithOffice(flat, "pptx", m_dir.path());
        QVERIFY2(!pptx.path.isEmpty(), pptx.report.constData());
        PreviewWindowController* controller = PreviewWindowController::open(pptx.path);
        PreviewContentView* content = waitForText(controller);
        QVERIFY2(content->indexedText().contains("Migrating flamingos"), qPrintable(content->indexedText()));
        // The slide is fitted to the width: never a horizontal scroll bar, and a vertical one only when the
        // window is too low for the slide.
        pdfview::PDFView* view = content->pdfView();
        // The sizes below mean nothing until a document is loaded and the viewport has been laid
        // out.
        QTRY_VERIFY(view->document() && view->viewport()->width() > 0);
        // For each size the horizontal bar must disappear, and the vertical bar must show exactly
        // when it has a range to scroll.
        for (const QSize size : {QSize(900, 700), QSize(900, 400), QSize(700, 300), QSize(1200, 500)}) {
            controller->window()->resize(size);
            QApplication::processEvents();
            QTRY_VERIFY2(!view->horizontalScrollBar()->isVisible(),
                         qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
            QCOMPARE(view->verticalScrollBar()->isVisible(), view->verticalScrollBar()->maximum() > 0);
        }
        QVERIFY(view->verticalScrollBar()->isVisible()); // 1200 x 500 is lower than the fitted slide
    }

    // Templates, macro-enabled and slide-show forms, and comma-separated tables: LibreOffice reads them, so
    // they are shown too. Each is written by LibreOffice from a flat OpenDocument file (a table directly).
    void otherFormatsLibreOfficeReadsAreShownWithTheirText_data() {
        QTest::addColumn<QString>("flatName");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("word");
        const QString text = "<office:text><text:p>%1</text:p></office:text>";
        const QString table =
            R"(<office:spreadsheet><table:table table:name="Sheet1"><table:table-row><table:table-cell )"
            R"(office:value-type="string"><text:p>%1</text:p></table:table-cell></table:table-row>)"
            R"(</table:table></office:spreadsheet>)";
        const QString slide =
            R"(<office:presentation><draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="2cm" )"
            R"(svg:width="20cm" svg:height="3cm"><draw:text-box><text:p>%1</text:p></draw:text-box>)"
            R"(</draw:frame></draw:page></office:presentation>)";
        // A filter of a bare extension as here, or an extension followed by a colon and a filter
        // name as in the rows below.
        QTest::newRow("OpenDocument template") << "letterhead.fodt"
                                               << "text" << text.arg("Porcupine letterhead") << "ott"
                                               << "Porcupine letterhead";
        QTest::newRow("Word with macros")
            << "form.fodt"
            << "text" << text.arg("Hedgehog form") << "docm:MS Word 2007 XML VBA"
            << "Hedgehog form";
        QTest::newRow("Excel template")
            << "invoice.fods"
            << "spreadsheet" << table.arg("Armadillo invoice") << "xltx:Calc MS Excel 2007 XML Template"
            << "Armadillo invoice";
        QTest::newRow("PowerPoint show") << "show.fodp"
                                         << "presentation" << slide.arg("Pangolin parade")
                                         << "ppsx:Impress MS PowerPoint 2007 XML AutoPlay"
                                         << "Pangolin parade";
        // An empty filter selects the branch that writes this CSV text directly instead of
        // converting.
        QTest::newRow("comma-separated table")
            << "ledger.csv" << QString() << QString() << QString() << "Tapirfood";
    }
    void otherFormatsLibreOfficeReadsAreShownWithTheirText() {
        QFETCH(QString, flatName);
        QFETCH(QString, kind);
        QFETCH(QString, body);
        QFETCH(QString, filter);
        QFETCH(QString, word);
        // Starts as the flat file's path; converted rows replace it with the converted file's
        // path.
        QString path = m_dir.filePath(flatName);
        if (filter.isEmpty()) {
            writeTestBytes(path, "Item,Amount\nTapirfood,12\n");
        } else {
            // LibreOffice's profile is named by a URL made without escapes: a folder name without spaces.
            const QString folder = m_dir.filePath(QString(QTest::currentDataTag()).replace(' ', '-'));
            QVERIFY(QDir().mkpath(folder));
            // A flat document: office:document carrying the namespaces and
            // "application/vnd.oasis.opendocument." followed by `kind`, with the row's body inside
            // office:body.
            writeTestBytes(folder + '/' + flatName,
                           (R"(<?xml version="1.0" encoding="UTF-8"?><office:document )" + odfNamespaces +
                            R"( office:mimetype="application/vnd.oasis.opendocument.)" + kind +
                            R"("><office:body>)" + body + "</office:body></office:document>")
                               .toUtf8());
            const OfficeFixture made = convertWithOffice(folder + '/' + flatName, filter, folder);
            QVERIFY2(!made.path.isEmpty(), made.report.constData());
            path = made.path;
        }
        PreviewWindowController* controller = PreviewWindowController::open(path);
        QVERIFY2(controller->content()->isSupported(), qPrintable(path));
        PreviewContentView* content = waitForText(controller);
        QVERIFY2(content->errorLine()->isHidden(), qPrintable(content->errorLine()->text()));
        QVERIFY2(content->indexedText().contains(word), qPrintable(content->indexedText()));
    }

    // An EPUB preview yields at least one page and the chapter's words in its text.
    void bookIsLaidOutByMuPdf() {
        const QString epub =
            writeEpub(m_dir.filePath("book.epub"), "<h1>Chapter</h1><p>Pelican lighthouse</p>");
        PreviewContentView* content = waitForText(PreviewWindowController::open(epub));
        QVERIFY2(content->indexedText().contains("Pelican lighthouse"), qPrintable(content->indexedText()));
        QVERIFY(content->pdfView()->document()->pageCount() >= 1);
    }

    // Ask opens the assistant over the book's text: the preview prompt, the two text-only tools, and a
    // tool that hands the model the text read from the book. Closing and asking again keeps the chat.
    void askOpensAnAssistantOverTheText() {
        ai::test::TestHome home;
        // The scripted provider answers the first request with a get_full_text call and the second
        // with the final reply, so one question makes two requests.
        auto provider = std::make_shared<ai::test::ScriptedProvider>();
        provider->setReplies({ai::test::toolCallReply({{"call_1", "get_full_text", "{}"}}),
                              ai::test::finalReply("It is about a lighthouse.")});
        const QString epub =
            writeEpub(m_dir.filePath("coast.epub"), "<h1>Coast</h1><p>Pelican lighthouse keeper</p>");
        PreviewWindowController* controller = PreviewWindowController::open(epub);
        PreviewContentView* content = controller->content();
        content->setAssistantProvider(provider);
        // Before the text is read there is no assistant, and clicking the disabled Ask changes
        // nothing.
        QVERIFY(!content->askButton()->isEnabled());
        QVERIFY(!content->assistant());
        QTest::mouseClick(content->askButton(), Qt::LeftButton);
        QVERIFY(!content->showAssistant());

        waitForText(controller);
        QVERIFY(content->askButton()->isEnabled());
        // The assistant exists once the text is read, but its panel is only created by the first
        // Ask click.
        ai::AssistantViewModel* assistant = content->assistant();
        QVERIFY(assistant);
        QCOMPARE(assistant->systemPrompt(), ai::SystemPrompts::preview());
        QStringList tools;
        for (const ai::AssistantTool& tool : assistant->tools())
            tools << tool.name;
        QCOMPARE(tools, (QStringList{"get_full_text", "search_text"}));
        QVERIFY(!content->assistantPanel());

        QTest::mouseClick(content->askButton(), Qt::LeftButton);
        QVERIFY(content->showAssistant() && content->askButton()->isSelected());
        ui::AssistantPanel* panel = content->assistantPanel();
        QVERIFY(panel);
        QCOMPARE(panel->width(), PreviewContentView::assistantWidth);
        // It fades in while it slides, and is drawn directly once there.
        QVERIFY(panel->parentWidget()->graphicsEffect());
        QTRY_VERIFY(!panel->parentWidget()->graphicsEffect());
        // Slides in beside the pages; the pages keep the rest of the window.
        QTRY_VERIFY(panel->isVisible() &&
                    panel->visibleRegion().boundingRect().width() == PreviewContentView::assistantWidth);
        // The pages and the panel split the content's width, with one pixel belonging to neither.
        QCOMPARE(content->pdfView()->width() + 1 + PreviewContentView::assistantWidth, content->width());

        ui::ChatInputField* input = panel->inputArea()->input();
        QTest::keyClicks(input, "What is it about?");
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY(!assistant->isRunning());
        QCOMPARE(assistant->turns().last().text, QString("It is about a lighthouse."));
        QCOMPARE(provider->requests().size(), 2);
        QCOMPARE(provider->requests()[0].toolNames, tools);
        QCOMPARE(provider->requests()[0].system, ai::SystemPrompts::preview());
        // The second request ends with the tool's answer: a single part holding the book's text.
        // std::get throws if that part is not a ToolResult.
        const ai::AIMessage& results = provider->requests()[1].history.last();
        QCOMPARE(results.parts.size(), 1);
        const QString fullText = std::get<ai::AIContentPart::ToolResult>(results.parts[0].value).content;
        QVERIFY2(fullText.contains("Pelican lighthouse keeper"), qPrintable(fullText));

        // The header button is looked up by its label.
        QTest::mouseClick(panel->headerButton("Close Assistant"), Qt::LeftButton);
        QVERIFY(!content->showAssistant() && !content->askButton()->isSelected());
        QTRY_VERIFY(!panel->isVisible());
        // No sidebar here: its button does nothing.
        QTest::mouseClick(content->askButton(), Qt::LeftButton);
        QCOMPARE(content->assistantPanel(), panel);
        // The question and the reply survive closing and reopening the panel, counted as two
        // turns.
        QCOMPARE(panel->conversation()->turnCount(), 2);
        QTRY_VERIFY(panel->isVisible());
    }

    // Ctrl+K shows and hides the assistant, as in a document window, once there is one.
    void ctrlKTogglesTheAssistant() {
        ai::test::TestHome home;
        const QString epub = writeEpub(m_dir.filePath("keys.epub"), "<h1>Keys</h1><p>Shortcut</p>");
        PreviewWindowController* controller = PreviewWindowController::open(epub);
        PreviewContentView* content = waitForText(controller);
        QWidget* pages = content->pdfView()->viewport();
        // The shortcut is sent to the page viewport, so it must work while the pages have focus;
        // the first press creates the panel.
        QTest::keyClick(pages, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(content->showAssistant() && content->askButton()->isSelected());
        QVERIFY(content->assistantPanel());
        QTest::keyClick(pages, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!content->showAssistant() && !content->askButton()->isSelected());
    }

    // Unclosed and mismatched tags in the chapter must not stop its words from being read.
    void brokenBookStillShowsItsText() {
        const QString epub =
            writeEpub(m_dir.filePath("broken.epub"), "<p>Unclosed <b>walrus <i>text</p></div>");
        PreviewContentView* content = waitForText(PreviewWindowController::open(epub));
        QVERIFY(content->indexedText().contains("walrus"));
    }

    // Text that is only spaces, newlines and tabs is replaced by exactly noTextMessage.
    void whitespaceOnlyTextGivesTheFixedMessage() {
        const QString epub = writeEpub(m_dir.filePath("blank.epub"), "<p>   </p><p>\n\t</p>");
        PreviewContentView* content = waitForText(PreviewWindowController::open(epub));
        QCOMPARE(content->indexedText(), PreviewContentView::noTextMessage());
    }

    // Each file has an extension the preview accepts but contents it cannot read. The last is
    // plain text under a macro-enabled Word name.
    void unreadableFilesEndInAnErrorLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zip renamed to pptx")
            << "renamed.pptx" << QByteArray("PK\x05\x06" + QByteArray(18, '\0'));
        QTest::newRow("corrupt xlsx") << "corrupt.xlsx" << QByteArray(3000, '\x07');
        QTest::newRow("not a book") << "noise.epub" << QByteArray("no zip here");
        QTest::newRow("text named as a Word file with macros") << "letter.docm" << QByteArray("just words\n");
    }
    void unreadableFilesEndInAnErrorLine() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        PreviewWindowController* controller =
            PreviewWindowController::open(writeTestBytes(m_dir.filePath(name), bytes));
        // A file shown as unsupported reads no text: nothing to wait for.
        QVERIFY(controller->content()->isSupported());
        PreviewContentView* content = waitForText(controller);
        QVERIFY(!content->errorLine()->isHidden());
        // The expected text uses a typographic apostrophe, which must match the shown text
        // character for character.
        QVERIFY(content->errorLine()->text().startsWith("This file couldn’t be shown."));
        QCOMPARE(content->indexedText(), PreviewContentView::noTextMessage());
        // The reading capsule is hidden after a failure too, not only after success.
        QVERIFY(!content->readingCapsule()->isVisible());
    }

    void vanishedFileEndsInAnErrorLine() {
        // The file is removed right after being written, so the preview gets an accepted extension
        // and a path that no longer exists.
        const QString path = writeTestBytes(m_dir.filePath("gone.xlsx"), "x");
        QFile::remove(path);
        PreviewContentView* content = waitForText(PreviewWindowController::open(path));
        QVERIFY(content->errorLine()->text().contains("no longer there"));
    }

    void fileWithoutExtensionGetsThePlaceholder() {
        const QString path = writeTestBytes(m_dir.filePath("README"), "plain");
        PreviewWindowController* controller = PreviewWindowController::open(path);
        QCOMPARE(controller->window()->windowTitle(), QString("README"));
        // 900 by 700 is the placeholder window's content size on the 1600 by 1000 screen that main
        // sets up.
        QCOMPARE(controller->window()->centralWidget()->size(), QSize(900, 700));
        QVERIFY(!controller->content()->isSupported());
        QVERIFY(!controller->content()->pdfView());
        auto* title = controller->window()->findChild<QLabel*>("title");
        QVERIFY(title);
        QCOMPARE(title->text(), QString("Can’t Preview “README”"));
        // The placeholder has no labeled toolbar buttons, and no page view.
        QVERIFY(controller->window()->findChildren<ui::ToolbarLabeledButton*>().isEmpty());
    }

    void eachRequestOpensItsOwnWindow() {
        const QString path = writeTestBytes(m_dir.filePath("twice.zip"), "PK");
        // Two requests for the same path give two controllers; nothing is reused by path.
        PreviewWindowController* first = PreviewWindowController::open(path);
        PreviewWindowController* second = PreviewWindowController::open(path);
        QVERIFY(first != second);
        QCOMPARE(PreviewWindowController::openControllers().size(), 2);
        QPointer<PreviewWindowController> gone(first);
        first->window()->close();
        // Closing removes the controller from the list at once, while its deletion only follows
        // later, hence the QTRY on the QPointer.
        QCOMPARE(PreviewWindowController::openControllers(), QList<PreviewWindowController*>{second});
        QTRY_VERIFY(gone.isNull());
        QVERIFY(second->window()->isVisible());
    }

    // Windows closed while their files are being converted, and windows closed the moment their text is
    // read (while their assistants still read the saved chats on another thread), go without a trace, and
    // the window left open meanwhile still gets its text.
    void closingPreviewsWhileOthersConvertAndRead() {
        // This unreadable xlsx stays open the whole time and must still end in its error line.
        // Each of three rounds opens another unreadable xlsx, closed after 20 ms, and four books
        // closed the moment their text arrives. That is fifteen closed windows in all.
        PreviewWindowController* kept = PreviewWindowController::open(
            writeTestBytes(m_dir.filePath("kept.xlsx"), QByteArray(3000, '\x07')));
        QList<QPointer<PreviewWindowController>> closed;
        for (int round = 0; round < 3; ++round) {
            PreviewWindowController* converting = PreviewWindowController::open(writeTestBytes(
                m_dir.filePath(QString("dropped%1.xlsx").arg(round)), QByteArray(3000, '\x07')));
            closed << converting;
            for (int i = 0; i < 4; ++i) {
                const QString name = QString("book%1-%2.epub").arg(round).arg(i);
                PreviewWindowController* reading =
                    PreviewWindowController::open(writeEpub(m_dir.filePath(name), "<p>Heron</p>"));
                // The window is the connection's context, so the connection is dropped if the
                // window goes first.
                connect(reading->content(), &PreviewContentView::textReady, reading->window(),
                        &QWidget::close);
                closed << reading;
            }
            // Gives the conversion time to start before its window is closed.
            QTest::qWait(20);
            converting->window()->close();
        }
        // Every QPointer becoming null means every closed controller was deleted.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(closed.cbegin(), closed.cend(), [](const auto& c) { return c.isNull(); }),
            testsupport::hangGuardMs);
        // Only the kept window remains open.
        QCOMPARE(PreviewWindowController::openControllers(), QList<PreviewWindowController*>{kept});
        waitForText(kept);
        QVERIFY(!kept->content()->errorLine()->isHidden());
        // Whatever the closed windows' work still sends back arrives now, to nobody.
        platform::SerialWriter::shared().waitUntilIdle();
        QTest::qWait(100);
        QVERIFY(kept->window()->isVisible());
    }

    void indexedTextJoinsThePages() {
        const QString epub = writeEpub(m_dir.filePath("pages.epub"), "<p>First words</p>");
        // Loads the book without a window. The indexed text stored with it must equal the text
        // recomputed from its PDF pages and begin with the chapter's words.
        const auto loaded = document::loadPreviewDocument(epub);
        QVERIFY(loaded.ok());
        QCOMPARE(document::indexedText(*loaded->pdf), loaded->indexedText);
        QVERIFY(loaded->indexedText.startsWith("First words"));
    }
};

// A desktop-sized screen, where a preview window has its usual size.
int main(int argc, char** argv) {
    // The placeholder size checked in fileWithoutExtensionGetsThePlaceholder depends on this
    // screen size.
    return testsupport::runOnScreen<TestPreviewWindow>(argc, argv, QSize(1600, 1000));
}
#include "test_preview_window.moc"
