// Copying pages between documents, with their annotations, their notes' pop-ups and replies, and form fields
// that keep their structure and values.
// MuPDF's page grafting copies the page content and resources; annotations are copied here.
#include "PdfCopyFields.h"
#include "PdfDocumentImpl.h"

#include <unordered_map>

namespace zepla::pdf {

namespace {

// Keys that tie an annotation to its old page or to other objects: its parent field or note, its pop-up, the
// note it replies to. Copied as they stand they would drag other pages (and through their parents, the whole
// source document) along; they are set anew to the copies of those objects where these are copied too.
bool linksElsewhere(fz_context* ctx, pdf_obj* key) {
    return pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Parent)) ||
           pdf_name_eq(ctx, key, PDF_NAME(Popup)) || pdf_name_eq(ctx, key, PDF_NAME(IRT));
}

// Source page object numbers mapped to the object numbers of the copies made in this call.
using CopiedPages = std::unordered_map<int, int>;

// The explicit destination a destination names in the source: itself, or what its name stands for there.
pdf_obj* explicitDestination(fz_context* ctx, pdf_document* source, pdf_obj* dest) {
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        dest = pdf_lookup_dest(ctx, source, dest); // the name means nothing in the target
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    return pdf_is_array(ctx, dest) && pdf_array_len(ctx, dest) > 0 ? dest : nullptr;
}

// Whether a destination of the source leads to a page the target has: a page copied, or a page number.
bool leadsToCopy(fz_context* ctx, pdf_document* source, const CopiedPages& pages, pdf_obj* dest) {
    dest = explicitDestination(ctx, source, dest);
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    return dest && (pdf_is_int(ctx, page) || pages.count(pdf_to_num(ctx, page)));
}

// A destination for the target document: its page replaced by that page's copy, or null when the page was
// not copied. Grafting the destination as it stands would copy its page, and through the page's parent the
// whole source document, into the target. Runs inside a MuPDF try block; returns a new reference or null.
pdf_obj* copyDestination(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source,
                         const CopiedPages& pages, pdf_obj* dest) {
    if (!leadsToCopy(ctx, source, pages, dest))
        return nullptr;
    dest = explicitDestination(ctx, source, dest);
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    const int n = pdf_array_len(ctx, dest);
    pdf_obj* result = pdf_new_array(ctx, target, n);
    if (pdf_is_int(ctx, page))
        pdf_array_push(ctx, result, page);
    else
        pdf_array_push_drop(ctx, result, pdf_new_indirect(ctx, target, pages.at(pdf_to_num(ctx, page)), 0));
    for (int i = 1; i < n; ++i)
        pdf_array_push_drop(ctx, result, pdf_graft_mapped_object(ctx, map, pdf_array_get(ctx, dest, i)));
    return result;
}

bool isGoTo(fz_context* ctx, pdf_obj* action) {
    return pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo));
}

// An action for the target document: a go-to keeps its destination only when its page was copied; other
// actions are copied whole but for the chained actions, which could lead anywhere in the source.
pdf_obj* copyAction(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source,
                    const CopiedPages& pages, pdf_obj* action) {
    if (!pdf_is_dict(ctx, action))
        return nullptr;
    if (isGoTo(ctx, action)) {
        pdf_obj* dest =
            copyDestination(ctx, map, target, source, pages, pdf_dict_get(ctx, action, PDF_NAME(D)));
        if (!dest)
            return nullptr;
        pdf_obj* result = pdf_new_dict(ctx, target, 2);
        pdf_dict_put_name(ctx, result, PDF_NAME(S), "GoTo");
        pdf_dict_put_drop(ctx, result, PDF_NAME(D), dest);
        return result;
    }
    const int keys = pdf_dict_len(ctx, action);
    pdf_obj* result = pdf_new_dict(ctx, target, keys);
    for (int k = 0; k < keys; ++k) {
        pdf_obj* key = pdf_dict_get_key(ctx, action, k);
        if (!pdf_name_eq(ctx, key, PDF_NAME(Next)))
            pdf_dict_put_drop(ctx, result, key,
                              pdf_graft_mapped_object(ctx, map, pdf_dict_get_val(ctx, action, k)));
    }
    return result;
}

// The value of one annotation or field entry for the copy, or null to leave the entry out.
pdf_obj* copyEntry(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source,
                   const CopiedPages& pages, pdf_obj* key, pdf_obj* value) {
    if (pdf_name_eq(ctx, key, PDF_NAME(Dest)))
        return copyDestination(ctx, map, target, source, pages, value);
    if (pdf_name_eq(ctx, key, PDF_NAME(A)))
        return copyAction(ctx, map, target, source, pages, value);
    return pdf_graft_mapped_object(ctx, map, value);
}

