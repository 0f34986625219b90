// Packing a freshly written file's objects into object streams. MuPDF 1.21 writes every object on its own
// with a plain cross-reference table; the dictionaries of a file (pages, annotations, fonts) are small,
// alike and many, and compressed together they take a fraction of the room. The packing reads the bytes as
// MuPDF puts them out (for a large file, on a thread beside the write): streams are copied as they are, but
// those written unfiltered are compressed where that pays, the other objects are compressed together, and a
// compressed cross-reference stream takes the place of the table, which must place every object where the
// packing found it. Object numbers stay as they were. The packed file goes out as it is made: a file of
// large pictures is never held whole.
#include "PdfObjectStreamPacking.h"

#include "PdfOutput.h"
#include "PdfRawObject.h"
#include "PdfWrittenObjectScan.h"

#include <QFileInfo>

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zepla::pdf {

namespace {

using raw::isSpace;

// Objects per object stream: enough for the likeness between dictionaries to pay (on real manuals 400 of
// them at a middle level of compression take less room than 100 at zlib's best, in half the time), few enough
// that a reader after one object parses little else (some tens of kilobytes).
constexpr int objectsPerStream = 400;
// A file of at most this many objects is packed where the write hands its bytes over: it is packed in less
// time than a thread of its own takes to start, to be handed the bytes and, on a busy machine, to be
// scheduled.
constexpr std::size_t kMostObjectsHere = 3 * objectsPerStream;
// The write waits while this much of it waits to be packed.
constexpr qsizetype kMostWaiting = 32 * 1024 * 1024;
// MuPDF numbers no object past this.
constexpr int kMostObjects = 8388607;
// An unfiltered stream is held whole until it is compressed: MuPDF would have loaded it whole to compress it.
// A longer one makes the packing give up, and the file is written again, its streams compressed by MuPDF.
constexpr qint64 kMostHeld = 64 * 1024 * 1024;
// An unfiltered stream longer than twice this is compressed only when this much from its middle shrinks by a
// tenth or more.
constexpr qsizetype kSample = 4096;

// One compressor for many streams: setting one up touches more fresh memory than packing a stream of
// dictionaries takes.
class Deflater {
    static constexpr int windowBits = 15;
    static constexpr int memoryLevel = 8;
    static constexpr int level = 1;

public:
    // The fastest level: on the real manuals zlib's made copies 0.3-2.1% larger than its middle level 4
    // did, for 4-12% less processor time in the whole save; libdeflate's takes a little over half of the
    // instructions of zlib's, for copies 1-2% smaller. A save that changed nothing writes the file itself
    // (PdfSave.cpp), so no copy packed here needs to match a file packed at zlib's best level.
    Deflater() = default;
    ~Deflater() {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
        if (m_zlibReady)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // `data` compressed whole, in the zlib format that /FlateDecode reads.
    std::optional<QByteArray> deflated(QByteArrayView data) {
        if (!m_compressor && !(m_compressor = libdeflate_alloc_compressor(level)))
            return std::nullopt;
        QByteArray out(qsizetype(libdeflate_zlib_compress_bound(m_compressor, std::size_t(data.size()))),
                       Qt::Uninitialized);
        const std::size_t size = libdeflate_zlib_compress(m_compressor, data.data(), std::size_t(data.size()),
                                                          out.data(), std::size_t(out.size()));
        if (size == 0)
            return std::nullopt;
        out.truncate(qsizetype(size));
        return out;
    }

    // `data` compressed but for its bytes from `storedFrom` to `storedTo`, which are stored in it as they
    // are: a part that would barely shrink goes out at the speed of a copy. libdeflate compresses a buffer
    // whole at one level; zlib changes level within a stream.
    std::optional<QByteArray> deflatedStoring(QByteArrayView data, qsizetype storedFrom, qsizetype storedTo) {
        if (!m_zlibReady)
            m_zlibReady = deflateInit2(&m_stream, level, Z_DEFLATED, windowBits, memoryLevel,
                                       Z_DEFAULT_STRATEGY) == Z_OK;
        if (!m_zlibReady || deflateReset(&m_stream) != Z_OK)
            return std::nullopt;
        // Each change of level ends a block of a few bytes.
        QByteArray out(qsizetype(deflateBound(&m_stream, uLong(data.size()))) + 64, Qt::Uninitialized);
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = uInt(out.size());
        const std::pair<QByteArrayView, int> parts[] = {{data.first(storedFrom), level},
                                                        {data.sliced(storedFrom, storedTo - storedFrom), 0},
                                                        {data.sliced(storedTo), level}};
        bool whole = true;
        for (const auto& [part, partLevel] : parts) {
            if (part.isEmpty())
                continue;
            // A new level takes what came before at the level before: set while no input waits.
            if (deflateParams(&m_stream, partLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
                whole = false;
                break;
            }
            // zlib reads the input without changing it, through a pointer it declares writable.
            m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
            m_stream.avail_in = uInt(part.size());
            if (deflate(&m_stream, Z_NO_FLUSH) != Z_OK || m_stream.avail_in != 0) {
                whole = false;
                break;
            }
        }
        whole = whole && deflate(&m_stream, Z_FINISH) == Z_STREAM_END;
        const qsizetype size = qsizetype(m_stream.total_out);
        // The next use starts at the compressor's own level.
        if (deflateReset(&m_stream) != Z_OK || deflateParams(&m_stream, level, Z_DEFAULT_STRATEGY) != Z_OK) {
            deflateEnd(&m_stream);
            m_zlibReady = false;
        }
        if (!whole)
            return std::nullopt;
        out.truncate(size);
        return out;
    }

private:
    libdeflate_compressor* m_compressor = nullptr;
    z_stream m_stream{};
    bool m_zlibReady = false;
};

// Where a compressed object stream was put in the file the compressors spill into: its data there, not in
// memory.
struct Spilled {
    qint64 at = -1;
    qint64 size = 0;
};

// The object streams compressed, one after another, by one compressor where the packing runs. Compressors on
// threads of their own beside the packing cost more processor time than they spared in wall time: each
// thread's start, its compressor's state and its own arena of fresh memory, faulted in page by page, and
// every page the process gave back while they lived taken back from each processor that ran one of them.
// Those of a large write, packed on a thread beside it, wait in a file of their own where one is given, not
// in memory (a sixth of a file of many dictionaries), until the whole write has been read.
class CompressedStreams {
public:
    CompressedStreams() = default;
    ~CompressedStreams() {
        if (m_spill >= 0)
            ::close(m_spill);
    }
    CompressedStreams(const CompressedStreams&) = delete;
    CompressedStreams& operator=(const CompressedStreams&) = delete;

    // Puts the streams compressed from now on into `fd`, an empty file open for reading and writing, closed
    // with this.
    void spillInto(int fd) { m_spill = fd; }
    // Where the `index`th stream went in the spill file; nothing where it is in memory.
    std::optional<Spilled> spilled(std::size_t index) const {
        if (index >= m_spilled.size() || m_spilled[index].at < 0)
            return std::nullopt;
        return m_spilled[index];
    }
    int spillFile() const { return m_spill; }

    // Compresses the next object stream.
    void add(QByteArrayView data) {
        std::optional<QByteArray> compressed = deflated(data);
        if (compressed && m_spill >= 0)
            spill(m_results.size(), *compressed);
        m_results.push_back(std::move(compressed));
    }

    // `data` compressed, but for its bytes from `storedFrom` to `storedTo` (none unless given), stored as
    // they are; nothing where it could not be.
    std::optional<QByteArray> deflated(QByteArrayView data, qsizetype storedFrom = 0,
                                       qsizetype storedTo = 0) {
        try {
            if (!m_deflater)
                m_deflater.emplace();
            return storedTo > storedFrom ? m_deflater->deflatedStoring(data, storedFrom, storedTo)
                                         : m_deflater->deflated(data);
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }

    // Each object stream added, compressed, in order; nothing where it could not be.
    std::vector<std::optional<QByteArray>>& results() { return m_results; }

private:
    // Writes `compressed`, the `index`th stream, at the spill file's end and lets go of it where it went
    // whole.
    void spill(std::size_t index, QByteArray& compressed) {
        qint64 written = 0;
        while (written < compressed.size()) {
            const ssize_t n = ::pwrite(m_spill, compressed.constData() + written,
                                       std::size_t(compressed.size() - written), m_spillEnd + written);
            if (n <= 0)
                return;
            written += n;
        }
        if (m_spilled.size() <= index)
            m_spilled.resize(index + 1);
        m_spilled[index] = {m_spillEnd, compressed.size()};
        m_spillEnd += compressed.size();
        compressed = QByteArray();
    }

    std::vector<std::optional<QByteArray>> m_results;
    std::vector<Spilled> m_spilled; // of the results, where they went in the spill file
    int m_spill = -1;
    qint64 m_spillEnd = 0;
    std::optional<Deflater> m_deflater;
};

// The packed file as it goes out: appended to in small pieces, handed to the device in larger ones. The same
// memory takes piece after piece: every fresh page of memory costs the process a fault, and a megabyte taken
// anew for each megabyte written cost a save of a long manual thousands of them.
class PackedOutput {
public:
    explicit PackedOutput(QFileDevice& device) : m_device(device), m_writeBack(device) {
        m_buffer.reserve(kChunk + kChunk / 4);
    }

    // Where the next byte goes in the file.
    qint64 size() const { return m_written + m_buffer.size(); }
    PackedOutput& append(QByteArrayView bytes) {
        m_buffer.append(bytes);
        if (m_buffer.size() >= kChunk)
            flush();
        return *this;
    }
    PackedOutput& append(char c) { return append(QByteArrayView(&c, 1)); }
    // Appends `length` bytes at `offset` of the file open as `from`, copied by the system where it can.
    PackedOutput& appendRange(int from, qint64 offset, qint64 length) {
        if (flush() && !appendFileRange(m_device, from, offset, length)) {
            QByteArray data(qsizetype(length), Qt::Uninitialized);
            m_ok = ::pread(from, data.data(), std::size_t(length), offset) == length &&
                   m_device.write(data) == length;
        }
        m_writeBack.appended();
        m_written += length;
        return *this;
    }
    // Whether everything appended reached the device.
    bool flush() {
        if (m_ok && !m_buffer.isEmpty()) {
            m_ok = m_device.write(m_buffer) == m_buffer.size();
            m_writeBack.appended();
        }
        m_written += m_buffer.size();
        m_buffer.resize(0); // keeps its memory, where clear() would let go of it
        return m_ok;
    }

private:
    static constexpr qsizetype kChunk = 64 * 1024;
    QFileDevice& m_device;
    WriteBack m_writeBack;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_ok = true;
};

void appendNumber(PackedOutput& out, qint64 value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(QByteArrayView(digits, end.ptr - digits));
}

void appendNumber(QByteArray& out, qint64 value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end.ptr - digits);
}

// A cross-reference stream entry: its type, then its two fields.
struct Entry {
    int type = 0;
    qint64 second = 0;
    int third = 0;
};

void writeBigEndian(char*& at, qint64 value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        *at++ = char((value >> shift) & 0xff);
}

int bytesFor(qint64 value) {
    int width = 1;
    while (width < 8 && (value >> (width * 8)) != 0)
        ++width;
    return width;
}

// Appends "N 0 obj <<`dictionary`/Filter/FlateDecode/Length L>> stream ... endobj" holding `length` bytes
// of compressed data that `data` appends.
void appendStreamObject(PackedOutput& out, int number, const QByteArray& dictionary, qint64 length,
                        const std::function<void()>& data) {
    appendNumber(out, number);
    out.append(" 0 obj\n<<").append(dictionary).append("/Filter/FlateDecode/Length ");
    appendNumber(out, length);
    out.append(">>\nstream\n");
    data();
    out.append("\nendstream\nendobj\n");
}

void appendStreamObject(PackedOutput& out, int number, const QByteArray& dictionary,
                        const QByteArray& compressed) {
    appendStreamObject(out, number, dictionary, compressed.size(), [&] { out.append(compressed); });
}

// An unnamed file in the folder of `target`, on the disk the copy goes to, gone when it is closed; -1 where
// none can be made there.
int unnamedFileBeside(const QFileDevice& target) {
    const QString name = target.fileName();
    if (name.isEmpty())
        return -1;
    return ::open(QFile::encodeName(QFileInfo(name).absolutePath()).constData(),
                  O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// An object stream made: how many objects it holds, and where the first one starts.
struct Group {
    int count;
    qsizetype indexSize;
};

} // namespace

class ObjectStreamPacker::Packing {
public:
    Packing(QFileDevice& target, std::unordered_set<int> keepPlain, std::size_t objects)
        : m_target(target), m_out(target), m_keepPlain(std::move(keepPlain)),
          m_here(objects <= kMostObjectsHere) {
        // Per object of the document, and one per object stream and the cross-reference stream: made whole
        // at once, not grown to twice what they hold by halves.
        m_entries.reserve(objects + objects / objectsPerStream + 2);
        m_foundAt.reserve(objects);
    }
    ~Packing() {
        end(false);
        if (m_thread.joinable())
            m_thread.join();
    }

    void take(QByteArrayView bytes) noexcept {
        // Until the first object stream is full the packing is done here, on the writing thread, and a small
        // file is packed here whole.
        if (!m_beside) {
            if (gaveUp())
                return;
            std::lock_guard working(m_working);
            readTaken(bytes);
            if (!m_groups.empty() && !m_here)
                packBeside();
            return;
        }
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return m_waiting < kMostWaiting || m_gaveUp; });
        if (m_gaveUp)
            return;
        try {
            m_queue.emplace_back(bytes.data(), bytes.size());
            m_waiting += bytes.size();
        } catch (const std::bad_alloc&) {
            m_gaveUp = true;
        }
        m_ready.notify_one();
    }

    void end(bool whole) {
        {
            std::lock_guard lock(m_mutex);
            if (m_ended)
                return;
            m_ended = true;
            m_whole = whole;
        }
        m_ready.notify_one();
    }

    // Whatever of the write the packing's thread has not yet taken is read here, where the caller would
    // otherwise wait for that thread to be woken and scheduled: on a busy machine it may not be for a while.
    bool packed() {
        {
            std::lock_guard working(m_working);
            while (readNextWaiting()) {
            }
            finish();
        }
        if (m_thread.joinable())
            m_thread.join();
        return m_packed;
    }

private:
    enum class Phase { Header, Objects, StreamData, StreamEnd, Table };

    void run() {
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_queue.empty() || m_ended; });
            }
            std::lock_guard working(m_working);
            // Nothing waits only once the write is over: only then does the caller read what waits.
            if (!readNextWaiting())
                return finish();
        }
    }

    // The rest of the write goes to the packing's own thread; where none can start, it is packed here still.
    void packBeside() {
        if (const int spill = unnamedFileBeside(m_target); spill >= 0)
            m_streams.spillInto(spill);
        try {
            m_thread = std::thread([this] { run(); });
            m_beside = true;
        } catch (const std::system_error&) {
        }
    }

    // Reads `bytes`, the next of the write, under `m_working`; gives up where they are not laid out as a
    // fresh write lays out a file.
    void readTaken(QByteArrayView bytes) {
        bool read = false;
        try {
            read = this->read(bytes, false);
        } catch (const std::bad_alloc&) {
        }
        if (!read)
            giveUp();
    }

    // Reads the next bytes waiting to be read, under `m_working`: false when none wait.
    bool readNextWaiting() {
        QByteArray bytes;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return false;
            bytes = std::move(m_queue.front());
            m_queue.pop_front();
            m_waiting -= bytes.size();
        }
        m_room.notify_one();
        readTaken(bytes);
        return true;
    }

    // Once the write is over and all of it read, under `m_working`: the first call packs.
    void finish() {
        if (std::exchange(m_finished, true))
            return;
        bool whole = false;
        {
            std::lock_guard lock(m_mutex);
            whole = m_whole && !m_gaveUp;
        }
        try {
            m_packed = whole && read({}, true) && m_phase == Phase::Table && complete();
        } catch (const std::bad_alloc&) {
            m_packed = false;
        }
    }

    bool gaveUp() {
        std::lock_guard lock(m_mutex);
        return m_gaveUp;
    }

    void giveUp() {
        {
            std::lock_guard lock(m_mutex);
            m_gaveUp = true;
            m_queue.clear();
            m_waiting = 0;
        }
        m_room.notify_all();
    }

    // Reads `bytes`, the next of the write, as far as they go; `last` when no more come. False when they are
    // not laid out as a fresh write lays out a file.
    bool read(QByteArrayView bytes, bool last) {
        if (m_phase == Phase::Table) {
            m_tail.append(bytes);
            return true;
        }
        m_pending.append(bytes);
        // An object longer than what has come is read again from its start once twice as much has.
        if (m_pending.size() < m_readAgainAt && !last)
            return true;
        const QByteArrayView pending(m_pending);
        qsizetype at = 0;
        for (;;) {
            const qsizetype step = readNext(pending.sliced(at), m_offset + at);
            if (step < 0)
                return false;
            if (step == 0)
                break;
            at += step;
            if (m_phase == Phase::Table) {
                m_tail = m_pending.mid(at);
                at = m_pending.size();
                break;
            }
        }
        m_offset += at;
        m_pending.remove(0, at);
        m_readAgainAt = m_pending.size() > 64 * 1024 ? 2 * m_pending.size() : 0;
        return m_pending.size() <= raw::maxObjectSize;
    }

    // Takes what `bytes` (the write from `offset` on) begin with: how many bytes were taken, 0 when more must
    // come first, -1 when they are not what a fresh write puts there.
    qsizetype readNext(QByteArrayView bytes, qint64 offset) {
        switch (m_phase) {
        case Phase::Header: {
            // The header's comment lines, up to the first object.
            qsizetype at = 0;
            while (at < bytes.size() && (isSpace(bytes[at]) || bytes[at] == '%')) {
                if (bytes[at] == '%') {
                    while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r')
                        ++at;
                    if (at == bytes.size())
                        return 0;
                }
                ++at;
            }
            if (at == bytes.size())
                return 0;
            QByteArray header = bytes.first(at).toByteArray();
            // Object streams came with PDF 1.5.
            if (header.startsWith("%PDF-1.") && header.size() > 7 && header[7] >= '0' && header[7] < '5')
                header[7] = '5';
            m_out.append(header);
            m_phase = Phase::Objects;
            return at;
        }
        case Phase::Objects: {
            qsizetype at = 0;
            while (at < bytes.size() && isSpace(bytes[at]))
                ++at;
            if (at == bytes.size())
                return 0;
            if (bytes[at] == 'x') {
                m_tableAt = offset + at;
                m_phase = Phase::Table;
                return at;
            }
            const QByteArrayView object = bytes.sliced(at);
            const ScannedObject scanned = scanWrittenObject(object);
            if (scanned.kind == ScannedObject::Kind::More)
                return 0;
            if (scanned.kind == ScannedObject::Kind::Bad || scanned.number > kMostObjects)
                return -1;
            if (!found(scanned.number, offset + at))
                return -1;
            if (scanned.kind == ScannedObject::Kind::Stream) {
                if (scanned.length < 0)
                    return -1;
                QByteArray dictionary = object.sliced(scanned.bodyBegin, scanned.bodyEnd - scanned.bodyBegin)
                                            .trimmed()
                                            .toByteArray();
                if (scanned.length > 0 && scanned.generation == 0 && unfiltered(dictionary)) {
                    if (scanned.length > kMostHeld)
                        return -1;
                    m_held = Held{
                        scanned.number, object.first(scanned.end).toByteArray(), std::move(dictionary), {}};
                    m_held->data.reserve(qsizetype(scanned.length));
                } else {
                    place(scanned.number, {1, m_out.size(), scanned.generation});
                    m_out.append(object.first(scanned.end));
                }
                m_streamLeft = scanned.length;
                m_phase = m_streamLeft > 0 ? Phase::StreamData : Phase::StreamEnd;
                return at + scanned.end;
            }
            const QByteArrayView body =
                object.sliced(scanned.bodyBegin, scanned.bodyEnd - scanned.bodyBegin).trimmed();
            if (scanned.generation == 0 && !m_keepPlain.count(scanned.number) && !body.isEmpty()) {
                pack(scanned.number, body);
            } else {
                place(scanned.number, {1, m_out.size(), scanned.generation});
                m_out.append(object.first(scanned.end)).append('\n');
            }
            return at + scanned.end;
        }
        case Phase::StreamData: {
            const qsizetype taken = qsizetype(std::min<qint64>(m_streamLeft, bytes.size()));
            if (m_held)
                m_held->data.append(bytes.first(taken));
            else
                m_out.append(bytes.first(taken));
            m_streamLeft -= taken;
            if (m_streamLeft == 0)
                m_phase = Phase::StreamEnd;
            return taken;
        }
        case Phase::StreamEnd: {
            const qsizetype end = scanStreamEnd(bytes);
            if (end > 0) {
                if (m_held)
                    putHeld(bytes.first(end));
                else
                    m_out.append(bytes.first(end)).append('\n');
                m_phase = Phase::Objects;
            }
            return end;
        }
        case Phase::Table:
            return 0;
        }
        return -1;
    }

    // Whether a stream's dictionary leaves its data as it is: no filter, no parameters for one, not in a file
    // of its own.
    static bool unfiltered(const QByteArray& dictionary) {
        for (const char* key : {"/Filter", "/DecodeParms", "/F", "/FFilter", "/FDecodeParms"})
            if (raw::entrySpan(dictionary, key))
                return false;
        return dictionary.startsWith("<<");
    }

    // The value of `dictionary`'s entry `key` where it is a direct count of bytes.
    static std::optional<qsizetype> directSize(const QByteArray& dictionary, const QByteArray& key) {
        const std::optional<QByteArray> value = raw::entryValue(dictionary, key);
        bool number = false;
        const qlonglong size = value ? value->toLongLong(&number) : -1;
        if (!number || size < 0)
            return std::nullopt;
        return qsizetype(size);
    }

    // Puts out the unfiltered stream held, its data whole and `streamEnd` ("endstream" through "endobj")
    // after it: compressed where that pays, as it came otherwise.
    void putHeld(QByteArrayView streamEnd) {
        const Held held = std::move(*m_held);
        m_held.reset();
        place(held.number, {1, m_out.size(), 0});
        if (const std::optional<QByteArray> compressed = compressedWherePays(held.data, held.dictionary)) {
            QByteArray length;
            appendNumber(length, compressed->size());
            const QByteArray dictionary =
                raw::withEntry(raw::withEntry(held.dictionary, "/Length", length), "/Filter", "/FlateDecode");
            if (raw::entryValue(dictionary, "/Filter") == "/FlateDecode" &&
                raw::entryValue(dictionary, "/Length") == length) {
                appendNumber(m_out, held.number);
                m_out.append(" 0 obj\n").append(dictionary).append("\nstream\n").append(*compressed);
                m_out.append("\nendstream\nendobj\n");
                m_spared += held.data.size() - compressed->size();
                return;
            }
        }
        m_out.append(held.header).append(held.data).append(streamEnd).append('\n');
    }

    // `data`, the stream with `dictionary`, compressed where that pays for the time it takes: a short stream
    // whenever it comes out smaller, a longer one where a sample from its middle shrinks by a tenth or more.
    // A Type 1 font (TeX's fonts are) is most of it encrypted, which barely shrinks: compressing one of 80 KB
    // whole took MuPDF over a millisecond to spare 6%. Its clear text and its end are compressed, and its
    // encrypted part stored as it is, which spares as much in a fraction of the time.
    std::optional<QByteArray> compressedWherePays(const QByteArray& data, const QByteArray& dictionary) {
        qsizetype storedFrom = 0, storedTo = 0;
        if (const std::optional<qsizetype> clear = directSize(dictionary, "/Length1")) {
            const std::optional<qsizetype> encrypted = directSize(dictionary, "/Length2");
            if (encrypted && *encrypted > 0 && *clear <= data.size() - *encrypted) {
                storedFrom = *clear;
                storedTo = *clear + *encrypted;
            }
        }
        if (storedTo == 0 && data.size() > 2 * kSample) {
            const std::optional<QByteArray> sample =
                m_streams.deflated(QByteArrayView(data).sliced(data.size() / 2 - kSample / 2, kSample));
            if (!sample || sample->size() > kSample - kSample / 10)
                return std::nullopt;
        }
        std::optional<QByteArray> compressed = m_streams.deflated(data, storedFrom, storedTo);
        if (compressed && compressed->size() >= data.size())
            return std::nullopt;
        return compressed;
    }

    // Notes where object `number` starts in the write: false when it came before.
    bool found(int number, qint64 offset) {
        if (m_foundAt.size() <= std::size_t(number))
            m_foundAt.resize(std::size_t(number) + 1, -1);
        return std::exchange(m_foundAt[std::size_t(number)], offset) < 0;
    }

    void place(int number, Entry entry) {
        if (m_entries.size() <= std::size_t(number))
            m_entries.resize(std::size_t(number) + 1);
        m_entries[std::size_t(number)] = entry;
    }

    // Adds an object to the object stream being filled; its entry names the stream by its place among them
    // until the streams are numbered.
    void pack(int number, QByteArrayView body) {
        place(number, {2, qint64(m_groups.size()), m_groupCount});
        appendNumber(m_index, number);
        m_index.append(' ');
        appendNumber(m_index, m_bodies.size());
        m_index.append(' ');
        m_bodies.append(body).append('\n');
        if (++m_groupCount == objectsPerStream)
            closeGroup();
    }

    // Compresses the object stream being filled.
    void closeGroup() {
        if (m_groupCount == 0)
            return;
        const qsizetype indexSize = m_index.size();
        m_index.append(m_bodies);
        m_groups.push_back({m_groupCount, indexSize});
        m_streams.add(std::exchange(m_index, {}));
        m_bodies.clear();
        m_groupCount = 0;
    }

    // Once the whole write is read: checks its table against the objects found, then writes the object
    // streams and the cross-reference stream.
    bool complete() {
        const std::optional<raw::XrefTable> xref = raw::lastXrefTable(m_tail, m_tableAt);
        if (!xref || xref->at != m_tableAt)
            return false;
        QByteArray trailer = xref->trailer;
        // An encrypted file, or one that extends another, is not what a fresh plain write looks like.
        if (!trailer.startsWith("<<") || !trailer.endsWith(">>") || trailer.contains("/Encrypt") ||
            trailer.contains("/Prev") || trailer.contains("/XRefStm"))
            return false;
        trailer = trailer.mid(2, trailer.size() - 4);
        const qsizetype size = trailer.indexOf("/Size");
        qsizetype afterSize = size + 5;
        while (afterSize < trailer.size() && isSpace(trailer[afterSize]))
            ++afterSize;
        const qsizetype sizeDigits = afterSize;
        while (afterSize < trailer.size() && trailer[afterSize] >= '0' && trailer[afterSize] <= '9')
            ++afterSize;
        if (size < 0 || afterSize == sizeDigits)
            return false;
        const QByteArray trailerEntries = trailer.left(size) + trailer.mid(afterSize);

        // Every object found stands where the table puts it, and the table puts no other.
        const std::size_t count = xref->offsets.size();
        if (m_entries.size() > count || m_foundAt.size() > count)
            return false;
        m_entries.resize(count);
        m_foundAt.resize(count, -1);
        for (std::size_t i = 0; i < count; ++i) {
            const bool found = m_foundAt[i] >= 0;
            if ((i > 0 && xref->offsets[i] >= 0) != found)
                return false;
            // MuPDF gives the head of the free list generation 65536, one more than a stream entry holds.
            const int generation = int(std::min<std::int64_t>(xref->generations[i], 65535));
            // An object packed was written with generation 0; its entry's last field is its place in its
            // stream.
            if (found && (m_foundAt[i] != xref->offsets[i] ||
                          (m_entries[i].type == 2 ? 0 : m_entries[i].third) != generation))
                return false;
            if (!found)
                m_entries[i] = {0, 0, generation};
        }
        m_foundAt = {};

        closeGroup();
        const int firstStream = int(count);
        for (Entry& e : m_entries)
            if (e.type == 2)
                e.second += firstStream;
        const std::vector<std::optional<QByteArray>>& compressed = m_streams.results();
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            if (!compressed[g])
                return false;
            m_entries.push_back({1, m_out.size(), 0});
            QByteArray dictionary = "/Type/ObjStm/N ";
            appendNumber(dictionary, m_groups[g].count);
            dictionary.append("/First ");
            appendNumber(dictionary, m_groups[g].indexSize);
            if (const std::optional<Spilled> spilled = m_streams.spilled(g))
                appendStreamObject(m_out, firstStream + int(g), dictionary, spilled->size, [&] {
                    m_out.appendRange(m_streams.spillFile(), spilled->at, spilled->size);
                });
            else
                appendStreamObject(m_out, firstStream + int(g), dictionary, *compressed[g]);
        }
        if (!writeCrossReference(firstStream + int(m_groups.size()), trailerEntries))
            return false;
        // Packing pays where the packed file is smaller than the write would be with the streams compressed
        // here compressed in it.
        return m_out.flush() && m_out.size() + m_spared < m_tableAt + m_tail.size();
    }

    // The cross-reference stream, as object `number`, and the file's end.
    bool writeCrossReference(int number, const QByteArray& trailerEntries) {
        // It names itself, so its own entry is known before it is written.
        const qint64 offset = m_out.size();
        m_entries.push_back({1, offset, 0});
        qint64 widest = 0;
        for (const Entry& e : m_entries)
            widest = std::max(widest, e.second);
        const int width = bytesFor(widest);
        // Each row is written as its difference from the row above (the PNG "Up" predictor): neighbouring
        // entries differ in their low bytes only, and the rows of zeros this leaves compress to almost
        // nothing.
        const int columns = width + 3;
        QByteArray rows(qsizetype(m_entries.size()) * columns, Qt::Uninitialized);
        char* at = rows.data();
        for (const Entry& e : m_entries) {
            *at++ = char(e.type);
            writeBigEndian(at, e.second, width);
            writeBigEndian(at, e.third, 2);
        }
        QByteArray table(qsizetype(m_entries.size()) * (columns + 1), Qt::Uninitialized);
        for (qsizetype row = 0; row < qsizetype(m_entries.size()); ++row) {
            const char* current = rows.constData() + row * columns;
            char* predicted = table.data() + row * (columns + 1);
            *predicted++ = 2; // Up
            for (int i = 0; i < columns; ++i)
                predicted[i] = char(current[i] - (row > 0 ? current[i - columns] : 0));
        }
        const std::optional<QByteArray> data = m_streams.deflated(table);
        if (!data)
            return false;
        QByteArray dictionary = "/Type/XRef/Size ";
        appendNumber(dictionary, number + 1);
        dictionary.append("/W[1 ");
        appendNumber(dictionary, width);
        dictionary.append(" 2]/DecodeParms<</Columns ");
        appendNumber(dictionary, columns);
        dictionary.append("/Predictor 12>>").append(trailerEntries);
        appendStreamObject(m_out, number, dictionary, *data);
        m_out.append("startxref\n");
        appendNumber(m_out, offset);
        m_out.append("\n%%EOF\n");
        return true;
    }

    const QFileDevice& m_target;
    PackedOutput m_out;
    const std::unordered_set<int> m_keepPlain;
    const bool m_here; // no thread of its own

    // Held while the write's bytes are read and while the packing finishes, by the packing's thread or by the
    // caller once the write is over: bytes are read in the order they came, and the packing finishes once.
    std::mutex m_working;
    // Between the write and the packing.
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<QByteArray> m_queue;
    qsizetype m_waiting = 0;
    bool m_ended = false, m_whole = false, m_gaveUp = false;

    // The packing's own, under `m_working`.
    Phase m_phase = Phase::Header;
    QByteArray m_pending; // the write from m_offset on, not yet taken
    qint64 m_offset = 0;
    qsizetype m_readAgainAt = 0;
    qint64 m_streamLeft = 0;
    // The unfiltered stream being read, held until it has all come.
    struct Held {
        int number;
        QByteArray header; // "N 0 obj", its dictionary and "stream" as written
        QByteArray dictionary;
        QByteArray data;
    };
    std::optional<Held> m_held;
    qint64 m_spared = 0; // what compressing the held streams took off the write's length
    qint64 m_tableAt = 0;
    QByteArray m_tail;             // the write from m_tableAt on
    std::vector<qint64> m_foundAt; // per object number, where it starts in the write; -1 where not found
    std::vector<Entry> m_entries;
    QByteArray m_index, m_bodies; // of the object stream being filled
    int m_groupCount = 0;
    std::vector<Group> m_groups;
    CompressedStreams m_streams;
    bool m_finished = false, m_packed = false;

    // Set by the writing thread once the packing's own thread has taken over.
    bool m_beside = false;
    std::thread m_thread; // last: it starts once all else is made
};

ObjectStreamPacker::ObjectStreamPacker(QFileDevice& target, std::unordered_set<int> keepPlain,
                                       std::size_t objects)
    : m_packing(std::make_unique<Packing>(target, std::move(keepPlain), objects)) {}

ObjectStreamPacker::~ObjectStreamPacker() = default;

void ObjectStreamPacker::take(QByteArrayView bytes) noexcept {
    m_packing->take(bytes);
}

void ObjectStreamPacker::end(bool whole) {
    m_packing->end(whole);
}

bool ObjectStreamPacker::packed() {
    m_packing->end(false);
    return m_packing->packed();
}

} // namespace zepla::pdf
