/*
 * Builds an invisible, searchable text layer for a page and rebuilds pages as copies that the
 * layer can be written into. prepareInvisibleText does the slow part without the document: it cuts
 * one font subset per font file and writes each run's operators, naming fonts by their index in
 * fontData. addInvisibleText then embeds those subsets under fresh names in the page's own font
 * dictionary and prepends a content stream that selects them. replaceWithCopy swaps a page for a
 * copy with its own resources, content list and annotation list, and hands back the original for
 * undo. shareAnnotations gives a page the annotation list of such a removed page, and each write
 * that succeeds bumps the document's revision.
 */
#include "PdfTextLayer.h"

#include "ContentOperations.h"
#include "FontSubset.h"
#include "PdfDocumentImpl.h"

#include <array>
#include <map>

namespace zepla::pdf {

namespace {

// Hundredths of a point place a glyph well within a pixel of a 600-dpi scan.
QByteArray number(double value) {
    return contentNumber(value, 2);
}

} // namespace

// An empty list of runs gives an InvisibleText with no showings, which addInvisibleText treats as
// nothing to add.
Result<InvisibleText> prepareInvisibleText(const std::vector<InvisibleRun>& runs) {
    InvisibleText text;
    if (runs.empty())
        return text;
    // The fonts, each cut to the glyphs the runs show, and the operators that show them.
    std::map<QString, std::vector<quint32>> glyphsByFile;
    for (const InvisibleRun& run : runs) {
        // The glyphs of every run in one file are gathered, so that file gets a single subset; the
        // map orders the files by name, and that order fixes their indices.
        std::vector<quint32>& glyphs = glyphsByFile[run.fontFile];
        glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    }
    std::map<QString, int> fontOfFile;
    for (const auto& [file, glyphs] : glyphsByFile) {
        const QByteArray data = embeddedFontData(file, glyphs, Outlines::Dropped);
        // One unreadable font fails the whole preparation, and no partial text is returned.
        if (data.isEmpty())
            return Error{Error::Kind::Failed, QStringLiteral("The font %1 could not be read.").arg(file)};
        // The index is taken before push_back, so it is this font's position in fontData.
        fontOfFile[file] = int(text.fontData.size());
        text.fontData.push_back(data);
    }
    for (const InvisibleRun& run : runs) {
        const QTransform& m = run.matrix;
        // The font is later set at size 1, so this matrix carries the whole scale: a 12-point run
        // has m11 and m22 near 12.
        QByteArray operands = number(m.m11()) + ' ' + number(m.m12()) + ' ' + number(m.m21()) + ' ' +
                              number(m.m22()) + ' ' + number(m.dx()) + ' ' + number(m.dy()) + " Tm <";
        for (quint32 glyph : run.glyphs)
            operands += QByteArray::number(glyph & 0xffff, 16).rightJustified(4, '0');
        operands += "> Tj";
        // Every run's file was entered into fontOfFile above, so this lookup never adds an entry.
        text.showings.push_back({fontOfFile[run.fontFile], operands});
    }
    return text;
}

Status addInvisibleText(Document& document, int index, const std::vector<InvisibleRun>& runs) {
    const Result<InvisibleText> text = prepareInvisibleText(runs);
    return text ? addInvisibleText(document, index, text.value()) : Status(text.error());
}

Status addInvisibleText(Document& document, int index, const InvisibleText& text) {
    // With nothing to draw, the page is neither checked nor touched, and the revision stays as it
    // was.
    if (text.showings.empty())
        return {};
    Access a(document);
    if (Status status = checkPage(a, index); !status)
        return status;
    fz_context* ctx = a.ctx;
    pdf_document* doc = a.doc();
    const std::size_t fontCount = text.fontData.size();
    // These references come from pdf_add_cid_font and are dropped after both writes, whether or
    // not the writes succeeded.
    std::vector<pdf_obj*> embedded(fontCount, nullptr);
    std::vector<std::array<char, 32>> names(fontCount);
    // The fonts embedded and named in the page's own font dictionary.
    Status status = guarded(ctx, [&] {
        fz_buffer* buffer = nullptr;
        fz_font* font = nullptr;
        // The fz_var calls keep the current values of buffer and font visible in fz_always after
        // an exception.
        fz_var(buffer);
        fz_var(font);
        fz_try(ctx) {
            pdf_obj* page = lookupPage(ctx, doc, index);
            pdf_obj* fonts = ownResourceDict(ctx, doc, page, PDF_NAME(Font));
            for (std::size_t i = 0; i < fontCount; ++i) {
                buffer = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(text.fontData[i].constData()),
                    size_t(text.fontData[i].size()));
                font = fz_new_font_from_buffer(ctx, nullptr, buffer, 0, 0);
                fz_drop_buffer(ctx, buffer);
                // The variable is cleared as soon as the object is dropped, so fz_always does not
                // drop it a second time.
                buffer = nullptr;
                embedded[i] = pdf_add_cid_font(ctx, doc, font);
                fz_drop_font(ctx, font);
                font = nullptr;
                // Each name is put into the dictionary before the next one is chosen, so two
                // subsets never get the same name.
                freeName(ctx, fonts, "OCR", names[i].data(), int(names[i].size()));
                pdf_dict_puts(ctx, fonts, names[i].data(), embedded[i]);
            }
        }
        fz_always(ctx) {
            fz_drop_font(ctx, font);
            fz_drop_buffer(ctx, buffer);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    // Render mode 3 neither fills nor strokes the glyphs: the text can be found and selected but
    // is never painted.
    QByteArray content = "BT\n3 Tr\n";
    if (status) {
        // Starting at -1 makes the first showing always select its font.
        int font = -1;
        for (const InvisibleText::Showing& showing : text.showings) {
            // The font is set again only where it changes.
            if (showing.font != font)
                content += '/' + QByteArray(names[std::size_t(showing.font)].data()) + " 1 Tf\n";
            font = showing.font;
            content += showing.operands + '\n';
        }
        content += "ET\n";
        // The text's own content stream, drawn before what the page draws: under the picture, never over
        // anything the page shows.
        status = guarded(ctx, [&] { prependPageContent(ctx, doc, lookupPage(ctx, doc, index), content); });
    }
    // The references are dropped even after a failure; a dictionary that took a font keeps its own
    // reference.
    guarded(ctx, [&] {
        for (pdf_obj* font : embedded)
            pdf_drop_obj(ctx, font);
    });
    if (!status)
        return Error{Error::Kind::Failed, QStringLiteral("The text layer of page %1 could not be written. %2")
                                              .arg(index + 1)
                                              .arg(status.error().message)};
    // The revision is bumped only after the fonts and the content stream were both written.
    ++a.impl().revision;
    return {};
}

Result<PageHandle> replaceWithCopy(Document& document, int index) {
    Access a(document);
    if (Status status = checkPage(a, index); !status)
        return status.error();
    fz_context* ctx = a.ctx;
    pdf_document* doc = a.doc();
    pdf_obj* copy = nullptr;
    Status status = guarded(ctx, [&] {
        pdf_obj* page = lookupPage(ctx, doc, index);
        // The dictionary copy is shallow: contents, pictures and other values stay the very same
        // objects.
        copy = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, page)));
        // What the page inherits from its tree becomes its own: the copy may sit under another node.
        for (pdf_obj* key : {PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)}) {
            if (!pdf_dict_get(ctx, page, key))
                if (pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page, key))
                    pdf_dict_put(ctx, copy, key, inherited);
        }
        // The resources get a dictionary of their own, and so does its Font entry, so fonts added
        // to the copy later stay out of the original page.
        pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        pdf_obj* own =
            resources ? pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, resources)) : pdf_new_dict(ctx, doc, 1);
        pdf_dict_put_drop(ctx, copy, PDF_NAME(Resources), own);
        if (pdf_obj* fonts = pdf_dict_get(ctx, own, PDF_NAME(Font)))
            pdf_dict_put_drop(ctx, own, PDF_NAME(Font), pdf_copy_dict(ctx, pdf_resolve_indirect(ctx, fonts)));
        pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        // Only an array of contents is copied; a single stream reference stays as the shallow copy
        // holds it.
        if (pdf_is_array(ctx, contents))
            pdf_dict_put_drop(ctx, copy, PDF_NAME(Contents),
                              pdf_copy_array(ctx, pdf_resolve_indirect(ctx, contents)));
        // The same annotations, in a list of the copy's own: the user's marks and notes stay what they are.
        if (pdf_obj* annotations = pdf_dict_get(ctx, page, PDF_NAME(Annots)))
            pdf_dict_put_drop(ctx, copy, PDF_NAME(Annots),
                              pdf_copy_array(ctx, pdf_resolve_indirect(ctx, annotations)));
        // The copy has no place in the tree yet; pdf_insert_page puts it under a node.
        pdf_dict_del(ctx, copy, PDF_NAME(Parent));
    });
    if (!status) {
        // When building the copy fails, the document still holds the original page and only the
        // new object is let go.
        guarded(ctx, [&] { pdf_drop_obj(ctx, copy); });
        return Error{
            Error::Kind::Failed,
            QStringLiteral("Page %1 could not be copied. %2").arg(index + 1).arg(status.error().message)};
    }
    // The original leaves the tree the way a deleted page does, so nothing of it reaches a saved file.
    auto original = document.removePage(index);
    if (original) {
        status = guarded(ctx, [&] { pdf_insert_page(ctx, doc, index, copy); });
        if (!status)
            document.insertPage(original.value(), index);
    }
    // This reference is dropped on every path; after a successful insertion the page tree holds
    // the copy.
    guarded(ctx, [&] { pdf_drop_obj(ctx, copy); });
    if (!original)
        return original.error();
    if (!status)
        return Error{
            Error::Kind::Failed,
            QStringLiteral("Page %1 could not be copied. %2").arg(index + 1).arg(status.error().message)};
    ++a.impl().revision;
    return original.value();
}

Status shareAnnotations(Document& document, int index, const PageHandle& from) {
    Access a(document);
    if (Status status = checkPage(a, index); !status)
        return status;
    fz_context* ctx = a.ctx;
    pdf_document* doc = a.doc();
    const Status status = guarded(ctx, [&] {
        // The removed page is loaded by its object number, and fz_always releases it even when
        // copying throws.
        pdf_obj* source = pdf_load_object(ctx, doc, from.objectNumber());
        fz_try(ctx) {
            pdf_obj* annotations = pdf_dict_get(ctx, source, PDF_NAME(Annots));
            // A page without annotations, or with an empty list, leaves the target's annotation
            // list as it was.
            if (pdf_array_len(ctx, annotations) > 0)
                pdf_dict_put_drop(ctx, lookupPage(ctx, doc, index), PDF_NAME(Annots),
                                  pdf_copy_array(ctx, pdf_resolve_indirect(ctx, annotations)));
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, source);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    if (!status)
        return Error{Error::Kind::Failed, QStringLiteral("The annotations of page %1 could not be kept. %2")
                                              .arg(index + 1)
                                              .arg(status.error().message)};
    // The revision is bumped even when no annotations were copied.
    ++a.impl().revision;
    return {};
}

} // namespace zepla::pdf
