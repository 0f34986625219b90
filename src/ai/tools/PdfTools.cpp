// The tools of a PDF in a document window: navigation, page and document text, search and notes.
#include "text/GraphemeText.h"
#include "tools/AssistantToolFactory.h"
#include "tools/DocumentIndex.h"
#include "tools/ToolArguments.h"
#include "tools/ToolSchema.h"
#include "tools/ToolWorker.h"

#include <functional>

namespace zepla::ai::AssistantToolFactory {

namespace {

// The answer every PDF tool gives when the context's weak document pointer can no longer be
// locked, so a tool outliving its document still replies instead of failing.
const QString noDocumentText = QStringLiteral("No document is open in this window any more.");

// Runs `body` on the main thread with the context's document and the window's viewer, or answers that the
// window has gone.
AssistantTool pdfTool(QString name, QString description, QJsonObject schema, const AssistantContext& context,
                      std::function<QString(const QJsonObject&, pdf::Document&, AssistantViewer*)> body) {
    // The context is captured by value, so the tool holds only the weak document pointer and the
    // QPointer to the viewer; neither keeps the window's document or view alive between calls.
    auto execute = [context, body = std::move(body)](const QJsonObject& input, AssistantTool::Done done) {
        // The lock keeps the document alive for the whole body, which runs here synchronously on
        // the main thread before `execute` returns.
        const std::shared_ptr<pdf::Document> document = context.pdfDocument.lock();
        if (!document)
            return done(noDocumentText);
        // A viewer whose view is gone is passed as null, so each body checks a single case: null
        // means no navigation, no selection and no notes.
        AssistantViewer* viewer =
            context.viewer && context.viewer->hasView() ? context.viewer.data() : nullptr;
        done(body(input, *document, viewer));
    };
    return {std::move(name), std::move(description), std::move(schema), std::move(execute)};
}

// Runs `body`, which reads the document's text, on the tools' worker: a whole long document takes seconds.
// The page the viewer shows is taken first, on the main thread; the document is held until the read is done.
AssistantTool readingTool(
    QString name, QString description, QJsonObject schema, const AssistantContext& context,
    std::function<QString(const QJsonObject&, const pdf::Document&, std::optional<int> shownPage)> body) {
    // Captured as in `pdfTool`: only weak references outlive a call.
    auto execute = [context, body = std::move(body)](const QJsonObject& input, AssistantTool::Done done) {
        // Locked as const and moved into the work, so the worker only reads and the document stays
        // alive until the read ends.
        std::shared_ptr<const pdf::Document> document = context.pdfDocument.lock();
        if (!document)
            return done(noDocumentText);
        // The viewer is a main-thread QObject, so its shown page is read here, before the
        // hand-off; the worker gets only the zero-based index, never the viewer.
        const std::optional<int> shownPage =
            context.viewer && context.viewer->hasView() ? context.viewer->currentPageIndex() : std::nullopt;
        ToolWorker::run([input, document = std::move(document), shownPage,
                         body] { return body(input, *document, shownPage); },
                        std::move(done));
    };
    return {std::move(name), std::move(description), std::move(schema), std::move(execute)};
}

// Works on the double from `ToolArguments::wholeNumber`, before any cast to int, so a page like
// 1e30 is rejected here instead of overflowing; with 10 pages, 1 to 10 pass and 0 or 11 fail.
bool isValidPage(double n, const pdf::Document& document) {
    return n >= 1 && n <= document.pageCount();
}

// The page is printed through `ToolArguments::decimal`, so an out-of-range request is echoed as it
// was asked.
QString outOfRange(double n, const pdf::Document& document) {
    return QStringLiteral("Page %1 is out of range. This document has %2 pages.")
        .arg(ToolArguments::decimal(n))
        .arg(document.pageCount());
}

// The page's text trimmed at both ends; an empty text for a page without text, nothing when it cannot be
// read.
std::optional<QString> trimmedPageText(const pdf::Document& document, int index) {
    const pdf::Result<QString> text = document.pageText(index);
    // A failed read gives nothing while a page without text gives an empty string, so callers can
    // answer "could not be read" and "no extractable text" apart.
    if (!text)
        return std::nullopt;
    // A page holding only spaces and line breaks trims to empty and counts as having no text.
    return text.value().trimmed();
}

// Each name is used both in a tool's schema and in reading its input, so renaming one here changes
// both together.
const QString pageProperty = QStringLiteral("page");
const QString titleProperty = QStringLiteral("title");
const QString queryProperty = QStringLiteral("query");
const QString textProperty = QStringLiteral("text");

// The result of go_to_section, with the page of the entry found, if it leads to one, in `target`.
QString findSection(const QJsonObject& input, const pdf::Document& document, std::optional<int>& target) {
    // A title that is not a JSON string counts as missing; an empty string goes on, finds no match
    // and gets the list of sections.
    const std::optional<QString> title = ToolArguments::string(input, titleProperty);
    if (!title)
        return QStringLiteral("Missing 'title' argument.");
    // Rebuilt on every call; nothing is cached between calls.
    const QList<DocumentIndex::OutlineEntry> entries = DocumentIndex::flattenedOutline(document);
    if (entries.isEmpty()) {
        return QStringLiteral("This document has no table of contents to navigate by. Try go_to_page "
                              "or search_document instead.");
    }
    if (const auto match = DocumentIndex::bestMatch(*title, entries)) {
        // An entry with a negative page index still counts as found: the answer names it, but
        // `target` stays empty and the viewer does not move.
        if (match->outline.pageIndex >= 0)
            target = match->outline.pageIndex;
        // Echoes the entry's stored title, not the query, so the model learns which entry was
        // chosen.
        return QStringLiteral("Navigated to section '%1'.").arg(match->title);
    }
    QStringList titles;
    // At most `listedSectionLimit` titles, in outline order, keep the answer short for a long
    // outline.
    for (const DocumentIndex::OutlineEntry& entry :
         entries.first(std::min<qsizetype>(listedSectionLimit, entries.size())))
        titles.append(entry.title);
    return QStringLiteral("No section title closely matches '") + *title +
           QStringLiteral("'. Available sections: ") + titles.join(QStringLiteral("; "));
}

} // namespace

AssistantTool goToPage(const AssistantContext& context) {
    return pdfTool(
        QStringLiteral("go_to_page"),
        QStringLiteral("Navigate the PDF viewer to a specific 1-based page number."),
        ToolSchema::object({{pageProperty, QStringLiteral("integer"), QStringLiteral("1-based page number")}},
                           {pageProperty}),
        context, [](const QJsonObject& input, pdf::Document& document, AssistantViewer* viewer) {
            // A fractional page is truncated (3.7 becomes 3) and true becomes page 1.
            const std::optional<double> n = ToolArguments::wholeNumber(input, pageProperty);
            if (!n)
                return QStringLiteral("Missing or invalid 'page' argument.");
            if (!isValidPage(*n, document))
                return outOfRange(*n, document);
            if (viewer)
                viewer->goToPage(int(*n) - 1);
            return QStringLiteral("Navigated to page %1.").arg(int(*n));
        });
}

// Not built on `pdfTool`, since the matching runs on the worker while the viewer may be touched
// only afterwards on the main thread.
AssistantTool goToSection(const AssistantContext& context) {
    // The outline is walked and matched on the tools' worker, since a long manual's outline takes a while;
    // the viewer moves on the main thread once the entry is found.
    auto execute = [context](const QJsonObject& input, AssistantTool::Done done) {
        std::shared_ptr<const pdf::Document> document = context.pdfDocument.lock();
        if (!document)
            return done(noDocumentText);
        // Shared by the work and the completion: the worker writes it before its result is queued
        // to the main thread, and the completion reads it only after, so the two never touch it at
        // once.
        auto target = std::make_shared<std::optional<int>>();
        ToolWorker::run(
            [input, document = std::move(document), target] { return findSection(input, *document, *target); },
            [viewer = context.viewer, target, done = std::move(done)](QString result) {
                // The viewer is checked again here, since the window may have closed while the
                // outline was matched; the stored index is already zero-based, so no subtraction
                // is needed.
                if (*target && viewer && viewer->hasView())
                    viewer->goToPage(**target);
                // Called whether or not the viewer moved; the result text was settled on the
                // worker.
                done(std::move(result));
            });
    };
    return {QStringLiteral("go_to_section"),
            QStringLiteral(
                "Navigate to the outline/table-of-contents entry whose title best matches the given text."),
            ToolSchema::object({{titleProperty, QStringLiteral("string"),
                                 QStringLiteral("Section or chapter title or description, e.g. 'methodology' or "
                                                "'chapter 3'")}},
                               {titleProperty}),
            std::move(execute)};
}

AssistantTool getSelectionText(const AssistantContext& context) {
    return pdfTool(
        QStringLiteral("get_selection_text"),
        QStringLiteral("Get the text currently selected by the user in the PDF viewer, if any."),
        ToolSchema::object({}, {}), context, [](const QJsonObject&, pdf::Document&, AssistantViewer* viewer) {
            // A missing viewer and an empty selection get the same answer.
            const QString selection = viewer ? viewer->selectionText() : QString();
            return selection.isEmpty() ? QStringLiteral("No text is currently selected.") : selection;
        });
}

AssistantTool getPageText(const AssistantContext& context) {
    return readingTool(
        QStringLiteral("get_page_text"),
        QStringLiteral("Get the full text content of a specific 1-based page. Omit 'page' (or the user said "
                       "\"this page\"/\"the current page\") to use whatever page is currently shown in the "
                       "viewer."),
        ToolSchema::object({{pageProperty, QStringLiteral("integer"), {}}}, {}), context,
        [](const QJsonObject& input, const pdf::Document& document, std::optional<int> shownPage) {
            std::optional<double> n = ToolArguments::wholeNumber(input, pageProperty);
            if (!n) {
                if (!shownPage)
                    return QStringLiteral("No page is currently open to use as \"this page\".");
                // The shown index is zero-based: index 4 becomes page 5 here and index 4 again
                // when read below, so both ways share one range check.
                n = *shownPage + 1;
            }
            if (!isValidPage(*n, document))
                return outOfRange(*n, document);
            const int page = int(*n);
            const std::optional<QString> text = trimmedPageText(document, page - 1);
            if (!text)
                return QStringLiteral("The text of page %1 could not be read.").arg(page);
            if (text->isEmpty())
                return QStringLiteral("Page %1 has no extractable text.").arg(page);
            return *text;
        });
}

AssistantTool getDocumentText(const AssistantContext& context) {
    return readingTool(
        QStringLiteral("get_document_text"),
        QStringLiteral(
            "Get the full text of the entire document in one call, each page marked with a header. "
            "Use this for whole-document questions (summaries, overall topics) instead of calling "
            "get_page_text repeatedly."),
        ToolSchema::object({}, {}), context,
        [](const QJsonObject&, const pdf::Document& document, std::optional<int>) {
            const int pages = document.pageCount();
            QString text;
            // Counted in graphemes, so the limit counts characters as seen: an emoji made of two
            // UTF-16 units adds one.
            qsizetype length = 0;
            for (int i = 0; i < pages; ++i) {
                const std::optional<QString> pageText = trimmedPageText(document, i);
                // Each page, readable or not, gets its header, so the numbering the model sees
                // never skips.
                QString piece = QStringLiteral("--- Page %1 of %2 ---\n").arg(i + 1).arg(pages);
                if (!pageText)
                    piece += QStringLiteral("(text could not be read)\n\n");
                else if (pageText->isEmpty())
                    piece += QStringLiteral("(no extractable text)\n\n");
                else
                    piece += *pageText + QStringLiteral("\n\n");
                // Every piece ends with a line break, so the characters of the pieces never merge.
                length += graphemes::count(piece);
                text += piece;
                // Checked after appending, so the text handed on holds every page up to the one
                // that crossed `wholeTextLimit`, and the remaining pages are never read.
                if (length > wholeTextLimit)
                    return ToolSchema::truncated(text, QStringLiteral("get_page_text or search_document"));
            }
            return text;
        });
}

AssistantTool searchDocument(const AssistantContext& context) {
    return readingTool(
        QStringLiteral("search_document"),
        QStringLiteral("Search the full document for a keyword or phrase and return matching pages "
                       "with short excerpts."),
        ToolSchema::object({{queryProperty, QStringLiteral("string"), {}}}, {queryProperty}), context,
        [](const QJsonObject& input, const pdf::Document& document, std::optional<int>) {
            const std::optional<QString> query = ToolArguments::string(input, queryProperty);
            // The query is not trimmed, so " cat " matches only with its spaces; an empty one is
            // refused.
            if (!query || query->isEmpty())
                return QStringLiteral("Missing 'query' argument.");
            const QList<DocumentIndex::SearchMatch> matches =
                DocumentIndex::search(document, *query, searchHitLimit);
            if (matches.isEmpty())
                return QStringLiteral("No matches found for '") + *query + QStringLiteral("'.");
            QStringList lines;
            for (const DocumentIndex::SearchMatch& match : matches)
                lines.append(QStringLiteral("Page %1: …").arg(match.page) + match.excerpt + u'…');
            return lines.join(u'\n');
        });
}

AssistantTool addNote(const AssistantContext& context) {
    return pdfTool(
        QStringLiteral("add_note"),
        QStringLiteral("Add a sticky note annotation with the given text near the top of a specific 1-based "
                       "page."),
        ToolSchema::object(
            {{pageProperty, QStringLiteral("integer"), {}}, {textProperty, QStringLiteral("string"), {}}},
            {pageProperty, textProperty}),
        context, [](const QJsonObject& input, pdf::Document& document, AssistantViewer* viewer) {
            const std::optional<double> n = ToolArguments::wholeNumber(input, pageProperty);
            const std::optional<QString> text = ToolArguments::string(input, textProperty);
            // Both arguments are read before either is checked, so one message covers a missing
            // page, a missing text, or both.
            if (!n || !text)
                return QStringLiteral("Missing 'page' or 'text' argument.");
            if (!isValidPage(*n, document))
                return QStringLiteral("Page %1 is out of range.").arg(ToolArguments::decimal(*n));
            // Checked after the arguments, so bad arguments are reported even when no viewer is
            // available.
            if (!viewer)
                return QStringLiteral("Viewer is not available.");
            const int page = int(*n);
            // The page becomes the viewer's zero-based index; a false return means the note was
            // not written.
            if (!viewer->addNote(*text, page - 1))
                return QStringLiteral("The note could not be added to page %1.").arg(page);
            return QStringLiteral("Added a note on page %1.").arg(page);
        });
}

} // namespace zepla::ai::AssistantToolFactory
