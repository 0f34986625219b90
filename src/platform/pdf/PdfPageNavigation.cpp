// The outline and the page labels after a page edit. Both are written as new trees beside the old ones, which
// stay untouched in the document: undo points the catalog back at them, and a save leaves out whichever
// nothing points at.
#include "PdfPageNavigation.h"

#include "PdfDocumentImpl.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zepla::pdf {

namespace {

// Deeper outlines and label trees than this are not followed: damaged files nest them in themselves.
constexpr int maxDepth = 64;

// Where the pages an edit started from stand now.
class PageMoves {
public:
    PageMoves(fz_context* ctx, pdf_document* doc, const PageSuccession& succession) {
        int count = 0;
        guarded(ctx, [&] { count = pdf_count_pages(ctx, doc); });
        PageMap map(ctx, doc);
        for (int i = 0; i < count; ++i) {
            int number = 0;
            guarded(ctx, [&] { number = pageObjectNumber(ctx, lookupPage(ctx, doc, i)); });
            m_indexNow.emplace(number, i);
        }
        m_successors.reserve(succession.successors.size());
        for (const PageHandle& page : succession.successors)
            m_successors.push_back(m_indexNow.count(page.objectNumber()) ? page.objectNumber() : 0);
        for (std::size_t i = 0; i < succession.before.size(); ++i)
            m_oldIndex.emplace(succession.before[i].objectNumber(), int(i));
        m_oldOf.assign(std::size_t(count), -1);
        for (std::size_t i = 0; i < m_successors.size(); ++i)
            if (m_successors[i] > 0)
                m_oldOf[std::size_t(m_indexNow.at(m_successors[i]))] = int(i);
    }

