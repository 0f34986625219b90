#include "PdfOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>

namespace zepla::pdf {

namespace {

// Where an output's bytes go: into a device, with or without a function handed them too, or to a function
// only.
struct Sink {
    QIODevice* device;
    std::function<void(QByteArrayView)> alsoTo;
    int64_t written = 0; // where there is no device
    // Set when MuPDF drops the sink, while the output is being made: an output that fails to be made may or
    // may not have dropped it already.
    volatile bool* dropped = nullptr;
};

void writeBytes(fz_context* ctx, void* state, const void* data, size_t size) {
    auto* sink = static_cast<Sink*>(state);
    bool written = true;
    try {
        if (sink->device)
            written = sink->device->write(static_cast<const char*>(data), qint64(size)) == qint64(size);
        if (written && sink->alsoTo)
            sink->alsoTo(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
        sink->written += int64_t(size);
    } catch (const std::bad_alloc&) {
        written = false;
    }
    // Thrown outside the catch block: MuPDF's error leaves this frame with longjmp.
    if (!written)
        fz_throw(ctx, FZ_ERROR_GENERIC, "the file could not be written: %s",
                 sink->device ? qPrintable(sink->device->errorString()) : "out of memory");
}

int64_t tellBytes(fz_context*, void* state) {
    const auto* sink = static_cast<Sink*>(state);
    return sink->device ? sink->device->pos() : sink->written;
}

void dropSink(fz_context*, void* state) {
    auto* sink = static_cast<Sink*>(state);
    if (sink->dropped)
        *sink->dropped = true;
    delete sink;
}

fz_output* newOutput(fz_context* ctx, Sink* sink) {
    fz_output* out = nullptr;
    volatile bool dropped = false;
    sink->dropped = &dropped;
    fz_var(out);
    fz_try(ctx) {
        // MuPDF's own buffer gathers the many small writes of an object into fewer ones.
        out = fz_new_output(ctx, 64 * 1024, sink, writeBytes, nullptr, dropSink);
    }
    fz_catch(ctx) {
        if (!dropped)
            delete sink;
        fz_rethrow(ctx);
    }
    sink->dropped = nullptr;
    out->tell = tellBytes;
    return out;
}

} // namespace

fz_output* newOutputInto(fz_context* ctx, QIODevice& device, std::function<void(QByteArrayView)> alsoTo) {
    return newOutput(ctx, new Sink{&device, std::move(alsoTo)});
}

fz_output* newOutputTo(fz_context* ctx, std::function<void(QByteArrayView)> to) {
    return newOutput(ctx, new Sink{nullptr, std::move(to)});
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
