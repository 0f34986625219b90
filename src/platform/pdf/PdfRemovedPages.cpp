#include "PdfRemovedPages.h"

#include "PdfDocumentImpl.h"

#include <algorithm>

namespace zepla::pdf {

namespace {

using Change = RemovedPagesLeftOut::Change;

// Where an object sits: a dictionary entry or an array slot.
struct Slot {
    pdf_obj* container = nullptr;
    pdf_obj* key = nullptr;
    int index = -1;
};

// Deeper form field trees and name trees than this are not followed: damaged files nest them in themselves.
constexpr int maxDepth = 32;

// The object numbers of an array's items (0 for direct items), each read under MuPDF's guard.
std::vector<int> itemNumbers(fz_context* ctx, pdf_obj* array) {
    int n = 0;
    guarded(ctx, [&] { n = pdf_array_len(ctx, array); });
    std::vector<int> numbers;
    for (int i = 0; i < n; ++i) {
        int number = 0;
        guarded(ctx, [&] { number = pdf_to_num(ctx, pdf_array_get(ctx, array, i)); });
        numbers.push_back(number);
    }
    return numbers;
}

pdf_obj* entry(fz_context* ctx, pdf_obj* dict, pdf_obj* key) {
    pdf_obj* value = nullptr;
    guarded(ctx, [&] { value = pdf_dict_get(ctx, dict, key); });
    return value;
}

// The array or dictionary itself that `obj` is or refers to, so that one reached twice is known as one.
pdf_obj* resolved(fz_context* ctx, pdf_obj* obj) {
    pdf_obj* object = nullptr;
    guarded(ctx, [&] { object = pdf_resolve_indirect(ctx, obj); });
    return object;
}

// What leaves the file with the removed pages: the pages, their annotations, and form fields left with no
// widget on a page; and the lists that hold them.
class RemovedObjects {
public:
    RemovedObjects(fz_context* ctx, pdf_document* doc, const std::unordered_set<int>& removedPages)
        : m_ctx(ctx), m_doc(doc) {
        int count = 0;
        guarded(ctx, [&] { count = pdf_count_pages(ctx, doc); });
        std::unordered_set<int> liveAnnotations;
        for (int i = 0; i < count; ++i) {
            pdf_obj* page = nullptr;
            guarded(ctx, [&] { page = lookupPage(ctx, doc, i); });
            m_livePages.insert(pageObjectNumber(ctx, page));
            pdf_obj* annots = entry(ctx, page, PDF_NAME(Annots));
            m_annotationLists.push_back(annots);
            for (int number : itemNumbers(ctx, annots))
                liveAnnotations.insert(number);
        }
        for (int pageNumber : removedPages) {
            if (m_livePages.count(pageNumber))
                continue;
            pdf_obj* page = nullptr;
            guarded(ctx, [&] { page = pdf_load_object(ctx, doc, pageNumber); });
            for (int number : itemNumbers(ctx, entry(ctx, page, PDF_NAME(Annots))))
                if (number > 0 && !liveAnnotations.count(number))
                    m_objects.insert(number);
            pdf_drop_obj(ctx, page);
        }
        pdf_obj* form = nullptr;
        guarded(ctx, [&] { form = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm"); });
        std::unordered_set<int> seen;
        markEmptyFields(entry(ctx, form, PDF_NAME(Fields)), 0, seen);
        // The fields whose values are calculated, in order.
        pdf_obj* calculated = nullptr;
        guarded(ctx, [&] { calculated = pdf_dict_gets(ctx, form, "CO"); });
        m_fieldLists.push_back(calculated);
    }

    // A page no longer in the tree, or an object that goes with one.
    bool contains(pdf_obj* obj) const {
        const int number = pdf_to_num(m_ctx, obj);
        if (m_objects.count(number))
            return true;
        if (m_livePages.count(number))
            return false;
        bool page = false;
        guarded(m_ctx,
                [&] { page = pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, obj, PDF_NAME(Type)), PDF_NAME(Page)); });
        return page;
    }