    // The page object that stands now for page object `number`: itself while it is in the document, else the
    // page put in its place; 0 when it left; -1 when it is no page the edit knew of.
    int standingFor(int number) const {
        if (m_indexNow.count(number))
            return number;
        const auto old = m_oldIndex.find(number);
        return old == m_oldIndex.end() ? -1 : m_successors[std::size_t(old->second)];
    }
    // The same for the page that stood at `index` before the edit.
    int standingForIndex(int index) const {
        return index >= 0 && std::size_t(index) < m_successors.size() ? m_successors[std::size_t(index)] : -1;
    }
    // For each page now, the index before the edit of the page it stands for; -1 for a page that came in.
    const std::vector<int>& oldOf() const { return m_oldOf; }
    bool unchangedOrder() const {
        for (std::size_t i = 0; i < m_oldOf.size(); ++i)
            if (m_oldOf[i] != int(i))
                return false;
        return m_oldOf.size() == m_successors.size();
    }

private:
    std::unordered_map<int, int> m_indexNow; // page object -> index now
    std::unordered_map<int, int> m_oldIndex; // page object before -> index before
    std::vector<int> m_successors;           // by index before: the page object standing for it, 0 when gone
    std::vector<int> m_oldOf;
};

pdf_obj* catalog(fz_context* ctx, pdf_document* doc) {
    return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
}

// The catalog's entry `key` as an object of its own, made one when the catalog holds it inline, so that undo
// can name it; 0 when there is none. Throws as MuPDF does.
int keptCatalogEntry(fz_context* ctx, pdf_document* doc, const char* key) {
    pdf_obj* root = catalog(ctx, doc);
    pdf_obj* value = pdf_dict_gets(ctx, root, key);
    if (!value)
        return 0;
    if (!pdf_is_indirect(ctx, value))
        pdf_dict_puts_drop(ctx, root, key, pdf_add_object(ctx, doc, value));
    return pdf_to_num(ctx, pdf_dict_gets(ctx, root, key));
}

// --- the outline ---

// An outline entry as the edit leaves it.
struct Entry {
    pdf_obj* dict = nullptr;        // the entry as the file holds it, borrowed from the document
    pdf_obj* destination = nullptr; // its explicit destination array, borrowed, when it has one
    int target = -1;                // a page object to point the copy at; -1 keeps the destination as it is
    bool gone = false;              // its page left the document
    bool open = false;
    std::vector<Entry> children;
};

// What an entry's destination names, read inside a MuPDF try block.
struct DestinationFields {
    pdf_obj* array = nullptr;
    int pageObject = 0;
    int pageIndex = -1;
};

DestinationFields destinationOf(fz_context* ctx, pdf_document* doc, pdf_obj* entry) {
    DestinationFields f;
    pdf_obj* dest = pdf_dict_get(ctx, entry, PDF_NAME(Dest));
    pdf_obj* action = pdf_dict_get(ctx, entry, PDF_NAME(A));
    if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
        dest = pdf_dict_get(ctx, action, PDF_NAME(D));
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
        dest = pdf_lookup_dest(ctx, doc, dest);
    if (pdf_is_dict(ctx, dest))
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    if (!pdf_is_array(ctx, dest))
        return f;
    f.array = dest;
    pdf_obj* page = pdf_array_get(ctx, dest, 0);
    if (pdf_is_indirect(ctx, page))
        f.pageObject = pdf_to_num(ctx, page);
    else if (pdf_is_int(ctx, page))
        f.pageIndex = pdf_to_int(ctx, page);
    return f;
}

// Reads one level of the outline and decides what becomes of each entry; sets `changed` when any entry goes
// or points elsewhere. Every entry is read once however the file links them.
std::vector<Entry> readLevel(fz_context* ctx, pdf_document* doc, pdf_obj* first, const PageMoves& moves,
                             int depth, std::unordered_set<int>& seen, bool& changed) {
    std::vector<Entry> entries;
    for (pdf_obj* dict = first; dict && depth < maxDepth;) {
        const int number = pdf_to_num(ctx, dict);
        if (number > 0 && !seen.insert(number).second)
            break;
        Entry entry;
        entry.dict = dict;
        DestinationFields dest;
        pdf_obj* firstChild = nullptr;
        pdf_obj* next = nullptr;
        int count = 0;
        if (!guarded(ctx, [&] {
                count = pdf_dict_get_int(ctx, dict, PDF_NAME(Count));
                firstChild = pdf_dict_get(ctx, dict, PDF_NAME(First));
                next = pdf_dict_get(ctx, dict, PDF_NAME(Next));
            }))
            break;
        // A destination that cannot be read is left as it is.
        if (!guarded(ctx, [&] { dest = destinationOf(ctx, doc, dict); }))
            dest = {};
        entry.open = count > 0;
        entry.destination = dest.array;
        const int standing = dest.pageObject > 0   ? moves.standingFor(dest.pageObject)
                             : dest.pageIndex >= 0 ? moves.standingForIndex(dest.pageIndex)
                                                   : -1;
        entry.gone = standing == 0;
        // A page named by number is named by its object from now on, as a destination in the file should.
        if (standing > 0 && (standing != dest.pageObject))
            entry.target = standing;
        changed = changed || entry.gone || entry.target > 0;
        entry.children = readLevel(ctx, doc, firstChild, moves, depth + 1, seen, changed);
        entries.push_back(std::move(entry));
        dict = next;
    }
    return entries;
}

// The entries that stay, with those of a gone entry in its place.
std::vector<Entry> survivors(std::vector<Entry> entries) {
    std::vector<Entry> kept;
    for (Entry& entry : entries) {
        entry.children = survivors(std::move(entry.children));
        if (!entry.gone) {
            kept.push_back(std::move(entry));
            continue;
        }
        for (Entry& child : entry.children)
            kept.push_back(std::move(child));
    }
    return kept;
}

int visibleCount(const std::vector<Entry>& entries) {
    int count = 0;
    for (const Entry& entry : entries)
        count += 1 + (entry.open ? visibleCount(entry.children) : 0);
    return count;
}

// Writes copies of `entries` under `parent`: all each entry says is kept, but its place in the tree. Throws
// as MuPDF does.
void writeLevel(fz_context* ctx, pdf_document* doc, pdf_obj* parent, const std::vector<Entry>& entries) {
    pdf_obj* previous = nullptr;
    for (const Entry& entry : entries) {
        pdf_obj* copy = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, entry.dict));
        for (pdf_obj* key :
             {PDF_NAME(First), PDF_NAME(Last), PDF_NAME(Next), PDF_NAME(Prev), PDF_NAME(Count)})
            pdf_dict_del(ctx, copy, key);
        pdf_dict_put(ctx, copy, PDF_NAME(Parent), parent);
        if (entry.target > 0) {
            pdf_obj* dest = pdf_copy_array(ctx, entry.destination);
            pdf_dict_put_drop(ctx, copy, PDF_NAME(Dest), dest);
            pdf_array_put_drop(ctx, dest, 0, pdf_new_indirect(ctx, doc, entry.target, 0));
            pdf_dict_del(ctx, copy, PDF_NAME(A));
        }
        if (previous) {
            pdf_dict_put(ctx, previous, PDF_NAME(Next), copy);
            pdf_dict_put(ctx, copy, PDF_NAME(Prev), previous);
        } else {
            pdf_dict_put(ctx, parent, PDF_NAME(First), copy);
        }
        pdf_dict_put(ctx, parent, PDF_NAME(Last), copy);
        if (!entry.children.empty()) {
            writeLevel(ctx, doc, copy, entry.children);
            const int visible = visibleCount(entry.children);
            pdf_dict_put_int(ctx, copy, PDF_NAME(Count), entry.open ? visible : -visible);
        }
        pdf_drop_obj(ctx, previous);
        previous = copy;
    }
    pdf_drop_obj(ctx, previous);
}

