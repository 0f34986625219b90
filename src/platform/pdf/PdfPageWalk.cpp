// A walk down the page tree that visits the pages as MuPDF's page map lists them, without the map.
#include "PdfPageWalk.h"

#include "PdfParsedObjects.h"

#include <vector>

namespace zepla::pdf {

namespace {

struct Node {
    pdf_obj* kids; // kept: the node itself may be given back while its kids are walked
    int count;
    int next;
};

} // namespace

void forEachPage(fz_context* ctx, pdf_document* doc, const std::function<void(int, pdf_obj*)>& visit) {
    int pages = 0;
    std::vector<Node> path;
    auto enter = [&](pdf_obj* kids) {
        path.push_back({pdf_keep_obj(ctx, kids), pdf_array_len(ctx, kids), 0});
    };
    guarded(ctx, [&] {
        pages = pdf_count_pages(ctx, doc);
        enter(pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages/Kids"));
    });
    ParsedObjectsDropped dropped(ctx, doc, pages);
    const bool dropsPages = dropParsedEvery(ctx, doc) > 0;
    int index = 0;
    while (!path.empty() && index < pages) {
        Node& node = path.back();
        if (node.next == node.count) {
            pdf_drop_obj(ctx, node.kids);
            path.pop_back();
            continue;
        }
        pdf_obj* kid = nullptr;
        pdf_obj* page = nullptr;
        guarded(ctx, [&] {
            kid = pdf_array_get(ctx, node.kids, node.next++);
            pdf_obj* kids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
            const bool isNode = pdf_name_eq(ctx, type, PDF_NAME(Pages)) ||
                                (pdf_is_array(ctx, kids) && !pdf_name_eq(ctx, type, PDF_NAME(Page)));
            if (!isNode)
                page = pdf_is_dict(ctx, kid) ? pdf_resolve_indirect(ctx, kid) : nullptr;
            else if (int(path.size()) <= maxTreeDepth)
                enter(kids); // `node` is no longer used
        });
        if (!page)
            continue;
        visit(index++, page);
        // The page at once, what the visits parsed beside it every stretch of pages.
        if (dropsPages && pdf_is_indirect(ctx, kid))
            dropParsedObject(ctx, doc, pdf_to_num(ctx, kid));
        dropped.step();
    }
    for (const Node& node : path)
        pdf_drop_obj(ctx, node.kids);
}

} // namespace zepla::pdf
