// Form fields shown with their values: a field whose appearance is missing or draws nothing, or any text
// and choice field of a form that asks readers to draw appearances (/NeedAppearances true), gets one drawn
// by MuPDF from its value with the field's /DA font and size.
#include "PdfDocumentImpl.h"

#include <vector>

namespace zepla::pdf {

namespace {

// What a widget's normal appearance is, read inside a guarded block.
struct Widget {
    int number = 0;
    enum pdf_widget_type type = PDF_WIDGET_TYPE_UNKNOWN;
    bool hasAppearance = false;
    bool hasValue = false;
    fz_buffer* content = nullptr; // of a single appearance stream; dropped by the reader
};

// Whether an appearance stream's content draws nothing: empty, or only the marked-content bracket
// "/Tx BMC EMC" that producers put around a field's text.
bool drawsNothing(QByteArray content) {
    content = content.simplified();
    content.replace("/Tx BMC", "").replace("EMC", "");
    return content.trimmed().isEmpty();
}

bool showsValue(enum pdf_widget_type type) {
    return type == PDF_WIDGET_TYPE_TEXT || type == PDF_WIDGET_TYPE_COMBOBOX ||
           type == PDF_WIDGET_TYPE_LISTBOX;
}

bool needsAppearance(const Widget& widget, const QByteArray& content, bool formAsks) {
    const bool checkable =
        widget.type == PDF_WIDGET_TYPE_CHECKBOX || widget.type == PDF_WIDGET_TYPE_RADIOBUTTON;
    if (!showsValue(widget.type) && !checkable)
        return false;
    if (checkable)
        return !widget.hasAppearance; // else one appearance per state, drawn by its producer: they stay
    // An empty field shows as its producer drew it.
    return widget.hasValue &&
           (!widget.hasAppearance || formAsks || (widget.content && drawsNothing(content)));
}

// The widget after `annot` on its page; none after the last, or when MuPDF cannot tell.
pdf_annot* nextWidget(fz_context* ctx, pdf_annot* annot) {
    pdf_annot* next = nullptr;
    guarded(ctx, [&] { next = pdf_next_widget(ctx, annot); });
    return next;
}

// Whether the document has form fields, the form read once.
bool hasFields(const Access& a) {
    fz_context* ctx = a.ctx;
    Document::Impl& impl = a.impl();
    if (!impl.formRead) {
        impl.formRead = true;
        guarded(ctx, [&] {
            pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, a.doc()), "Root/AcroForm");
            impl.formHasFields = pdf_array_len(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields))) > 0;
            impl.formNeedsAppearances = pdf_to_bool(ctx, pdf_dict_gets(ctx, form, "NeedAppearances"));
        });
    }
    return impl.formHasFields;
}

} // namespace

void drawEveryFieldAppearance(const Access& a) {
    if (!hasFields(a))
        return;
    int pages = 0;
    guarded(a.ctx, [&] { pages = pdf_count_pages(a.ctx, a.doc()); });
    const PageMap map(a.ctx, a.doc());
    for (int i = 0; i < pages; ++i) {
        Status status;
        const LoadedPage page(a, i, &status); // draws the page's fields as it loads
    }
}

void drawFieldAppearances(const Access& a, pdf_page* page) {
    fz_context* ctx = a.ctx;
    Document::Impl& impl = a.impl();
    if (!hasFields(a))
        return;
    std::vector<pdf_annot*> chosen;
    pdf_annot* annot = nullptr;
    guarded(ctx, [&] { annot = pdf_first_widget(ctx, page); });
    for (; annot; annot = nextWidget(ctx, annot)) {
        Widget widget;
        guarded(ctx, [&] { widget.number = pdf_to_num(ctx, pdf_annot_obj(ctx, annot)); });
        // Each widget is looked at once, the first time its page loads.
        if (widget.number <= 0 || !impl.fieldsChecked.insert(widget.number).second)
            continue;
        const Status read = guarded(ctx, [&] {
            pdf_obj* obj = pdf_annot_obj(ctx, annot);
            widget.type = pdf_widget_type(ctx, annot);
            const char* value = pdf_field_value(ctx, obj);
            widget.hasValue = value && *value;
            pdf_obj* normal = pdf_dict_getp(ctx, obj, "AP/N");
            widget.hasAppearance = normal != nullptr;
            if (pdf_is_stream(ctx, normal))
                widget.content = pdf_load_stream(ctx, normal);
        });
        QByteArray content;
        if (widget.content) {
            unsigned char* data = nullptr;
            const size_t size = fz_buffer_storage(ctx, widget.content, &data);
            content = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
            fz_drop_buffer(ctx, widget.content);
        }
        if (read && needsAppearance(widget, content, impl.formNeedsAppearances))
            chosen.push_back(annot);
    }
    if (chosen.empty())
        return;
    impl.fieldsDrawn = true;
    // Each field on its own: one MuPDF cannot draw keeps what it had. MuPDF draws anew a field that has no
    // appearance, and stores what it drew in the document, so saved files keep it too.
    for (pdf_annot* widget : chosen) {
        guarded(ctx, [&] {
            pdf_dict_del(ctx, pdf_annot_obj(ctx, widget), PDF_NAME(AP));
            pdf_annot_request_resynthesis(ctx, widget);
            pdf_update_annot(ctx, widget);
        });
    }
}

} // namespace zepla::pdf
