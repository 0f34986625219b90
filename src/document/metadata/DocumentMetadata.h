// The four entries of a document's information the "Document Info" sheet edits: title, author, subject and
// keywords, read and applied as one undoable step.
#pragma once

#include "document/PDFEditorDocument.h"

#include <QString>
#include <QStringList>

namespace zepla::platform {
class UndoManager;
}

namespace zepla::document {

struct DocumentAttributes {
    QString title; // an empty text means the entry is absent
    QString author;
    QString subject;
    QStringList keywords; // an empty list means the entry is absent

    bool operator==(const DocumentAttributes&) const = default;
};

namespace DocumentMetadata {

// The keywords typed as one line: split at every comma, each piece trimmed of spaces and tabs (line breaks
// stay), empty pieces dropped. A semicolon is no separator.
QStringList splitKeywords(const QString& text);
// The keywords as the sheet shows them and the file stores them: joined by a comma and a space.
QString joinKeywords(const QStringList& keywords);

DocumentAttributes read(const pdf::Document& document);

// Stores `next` (texts exactly as typed; empty ones remove their entry) and announces the change. Other
// entries of the information dictionary stay as they are. When the values change, the modification date
// becomes now, and the document's XMP packet, which readers may prefer to the dictionary, gets the same
// values and date (a packet that cannot be rewritten is taken out, so it cannot contradict them). Undo brings
// back `previous`, the date and the packet; each application is one undo step, even without changes.
void applyAttributes(const DocumentAttributes& next, PDFEditorDocument& document,
                     const DocumentAttributes& previous, platform::UndoManager* undoManager);

} // namespace DocumentMetadata

} // namespace zepla::document
