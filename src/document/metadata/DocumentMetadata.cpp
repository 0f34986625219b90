/*
 * Reads the four information entries and applies them as undoable steps. applyAttributes first
 * records the catalog's Metadata object number and the old ModDate, then stores the new values;
 * only when they differ from `previous` does it write a new date and point the catalog at a
 * rewritten packet. Its inverse, restore, puts back the previous values, the date text and the
 * original object number, then registers applyAttributes again as the redo. Undo and redo
 * therefore alternate through this pair, each call registering the other.
 */
#include "document/metadata/DocumentMetadata.h"

#include "document/DocumentUndo.h"
#include "document/metadata/XmpPacket.h"
#include "pdf/PdfCatalog.h"

#include <QDateTime>

#include <cstdlib>

namespace zepla::document::DocumentMetadata {

namespace {

// Only spaces and tabs are trimmed, unlike QString::trimmed, so line breaks inside a keyword
// survive: " a\t" gives "a", while "\na" stays "\na".
QString trimmedOfSpacesAndTabs(const QString& text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // `end > start` keeps an all-blank piece from crossing over: for "  " both meet at 2 and
    // mid(2, 0) is empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// All four entries are written on every call, with the keyword list stored as one joined text.
void store(pdf::Document& file, const DocumentAttributes& attributes) {
    file.setInfoValue(QStringLiteral("Title"), attributes.title);
    file.setInfoValue(QStringLiteral("Author"), attributes.author);
    file.setInfoValue(QStringLiteral("Subject"), attributes.subject);
    file.setInfoValue(QStringLiteral("Keywords"), joinKeywords(attributes.keywords));
}

// A date as the information dictionary holds it: D:YYYYMMDDHHmmSS+HH'mm'.
QString pdfDate(const QDateTime& time) {
    // The offset is taken in minutes so that hours and minutes can be split: an offset of -330
    // gives sign '-', 330 / 60 = 5 and 330 % 60 = 30, so the date ends in -05'30'.
    const int offset = time.offsetFromUtc() / 60;
    const QChar sign = offset < 0 ? u'-' : u'+';
    // The first arg call fills %1 with the local digits and %2 with the sign; the next two fill %3
    // and %4, zero-padded to two digits.
    return QStringLiteral("D:%1%2%3'%4'")
        .arg(time.toString(QStringLiteral("yyyyMMddHHmmss")), sign)
        .arg(std::abs(offset) / 60, 2, 10, QChar(u'0'))
        .arg(std::abs(offset) % 60, 2, 10, QChar(u'0'));
}

// The document's XMP packet with the new values, as a new object, so that undo can put the old one back; 0
// when there is no packet or it cannot be rewritten: it is then taken out, as it would contradict them.
int updatedPacket(pdf::Document& file, int metadataObject, const DocumentAttributes& next,
                  const QDateTime& modified) {
    // 0 means the catalog has no Metadata entry, and returning 0 keeps it that way.
    if (metadataObject == 0)
        return 0;
    const auto packet = XmpPacket::withAttributes(pdf::streamData(file, metadataObject), next, modified);
    if (!packet)
        return 0;
    // The rewritten packet becomes a new object while the old one stays in the file, which is why
    // restore can point the catalog back at it by number.
    const auto added = pdf::addMetadataStream(file, *packet);
    return added ? added.value() : 0;
}

// Puts `previous` back with the XMP metadata object and modification date it had, and registers the redo.
void restore(PDFEditorDocument& document, const DocumentAttributes& previous, int metadataObject,
             const QString& previousModified, const DocumentAttributes& next,
             platform::UndoManager* undoManager) {
    pdf::Document& file = *document.pdfDocument();
    store(file, previous);
    file.setInfoValue(QStringLiteral("ModDate"), previousModified);
    // This reinstates the object number captured before the edit, or 0 when there was none.
    pdf::setCatalogObject(file, "Metadata", metadataObject);
    document.announceChange();
    // The redo captures both value sets, so calling applyAttributes again registers this restore
    // once more.
    registerInverse(document, undoManager, [next, previous, undoManager](PDFEditorDocument& target) {
        applyAttributes(next, target, previous, undoManager);
    });
}

} // namespace

// For example, "a, b;c,, \t" gives ["a", "b;c"]: the empty and blank pieces are dropped.
QStringList splitKeywords(const QString& text) {
    QStringList keywords;
    for (const QString& piece : text.split(u','))
        if (const QString keyword = trimmedOfSpacesAndTabs(piece); !keyword.isEmpty())
            keywords << keyword;
    return keywords;
}

QString joinKeywords(const QStringList& keywords) {
    return keywords.join(QStringLiteral(", "));
}

DocumentAttributes read(const pdf::Document& document) {
    return {document.infoValue(QStringLiteral("Title")), document.infoValue(QStringLiteral("Author")),
            document.infoValue(QStringLiteral("Subject")),
            splitKeywords(document.infoValue(QStringLiteral("Keywords")))};
}

void applyAttributes(const DocumentAttributes& next, PDFEditorDocument& document,
                     const DocumentAttributes& previous, platform::UndoManager* undoManager) {
    pdf::Document& file = *document.pdfDocument();
    // Both values are captured before store runs, because store and the update below overwrite
    // them.
    const int metadataObject = pdf::catalogObject(file, "Metadata");
    const QString previousModified = file.infoValue(QStringLiteral("ModDate"));
    store(file, next);
    // When nothing changed, the date and the packet are left alone, but an undo step is still
    // registered below.
    if (next != previous) {
        const QDateTime now = QDateTime::currentDateTime();
        // The current local offset is fixed into the value, so the dictionary date and the
        // packet's ISO date carry the same offset.
        const QDateTime modified = now.toOffsetFromUtc(now.offsetFromUtc());
        file.setInfoValue(QStringLiteral("ModDate"), pdfDate(modified));
        pdf::setCatalogObject(file, "Metadata", updatedPacket(file, metadataObject, next, modified));
    }
    document.announceChange();
    // The inverse captures the pre-edit object number and date text, not the ones just written.
    registerInverse(
        document, undoManager,
        [previous, metadataObject, previousModified, next, undoManager](PDFEditorDocument& target) {
            restore(target, previous, metadataObject, previousModified, next, undoManager);
        });
}

} // namespace zepla::document::DocumentMetadata
