// Writing what a document's trailer reaches, and nothing else, without holding every object parsed at once
// (PdfReachedObjects.cpp).
#pragma once

#include "PdfContext.h"

#include <vector>

namespace zepla::pdf {

// MuPDF's garbage-collecting write first walks every object the trailer reaches, and holds each one parsed
// until the write ends: 130 MB for a file of 100,000 pages. For its lifetime this makes the document what such
// a write makes of it, so that a write without garbage collection writes the same objects: the objects the
// trailer reaches are walked as that write walks them (a reference to an object that does not load is set to
// null where it stands, a stream's /Length held in an object of its own is put in the stream's dictionary),
// and every other object is hidden from the write. In a document of many objects the walk drops the parsed
// objects nobody holds as it goes on (`dropParsedEvery`), and so can the write (`dropParsedObjects`): the
// objects changed by the walk are held until the end. Everything hidden comes back when it ends.
class UnreachedObjectsHidden {
public:
    // `encryptionKept`: whether the write keeps the trailer's /Encrypt (a write that changes the encryption
    // replaces it, and the old one is not written).
    UnreachedObjectsHidden(fz_context* ctx, pdf_document* doc, bool encryptionKept);
    ~UnreachedObjectsHidden();
    UnreachedObjectsHidden(const UnreachedObjectsHidden&) = delete;
    UnreachedObjectsHidden& operator=(const UnreachedObjectsHidden&) = delete;

    // Whether the walk went through; the document is as it was where it did not.
    bool walked() const { return m_walked; }
    // How many objects the walk found unreached, and hid.
    std::size_t hidden() const { return m_hidden.size(); }

private:
    void walk(bool encryptionKept);
    // Hides every object of the document that is not `reached`, but those object streams hold.
    void hide(const std::vector<char>& reached);

    struct Hidden {
        int number;
        char type;
        unsigned short generation;
    };
    fz_context* m_ctx;
    pdf_document* m_doc;
    std::vector<Hidden> m_hidden;
    std::vector<pdf_obj*> m_changed; // kept
    bool m_walked = false;
};

} // namespace zepla::pdf
