// qpdf's side of the rewrite and of the reading that checks a saved copy independently of MuPDF, built as a
// module of its own: qpdf and the cryptography it brings cost every process a few milliseconds to load, and
// most processes never rewrite a file. PdfObjectStreams.cpp loads it on first use.
#include "QpdfRewrite.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

void openDocument(QPDF& pdf, const QByteArray& bytes, const QByteArray& password) {
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("document", bytes.constData(), size_t(bytes.size()),
                          password.isEmpty() ? nullptr : password.constData());
}

// qpdf walks the page tree recursively: a deeper tree than this would exhaust the stack.
constexpr int maxTreeDepth = 256;

// Throws for a page tree deeper than qpdf can walk, found without recursing.
void refuseDeepTree(QPDF& pdf) {
    std::vector<std::pair<QPDFObjectHandle, int>> pending{{pdf.getRoot().getKey("/Pages"), 0}};
    std::set<QPDFObjGen> seen;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node.isDictionary() || (node.isIndirect() && !seen.insert(node.getObjGen()).second))
            continue;
        if (depth > maxTreeDepth)
            throw std::runtime_error("the page tree is nested too deep");
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray())
            for (const QPDFObjectHandle& kid : kids.getArrayAsVector())
                pending.emplace_back(kid, depth + 1);
    }
}

// Writes a file set up to go to memory and returns its bytes.
QByteArray writtenBytes(QPDFWriter& writer) {
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A checksum and the length of content.
struct Digest {
    uLong crc = crc32(0, nullptr, 0);
    uLong adler = adler32(0, nullptr, 0);
    quint64 length = 0;
    bool decoded = true;

    void add(const unsigned char* data, size_t size) {
        crc = crc32_z(crc, data, size);
        adler = adler32_z(adler, data, size);
        length += size;
    }
    // `next` appended, as if digested after this: a stream that pages share is digested once.
    void append(const Digest& next) {
        crc = crc32_combine(crc, next.crc, z_off_t(next.length));
        adler = adler32_combine(adler, next.adler, z_off_t(next.length));
        length += next.length;
        decoded = decoded && next.decoded;
    }
};

// Digests one content stream as it decodes: what lies between its first and its last byte that is not white
// space.
class ContentDigest : public Pipeline {
public:
    explicit ContentDigest(Digest& digest) : Pipeline("content digest", nullptr), m_digest(digest) {}

    void write(unsigned char const* data, size_t size) override {
        size_t i = 0;
        while (i < size) {
            size_t end = i;
            while (end < size && isSpace(data[end]))
                ++end;
            if (m_started)
                m_space.append(reinterpret_cast<const char*>(data + i), end - i);
            i = end;
            while (end < size && !isSpace(data[end]))
                ++end;
            if (end > i) {
                m_digest.add(reinterpret_cast<const unsigned char*>(m_space.data()), m_space.size());
                m_space.clear();
                m_digest.add(data + i, end - i);
                m_started = true;
            }
            i = end;
        }
    }
    // Trailing white space does not count.
    void finish() override { m_space.clear(); }

private:
    Digest& m_digest;
    bool m_started = false;
    std::string m_space;
};

// Whether `stream` could be read through into `pipeline`, decoded as far as `level` says. (The overload
// with `filtered` reports whether the read worked, not only whether decoding was tried.)
bool readThrough(QPDFObjectHandle stream, Pipeline& pipeline, qpdf_stream_decode_level_e level) {
    try {
        bool filtered = false;
        return stream.pipeStreamData(&pipeline, &filtered, 0, level, true);
    } catch (const std::exception&) {
        return false;
    }
}

// The digest of a content stream as it decodes.
Digest decodedDigestOf(QPDFObjectHandle stream) {
    Digest digest;
    ContentDigest pipeline(digest);
    digest.decoded = readThrough(stream, pipeline, qpdf_dl_specialized);
    pipeline.finish();
    return digest;
}

// Digests every byte written to it.
class RawDigest : public Pipeline {
public:
    explicit RawDigest(Digest& digest) : Pipeline("stored digest", nullptr), m_digest(digest) {}
    void write(unsigned char const* data, size_t size) override { m_digest.add(data, size); }
    void finish() override {}

private:
    Digest& m_digest;
};

// The digest of a content stream as stored: its filters and their parameters, then its bytes decrypted but
// not decoded. `decoded` says whether they could be read through.
Digest storedDigestOf(QPDFObjectHandle stream) {
    Digest digest;
    QPDFObjectHandle dictionary = stream.getDict();
    const std::string filters =
        dictionary.getKey("/Filter").unparse() + ' ' + dictionary.getKey("/DecodeParms").unparse() + '\n';
    digest.add(reinterpret_cast<const unsigned char*>(filters.data()), filters.size());
    RawDigest pipeline(digest);
    digest.decoded = readThrough(stream, pipeline, qpdf_dl_none);
    return digest;
}

quint64 combined(const Digest& digest) {
    return (quint64(digest.crc) << 32) | digest.adler;
}

// What a page's /Contents names, in order: the parts of an array, or the one stream. qpdf's own list of a
// page's content streams gives up on a part that is a direct object.
std::vector<QPDFObjectHandle> contentParts(QPDFObjectHandle page) {
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isArray())
        return contents.getArrayAsVector();
    if (contents.isNull())
        return {};
    return {contents};
}

