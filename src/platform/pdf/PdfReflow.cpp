/*
 * Converts a reflowable book into PDF bytes. The book is laid out at the given page size and font
 * size, then each page is drawn through a PDF writer whose output goes into a QByteArray through a
 * QBuffer. Reflow owns everything opened, so each early return releases it. Cancellation is
 * checked before each page.
 */
#include "PdfReflow.h"

#include "PdfContext.h"
#include "PdfOutput.h"

#include <QBuffer>

namespace zepla::pdf {

namespace {

// Owns what a conversion opens, so every exit drops it.
struct Reflow {
    fz_context* ctx;
    fz_document* book = nullptr;
    QByteArray bytes; // what the writer writes
    QBuffer device{&bytes};
    fz_output* output = nullptr; // until the writer takes it over
    fz_document_writer* writer = nullptr;
    fz_page* page = nullptr;
    // The page is dropped before the writer, and the writer before the output and the book it
    // depends on.
    ~Reflow() {
        fz_drop_page(ctx, page);
        fz_drop_document_writer(ctx, writer);
        fz_drop_output(ctx, output);
        fz_drop_document(ctx, book);
    }
};

} // namespace

Result<QByteArray> reflowableToPdf(const QString& path, const QSizeF& pageSize, double fontSize,
                                   const std::atomic<bool>* cancelled) {
    Reflow r{threadContext()};
    fz_context* ctx = r.ctx;
    const QByteArray file = path.toLocal8Bit();
    int pages = 0;
    Status opened = guarded(
        ctx,
        [&] {
            r.book = fz_open_document(ctx, file.constData());
            // Layout must come before counting, because a reflowable book's page count depends on
            // the page size and font size.
            fz_layout_document(ctx, r.book, float(pageSize.width()), float(pageSize.height()),
                               float(fontSize));
            pages = fz_count_pages(ctx, r.book);
            r.device.open(QIODevice::WriteOnly);
            r.output = newOutputInto(ctx, r.device);
            r.writer = fz_new_pdf_writer_with_output(ctx, r.output, nullptr);
            // If creating the writer throws, `output` is still set and the destructor drops it.
            // Once the writer exists, clearing it leaves the writer the only owner.
            r.output = nullptr; // the writer owns it now
        },
        Error::Kind::Damaged);
    if (!opened)
        return Error{Error::Kind::Damaged,
                     QStringLiteral("The book could not be read (%1).").arg(opened.error().message)};
    if (pages <= 0)
        return Error{Error::Kind::Damaged, QStringLiteral("The book has no pages.")};
    for (int index = 0; index < pages; ++index) {
        if (cancelled && cancelled->load())
            return Error{Error::Kind::Failed, QStringLiteral("The conversion was cancelled.")};
        Status written = guarded(ctx, [&] {
            r.page = fz_load_page(ctx, r.book, index);
            fz_device* device = fz_begin_page(ctx, r.writer, fz_bound_page(ctx, r.page));
            fz_run_page(ctx, r.page, device, fz_identity, nullptr);
            fz_end_page(ctx, r.writer);
            // Clearing `page` after dropping it keeps the destructor from dropping it twice. If
            // drawing fails midway, the page stays set and the destructor drops it.
            fz_drop_page(ctx, r.page);
            r.page = nullptr;
        });
        if (!written)
            return Error{Error::Kind::Damaged,
                         QStringLiteral("Page %1 of the book could not be laid out (%2).")
                             .arg(index + 1)
                             .arg(written.error().message)};
    }
    // The PDF in `bytes` is complete only once the writer is closed.
    Status closed = guarded(ctx, [&] { fz_close_document_writer(ctx, r.writer); });
    if (!closed)
        return closed.error();
    r.device.close();
    return std::move(r.bytes);
}

} // namespace zepla::pdf
