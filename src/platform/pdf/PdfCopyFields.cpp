/*
 * Rebuilds, in a target document, the field tree above each copied widget so that copied widgets
 * keep sharing the fields they shared in the source. `add` walks a widget's parents, `hangUnder`
 * makes or reuses one target copy per source field (kept in `m_copies` for the whole
 * `FieldCopies`), and `list` puts the topmost new copy into the target form's field list. The
 * first `list` reads the form's existing names and defaults, so every rename is checked against
 * what the form held before this copy began. Every MuPDF call runs inside `guarded`, so a failure
 * ends that one step rather than the whole copy.
 */
#include "PdfCopyFields.h"

#include "PdfDocumentImpl.h"

#include <utility>

namespace zepla::pdf {

namespace {

// How far up a field's parents are followed.
constexpr int maxFieldDepth = 32;

// The parent fields of a widget, nearest first, each once: damaged files hold fields that are their own
// parent or each other's. Returns how many of `chain` are filled. Inside a MuPDF try block.
int parentChain(fz_context* ctx, pdf_obj* widget, pdf_obj* (&chain)[maxFieldDepth]) {
    int length = 0;
    const int own = pdf_to_num(ctx, widget);
    // The walk stops at the first parent that is not an indirect dictionary; an inline parent has
    // no object number to match against, so cycles could not be detected through it.
    for (pdf_obj* field = pdf_dict_get(ctx, widget, PDF_NAME(Parent));
         length < maxFieldDepth && pdf_is_indirect(ctx, field) && pdf_is_dict(ctx, field);
         field = pdf_dict_get(ctx, field, PDF_NAME(Parent))) {
        const int number = pdf_to_num(ctx, field);
        if (number == own)
            return length;
        // A linear search is enough: the chain holds at most 32 entries.
        for (int i = 0; i < length; ++i)
            if (pdf_to_num(ctx, chain[i]) == number)
                return length;
        chain[length++] = field;
    }
    return length;
}

pdf_obj* formOf(fz_context* ctx, pdf_document* doc) {
    return pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(AcroForm));
}

} // namespace

FieldCopies::FieldCopies(fz_context* ctx, pdf_document* target, pdf_document* source, CopyEntry copyEntry)
    : m_ctx(ctx), m_target(target), m_source(source), m_copyEntry(std::move(copyEntry)) {}

void FieldCopies::add(pdf_obj* widget, int copy) {
    pdf_obj* chain[maxFieldDepth];
    int length = 0;
    if (!guarded(m_ctx, [&] { length = parentChain(m_ctx, widget, chain); }))
        return;
    // Each step climbs one level, and the copy just made becomes the child of the next parent up.
    int child = copy;
    for (int i = 0; i < length; ++i) {
        child = hangUnder(child, chain[i]);
        if (!child)
            return; // under a field copied before, which is listed already
    }
    list(child);
}