    // Whether destination `dest` (explicit, named or a dictionary holding one) leads to a removed page.
    bool leadsToRemovedPage(pdf_obj* dest) const {
        pdf_obj* page = nullptr;
        guarded(m_ctx, [&] {
            if (pdf_is_name(m_ctx, dest) || pdf_is_string(m_ctx, dest))
                dest = pdf_lookup_dest(m_ctx, m_doc, dest);
            if (pdf_is_dict(m_ctx, dest))
                dest = pdf_dict_get(m_ctx, dest, PDF_NAME(D));
            page = pdf_array_get(m_ctx, dest, 0);
        });
        return pdf_is_indirect(m_ctx, page) && contains(page);
    }

    // Whether annotation `annot` of a page left in the document is a link to a removed page.
    bool linksToRemovedPage(pdf_obj* annot) const {
        pdf_obj* dest = nullptr;
        guarded(m_ctx, [&] {
            if (!pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
                return;
            dest = pdf_dict_get(m_ctx, annot, PDF_NAME(Dest));
            pdf_obj* action = pdf_dict_get(m_ctx, annot, PDF_NAME(A));
            if (!dest && pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                dest = pdf_dict_get(m_ctx, action, PDF_NAME(D));
        });
        return dest && leadsToRemovedPage(dest);
    }

    // The form's field list and the kids of its fields, as far as they were followed.
    const std::vector<pdf_obj*>& fieldLists() const { return m_fieldLists; }
    // The annotation lists of the pages left in the document.
    const std::vector<pdf_obj*>& annotationLists() const { return m_annotationLists; }

private:
    // A field whose every widget went with a removed page goes too, with the value it holds. Returns whether
    // `kids` (a field list) is left with nothing.
    bool markEmptyFields(pdf_obj* kids, int depth, std::unordered_set<int>& seen) {
        m_fieldLists.push_back(kids);
        bool allRemoved = true;
        int n = 0;
        guarded(m_ctx, [&] { n = pdf_array_len(m_ctx, kids); });
        for (int i = 0; i < n; ++i) {
            pdf_obj* field = nullptr;
            guarded(m_ctx, [&] { field = pdf_array_get(m_ctx, kids, i); });
            const int number = pdf_to_num(m_ctx, field);
            if (m_objects.count(number))
                continue;
            pdf_obj* below = entry(m_ctx, field, PDF_NAME(Kids));
            bool hasKids = false;
            guarded(m_ctx, [&] { hasKids = pdf_array_len(m_ctx, below) > 0; });
            if (hasKids && depth < maxDepth && number > 0 && seen.insert(number).second &&
                markEmptyFields(below, depth + 1, seen)) {
                m_objects.insert(number);
                continue;
            }
            allRemoved = false;
        }
        return allRemoved && n > 0;
    }

    fz_context* m_ctx;
    pdf_document* m_doc;
    std::unordered_set<int> m_livePages;
    std::unordered_set<int> m_objects;
    std::vector<pdf_obj*> m_fieldLists;
    std::vector<pdf_obj*> m_annotationLists;
};

// Whether `dest` is an explicit destination or a dictionary holding one; a name standing for another is not
// followed.
bool explicitDestination(fz_context* ctx, pdf_obj* dest) {
    bool explicitOne = false;
    guarded(ctx, [&] {
        explicitOne = pdf_is_array(ctx, pdf_is_dict(ctx, dest) ? pdf_dict_get(ctx, dest, PDF_NAME(D)) : dest);
    });
    return explicitOne;
}

// An entry to take out: item `index` of array `container`, or entry `key` of dictionary `container`.
struct Taking {
    pdf_obj* container;
    pdf_obj* key;
    int index;
};

// Items of field lists that went with the pages, links on the pages left that lead to removed ones, and named
// destinations to removed pages: entries of lists that would hold a null, or an entry that leads nowhere.
std::vector<Taking> entriesToTakeOut(fz_context* ctx, pdf_document* doc, const RemovedObjects& removed) {
    std::vector<Taking> takings;
    std::unordered_set<pdf_obj*> lists; // each list once, however often it is reached
    auto takeFrom = [&](pdf_obj* list, auto&& goes) {
        if (!list || !lists.insert(resolved(ctx, list)).second)
            return;
        int n = 0;
        guarded(ctx, [&] { n = pdf_array_len(ctx, list); });
        for (int i = 0; i < n; ++i) {
            pdf_obj* item = nullptr;
            guarded(ctx, [&] { item = pdf_array_get(ctx, list, i); });
            if (goes(item))
                takings.push_back({list, nullptr, i});
        }
    };
    for (pdf_obj* fields : removed.fieldLists())
        takeFrom(fields,
                 [&](pdf_obj* field) { return pdf_is_indirect(ctx, field) && removed.contains(field); });
    for (pdf_obj* annots : removed.annotationLists())
        takeFrom(annots, [&](pdf_obj* annot) {
            return (pdf_is_indirect(ctx, annot) && removed.contains(annot)) ||
                   removed.linksToRemovedPage(annot);
        });

    // Named destinations: the catalog's dictionary of them, and the name tree of its names.
    pdf_obj* root = nullptr;
    pdf_obj* dests = nullptr;
    int n = 0;
    guarded(ctx, [&] {
        root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
        dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
        n = pdf_dict_len(ctx, dests);
    });
    for (int i = 0; i < n; ++i) {
        pdf_obj* key = nullptr;
        pdf_obj* dest = nullptr;
        guarded(ctx, [&] {
            key = pdf_dict_get_key(ctx, dests, i);
            dest = pdf_dict_get_val(ctx, dests, i);
        });
        if (key && explicitDestination(ctx, dest) && removed.leadsToRemovedPage(dest))
            takings.push_back({dests, key, -1});
    }
    struct Node {
        pdf_obj* node;
        int depth;
    };
    std::vector<Node> nodes{{entry(ctx, entry(ctx, root, PDF_NAME(Names)), PDF_NAME(Dests)), 0}};
    std::unordered_set<pdf_obj*> seen;
    while (!nodes.empty()) {
        const Node at = nodes.back();
        nodes.pop_back();
        if (!at.node || at.depth > maxDepth || !seen.insert(resolved(ctx, at.node)).second)
            continue;
        pdf_obj* names = entry(ctx, at.node, PDF_NAME(Names));
        guarded(ctx, [&] { n = pdf_array_len(ctx, names); });
        for (int i = 0; i + 1 < n; i += 2) {
            pdf_obj* dest = nullptr;
            guarded(ctx, [&] { dest = pdf_array_get(ctx, names, i + 1); });
            if (explicitDestination(ctx, dest) && removed.leadsToRemovedPage(dest)) {
                takings.push_back({names, nullptr, i});
                takings.push_back({names, nullptr, i + 1});
            }
        }
        pdf_obj* kids = entry(ctx, at.node, PDF_NAME(Kids));
        guarded(ctx, [&] { n = pdf_array_len(ctx, kids); });
        for (int i = 0; i < n; ++i) {
            pdf_obj* kid = nullptr;
            guarded(ctx, [&] { kid = pdf_array_get(ctx, kids, i); });
            nodes.push_back({kid, at.depth + 1});
        }
    }
    return takings;
}

// Takes the entries out, the items of each array from the last one down so that every index still names
// its item; records each change.
void takeOut(fz_context* ctx, std::vector<Taking> takings, std::vector<Change>& changes) {
    std::stable_sort(takings.begin(), takings.end(),
                     [](const Taking& a, const Taking& b) { return a.index > b.index; });
    for (const Taking& t : takings) {
        Change change{t.container, t.key, t.index, nullptr, true};
        const Status taken = guarded(ctx, [&] {
            change.held = pdf_keep_obj(ctx, t.key ? pdf_dict_get(ctx, t.container, t.key)
                                                  : pdf_array_get(ctx, t.container, t.index));
            pdf_keep_obj(ctx, t.key);
            if (t.key)
                pdf_dict_del(ctx, t.container, t.key);
            else
                pdf_array_delete(ctx, t.container, t.index);
        });
        if (taken)
            changes.push_back(change);
    }
}

// Every reference left to a removed object is set to null; an inline destination that names a removed page
// ([page /Fit]) is set to null as a whole, so readers see no destination rather than page one.
void blankReferences(fz_context* ctx, pdf_document* doc, const RemovedObjects& removed,
                     std::vector<Change>& changes) {
    struct Pending {
        pdf_obj* obj;
        Slot slot; // where `obj` sits, when it is written inline
    };
    std::unordered_set<int> visited;
    std::vector<Pending> pending;
    std::vector<Change> blanked;
    guarded(ctx, [&] { pending.push_back({pdf_trailer(ctx, doc), {}}); });
    auto consider = [&](const Pending& parent, const Slot& slot, pdf_obj* value) {
        bool indirect = false, container = false;
        guarded(ctx, [&] {
            indirect = pdf_is_indirect(ctx, value);
            container = pdf_is_dict(ctx, value) || pdf_is_array(ctx, value);
        });
        if (!indirect) {
            if (container)
                pending.push_back({value, slot});
            return;
        }
        const int num = pdf_to_num(ctx, value);
        if (visited.count(num))
            return;
        if (removed.contains(value)) {
            const bool inlineDestination = slot.index == 0 && parent.slot.container;
            const Slot& at = inlineDestination ? parent.slot : slot;
            pdf_obj* reference = inlineDestination ? parent.obj : value;
            guarded(ctx, [&] {
                pdf_keep_obj(ctx, reference);
                pdf_keep_obj(ctx, at.key);
            });
            blanked.push_back({at.container, at.key, at.index, reference, false});
            return;
        }
        visited.insert(num);
        pending.push_back({value, {}});
    };
    while (!pending.empty()) {
        const Pending item = pending.back();
        pending.pop_back();
        bool dict = false;
        int n = 0;
        guarded(ctx, [&] {
            dict = pdf_is_dict(ctx, item.obj);
            n = dict ? pdf_dict_len(ctx, item.obj) : pdf_array_len(ctx, item.obj);
        });
        for (int i = 0; i < n; ++i) {
            Slot slot{item.obj, nullptr, dict ? -1 : i};
            pdf_obj* value = nullptr;
            guarded(ctx, [&] {
                if (dict) {
                    slot.key = pdf_dict_get_key(ctx, item.obj, i);
                    value = pdf_dict_get_val(ctx, item.obj, i);
                } else {
                    value = pdf_array_get(ctx, item.obj, i);
                }
            });
            consider(item, slot, value);
        }
    }
    for (const Change& b : blanked) {
        guarded(ctx, [&] {
            if (b.key)
                pdf_dict_put(ctx, b.container, b.key, PDF_NULL);
            else
                pdf_array_put(ctx, b.container, b.index, PDF_NULL);
        });
        changes.push_back(b);
    }
}

} // namespace

RemovedPagesLeftOut::RemovedPagesLeftOut(fz_context* ctx, pdf_document* doc,
                                         const std::unordered_set<int>& removedPages)
    : m_ctx(ctx) {
    const RemovedObjects removed(ctx, doc, removedPages);
    takeOut(ctx, entriesToTakeOut(ctx, doc, removed), m_changes);
    blankReferences(ctx, doc, removed, m_changes);
}

RemovedPagesLeftOut::~RemovedPagesLeftOut() {
    // Last change first: every index names again the place it named when the change was made.
    for (auto c = m_changes.rbegin(); c != m_changes.rend(); ++c) {
        guarded(m_ctx, [&] {
            if (c->key)
                pdf_dict_put(m_ctx, c->container, c->key, c->held);
            else if (c->takenOut)
                pdf_array_insert(m_ctx, c->container, c->held, c->index);
            else
                pdf_array_put(m_ctx, c->container, c->index, c->held);
        });
        pdf_drop_obj(m_ctx, c->held);
        pdf_drop_obj(m_ctx, c->key);
    }
}

} // namespace zepla::pdf