Status followOutline(fz_context* ctx, pdf_document* doc, const PageMoves& moves) {
    pdf_obj* root = nullptr;
    pdf_obj* first = nullptr;
    if (Status s = guarded(ctx,
                           [&] {
                               root = pdf_dict_get(ctx, catalog(ctx, doc), PDF_NAME(Outlines));
                               first = pdf_dict_get(ctx, root, PDF_NAME(First));
                           });
        !s || !first)
        return s;
    bool changed = false;
    std::unordered_set<int> seen;
    std::vector<Entry> entries = readLevel(ctx, doc, first, moves, 0, seen, changed);
    if (!changed)
        return {};
    entries = survivors(std::move(entries));
    const int visible = visibleCount(entries);
    return guarded(ctx, [&] {
        pdf_obj* newRoot = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, root));
        for (pdf_obj* key : {PDF_NAME(First), PDF_NAME(Last), PDF_NAME(Count)})
            pdf_dict_del(ctx, newRoot, key);
        fz_try(ctx) {
            writeLevel(ctx, doc, newRoot, entries);
            if (visible > 0)
                pdf_dict_put_int(ctx, newRoot, PDF_NAME(Count), visible);
            pdf_dict_put(ctx, catalog(ctx, doc), PDF_NAME(Outlines), newRoot);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, newRoot);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
}

// --- the page labels ---

// A range of the number tree: from page `start` on, labels in the style its dictionary gives.
struct LabelRange {
    int start;
    pdf_obj* style; // the range's dictionary, borrowed from the document
};

void collectRanges(fz_context* ctx, pdf_obj* node, int depth, std::unordered_set<int>& seen,
                   std::vector<LabelRange>& ranges) {
    const int number = pdf_to_num(ctx, node);
    if (depth >= maxDepth || (number > 0 && !seen.insert(number).second))
        return;
    pdf_obj* nums = nullptr;
    pdf_obj* kids = nullptr;
    int pairs = 0, children = 0;
    guarded(ctx, [&] {
        nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
        kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        pairs = pdf_array_len(ctx, nums) / 2;
        children = pdf_array_len(ctx, kids);
    });
    for (int i = 0; i < pairs; ++i) {
        LabelRange range{-1, nullptr};
        guarded(ctx, [&] {
            pdf_obj* key = pdf_array_get(ctx, nums, 2 * i);
            pdf_obj* style = pdf_resolve_indirect(ctx, pdf_array_get(ctx, nums, 2 * i + 1));
            if (pdf_is_int(ctx, key) && pdf_is_dict(ctx, style))
                range = {pdf_to_int(ctx, key), style};
        });
        if (range.start >= 0)
            ranges.push_back(range);
    }
    for (int i = 0; i < children; ++i) {
        pdf_obj* kid = nullptr;
        guarded(ctx, [&] { kid = pdf_array_get(ctx, kids, i); });
        collectRanges(ctx, kid, depth + 1, seen, ranges);
    }
}

// The label of one page: a style (none for plain page numbers) and the number within it.
struct PageLabel {
    pdf_obj* style;
    int number;
};

bool sameStyle(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
    if (!a || !b)
        return a == b;
    bool same = false;
    guarded(ctx, [&] {
        same = !pdf_objcmp(ctx, pdf_dict_get(ctx, a, PDF_NAME(S)), pdf_dict_get(ctx, b, PDF_NAME(S))) &&
               !pdf_objcmp(ctx, pdf_dict_get(ctx, a, PDF_NAME(P)), pdf_dict_get(ctx, b, PDF_NAME(P)));
    });
    return same;
}

// A range of the new tree: pages from `start` on, labelled as the page it starts with.
struct NewRange {
    int start;
    PageLabel label;
};

