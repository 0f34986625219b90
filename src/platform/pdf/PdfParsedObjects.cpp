// MuPDF's document keeps its objects in sections of its cross-reference: those read from the file's own
// tables, and, before them, the sections a change goes into (an object changed is moved there whole, leaving
// a copy of the file's version behind, and one made anew is put there). An object of a section of the file
// whose entry places it in the file (or in one of the file's object streams) and holds no data of its own is
// the file's, and parsing it again gives it back as it was.
#include "PdfParsedObjects.h"

namespace zepla::pdf {

namespace {

// Objects read into a document of their own while appearances are drawn answer lookups for a while.
bool localObjectsInForce(const pdf_document* doc) {
    return doc->local_xref && doc->local_xref_nesting > 0;
}

// Drops the object of `entry`, of a section of the file, where only its keeping holds it and the file gives
// it again as it is.
void drop(fz_context* ctx, pdf_xref_entry& entry) {
    if (entry.obj && (entry.type == 'n' || entry.type == 'o') && entry.ofs > 0 && !entry.stm_buf &&
        pdf_obj_refs(ctx, entry.obj) == 1) {
        pdf_drop_obj(ctx, entry.obj);
        entry.obj = nullptr;
    }
}

// The number of the encryption dictionary's object, 0 when the file has none of its own. Its strings are
// not encrypted: parsed again once the document decrypts what it reads, they would be decrypted all the same,
// its passwords' hashes made garbage for every copy written after. It is kept parsed.
int encryptionObject(fz_context* ctx, pdf_document* doc) {
    int number = 0;
    guarded(ctx,
            [&] { number = pdf_to_num(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt))); });
    return number;
}

} // namespace

void dropParsedObjects(fz_context* ctx, pdf_document* doc) {
    if (localObjectsInForce(doc))
        return;
    const int kept = encryptionObject(ctx, doc);
    for (int s = doc->num_incremental_sections; s < doc->num_xref_sections; ++s)
        for (pdf_xref_subsec* sub = doc->xref_sections[s].subsec; sub; sub = sub->next)
            for (int i = 0; i < sub->len; ++i)
                if (sub->start + i != kept)
                    drop(ctx, sub->table[i]);
}

void dropParsedObject(fz_context* ctx, pdf_document* doc, int number) {
    if (localObjectsInForce(doc) || number == encryptionObject(ctx, doc))
        return;
    pdf_xref_entry* entry = nullptr;
    guarded(ctx, [&] { entry = pdf_get_xref_entry_no_null(ctx, doc, number); });
    // The lookup notes the section it found the object in.
    if (entry && doc->xref_base == 0 && number < doc->max_xref_len &&
        doc->xref_index[number] >= doc->num_incremental_sections)
        drop(ctx, *entry);
}

int dropParsedEvery(fz_context* ctx, pdf_document* doc) {
    // About 60 MB of pages parsed at once.
    constexpr int kMany = 100000;
    int objects = 0;
    guarded(ctx, [&] { objects = pdf_xref_len(ctx, doc); });
    return objects >= kMany ? objects / 16 : 0;
}

} // namespace zepla::pdf
