// The tools of a file shown read-only, over the text extracted from it.
#include "text/GraphemeText.h"
#include "tools/AssistantToolFactory.h"
#include "tools/ToolArguments.h"
#include "tools/ToolSchema.h"

namespace zepla::ai::AssistantToolFactory {

namespace {

// The extracted text is in memory: these tools answer at once.
std::function<void(const QJsonObject&, AssistantTool::Done)>
atOnce(std::function<QString(const QJsonObject&)> answer) {
    // Wraps a synchronous answer in a tool's execute signature: `done` is called before `execute`
    // returns, with no worker involved.
    return [answer = std::move(answer)](const QJsonObject& input, AssistantTool::Done done) {
        done(answer(input));
    };
}

} // namespace

AssistantTool getFullText(const TextOnlyAssistantContext& context) {
    return {QStringLiteral("get_full_text"),
            QStringLiteral(
                "Get the text extracted from this document (Excel/PowerPoint/Pages/Numbers/Keynote/EPUB "
                "— not a PDF, no page numbers)."),
            ToolSchema::object({}, {}), atOnce([text = context.extractedText](const QJsonObject&) {
                // Counted in graphemes against the same `wholeTextLimit` as the PDF's
                // whole-document text.
                if (graphemes::count(text) <= wholeTextLimit)
                    return text;
                return ToolSchema::truncated(text, QStringLiteral("search_text"));
            })};
}

AssistantTool searchText(const TextOnlyAssistantContext& context) {
    // One name for both the schema's property and the read of the input.
    const QString query = QStringLiteral("query");
    return {QStringLiteral("search_text"),
            QStringLiteral("Search this document's extracted text for a keyword or phrase and return short "
                           "excerpts."),
            ToolSchema::object({{query, QStringLiteral("string"), {}}}, {query}),
            atOnce([text = context.extractedText, query](const QJsonObject& input) {
                const std::optional<QString> needle = ToolArguments::string(input, query);
                // Refusing an empty needle ends the loop below: an empty one would be found at
                // `from` each time, and since `end` would equal `start`, `from` would never move.
                if (!needle || needle->isEmpty())
                    return QStringLiteral("Missing 'query' argument.");
                QStringList excerpts;
                qsizetype from = 0;
                // Unlike the PDF search, which takes one hit per page, this keeps every hit, up to
                // `searchHitLimit` excerpts.
                while (excerpts.size() < searchHitLimit) {
                    const qsizetype start = text.indexOf(*needle, from, Qt::CaseInsensitive);
                    if (start < 0)
                        break;
                    const qsizetype end = start + needle->size();
                    const graphemes::Range range = graphemes::widened(text, start, end, textExcerptContext);
                    // Line breaks stay in the excerpt; the PDF search turns them into spaces.
                    excerpts.append(u'…' + text.mid(range.start, range.end - range.start) + u'…');
                    // The next search starts after the whole match, so hits never overlap: in
                    // "aaaa", "aa" is found at 0 and 2, not at 1.
                    from = end;
                }
                if (excerpts.isEmpty())
                    return QStringLiteral("No matches found for '") + *needle + QStringLiteral("'.");
                return excerpts.join(u'\n');
            })};
}

} // namespace zepla::ai::AssistantToolFactory