// Whether an annotation is a link to a page that was not copied: it would lead nowhere in the target.
bool linksToPageLeftBehind(fz_context* ctx, pdf_document* source, const CopiedPages& pages, pdf_obj* annot) {
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
        return false;
    pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
    pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
    if (!dest && isGoTo(ctx, action))
        dest = pdf_dict_get(ctx, action, PDF_NAME(D));
    return dest && !leadsToCopy(ctx, source, pages, dest);
}

// Whether `annot` is a pop-up whose note is not among the annotations `annots` of its page: it is copied
// with its note, and only then.
bool popupLeftAlone(fz_context* ctx, pdf_obj* annots, pdf_obj* annot) {
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Popup)))
        return false;
    const int note = pdf_to_num(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Parent)));
    for (int i = 0, n = pdf_array_len(ctx, annots); note && i < n; ++i)
        if (pdf_to_num(ctx, pdf_array_get(ctx, annots, i)) == note)
            return false;
    return true;
}

// The annotations of one copy of pages: each becomes an object of the target that points at its new page,
// tied to the copies of the notes, pop-ups and fields it was tied to; widgets hang in the target's form as
// they hung in the source's.
class AnnotationCopies {
public:
    AnnotationCopies(fz_context* ctx, pdf_graft_map* map, pdf_document* target, pdf_document* source,
                     const CopiedPages& pages)
        : m_ctx(ctx), m_map(map), m_target(target), m_source(source), m_pages(pages),
          m_fields(ctx, target, source, [this](pdf_obj* key, pdf_obj* value) {
              return copyEntry(m_ctx, m_map, m_target, m_source, m_pages, key, value);
          }) {}

    // Copies the annotations of source page `from` onto its copy `page`, but for links to pages not copied
    // and pop-ups without their note.
    void copyPage(pdf_obj* from, pdf_obj* page) {
        int n = 0;
        guarded(m_ctx, [&] { n = pdf_array_len(m_ctx, pdf_dict_get(m_ctx, from, PDF_NAME(Annots))); });
        if (n == 0)
            return;
        const std::size_t first = m_copied.size();
        m_copied.resize(first + std::size_t(n));
        // The page is in; annotations that cannot be copied leave it as the page content alone.
        guarded(m_ctx, [&] {
            pdf_obj* annots = pdf_dict_get(m_ctx, from, PDF_NAME(Annots));
            pdf_obj* copies = pdf_dict_put_array(m_ctx, page, PDF_NAME(Annots), n);
            for (int i = 0; i < n; ++i) {
                pdf_obj* annot = pdf_array_get(m_ctx, annots, i);
                if (!pdf_is_dict(m_ctx, annot) || linksToPageLeftBehind(m_ctx, m_source, m_pages, annot) ||
                    popupLeftAlone(m_ctx, annots, annot))
                    continue;
                pdf_obj* copy = pdf_add_new_dict(m_ctx, m_target, pdf_dict_len(m_ctx, annot));
                pdf_array_push_drop(m_ctx, copies, copy);
                for (int k = 0, keys = pdf_dict_len(m_ctx, annot); k < keys; ++k) {
                    pdf_obj* key = pdf_dict_get_key(m_ctx, annot, k);
                    if (linksElsewhere(m_ctx, key))
                        continue;
                    if (pdf_obj* value = copyEntry(m_ctx, m_map, m_target, m_source, m_pages, key,
                                                   pdf_dict_get_val(m_ctx, annot, k)))
                        pdf_dict_put_drop(m_ctx, copy, key, value);
                }
                pdf_dict_put(m_ctx, copy, PDF_NAME(P), page);
                m_copied[first + std::size_t(i)] = {annot, pdf_to_num(m_ctx, annot), pdf_to_num(m_ctx, copy)};
            }
        });
        for (std::size_t i = first; i < m_copied.size(); ++i)
            if (m_copied[i].number && m_copied[i].sourceNumber)
                m_numbers.emplace(m_copied[i].sourceNumber, m_copied[i].number);
    }