std::vector<NewRange> newRanges(fz_context* ctx, const std::vector<LabelRange>& ranges,
                                const PageMoves& moves) {
    std::vector<NewRange> result;
    const std::vector<int>& oldOf = moves.oldOf();
    for (std::size_t page = 0; page < oldOf.size(); ++page) {
        const int old = oldOf[page];
        const auto after = std::upper_bound(ranges.begin(), ranges.end(), old,
                                            [](int index, const LabelRange& r) { return index < r.start; });
        // A page that came in, or one that no range covered, shows its page number.
        PageLabel label{nullptr, int(page) + 1};
        if (old >= 0 && after != ranges.begin()) {
            const LabelRange& range = *(after - 1);
            int first = 1;
            guarded(ctx, [&] {
                if (pdf_obj* start = pdf_dict_gets(ctx, range.style, "St"))
                    first = pdf_to_int(ctx, start);
            });
            label = {range.style, first + old - range.start};
        }
        if (!result.empty()) {
            const NewRange& last = result.back();
            if (sameStyle(ctx, last.label.style, label.style) &&
                last.label.number + int(page) - last.start == label.number)
                continue;
        }
        result.push_back({int(page), label});
    }
    return result;
}

Status followLabels(fz_context* ctx, pdf_document* doc, const PageMoves& moves) {
    pdf_obj* tree = nullptr;
    if (Status s = guarded(ctx, [&] { tree = pdf_dict_gets(ctx, catalog(ctx, doc), "PageLabels"); });
        !s || !tree || moves.unchangedOrder())
        return s;
    std::vector<LabelRange> ranges;
    std::unordered_set<int> seen;
    collectRanges(ctx, tree, 0, seen, ranges);
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const LabelRange& a, const LabelRange& b) { return a.start < b.start; });
    const std::vector<NewRange> labels = newRanges(ctx, ranges, moves);
    return guarded(ctx, [&] {
        pdf_obj* newTree = pdf_add_new_dict(ctx, doc, 1);
        fz_try(ctx) {
            pdf_obj* nums = pdf_dict_put_array(ctx, newTree, PDF_NAME(Nums), int(labels.size()) * 2);
            for (const NewRange& range : labels) {
                pdf_obj* style =
                    range.label.style ? pdf_copy_dict(ctx, range.label.style) : pdf_new_dict(ctx, doc, 2);
                pdf_array_push_int(ctx, nums, range.start);
                pdf_array_push_drop(ctx, nums, style);
                if (!range.label.style)
                    pdf_dict_put_name(ctx, style, PDF_NAME(S), "D");
                if (range.label.number == 1)
                    pdf_dict_dels(ctx, style, "St");
                else
                    pdf_dict_puts_drop(ctx, style, "St", pdf_new_int(ctx, range.label.number));
            }
            pdf_dict_puts(ctx, catalog(ctx, doc), "PageLabels", newTree);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, newTree);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
}

} // namespace

Result<PageNavigation> followPages(Document& document, const PageSuccession& succession) {
    Access a(document);
    if (a.impl().locked())
        return lockedError();
    PageNavigation previous;
    if (Status s = guarded(a.ctx,
                           [&] {
                               previous.outline = keptCatalogEntry(a.ctx, a.doc(), "Outlines");
                               previous.labels = keptCatalogEntry(a.ctx, a.doc(), "PageLabels");
                           });
        !s)
        return s.error();
    if (!previous.outline && !previous.labels)
        return previous;
    const PageMoves moves(a.ctx, a.doc(), succession);
    Status outline = followOutline(a.ctx, a.doc(), moves);
    Status labels = followLabels(a.ctx, a.doc(), moves);
    a.impl().revision++;
    if (!outline)
        return outline.error();
    if (!labels)
        return labels.error();
    return previous;
}

Status restoreNavigation(Document& document, const PageNavigation& navigation) {
    Access a(document);
    if (a.impl().locked())
        return lockedError();
    const Status status = guarded(a.ctx, [&] {
        pdf_obj* root = catalog(a.ctx, a.doc());
        const int size = pdf_xref_len(a.ctx, a.doc());
        const std::pair<const char*, int> entries[] = {{"Outlines", navigation.outline},
                                                       {"PageLabels", navigation.labels}};
        for (const auto& [key, number] : entries) {
            if (number > 0 && number < size)
                pdf_dict_puts_drop(a.ctx, root, key, pdf_new_indirect(a.ctx, a.doc(), number, 0));
            else
                pdf_dict_dels(a.ctx, root, key);
        }
    });
    if (status)
        a.impl().revision++;
    return status;
}

} // namespace zepla::pdf
