// Packing a freshly written file's objects into object streams. MuPDF 1.21 writes every object on its own
// with a plain cross-reference table; the dictionaries of a file (pages, annotations, fonts) are small,
// alike and many, and compressed together they take a fraction of the room. This is one pass over the bytes
// MuPDF has just written: streams are copied as they are, the other objects are compressed together, and a
// compressed cross-reference stream takes the place of the table. Object numbers stay as they were. The
// packed file goes out as it is made, and the written file's pages are given back as they are copied: a file
// of large pictures is never held whole.
#include "PdfDocumentImpl.h"
#include "PdfOutput.h"
#include "PdfRawObject.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <thread>
#include <vector>

namespace zepla::pdf {

namespace {

using raw::isSpace;

// Objects per object stream: enough for the likeness between dictionaries to pay (on real manuals 400 of
// them at a middle level of compression take less room than 100 at zlib's best, in half the time), few enough
// that a reader after one object parses little else (some tens of kilobytes).
constexpr int objectsPerStream = 400;
// The written file's pages are given back after this much of it is copied.
constexpr qint64 kReleaseEvery = 32 * 1024 * 1024;

// One object of the written file.
struct WrittenObject {
    int number = 0;
    int generation = 0;
    qsizetype offset = 0; // of "N G obj"
    qsizetype end = 0;    // where the next object or the table starts
};

// The layout MuPDF writes: objects, then one table followed by the trailer.
struct WrittenFile {
    std::vector<WrittenObject> objects; // in use, in file order
    std::vector<int> freeGenerations;   // per object number, for the entries that are free
    QByteArray trailerEntries;          // what the trailer dictionary holds besides /Size, as written
    qsizetype table = 0;
};

// Reads a decimal number at `at`, after any white space; moves `at` past it.
std::optional<qint64> readNumber(QByteArrayView bytes, qsizetype& at) {
    while (at < bytes.size() && isSpace(bytes[at]))
        ++at;
    const qsizetype start = at;
    qint64 value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 18)
        value = value * 10 + (bytes[at++] - '0');
    if (at == start)
        return std::nullopt;
    return value;
}

std::optional<WrittenFile> readLayout(const QByteArray& bytes) {
    const std::optional<raw::XrefTable> xref = raw::lastXrefTable(bytes);
    if (!xref)
        return std::nullopt;
    WrittenFile file;
    file.table = qsizetype(xref->at);
    QByteArray trailer = xref->trailer;
    // An encrypted file, or one that extends another, is not what a fresh plain write looks like.
    if (!trailer.startsWith("<<") || !trailer.endsWith(">>") || trailer.contains("/Encrypt") ||
        trailer.contains("/Prev") || trailer.contains("/XRefStm"))
        return std::nullopt;
    trailer = trailer.mid(2, trailer.size() - 4);
    const qsizetype size = trailer.indexOf("/Size");
    qsizetype afterSize = size + 5;
    if (size < 0 || !readNumber(trailer, afterSize))
        return std::nullopt;
    file.trailerEntries = trailer.left(size) + trailer.mid(afterSize);
    file.freeGenerations.assign(xref->offsets.size(), 0);
    for (std::size_t i = 0; i < xref->offsets.size(); ++i) {
        // MuPDF gives the head of the free list generation 65536, one more than a stream entry holds.
        const int generation = int(std::min<std::int64_t>(xref->generations[i], 65535));
        if (xref->offsets[i] >= 0 && i > 0)
            file.objects.push_back({int(i), generation, qsizetype(xref->offsets[i]), 0});
        else
            file.freeGenerations[i] = generation;
    }
    std::sort(file.objects.begin(), file.objects.end(),
              [](const WrittenObject& a, const WrittenObject& b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        WrittenObject& object = file.objects[i];
        object.end = i + 1 < file.objects.size() ? file.objects[i + 1].offset : file.table;
        if (object.offset <= 0 || object.end <= object.offset)
            return std::nullopt;
    }
    return file;
}

// What an object holds between "N G obj" and "endobj", or nothing when the bytes there are not that object.
std::optional<QByteArrayView> objectBody(const QByteArray& bytes, const WrittenObject& object) {
    const QByteArrayView span(bytes.constData() + object.offset, object.end - object.offset);
    qsizetype at = 0;
    const std::optional<qint64> number = readNumber(span, at);
    const std::optional<qint64> generation = readNumber(span, at);
    while (at < span.size() && isSpace(span[at]))
        ++at;
    const QByteArrayView rest = span.sliced(at);
    if (number != object.number || generation != object.generation || !rest.startsWith("obj"))
        return std::nullopt;
    const qsizetype close = rest.lastIndexOf(QByteArrayView("endobj"));
    if (close < 3)
        return std::nullopt;
    return rest.sliced(3, close - 3).trimmed();
}

// One compressor for many streams: setting one up touches more fresh memory than packing a stream of
// dictionaries takes.
class Deflater {
    static constexpr int windowBits = 15;
    static constexpr int memoryLevel = 8;
    static constexpr int level = 4;

public:
    // A file that came with object streams was usually packed at zlib's best level (pdfTeX packs at 9), and
    // a save of it unchanged must not come out larger: long streams at a middle level get there at a
    // fraction of the best level's time.
    Deflater() {
        m_ready =
            deflateInit2(&m_stream, level, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::optional<QByteArray> deflated(QByteArrayView data) {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return std::nullopt;
        QByteArray out(qsizetype(deflateBound(&m_stream, uLong(data.size()))), Qt::Uninitialized);
        // zlib reads the input without changing it, through a pointer it declares writable.
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        m_stream.avail_in = uInt(data.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
        m_stream.avail_out = uInt(out.size());
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return std::nullopt;
        out.truncate(qsizetype(m_stream.total_out));
        return out;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

// Each of `inputs` compressed, by a few compressors side by side; nothing where one failed.
std::vector<std::optional<QByteArray>> deflatedSideBySide(const std::vector<QByteArray>& inputs) {
    std::vector<std::optional<QByteArray>> outputs(inputs.size());
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        Deflater deflater;
        for (std::size_t i = next++; i < inputs.size(); i = next++)
            outputs[i] = deflater.deflated(inputs[i]);
    };
    constexpr std::size_t maxWorkers = 4;
    const std::size_t workers =
        std::min({maxWorkers, std::size_t(std::max(1u, std::thread::hardware_concurrency())), inputs.size()});
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < workers; ++i)
            helpers.emplace_back(work);
        work();
    }
    return outputs;
}

// The packed file as it goes out: appended to in small pieces, handed to the device in large ones.
class PackedOutput {
public:
    explicit PackedOutput(QFileDevice& device) : m_device(device) { m_buffer.reserve(kChunk + kChunk / 4); }

    // Where the next byte goes in the file.
    qint64 size() const { return m_written + m_buffer.size(); }
    PackedOutput& append(QByteArrayView bytes) {
        m_buffer.append(bytes);
        if (m_buffer.size() >= kChunk)
            flush();
        return *this;
    }
    PackedOutput& append(char c) { return append(QByteArrayView(&c, 1)); }
    // Appends `bytes`, which stand at `offset` in the file open as `from`: copied by the system where it can.
    void appendFrom(int from, qint64 offset, QByteArrayView bytes) {
        if (bytes.size() < kChunk || !flush() || !appendFileRange(m_device, from, offset, bytes.size())) {
            append(bytes);
            return;
        }
        m_written += bytes.size();
    }
    // Whether everything appended reached the device.
    bool flush() {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_device.write(m_buffer) == m_buffer.size();
        m_written += m_buffer.size();
        m_buffer.clear();
        return m_ok;
    }

private:
    static constexpr qsizetype kChunk = 1024 * 1024;
    QFileDevice& m_device;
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

// Appends "N 0 obj <<`dictionary`/Filter/FlateDecode/Length L>> stream ... endobj" holding `compressed`.
void appendStreamObject(PackedOutput& out, int number, const QByteArray& dictionary,
                        const QByteArray& compressed) {
    appendNumber(out, number);
    out.append(" 0 obj\n<<").append(dictionary).append("/Filter/FlateDecode/Length ");
    appendNumber(out, compressed.size());
    out.append(">>\nstream\n").append(compressed).append("\nendstream\nendobj\n");
}

} // namespace

bool packIntoObjectStreams(const MappedFile& writtenFile, int writtenDescriptor,
                           const std::unordered_set<int>& keepPlain, QFileDevice& device) {
    const QByteArray& written = writtenFile.bytes();
    const std::optional<WrittenFile> file = readLayout(written);
    if (!file || file->objects.empty())
        return false;
    std::vector<Entry> entries(file->freeGenerations.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {0, 0, file->freeGenerations[i]};

    PackedOutput out(device);
    QByteArray header(written.constData(), file->objects.front().offset);
    // Object streams came with PDF 1.5.
    if (header.startsWith("%PDF-1.") && header.size() > 7 && header[7] >= '0' && header[7] < '5')
        header[7] = '5';
    out.append(header);

    struct Packed {
        int number;
        QByteArrayView body;
    };
    // The dictionaries to pack, copied out of the written file: its pages are given back as the streams
    // between them are copied.
    std::vector<Packed> packed;
    QByteArray packedBodies;
    std::vector<std::pair<qsizetype, qsizetype>> packedAt; // where each body is in `packedBodies`, its size
    qint64 copiedSinceRelease = 0;
    for (const WrittenObject& object : file->objects) {
        const std::optional<QByteArrayView> body = objectBody(written, object);
        if (!body)
            return false;
        const bool stream = body->endsWith(QByteArrayView("endstream"));
        if (!stream && object.generation == 0 && !keepPlain.count(object.number) && !body->isEmpty()) {
            packed.push_back({object.number, {}});
            packedAt.emplace_back(packedBodies.size(), body->size());
            packedBodies.append(*body);
        } else {
            entries[std::size_t(object.number)] = {1, out.size(), object.generation};
            out.appendFrom(writtenDescriptor, object.offset,
                           QByteArrayView(written.constData() + object.offset, object.end - object.offset));
        }
        copiedSinceRelease += object.end - object.offset;
        if (copiedSinceRelease >= kReleaseEvery) {
            writtenFile.release();
            copiedSinceRelease = 0;
        }
    }
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i].body = QByteArrayView(packedBodies.constData() + packedAt[i].first, packedAt[i].second);

    // The object streams' contents, each an index of its objects' numbers and offsets, then the objects.
    struct Group {
        std::size_t first, last;
        qsizetype indexSize;
    };
    std::vector<Group> groups;
    std::vector<QByteArray> contents;
    int nextNumber = int(entries.size());
    for (std::size_t first = 0; first < packed.size(); first += objectsPerStream) {
        const std::size_t last = std::min(packed.size(), first + objectsPerStream);
        const int streamNumber = nextNumber + int(groups.size());
        QByteArray index;
        qsizetype offset = 0;
        for (std::size_t i = first; i < last; ++i) {
            appendNumber(index, packed[i].number);
            index.append(' ');
            appendNumber(index, offset);
            index.append(' ');
            offset += packed[i].body.size() + 1;
            entries[std::size_t(packed[i].number)] = {2, streamNumber, int(i - first)};
        }
        QByteArray data;
        data.reserve(index.size() + offset);
        data.append(index);
        for (std::size_t i = first; i < last; ++i)
            data.append(packed[i].body).append('\n');
        groups.push_back({first, last, index.size()});
        contents.push_back(std::move(data));
    }
    const std::vector<std::optional<QByteArray>> compressed = deflatedSideBySide(contents);
    contents.clear();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (!compressed[g])
            return false;
        entries.push_back({1, out.size(), 0});
        QByteArray dictionary = "/Type/ObjStm/N ";
        appendNumber(dictionary, qint64(groups[g].last - groups[g].first));
        dictionary.append("/First ");
        appendNumber(dictionary, groups[g].indexSize);
        appendStreamObject(out, nextNumber++, dictionary, *compressed[g]);
    }

    // The cross-reference stream names itself, so its own entry is known before it is written.
    const int xrefNumber = nextNumber;
    const qsizetype xrefOffset = out.size();
    entries.push_back({1, xrefOffset, 0});
    qint64 widest = 0;
    for (const Entry& e : entries)
        widest = std::max(widest, e.second);
    const int width = bytesFor(widest);
    // Each row is written as its difference from the row above (the PNG "Up" predictor): neighbouring
    // entries differ in their low bytes only, and the rows of zeros this leaves compress to almost nothing.
    const int columns = width + 3;
    QByteArray rows(qsizetype(entries.size()) * columns, Qt::Uninitialized);
    char* at = rows.data();
    for (const Entry& e : entries) {
        *at++ = char(e.type);
        writeBigEndian(at, e.second, width);
        writeBigEndian(at, e.third, 2);
    }
    QByteArray table(qsizetype(entries.size()) * (columns + 1), Qt::Uninitialized);
    for (qsizetype row = 0; row < qsizetype(entries.size()); ++row) {
        const char* current = rows.constData() + row * columns;
        char* predicted = table.data() + row * (columns + 1);
        *predicted++ = 2; // Up
        for (int i = 0; i < columns; ++i)
            predicted[i] = char(current[i] - (row > 0 ? current[i - columns] : 0));
    }
    const std::optional<QByteArray> xrefData = Deflater().deflated(table);
    if (!xrefData)
        return false;
    QByteArray dictionary = "/Type/XRef/Size ";
    appendNumber(dictionary, xrefNumber + 1);
    dictionary.append("/W[1 ");
    appendNumber(dictionary, width);
    dictionary.append(" 2]/DecodeParms<</Columns ");
    appendNumber(dictionary, columns);
    dictionary.append("/Predictor 12>>").append(file->trailerEntries);
    appendStreamObject(out, xrefNumber, dictionary, *xrefData);
    out.append("startxref\n");
    appendNumber(out, xrefOffset);
    out.append("\n%%EOF\n");
    return out.flush();
}

} // namespace zepla::pdf