    // Once every page is in: ties each pop-up to its note and back, each reply to the note it answers where
    // that was copied too, and each widget to copies of its parent fields.
    void link() {
        for (const Copied& c : m_copied) {
            if (!c.number)
                continue;
            guarded(m_ctx, [&] {
                pdf_obj* copy = pdf_new_indirect(m_ctx, m_target, c.number, 0);
                fz_try(m_ctx) {
                    for (pdf_obj* key : {PDF_NAME(Popup), PDF_NAME(IRT), PDF_NAME(Parent)}) {
                        const int to = copyOf(pdf_dict_get(m_ctx, c.source, key));
                        if (to && (key != PDF_NAME(Parent) || isPopup(c.source)))
                            pdf_dict_put_drop(m_ctx, copy, key, pdf_new_indirect(m_ctx, m_target, to, 0));
                    }
                }
                fz_always(m_ctx) {
                    pdf_drop_obj(m_ctx, copy);
                }
                fz_catch(m_ctx) {
                    fz_rethrow(m_ctx);
                }
            });
            bool widget = false;
            guarded(m_ctx, [&] {
                widget =
                    pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, c.source, PDF_NAME(Subtype)), PDF_NAME(Widget));
            });
            if (widget)
                m_fields.add(c.source, c.number);
        }
    }

private:
    struct Copied {
        pdf_obj* source = nullptr; // borrowed from the source page's annotations
        int sourceNumber = 0;      // 0 for an annotation written inside its page's list
        int number = 0;            // the copy's; 0 where none was made
    };

    // The number of the copy of the annotation `ref` refers to, 0 when it was not copied. Plain lookups: may
    // run inside a MuPDF try block.
    int copyOf(pdf_obj* ref) const {
        const auto found = m_numbers.find(pdf_to_num(m_ctx, ref));
        return pdf_is_indirect(m_ctx, ref) && found != m_numbers.end() ? found->second : 0;
    }
    bool isPopup(pdf_obj* annot) const {
        return pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Popup));
    }

    fz_context* m_ctx;
    pdf_graft_map* m_map;
    pdf_document* m_target;
    pdf_document* m_source;
    const CopiedPages& m_pages;
    FieldCopies m_fields;
    std::vector<Copied> m_copied;
    std::unordered_map<int, int> m_numbers; // source annotation number, its copy's
};

} // namespace

std::vector<PageHandle> Document::copyPages(Document& source, const std::vector<int>& indices, int at,
                                            int* failures) {
    std::vector<PageHandle> copied;
    int failed = 0;
    Access from(source);
    Access to(*this);
    if (from.impl().locked() || to.impl().locked()) {
        if (failures)
            *failures = int(indices.size());
        return copied;
    }
    const int sourceCount = source.pageCount();
    int insertAt = std::clamp(at, 0, pageCount());
    pdf_graft_map* map = nullptr;
    guarded(to.ctx, [&] { map = pdf_new_graft_map(to.ctx, to.doc()); });
    std::vector<std::pair<int, int>> placed; // source index, target index
    for (int index : indices) {
        if (!map || index < 0 || index >= sourceCount) {
            ++failed;
            continue;
        }
        const Status status =
            guarded(to.ctx, [&] { pdf_graft_mapped_page(to.ctx, map, insertAt, from.doc(), index); });
        if (!status) {
            ++failed;
            continue;
        }
        placed.emplace_back(index, insertAt);
        ++insertAt;
    }
    // Annotations come once every page is in, so links between copied pages can point at the copies.
    CopiedPages pages;
    for (const auto& [sourceIndex, targetIndex] : placed) {
        int sourceNumber = 0, targetNumber = 0;
        guarded(to.ctx, [&] {
            sourceNumber = pageObjectNumber(from.ctx, lookupPage(from.ctx, from.doc(), sourceIndex));
            targetNumber = pageObjectNumber(to.ctx, lookupPage(to.ctx, to.doc(), targetIndex));
        });
        pages[sourceNumber] = targetNumber;
    }
    AnnotationCopies annotations(to.ctx, map, to.doc(), from.doc(), pages);
    for (const auto& [sourceIndex, targetIndex] : placed) {
        pdf_obj* sourcePage = nullptr;
        pdf_obj* targetPage = nullptr;
        guarded(to.ctx, [&] {
            sourcePage = lookupPage(from.ctx, from.doc(), sourceIndex);
            targetPage = lookupPage(to.ctx, to.doc(), targetIndex);
        });
        if (sourcePage && targetPage)
            annotations.copyPage(sourcePage, targetPage);
        copied.push_back(page(targetIndex));
    }
    annotations.link();
    pdf_drop_graft_map(to.ctx, map);
    if (!copied.empty())
        to.impl().revision++;
    if (failures)
        *failures = failed;
    return copied;
}

} // namespace zepla::pdf
