// Pages of the file that MuPDF cannot read but qpdf can. Each stands in the document as a blank page under
// its own number (PdfPageTree.cpp). A save that cannot write the file's bytes of it back (the copy has
// another encryption, the user drew on the blank page) puts qpdf's reading of it, its objects copied as they
// are, into that blank page, the user's annotations kept: the page is never written blank over what it
// showed.
#include "PdfDocumentImpl.h"

namespace zepla::pdf {

namespace {

// What a page takes from its reading by qpdf: what makes up what it shows, as MuPDF's own copying of a page
// takes it. Annotations stay behind: theirs point at the page and the fields of a document that is not this
// one.
pdf_obj* const shownKeys[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                              PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                              PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit)};

bool pageLoads(const Access& a, int index) {
    Status status;
    LoadedPage page(a, index, &status);
    return status.ok();
}

// Whether qpdf's reading of a page has content: qpdf reads a page dictionary nested beyond its limit as an
// empty page, which would stand for the page no better than the blank one.
bool showsSomething(const Access& a, int index) {
    bool shows = false;
    guarded(a.ctx, [&] {
        shows =
            pdf_dict_get(a.ctx, pdf_lookup_page_obj(a.ctx, a.doc(), index), PDF_NAME(Contents)) != nullptr;
    });
    return shows;
}

} // namespace

void takeUnreadablePagesFromQpdf(const Access& a, const std::unordered_set<int>& carried) {
    UnreadablePages& unreadable = a.impl().unreadablePages;
    std::vector<int> wanted;
    for (const auto& [number, where] : unreadable)
        if (!carried.count(number))
            wanted.push_back(number);
    if (wanted.empty() || a.impl().fileBytes.isEmpty())
        return;
    const auto taken = takePagesWithQpdf(a.impl().fileBytes, a.impl().password, wanted);
    if (!taken || taken.value().pages.empty())
        return;
    auto opened = Document::open(taken.value().file);
    if (!opened)
        return;
    const Access source(*opened.value());
    pdf_graft_map* map = nullptr;
    if (!guarded(a.ctx, [&] { map = pdf_new_graft_map(a.ctx, a.doc()); }))
        return;
    const std::vector<int>& numbers = taken.value().pages;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        const int index = int(k);
        if (!pageLoads(source, index) || !showsSomething(source, index))
            continue;
        const int number = numbers[k];
        const Status put = guarded(a.ctx, [&] {
            pdf_obj* from = pdf_lookup_page_obj(a.ctx, source.doc(), index);
            pdf_obj* blank = pdf_load_object(a.ctx, a.doc(), number);
            fz_try(a.ctx) {
                for (pdf_obj* key : shownKeys) {
                    pdf_obj* value = pdf_dict_get_inheritable(a.ctx, from, key);
                    if (value)
                        pdf_dict_put_drop(a.ctx, blank, key, pdf_graft_mapped_object(a.ctx, map, value));
                    else
                        pdf_dict_del(a.ctx, blank, key);
                }
            }
            fz_always(a.ctx) {
                pdf_drop_obj(a.ctx, blank);
            }
            fz_catch(a.ctx) {
                fz_rethrow(a.ctx);
            }
        });
        pdf_obj* page = nullptr;
        if (put && guarded(a.ctx, [&] { page = pdf_load_object(a.ctx, a.doc(), number); })) {
            unreadable.erase(number);
            a.impl().pagesFromQpdf[number] = contentReferences(a.ctx, page);
            a.impl().revision++;
        }
        pdf_drop_obj(a.ctx, page);
    }
    pdf_drop_graft_map(a.ctx, map);
}

} // namespace zepla::pdf
