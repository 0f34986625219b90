// Page text: structured text with boxes in page space, plain text and search.
#include "PdfDocumentImpl.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zepla::pdf {

namespace {

// Runs `use` with the page's structured text; the text page is dropped afterwards whatever happens.
template <class Use> Status withTextPage(const Document& document, int index, Use&& use) {
    Access a(document);
    Status status;
    LoadedPage page(a, index, &status);
    if (!status)
        return status;
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    fz_stext_options options{};
    status = withinPageBudget(a, index, page, [&](fz_cookie* cookie) {
        text = fz_new_stext_page(a.ctx, fz_bound_page(a.ctx, page.fz()));
        device = fz_new_stext_device(a.ctx, text, &options);
        // The page's own text, as MuPDF's text page of a page has it: what notes and fields show is theirs.
        fz_run_page_contents(a.ctx, page.fz(), device, fz_identity, cookie);
        fz_close_device(a.ctx, device);
    });
    fz_drop_device(a.ctx, device);
    if (status)
        use(a.ctx, text, deviceToPageSpace(a.ctx, page.get()->obj), page.get());
    fz_drop_stext_page(a.ctx, text);
    return status;
}

QRectF toPageSpace(const fz_rect& r, const fz_matrix& m) {
    return toQRect(fz_transform_rect(r, m));
}

// A font name without its subset tag ("ABCDEF+CMR10" → "CMR10").
const char* untagged(const char* name) {
    const char* plus = std::strchr(name, '+');
    return plus && plus - name == 6 ? plus + 1 : name;
}

// Whether the font dictionary `font` is the one MuPDF loaded as `loaded`: the very font object its store
// keeps for the dictionary, where it still keeps it; else the name MuPDF gave it, which is the base font
// (or a Type 3 font's /Name) without its subset tag, cut to the 31 bytes MuPDF keeps. Never a prefix: a page
// holds "Helvetica" and "Helvetica-Bold", "DejaVuSans" and "DejaVuSans-Bold" side by side.
bool isLoadedFont(fz_context* ctx, pdf_document* doc, pdf_obj* resources, pdf_obj* font, fz_font* loaded,
                  bool byIdentity) {
    if (byIdentity) {
        if (!pdf_is_indirect(ctx, font))
            return false;
        pdf_font_desc* desc = nullptr;
        fz_try(ctx) {
            desc = pdf_load_font(ctx, doc, resources, font);
        }
        fz_catch(ctx) {
            return false;
        }
        const bool same = desc && desc->font == loaded;
        pdf_drop_font(ctx, desc);
        return same;
    }
    constexpr std::size_t kept = sizeof(loaded->name) - 1;
    pdf_obj* baseFont = pdf_dict_get(ctx, font, PDF_NAME(BaseFont));
    const char* base =
        untagged(pdf_to_name(ctx, baseFont ? baseFont : pdf_dict_get(ctx, font, PDF_NAME(Name))));
    const char* name = untagged(fz_font_name(ctx, loaded));
    const std::size_t length = std::strlen(name);
    return length > 0 && (std::strcmp(base, name) == 0 || (std::strlen(fz_font_name(ctx, loaded)) == kept &&
                                                           std::strncmp(base, name, length) == 0));
}

// Inside a MuPDF try block: the font dictionary MuPDF loaded as `loaded`, among the resources' fonts and
// those of the forms they draw; null when there is none.
pdf_obj* fontDictionaryOf(fz_context* ctx, pdf_document* doc, pdf_obj* resources, fz_font* loaded,
                          bool byIdentity, int depth) {
    constexpr int deepestForm = 8;
    if (!pdf_is_dict(ctx, resources) || depth > deepestForm)
        return nullptr;
    pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
        pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
        if (isLoadedFont(ctx, doc, resources, font, loaded, byIdentity))
            return font;
    }
    pdf_obj* forms = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    for (int i = 0; i < pdf_dict_len(ctx, forms); ++i) {
        pdf_obj* form = pdf_dict_get_val(ctx, forms, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form)) ||
            pdf_mark_obj(ctx, form))
            continue;
        pdf_obj* found = nullptr;
        fz_var(found);
        fz_try(ctx) {
            found = fontDictionaryOf(ctx, doc, pdf_dict_get(ctx, form, PDF_NAME(Resources)), loaded,
                                     byIdentity, depth + 1);
        }
        fz_always(ctx) {
            pdf_unmark_obj(ctx, form);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
        if (found)
            return found;
    }
    return nullptr;
}

