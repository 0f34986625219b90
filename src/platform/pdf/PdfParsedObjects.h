// Giving back the objects MuPDF keeps parsed for a document (PdfParsedObjects.cpp).
#pragma once

#include "PdfContext.h"

#include <algorithm>

namespace zepla::pdf {

// MuPDF keeps every object it parses for as long as the document is open, so a pass over all of a large
// file's objects (a save's, or its check's) would end holding every one. This drops those that only that
// keeping holds and that the file gives again as they are: read from the file, unchanged since (an object
// changed or made anew lives elsewhere in the document and is never dropped), with no data of their own in
// memory. They are parsed from the file again when next asked for. No pointer to an object that is not kept
// by whoever holds it may be used across a call; it does not throw.
void dropParsedObjects(fz_context* ctx, pdf_document* doc);
// Drops object `number` alone, where `dropParsedObjects` would.
void dropParsedObject(fz_context* ctx, pdf_document* doc, int number);

// How many steps of a pass over the document (pages, or objects) go between two drops of its parsed objects:
// a sixteenth of its objects for a document of many, whose objects parsed all at once take tens of megabytes
// or more; 0 for fewer, which a pass parses once and the next ones find parsed. Each drop looks at every
// object, so a pass drops a bounded number of times.
int dropParsedEvery(fz_context* ctx, pdf_document* doc);

// Drops the document's parsed objects (as `dropParsedObjects`) every `dropParsedEvery` steps of a pass over
// it, and once more when it ends: a pass that parses objects as it goes then holds no more than a stretch's
// worth of them. A pass of `steps` steps, where given, each of which parses several objects (a pass over the
// pages), drops every sixteenth of its steps where that comes sooner.
class ParsedObjectsDropped {
public:
    ParsedObjectsDropped(fz_context* ctx, pdf_document* doc, int steps = 0)
        : m_ctx(ctx), m_doc(doc), m_every(dropParsedEvery(ctx, doc)) {
        if (m_every > 0 && steps > 0)
            m_every = std::clamp(steps / 16, 1, m_every);
    }
    ~ParsedObjectsDropped() {
        if (m_every > 0)
            dropParsedObjects(m_ctx, m_doc);
    }
    ParsedObjectsDropped(const ParsedObjectsDropped&) = delete;
    ParsedObjectsDropped& operator=(const ParsedObjectsDropped&) = delete;

    // One step of the pass done, after which nothing it parsed is used without being looked up again.
    void step() {
        if (m_every > 0 && ++m_steps % m_every == 0)
            dropParsedObjects(m_ctx, m_doc);
    }

private:
    fz_context* m_ctx;
    pdf_document* m_doc;
    int m_every;
    int m_steps = 0;
};

} // namespace zepla::pdf
