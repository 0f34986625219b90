/*
 * Picks the pages that need OCR and turns a recognition result into a page swap. flatten replaces
 * the page with a copy or a picture, writes the invisible text, and reads the page's text back; if
 * either step fails, it puts the original back. replace registers the accepted swaps as one undo
 * step. applyToCurrentPage runs the same path for a single page in the background and reports the
 * text, or an error, through `done`.
 */
#include "OCRTextLayerApplier.h"

#include "OCRTextLayer.h"
#include "pdf/PdfTextLayer.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace zepla::document::OCRTextLayerApplier {

namespace {

// Grapheme clusters are counted, not QChars: an e followed by a combining accent counts as 1, and
// an empty text gives 0 because the first toNextBoundary already fails.
int visibleCharacters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString trimmedText(const pdf::Document& document, int index) {
    // A page whose text cannot be read gives an empty text and so counts as having none.
    const pdf::Result<QString> text = document.pageText(index);
    return text ? text.value().trimmed() : QString();
}

// The share of recognised characters a page's text layer must give back, in their order, to count as done.
constexpr double readBackShare = 0.9;

// Whether `read` (the page's text read back) holds the recognised words' characters in order, all but a
// few. Characters, not words: readers set their own word breaks where the layer's words stand close.
bool readsBack(const std::vector<ocr::Line>& lines, const QString& read) {
    QStringList recognised;
    qsizetype characters = 0;
    for (const ocr::Line& line : lines)
        for (const ocr::Word& word : line.words) {
            recognised.append(word.text);
            characters += word.text.size();
        }
    // A result with no recognised characters always passes. Otherwise, with 100 recognised
    // characters at least 90 must come back in order.
    return characters == 0 ||
           OCRTextLayer::charactersInOrder(recognised, read) >= readBackShare * double(characters);
}

// Puts the recognised page back in place of its replacement at `index`.
void putBack(pdf::Document& document, int index, const PageOperations::PageReplacement& replaced) {
    // The replacement is removed first, so the original goes back at the same index, and its form
    // fields are listed again.
    document.removePage(index);
    document.insertPage(replaced.original, index);
    for (const pdf::AnnotationHandle& field : replaced.originalFields)
        document.setFieldListed(field, true);
}

} // namespace

bool pageAlreadyHasText(const pdf::Document& document, int index) {
    // Text that is only whitespace trims to empty and counts as none.
    return visibleCharacters(trimmedText(document, index)) >= textCharacterThreshold;
}

std::vector<int> pagesNeedingOCR(const pdf::Document& document) {
    std::vector<int> pages;
    for (int i = 0; i < document.pageCount(); ++i) {
        // Null pages are never offered for OCR.
        if (!document.page(i).isNull() && !pageAlreadyHasText(document, i))
            pages.push_back(i);
    }
    return pages;
}

pdf::Result<std::optional<PageOperations::PageReplacement>> flatten(pdf::Document& document,
                                                                    const RecognizedPage& recognized) {
    // The page is found by its handle rather than by the snapshot's index, so a page moved during
    // recognition is still found; a removed one gives -1.
    const int index = document.indexOf(recognized.page);
    if (index < 0 || pageAlreadyHasText(document, index))
        return std::optional<PageOperations::PageReplacement>();
    // A page that keeps its picture is swapped for a copy; otherwise it is redrawn as the rendered
    // picture with its annotations kept.
    auto replaced = recognized.keepsPicture
                        ? PageOperations::replaceWithCopy(document, index)
                        : PageOperations::replaceWithPicture(document, index, recognized.picture,
                                                             PageOperations::Annotations::Kept);
    if (!replaced)
        return replaced.error();
    // The page goes back as it was when its layer cannot be written or does not read back: a picture without
    // its text, or with text no reader finds in order, would be worse than the scan.
    if (const pdf::Status written = pdf::addInvisibleText(document, index, recognized.text); !written) {
        putBack(document, index, replaced.value());
        return written.error();
    }
    // This assumes the recognition succeeded; both callers check ok() before calling flatten.
    if (!readsBack(recognized.recognition.value(), trimmedText(document, index))) {
        putBack(document, index, replaced.value());
        return pdf::Error{
            pdf::Error::Kind::Failed,
            QStringLiteral("The text layer of page %1 did not read back as the words recognized.")
                .arg(index + 1)};
    }
    return std::optional(replaced.value());
}

QString redrawnNotice(const RecognizedPage& recognized) {
    // The scale is in pixels per point, so times 72 gives ppi: a scale of 2 gives 144 ppi.
    if (recognized.keepsPicture || recognized.pictureScale <= 0)
        return {};
    return QStringLiteral("Page %1 showed more than one picture, or drawn content, so it was redrawn as one "
                          "picture at %2 ppi; its annotations were kept.")
        .arg(recognized.index + 1)
        .arg(qRound(recognized.pictureScale * 72));
}

void replace(PDFEditorDocument& document, std::vector<PageOperations::PageReplacement> entries,
             platform::UndoManager* undoManager) {
    // An empty list registers no undo step.
    if (!entries.empty())
        PageOperations::pagesReplaced(document, std::move(entries), undoManager);
}

void applyToCurrentPage(PDFEditorDocument& document, int index, platform::UndoManager* undoManager,
                        QObject* context, std::function<void(PageOutcome)> done) {
    pdf::Document& pdf = *document.pdfDocument();
    // An out-of-range index reports an empty result without starting any work.
    if (index < 0 || index >= pdf.pageCount())
        return done(PageText{});
    // A page that already has text returns that text, and no OCR runs.
    if (pageAlreadyHasText(pdf, index))
        return done(PageText{trimmedText(pdf, index), {}});
    const std::optional<PageSnapshot> snapshot = snapshotPage(pdf, index);
    if (!snapshot)
        return done(PageText{});
    // The guarded pointers let the callback drop a result whose document was deleted, and pass a
    // null undo manager if that one is gone.
    QPointer<PDFEditorDocument> target(&document);
    QPointer<platform::UndoManager> undo(undoManager);
    recognizeInBackground(
        *snapshot, true, std::make_shared<std::atomic<bool>>(false), context,
        [target, undo, done = std::move(done)](const RecognizedPage& recognized) {
            if (!target)
                return;
            if (!recognized.recognition.ok())
                return done(recognized.recognition.error().message);
            auto flattened = flatten(*target->pdfDocument(), recognized);
            if (!flattened)
                return done(flattened.error().message);
            // The page gained text meanwhile: the recognised text is still reported, but nothing
            // is replaced.
            if (!flattened.value())
                return done(PageText{ocr::text(recognized.recognition.value()), {}});
            replace(*target, {*flattened.value()}, undo.data());
            done(PageText{ocr::text(recognized.recognition.value()), redrawnNotice(recognized)});
        });
}

} // namespace zepla::document::OCRTextLayerApplier