// What the file's font dictionary says of a font: its base font name and its descriptor.
struct FontDictionary {
    const char* baseFont = nullptr;
    bool bitmap = false;
    double letterWidths[128] = {}; // of a bitmap font's letters, in ems; 0 where it has none
    bool described = false;
    PageFont::Descriptor descriptor;
};

// Inside a MuPDF try block: the widths a Type 3 font gives its letters, in ems. TeX's fonts keep their
// letters at their ASCII codes.
void readLetterWidths(fz_context* ctx, pdf_obj* font, double* widths) {
    const double scale = pdf_array_get_real(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontMatrix)), 0);
    const int first = pdf_dict_get_int(ctx, font, PDF_NAME(FirstChar));
    pdf_obj* list = pdf_dict_get(ctx, font, PDF_NAME(Widths));
    for (int code = 0; code < 128; ++code) {
        if (std::isalpha(code) && code >= first && code - first < pdf_array_len(ctx, list))
            widths[code] = std::max(0.0, pdf_array_get_real(ctx, list, code - first) * scale);
    }
}

// Whether a glyph procedure paints an inline image: an "ID" operator standing alone, after its "BI".
bool paintsInlineImage(const char* content, size_t length) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    for (size_t i = 1; i + 2 < length; ++i) {
        if (content[i] == 'I' && content[i + 1] == 'D' && isSpace(content[i - 1]) && isSpace(content[i + 2]))
            return true;
    }
    return false;
}

// Inside a MuPDF try block.
FontDictionary readFontDictionary(fz_context* ctx, pdf_obj* font) {
    FontDictionary d;
    d.baseFont = pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)));
    // Glyph procedures that paint images: TeX's drivers write the bitmaps Metafont made this way, pdfTeX
    // naming image procedures in the font's resources, Ghostscript (from dvips' PostScript) painting an
    // image mask in each glyph and naming nothing.
    pdf_obj* procedures = pdf_dict_getp(ctx, font, "Resources/ProcSet");
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3))) {
        for (int i = 0; i < pdf_array_len(ctx, procedures); ++i)
            d.bitmap = d.bitmap ||
                       std::strncmp(pdf_to_name(ctx, pdf_array_get(ctx, procedures, i)), "Image", 5) == 0;
        pdf_obj* glyph = pdf_dict_get_val(ctx, pdf_dict_get(ctx, font, PDF_NAME(CharProcs)), 0);
        if (!d.bitmap && pdf_is_stream(ctx, glyph)) {
            fz_buffer* content = pdf_load_stream(ctx, glyph);
            unsigned char* data = nullptr;
            const size_t length = fz_buffer_storage(ctx, content, &data);
            d.bitmap = paintsInlineImage(reinterpret_cast<const char*>(data), length);
            fz_drop_buffer(ctx, content);
        }
        if (d.bitmap)
            readLetterWidths(ctx, font, d.letterWidths);
    }
    pdf_obj* descriptor = pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor));
    if (!descriptor) {
        pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
        descriptor = pdf_dict_get(ctx, descendant, PDF_NAME(FontDescriptor));
    }
    if (pdf_is_dict(ctx, descriptor)) {
        d.described = true;
        d.descriptor.flags = pdf_dict_get_int(ctx, descriptor, PDF_NAME(Flags));
        d.descriptor.weight = pdf_to_int(ctx, pdf_dict_gets(ctx, descriptor, "FontWeight"));
        d.descriptor.italicAngle = pdf_dict_get_real(ctx, descriptor, PDF_NAME(ItalicAngle));
    }
    return d;
}

} // namespace

Result<StructuredText> Document::structuredText(int index) const {
    StructuredText result;
    const Status status =
        withTextPage(*this, index, [&](fz_context* ctx, fz_stext_page* text, fz_matrix m, pdf_page*) {
            for (fz_stext_block* b = text->first_block; b; b = b->next) {
                if (b->type != FZ_STEXT_BLOCK_TEXT)
                    continue;
                TextBlock block;
                block.box = toPageSpace(b->bbox, m);
                for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
                    TextLine line;
                    line.box = toPageSpace(l->bbox, m);
                    const fz_point direction = fz_normalize_vector(fz_transform_vector(l->dir, m));
                    line.direction = QPointF(direction.x, direction.y);
                    for (fz_stext_char* c = l->first_char; c; c = c->next) {
                        const fz_point origin = fz_transform_point(c->origin, m);
                        line.chars.push_back(TextChar{char32_t(c->c),
                                                      toPageSpace(fz_rect_from_quad(c->quad), m),
                                                      QString::fromUtf8(fz_font_name(ctx, c->font)), c->size,
                                                      QPointF(origin.x, origin.y)});
                    }
                    block.lines.push_back(std::move(line));
                }
                result.blocks.push_back(std::move(block));
            }
        });
    if (!status)
        return status.error();
    return result;
}

