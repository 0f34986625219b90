// The walk is MuPDF's own, step for step, made without recursion and holding only the objects on its way: a
// reference is followed once; a stream's /Length held in an object of its own is first put in the stream's
// dictionary, and that object counts as unreached again (whatever reached it before); a reference to an object
// out of range, or to one that does not load or is null, is set to null where it stands, and the object
// counts as unreached, so that every other reference to it is set to null too. The objects MuPDF's object
// streams are read from are never hidden: the objects packed in them could no longer be read.
#include "PdfReachedObjects.h"

#include "PdfParsedObjects.h"

namespace zepla::pdf {

namespace {

// A dictionary or array being walked, held, and the object of the file it stands in (null in the trailer).
struct Frame {
    pdf_obj* container;
    pdf_obj* owner;
    int next;
    int count;
    bool dictionary;
};

} // namespace

UnreachedObjectsHidden::UnreachedObjectsHidden(fz_context* ctx, pdf_document* doc, bool encryptionKept)
    : m_ctx(ctx), m_doc(doc) {
    walk(encryptionKept);
}

UnreachedObjectsHidden::~UnreachedObjectsHidden() {
    for (const Hidden& hidden : m_hidden)
        guarded(m_ctx, [&] {
            pdf_xref_entry* entry = pdf_get_xref_entry_no_null(m_ctx, m_doc, hidden.number);
            entry->type = hidden.type;
            entry->gen = hidden.generation;
        });
    for (pdf_obj* changed : m_changed)
        pdf_drop_obj(m_ctx, changed);
}

void UnreachedObjectsHidden::walk(bool encryptionKept) {
    int objects = 0;
    pdf_obj* trailer = nullptr;
    if (!guarded(m_ctx, [&] {
            objects = pdf_xref_len(m_ctx, m_doc);
            trailer = pdf_trailer(m_ctx, m_doc);
        }) ||
        !trailer)
        return;
    std::vector<char> reached(std::size_t(std::max(objects, 0)), 0);
    std::vector<Frame> stack;
    // Takes over `kept`, walked as part of `owner` where it is a dictionary or an array.
    auto push = [&](pdf_obj* kept, pdf_obj* owner) {
        Frame frame{kept, owner, 0, 0, pdf_is_dict(m_ctx, kept) != 0};
        if (frame.dictionary)
            frame.count = pdf_dict_len(m_ctx, kept);
        else if (pdf_is_array(m_ctx, kept))
            frame.count = pdf_array_len(m_ctx, kept);
        if (frame.count == 0) {
            pdf_drop_obj(m_ctx, kept);
            return;
        }
        stack.push_back(frame);
    };
    auto hold = [&](pdf_obj* object) { m_changed.push_back(pdf_keep_obj(m_ctx, object)); };
    // The object `reference` (object `number`, in range) leads to, held; null where it does not load.
    auto reach = [&](pdf_obj* reference, int number) -> pdf_obj* {
        reached[std::size_t(number)] = 1;
        int length = 0;
        bool baked = false;
        guarded(m_ctx, [&] {
            if (!pdf_obj_num_is_stream(m_ctx, m_doc, number))
                return;
            pdf_obj* given = pdf_dict_get(m_ctx, reference, PDF_NAME(Length));
            if (!pdf_is_indirect(m_ctx, given))
                return;
            length = pdf_to_num(m_ctx, given);
            pdf_dict_put(m_ctx, reference, PDF_NAME(Length), pdf_resolve_indirect(m_ctx, given));
            baked = true;
        });
        if (length > 0 && length < objects)
            reached[std::size_t(length)] = 0;
        pdf_obj* object = pdf_resolve_indirect(m_ctx, reference);
        if (!object || pdf_is_null(m_ctx, object)) {
            reached[std::size_t(number)] = 0;
            return nullptr;
        }
        if (baked)
            hold(object);
        return pdf_keep_obj(m_ctx, object);
    };

    // What the walk changes stays where it is made, as it does in the write's own walk.
    const int saving = m_doc->save_in_progress;
    m_doc->save_in_progress = 1;
    push(pdf_keep_obj(m_ctx, trailer), nullptr);
    ParsedObjectsDropped dropped(m_ctx, m_doc);
    bool whole = true;
    while (!stack.empty() && whole) {
        const Frame top = stack.back();
        if (top.next == top.count) {
            pdf_drop_obj(m_ctx, top.container);
            stack.pop_back();
            continue;
        }
        const int at = stack.back().next++;
        pdf_obj* item = nullptr;
        pdf_obj* key = nullptr;
        whole = guarded(m_ctx, [&] {
                    item = top.dictionary ? pdf_dict_get_val(m_ctx, top.container, at)
                                          : pdf_array_get(m_ctx, top.container, at);
                    key = top.dictionary ? pdf_dict_get_key(m_ctx, top.container, at) : nullptr;
                }).ok();
        if (!whole || (top.container == trailer && !encryptionKept && pdf_name_eq(m_ctx, key, PDF_NAME(Encrypt))))
            continue;
        if (!pdf_is_indirect(m_ctx, item)) {
            push(pdf_keep_obj(m_ctx, item), top.owner);
            continue;
        }
        const int number = pdf_to_num(m_ctx, item);
        const bool inRange = number > 0 && number < objects;
        if (inRange && reached[std::size_t(number)])
            continue;
        if (pdf_obj* object = inRange ? reach(item, number) : nullptr) {
            push(object, object);
            dropped.step();
            continue;
        }
        whole = guarded(m_ctx, [&] {
                    if (top.dictionary)
                        pdf_dict_put_val_null(m_ctx, top.container, at);
                    else
                        pdf_array_put(m_ctx, top.container, at, PDF_NULL);
                }).ok();
        if (top.owner)
            hold(top.owner);
    }
    m_doc->save_in_progress = saving;
    for (const Frame& frame : stack)
        pdf_drop_obj(m_ctx, frame.container);
    if (!whole)
        return;
    m_walked = true;
    hide(reached);
}

void UnreachedObjectsHidden::hide(const std::vector<char>& reached) {
    const int objects = int(reached.size());
    std::vector<char> objectStream(reached.size(), 0);
    for (int number = 1; number < objects; ++number)
        guarded(m_ctx, [&] {
            const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(m_ctx, m_doc, number);
            if (entry->type == 'o' && entry->ofs > 0 && entry->ofs < objects)
                objectStream[std::size_t(entry->ofs)] = 1;
        });
    for (int number = 1; number < objects; ++number) {
        if (reached[std::size_t(number)] || objectStream[std::size_t(number)])
            continue;
        pdf_xref_entry* entry = nullptr;
        guarded(m_ctx, [&] { entry = pdf_get_xref_entry_no_null(m_ctx, m_doc, number); });
        if (!entry || (entry->type != 'n' && entry->type != 'o'))
            continue;
        m_hidden.push_back({number, entry->type, entry->gen});
        // The write numbers the generation of an object packed in a stream 0, as it does for its number.
        if (entry->type == 'o')
            entry->gen = 0;
        entry->type = 'f';
    }
}

} // namespace zepla::pdf