// What a page shows, and nothing else: other entries may be what MuPDF could not read. The entries a page
// inherits are taken from the nearest node above it that has them, where the tree's own walk did not already
// put them into the page.
QPDFObjectHandle shownEntries(QPDFObjectHandle page) {
    QPDFObjectHandle shown = QPDFObjectHandle::newDictionary();
    for (const char* key : {"/Type", "/Contents", "/Resources", "/MediaBox", "/CropBox", "/BleedBox",
                            "/TrimBox", "/ArtBox", "/Rotate", "/UserUnit"})
        if (page.hasKey(key))
            shown.replaceKey(key, page.getKey(key));
    std::set<QPDFObjGen> seen{page.getObjGen()};
    QPDFObjectHandle node = page.getKey("/Parent");
    for (int depth = 0; depth < maxTreeDepth && node.isDictionary() && node.isIndirect() &&
                        seen.insert(node.getObjGen()).second;
         ++depth, node = node.getKey("/Parent"))
        for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"})
            if (!shown.hasKey(key) && node.hasKey(key))
                shown.replaceKey(key, node.getKey(key));
    return shown;
}

} // namespace

extern "C" bool zeplaQpdfRewrite(const QByteArray& bytes, const QByteArray& password,
                                 bool generateObjectStreams, QByteArray& written, QString& error) {
    try {
        QPDF pdf;
        // The object streams it makes are packed at zlib's best level, as most files that came with them
        // were: a save that changed nothing must not come out larger.
        Pl_Flate::setCompressionLevel(9);
        openDocument(pdf, bytes, password);
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setPreserveEncryption(true);
        writer.setObjectStreamMode(generateObjectStreams ? qpdf_o_generate : qpdf_o_preserve);
        written = writtenBytes(writer);
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

extern "C" bool zeplaQpdfPages(const QByteArray& bytes, const QByteArray& password, bool decodeAll,
                               const std::vector<int>& decode, std::vector<QpdfPage>& pages, QString& error) {
    try {
        QPDF pdf;
        openDocument(pdf, bytes, password);
        refuseDeepTree(pdf);
        const std::set<int> decoding(decode.begin(), decode.end());
        // Each stream's digests, by object: pages share streams.
        std::map<QPDFObjGen, Digest> stored;
        std::map<QPDFObjGen, Digest> decoded;
        auto digestOf = [](std::map<QPDFObjGen, Digest>& known, QPDFObjectHandle& stream,
                           Digest (*digest)(QPDFObjectHandle)) -> const Digest& {
            auto found = known.find(stream.getObjGen());
            if (found == known.end())
                found = known.emplace(stream.getObjGen(), digest(stream)).first;
            return found->second;
        };
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            QpdfPage read;
            read.object = page.getObjectHandle().getObjectID();
            read.dictionary = page.getObjectHandle().isDictionary();
            read.decodedRead = decodeAll || decoding.count(int(pages.size()));
            Digest storedDigest;
            Digest decodedDigest;
            for (QPDFObjectHandle& part : contentParts(page.getObjectHandle())) {
                read.contents.push_back(part.getObjectID());
                if (!part.isStream())
                    continue;
                storedDigest.append(digestOf(stored, part, storedDigestOf));
                if (read.decodedRead)
                    decodedDigest.append(digestOf(decoded, part, decodedDigestOf));
            }
            read.stored = combined(storedDigest);
            read.storedRead = storedDigest.decoded;
            read.decoded = read.decodedRead && decodedDigest.decoded;
            read.digest = combined(decodedDigest);
            read.length = decodedDigest.length;
            pages.push_back(std::move(read));
        }
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

extern "C" bool zeplaQpdfTakePages(const QByteArray& bytes, const QByteArray& password,
                                   const std::vector<int>& wanted, QByteArray& written,
                                   std::vector<int>& taken, QString& error) {
    try {
        QPDF pdf;
        openDocument(pdf, bytes, password);
        refuseDeepTree(pdf);
        // A reading of its own for a tree qpdf cannot walk; it stays open until the pages taken from it,
        // whose stream data is copied as they are written, are.
        std::unique_ptr<QPDF> listed;
        QPDF taking;
        taking.setSuppressWarnings(true);
        taking.emptyPDF();
        QPDFPageDocumentHelper takingPages(taking);
        auto take = [&](QPDF& from, QPDFObjectHandle page) {
            takingPages.addPage(QPDFPageObjectHelper(from.makeIndirectObject(shownEntries(page))), false);
            taken.push_back(page.getObjectID());
        };
        bool walked = false;
        try {
            pdf.pushInheritedAttributesToPage();
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
                if (std::find(wanted.begin(), wanted.end(), page.getObjectHandle().getObjectID()) !=
                    wanted.end())
                    take(pdf, page.getObjectHandle());
            walked = true;
        } catch (const std::exception&) {
        }
        // A tree qpdf cannot walk (a node among its own kids) still has the pages MuPDF found in it. Left
        // blank, a page the user drew on would lose what other readers show of it. A reading of its own lists
        // them by their numbers under a node of their own, in place of the tree: the reading that failed to
        // walk it is not asked about pages again (qpdf, asked again, walks the loop without end).
        if (!walked) {
            listed = std::make_unique<QPDF>();
            openDocument(*listed, bytes, password);
            QPDFObjectHandle kids = QPDFObjectHandle::newArray();
            for (int number : wanted) {
                QPDFObjectHandle page = listed->getObjectByID(number, 0);
                // A node is no page, and what the first walk took is not taken twice.
                if (page.isDictionary() && !page.getKey("/Type").isNameAndEquals("/Pages") &&
                    std::find(taken.begin(), taken.end(), number) == taken.end())
                    kids.appendItem(page);
            }
            QPDFObjectHandle node = QPDFObjectHandle::newDictionary();
            node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
            node.replaceKey("/Kids", kids);
            node.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
            listed->getRoot().replaceKey("/Pages", listed->makeIndirectObject(node));
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*listed).getAllPages())
                take(*listed, page.getObjectHandle());
        }
        QPDFWriter writer(taking);
        writer.setOutputMemory();
        written = writtenBytes(writer);
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}