// The same text as `structuredText(index).text()`, read straight from the text page: whole-document reads
// and searches call this for every page, and the boxes and font names would only be thrown away.
Result<QString> Document::pageText(int index) const {
    QString result;
    const Status status =
        withTextPage(*this, index, [&](fz_context*, fz_stext_page* text, fz_matrix, pdf_page*) {
            bool firstBlock = true;
            for (fz_stext_block* b = text->first_block; b; b = b->next) {
                if (b->type != FZ_STEXT_BLOCK_TEXT)
                    continue;
                if (!firstBlock)
                    result += QStringLiteral("\n\n");
                firstBlock = false;
                for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
                    if (l != b->u.t.first_line)
                        result += u'\n';
                    for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                        const char32_t c = char32_t(ch->c);
                        if (c < 0x10000)
                            result += QChar(char16_t(c));
                        else
                            result += QString::fromUcs4(&c, 1);
                    }
                }
            }
        });
    if (!status)
        return status.error();
    return result;
}

Result<std::vector<QRectF>> Document::search(int index, const QString& needle) const {
    std::vector<QRectF> boxes;
    if (needle.isEmpty())
        return boxes;
    const QByteArray utf8 = needle.toUtf8();
    Status inner;
    const Status status =
        withTextPage(*this, index, [&](fz_context* ctx, fz_stext_page* text, fz_matrix m, pdf_page*) {
            constexpr int maxHits = 1000;
            std::vector<fz_quad> quads(maxHits);
            int found = 0;
            inner = guarded(ctx, [&] {
                found = fz_search_stext_page(ctx, text, utf8.constData(), nullptr, quads.data(), maxHits);
            });
            for (int i = 0; i < found; ++i)
                boxes.push_back(toPageSpace(fz_rect_from_quad(quads[size_t(i)]), m));
        });
    if (!status)
        return status.error();
    if (!inner)
        return inner.error();
    return boxes;
}

Result<std::optional<PageFont>> Document::fontAt(int index, const QPointF& point) const {
    std::optional<PageFont> result;
    Status inner;
    const Status status =
        withTextPage(*this, index, [&](fz_context* ctx, fz_stext_page* text, fz_matrix m, pdf_page* page) {
            const fz_point p =
                fz_transform_point(fz_make_point(float(point.x()), float(point.y())), fz_invert_matrix(m));
            fz_font* font = nullptr;
            for (fz_stext_block* b = text->first_block; b && !font; b = b->next) {
                if (b->type != FZ_STEXT_BLOCK_TEXT)
                    continue;
                for (fz_stext_line* l = b->u.t.first_line; l && !font; l = l->next) {
                    for (fz_stext_char* c = l->first_char; c && !font; c = c->next) {
                        if (fz_is_point_inside_quad(p, c->quad))
                            font = c->font;
                    }
                }
            }
            if (!font)
                return;
            FontDictionary dictionary;
            inner = guarded(ctx, [&] {
                pdf_obj* resources = pdf_page_resources(ctx, page);
                pdf_obj* found = fontDictionaryOf(ctx, page->doc, resources, font, true, 0);
                if (!found)
                    found = fontDictionaryOf(ctx, page->doc, resources, font, false, 0);
                if (found)
                    dictionary = readFontDictionary(ctx, found);
            });
            PageFont found{QString::fromUtf8(dictionary.baseFont && *dictionary.baseFont
                                                 ? dictionary.baseFont
                                                 : fz_font_name(ctx, font)),
                           {},
                           fz_font_is_serif(ctx, font) != 0,
                           fz_font_is_monospaced(ctx, font) != 0,
                           fz_font_is_bold(ctx, font) != 0,
                           fz_font_is_italic(ctx, font) != 0,
                           {}};
            if (dictionary.described)
                found.descriptor = dictionary.descriptor;
            found.bitmap = dictionary.bitmap;
            for (char32_t c = 0; c < 128; ++c) {
                if (dictionary.letterWidths[c] > 0)
                    found.letterWidths.emplace(c, dictionary.letterWidths[c]);
            }
            // A font the page does not embed is drawn with a stand-in, which is no program of the page.
            if (font->buffer && !font->flags.ft_substitute && !font->t3procs) {
                unsigned char* data = nullptr;
                const size_t length = fz_buffer_storage(ctx, font->buffer, &data);
                found.program = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
            }
            result = std::move(found);
        });
    if (!status)
        return status.error();
    if (!inner)
        return inner.error();
    return result;
}

} // namespace zepla::pdf
