#include "PdfOutput.h"

#include <unistd.h>

#include <new>

namespace zepla::pdf {

namespace {

void writeBytes(fz_context* ctx, void* state, const void* data, size_t size) {
    bool written = true;
    try {
        written = static_cast<QIODevice*>(state)->write(static_cast<const char*>(data), qint64(size)) ==
                  qint64(size);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // Thrown outside the catch block: MuPDF's error leaves this frame with longjmp.
    if (!written)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the file could not be written: %s",
                 qPrintable(static_cast<QIODevice*>(state)->errorString()));
}

int64_t tellBytes(fz_context*, void* state) {
    return static_cast<QIODevice*>(state)->pos();
}

} // namespace

fz_output* newOutputInto(fz_context* ctx, QIODevice& device) {
    // MuPDF's own buffer gathers the many small writes of an object into fewer ones.
    fz_output* out = fz_new_output(ctx, 64 * 1024, &device, writeBytes, nullptr, nullptr);
    out->tell = tellBytes;
    return out;
}

bool appendFileRange(QFileDevice& to, int from, qint64 offset, qint64 length) {
    if (!to.flush())
        return false;
    const qint64 start = to.pos();
    loff_t in = offset;
    for (qint64 left = length; left > 0;) {
        const ssize_t n = copy_file_range(from, &in, to.handle(), nullptr, std::size_t(left), 0);
        if (n <= 0) {
            to.resize(start);
            to.seek(start);
            return false;
        }
        left -= n;
    }
    // The device learns where the system left the file's position.
    return to.seek(start + length);
}

} // namespace zepla::pdf
