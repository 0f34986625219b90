/*
 * Reads and changes entries of the document's catalog, the dictionary the trailer's Root points
 * to, and reads or adds the streams such entries may name. Each call refuses a locked document,
 * and the changing calls raise its revision only when MuPDF's work succeeded.
 */
#include "PdfCatalog.h"

#include "PdfDocumentImpl.h"

namespace zepla::pdf {

int catalogObject(const Document& document, const QByteArray& key) {
    Access a(document);
    if (a.impl().locked())
        return 0;
    int number = 0;
    guarded(a.ctx, [&] {
        pdf_obj* root = pdf_dict_get(a.ctx, pdf_trailer(a.ctx, a.doc()), PDF_NAME(Root));
        pdf_obj* entry = pdf_dict_gets(a.ctx, root, key.constData());
        // Only a reference gives a number: a direct value or a missing entry gives 0, as a locked
        // document does.
        if (pdf_is_indirect(a.ctx, entry))
            number = pdf_to_num(a.ctx, entry);
    });
    return number;
}

Status setCatalogObject(Document& document, const QByteArray& key, int number) {
    Access a(document);
    if (a.impl().locked())
        return lockedError();
    const Status status = guarded(a.ctx, [&] {
        pdf_obj* root = pdf_dict_get(a.ctx, pdf_trailer(a.ctx, a.doc()), PDF_NAME(Root));
        // A number outside the cross-reference table, such as 0 or -1, removes the entry rather
        // than pointing it nowhere. The reference always has generation 0.
        if (number > 0 && number < pdf_xref_len(a.ctx, a.doc()))
            pdf_dict_puts_drop(a.ctx, root, key.constData(), pdf_new_indirect(a.ctx, a.doc(), number, 0));
        else
            pdf_dict_dels(a.ctx, root, key.constData());
    });
    if (status)
        a.impl().revision++;
    return status;
}

QByteArray streamData(const Document& document, int number) {
    Access a(document);
    if (a.impl().locked() || number <= 0)
        return {};
    fz_buffer* buffer = nullptr;
    guarded(a.ctx, [&] {
        // A number past the table leaves no buffer, and so gives an empty array, as a failed load
        // does.
        if (number < pdf_xref_len(a.ctx, a.doc()))
            buffer = pdf_load_stream_number(a.ctx, a.doc(), number);
    });
    if (!buffer)
        return {};
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(a.ctx, buffer, &data);
    // The bytes are copied before the buffer is dropped.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fz_drop_buffer(a.ctx, buffer);
    return bytes;
}

Result<int> addMetadataStream(Document& document, const QByteArray& packet) {
    Access a(document);
    if (a.impl().locked())
        return lockedError();
    int number = 0;
    const Status status = guarded(a.ctx, [&] {
        pdf_obj* stream = addStream(a.ctx, a.doc(), packet);
        // The number is read before the stream's reference is dropped. fz_always drops it whether
        // or not setting the entries fails, and the rethrow still lets guarded report the failure.
        number = pdf_to_num(a.ctx, stream);
        fz_try(a.ctx) {
            pdf_dict_put(a.ctx, stream, PDF_NAME(Type), PDF_NAME(Metadata));
            pdf_dict_put(a.ctx, stream, PDF_NAME(Subtype), PDF_NAME(XML));
        }
        fz_always(a.ctx) {
            pdf_drop_obj(a.ctx, stream);
        }
        fz_catch(a.ctx) {
            fz_rethrow(a.ctx);
        }
    });
    if (!status)
        return status.error();
    a.impl().revision++;
    return number;
}

} // namespace zepla::pdf