// Entries are copied only when the copy is first made, so several widgets of one field (say, the
// buttons of a radio group) end up as Kids of a single copy.
int FieldCopies::hangUnder(int child, pdf_obj* parent) {
    const auto known = m_copies.find(pdf_to_num(m_ctx, parent));
    int at = known == m_copies.end() ? 0 : known->second;
    const bool make = !at;
    pdf_obj* copy = nullptr;
    pdf_obj* childRef = nullptr;
    const Status hung = guarded(m_ctx, [&] {
        if (make)
            at = pdf_create_object(m_ctx, m_target);
        copy = pdf_new_indirect(m_ctx, m_target, at, 0);
        childRef = pdf_new_indirect(m_ctx, m_target, child, 0);
        // The object is given an empty dictionary first so that `copy`, a reference to its number,
        // resolves and can be filled through.
        if (make) {
            pdf_obj* fields = pdf_new_dict(m_ctx, m_target, pdf_dict_len(m_ctx, parent));
            pdf_update_object(m_ctx, m_target, at, fields);
            pdf_drop_obj(m_ctx, fields);
            for (int k = 0, n = pdf_dict_len(m_ctx, parent); k < n; ++k) {
                pdf_obj* key = pdf_dict_get_key(m_ctx, parent, k);
                // Kids are rebuilt from the widgets actually copied, Parent is set by the next
                // level up, and P would tie the field to a source page.
                if (pdf_name_eq(m_ctx, key, PDF_NAME(Kids)) || pdf_name_eq(m_ctx, key, PDF_NAME(Parent)) ||
                    pdf_name_eq(m_ctx, key, PDF_NAME(P)))
                    continue;
                if (pdf_obj* value = m_copyEntry(key, pdf_dict_get_val(m_ctx, parent, k)))
                    pdf_dict_put_drop(m_ctx, copy, key, value);
            }
            pdf_dict_put_array(m_ctx, copy, PDF_NAME(Kids), 2);
        }
        pdf_dict_put(m_ctx, childRef, PDF_NAME(Parent), copy);
        pdf_array_push(m_ctx, pdf_dict_get(m_ctx, copy, PDF_NAME(Kids)), childRef);
    });
    pdf_drop_obj(m_ctx, childRef);
    pdf_drop_obj(m_ctx, copy);
    // Only a copy that was made and fully hung is recorded; a failed one is not reused by later
    // widgets.
    if (make && hung)
        m_copies.emplace(pdf_to_num(m_ctx, parent), at);
    return make && hung ? at : 0;
}

void FieldCopies::readForm() {
    int count = 0;
    guarded(m_ctx, [&] {
        // Only the names of topmost fields count, since only topmost fields are renamed.
        count = pdf_array_len(m_ctx, pdf_dict_get(m_ctx, formOf(m_ctx, m_target), PDF_NAME(Fields)));
    });
    for (int i = 0; i < count; ++i) {
        const char* name = nullptr;
        guarded(m_ctx, [&] {
            pdf_obj* fields = pdf_dict_get(m_ctx, formOf(m_ctx, m_target), PDF_NAME(Fields));
            name = pdf_dict_get_text_string(m_ctx, pdf_array_get(m_ctx, fields, i), PDF_NAME(T));
        });
        if (name && *name)
            m_taken.insert(QString::fromUtf8(name));
    }
    // The source form's defaults (the fonts and appearance its fields' values are drawn with) come along.
    guarded(m_ctx, [&] {
        formFieldList(m_ctx, m_target, true);
        pdf_obj* form = formOf(m_ctx, m_target);
        pdf_obj* sourceForm = formOf(m_ctx, m_source);
        for (pdf_obj* key : {PDF_NAME(DR), PDF_NAME(DA)}) {
            pdf_obj* value = pdf_dict_get(m_ctx, sourceForm, key);
            if (value && !pdf_dict_get(m_ctx, form, key))
                if (pdf_obj* copy = m_copyEntry(key, value))
                    pdf_dict_put_drop(m_ctx, form, key, copy);
        }
    });
}

void FieldCopies::list(int field) {
    // The form is read before this field is pushed, so its own name is never found among the taken
    // ones.
    if (!std::exchange(m_formRead, true))
        readForm();
    pdf_obj* ref = nullptr;
    const char* name = nullptr;
    guarded(m_ctx, [&] {
        ref = pdf_new_indirect(m_ctx, m_target, field, 0);
        pdf_array_push(m_ctx, formFieldList(m_ctx, m_target, true), ref);
        name = pdf_dict_get_text_string(m_ctx, ref, PDF_NAME(T));
    });
    const QString own = name ? QString::fromUtf8(name) : QString();
    QString free = own;
    // With "Total" and "Total_2" taken, "Total" becomes "Total_3". A name not yet taken is not
    // added, so topmost fields of this copy that share a name keep it.
    for (int n = 2; !own.isEmpty() && m_taken.contains(free); ++n)
        free = own + QStringLiteral("_%1").arg(n);
    if (free != own) {
        m_taken.insert(free);
        const QByteArray utf8 = free.toUtf8();
        guarded(m_ctx, [&] { pdf_dict_put_text_string(m_ctx, ref, PDF_NAME(T), utf8.constData()); });
    }
    pdf_drop_obj(m_ctx, ref);
}

} // namespace zepla::pdf
