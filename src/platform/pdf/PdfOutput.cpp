#include "PdfOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>

namespace zepla::pdf {

namespace {

// Where an output's bytes go.
struct Sink {
    QIODevice& device;
    std::function<void(QByteArrayView)> alsoTo;
};

void writeBytes(fz_context* ctx, void* state, const void* data, size_t size) {
    auto* sink = static_cast<Sink*>(state);
    bool written = true;
    try {
        written = sink->device.write(static_cast<const char*>(data), qint64(size)) == qint64(size);
        if (written && sink->alsoTo)
            sink->alsoTo(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // Thrown outside the catch block: MuPDF's error leaves this frame with longjmp.
    if (!written)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the file could not be written: %s",
                 qPrintable(sink->device.errorString()));
}

int64_t tellBytes(fz_context*, void* state) {
    return static_cast<Sink*>(state)->device.pos();
}

void dropSink(fz_context*, void* state) {
    delete static_cast<Sink*>(state);
}

} // namespace

fz_output* newOutputInto(fz_context* ctx, QIODevice& device, std::function<void(QByteArrayView)> alsoTo) {
    auto* sink = new Sink{device, std::move(alsoTo)};
    fz_output* out = nullptr;
    fz_try(ctx) {
        // MuPDF's own buffer gathers the many small writes of an object into fewer ones.
        out = fz_new_output(ctx, 64 * 1024, sink, writeBytes, nullptr, dropSink);
    }
    fz_catch(ctx) {
        delete sink;
        fz_rethrow(ctx);
    }
    out->tell = tellBytes;
    return out;
}

void WriteBack::appended() {
    constexpr qint64 step = 8 * 1024 * 1024;
    const qint64 end = m_file.pos();
    if (end - m_started < step || !m_file.flush())
        return;
    ::sync_file_range(m_file.handle(), m_started, end - m_started, SYNC_FILE_RANGE_WRITE);
    m_started = end;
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
