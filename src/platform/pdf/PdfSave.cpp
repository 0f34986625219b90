// Writing the whole file. Pages taken out of the page tree (kept by undo) must leave no trace in the
// bytes, yet stay intact in the live document so that undo can put them back and save again. The written
// bytes are read back before anyone may replace a file with them.
#include "PdfCarriedPages.h"
#include "PdfObjectStreamPacking.h"
#include "PdfOutput.h"
#include "PdfPageWalk.h"
#include "PdfParsedObjects.h"
#include "PdfRawObject.h"
#include "PdfReachedObjects.h"
#include "PdfRemovedPages.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zepla::pdf {

namespace {

// A page's content as a digest: the checksum and length of its content streams, either as stored (decrypted,
// still compressed, with the filters that decode them) or decoded. Nothing when they cannot be read.
struct ContentDigest {
    uLong checksum = crc32(0, nullptr, 0);
    std::size_t length = 0;
    bool operator==(const ContentDigest&) const = default;
    // The digest of this content followed by `next`.
    ContentDigest then(const ContentDigest& next) const {
        // Most pages are one stream: nothing before it to join it to.
        if (length == 0)
            return next;
        return {crc32_combine(checksum, next.checksum, z_off_t(next.length)), length + next.length};
    }
};
enum class ContentForm { Stored, Decoded };

} // namespace

std::vector<int> contentReferences(fz_context* ctx, pdf_obj* page) {
    pdf_obj* contents = nullptr;
    int n = -1; // an array's length; -1 for one object, or one that cannot be read
    guarded(ctx, [&] { contents = pdf_dict_get(ctx, page, PDF_NAME(Contents)); });
    guarded(ctx, [&] { n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : -1; });
    if (n < 0)
        return contents ? std::vector<int>{pdf_to_num(ctx, contents)} : std::vector<int>{};
    std::vector<int> parts(std::size_t(n), 0);
    guarded(ctx, [&] {
        for (int i = 0; i < n; ++i)
            parts[std::size_t(i)] = pdf_to_num(ctx, pdf_array_get(ctx, contents, i));
    });
    return parts;
}

std::vector<int> contentStreams(fz_context* ctx, pdf_obj* page) {
    std::vector<int> streams;
    guarded(ctx, [&] {
        pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        const int n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
        for (int i = 0; i < n; ++i) {
            pdf_obj* part = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
            if (pdf_is_stream(ctx, part))
                streams.push_back(pdf_to_num(ctx, part));
        }
    });
    return streams;
}

namespace {

// The digests of one document's content streams, each stream read once however many pages share it.
class StreamDigests {
public:
    StreamDigests(fz_context* ctx, pdf_document* doc) : m_ctx(ctx), m_doc(doc) {}

    // The content made of `streams` in order; nothing when one of them cannot be read. Pages often share
    // their streams, and then their content is put together once; the content of a page of one stream is
    // that stream's, known without a note per page (a note per page of a file of 100,000 takes 30 MB).
    std::optional<ContentDigest> of(const std::vector<int>& streams, ContentForm form) {
        auto& pages = form == ContentForm::Stored ? m_storedPages : m_decodedPages;
        if (const auto known = streams.size() > 1 ? pages.find(streams) : pages.end(); known != pages.end())
            return known->second;
        std::optional<ContentDigest> digest = ContentDigest{};
        for (int number : streams) {
            auto& known = form == ContentForm::Stored ? m_stored : m_decoded;
            auto found = known.find(number);
            if (found == known.end())
                found = known.emplace(number, read(number, form)).first;
            digest = digest && found->second ? std::optional(digest->then(*found->second)) : std::nullopt;
        }
        if (streams.size() > 1)
            pages.emplace(streams, digest);
        return digest;
    }

    // Whether reading one of `streams` as stored ended at data it could not take (decryption that fails on
    // bytes a wrong /Length took in, say): their digest then stands for less than a reader shows.
    bool broken(const std::vector<int>& streams) const {
        return std::any_of(streams.begin(), streams.end(),
                           [&](int number) { return m_broken.count(number); });
    }

private:
    std::optional<ContentDigest> read(int number, ContentForm form) {
        ContentDigest digest;
        auto add = [&](const unsigned char* data, std::size_t size) {
            // libdeflate's CRC-32 is zlib's, in a fraction of its instructions; zlib joins the parts.
            digest.checksum = libdeflate_crc32(std::uint32_t(digest.checksum), data, size);
            digest.length += size;
        };
        pdf_obj* part = nullptr;
        fz_buffer* buffer = nullptr;
        fz_stream* stream = nullptr;
        unsigned char chunk[16384];
        char* printed = nullptr;
        char small[256];
        const Status status = guarded(m_ctx, [&] {
            part = pdf_new_indirect(m_ctx, m_doc, number, 0);
            if (form == ContentForm::Decoded) {
                buffer = pdf_load_stream(m_ctx, part);
                unsigned char* data = nullptr;
                add(data, fz_buffer_storage(m_ctx, buffer, &data));
                return;
            }
            for (pdf_obj* key : {PDF_NAME(Filter), PDF_NAME(DecodeParms)}) {
                std::size_t length = 0;
                printed =
                    pdf_sprint_obj(m_ctx, small, sizeof small, &length, pdf_dict_get(m_ctx, part, key), 1, 0);
                add(reinterpret_cast<const unsigned char*>(printed), length);
                if (printed != small)
                    fz_free(m_ctx, printed);
                printed = nullptr;
            }
            // Read through, as the stored bytes need no decoding. Reads end quietly at data a filter rejects,
            // marking the stream.
            stream = pdf_open_raw_stream(m_ctx, part);
            while (const std::size_t n = fz_read(m_ctx, stream, chunk, sizeof chunk))
                add(chunk, n);
            if (stream->error)
                m_broken.insert(number);
        });
        fz_drop_buffer(m_ctx, buffer);
        fz_drop_stream(m_ctx, stream);
        pdf_drop_obj(m_ctx, part);
        if (!status)
            return std::nullopt;
        return digest;
    }

    fz_context* m_ctx;
    pdf_document* m_doc;
    std::unordered_map<int, std::optional<ContentDigest>> m_stored;
    std::unordered_map<int, std::optional<ContentDigest>> m_decoded;
    std::map<std::vector<int>, std::optional<ContentDigest>> m_storedPages;
    std::map<std::vector<int>, std::optional<ContentDigest>> m_decodedPages;
    std::unordered_set<int> m_broken;
};

// An object that a page's resources name (a font, a picture...), as it is known on the page.
struct PageResource {
    int page = 0;
    bool font = false;
    QByteArray name;
    int number = 0;
};

// The kinds of resources a page draws with.
pdf_obj* const resourceKinds[] = {PDF_NAME(Font),       PDF_NAME(XObject), PDF_NAME(ExtGState),
                                  PDF_NAME(ColorSpace), PDF_NAME(Pattern), PDF_NAME(Shading),
                                  PDF_NAME(Properties)};

// Adds to `resources` the objects that page `index`, `page`, names in its resources and that the document
// reads (one it cannot load is written as whatever MuPDF makes of it), those already in `known` left out.
void addPageResources(fz_context* ctx, pdf_obj* page, int index, std::unordered_set<int>& known,
                      std::vector<PageResource>& resources) {
    guarded(ctx, [&] {
        pdf_obj* own = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        for (pdf_obj* kind : resourceKinds) {
            pdf_obj* named = pdf_dict_get(ctx, own, kind);
            for (int i = 0, n = pdf_dict_len(ctx, named); i < n; ++i) {
                pdf_obj* value = pdf_dict_get_val(ctx, named, i);
                const int number = pdf_to_num(ctx, value);
                pdf_obj* object = number > 0 ? pdf_resolve_indirect(ctx, value) : nullptr;
                if (object && !pdf_is_null(ctx, object) && known.insert(number).second)
                    resources.push_back({index, kind == PDF_NAME(Font),
                                         pdf_to_name(ctx, pdf_dict_get_key(ctx, named, i)), number});
            }
        }
    });
}

// A page of the file the document was read from, as qpdf reads it, and where it stands in the file.
struct FilePage {
    int index = 0;
    QpdfPage page;
};

// What a written copy must hold of the document it was written from.
struct Expected {
    const Access& source;
    std::vector<int> pages;                           // the page objects, in order
    std::vector<std::vector<int>> contents;           // per page, its content streams
    std::vector<std::optional<ContentDigest>> stored; // per page, its content as stored
    // Per page whose stored content does not stand for what it shows (it could not be read whole): what it
    // yields when drawn.
    std::vector<std::optional<PageYield>> yields;
    StreamDigests digests; // of the source's streams
    std::function<bool(const Protection&)> protection;
    QString protectionLost;
    CarriedPages carried;     // pages the file could not read, written back as they were
    bool unprotected = false; // a copy without protection: ciphertext in it would be unreadable for good
    // Whether qpdf, a reader independent of MuPDF, read the file the document was read from; and then, per
    // page that shows what the file has of it, that page as qpdf reads it there: the copy must show the same.
    bool independentlyRead = false;
    std::vector<std::optional<FilePage>> independent;
    // The first page qpdf reads in the file that is neither in the document nor deleted by the user: a page
    // the document lost on reading, which the copy would lose for good.
    std::optional<int> missingPage;
    // Each object the pages draw with through their resources (a font, a picture, a form...), with the first
    // page that does and its name there: a copy with the source's objects must still hold every one.
    std::vector<PageResource> resources;
};

// Whether stream `number` was written anew since the file was read.
bool rewritten(const Access& a, int number) {
    bool anew = false;
    guarded(a.ctx, [&] {
        if (number > 0 && number < pdf_xref_len(a.ctx, a.doc()))
            anew = pdf_get_xref_entry_no_null(a.ctx, a.doc(), number)->stm_buf != nullptr;
    });
    return anew;
}

// What qpdf reads of page object `number` in the file, where the page still shows what the file has of it:
// its /Contents names what qpdf finds there (what it named when put back from qpdf's reading, or nothing for
// a page the file could not give), and no stream of it was written anew. Nothing for a page the user changed.
// An object of the file that MuPDF could not read still counts as named: what qpdf decodes of it must not be
// lost.
std::optional<FilePage> asTheFileHasIt(const Access& a, const std::unordered_map<int, FilePage>& file,
                                       int number, const std::vector<int>& contents) {
    const auto found = file.find(number);
    if (found == file.end())
        return std::nullopt;
    const auto& fromQpdf = a.impl().pagesFromQpdf;
    const auto taken = fromQpdf.find(number);
    const std::vector<int>& asRead = taken != fromQpdf.end()                  ? taken->second
                                     : a.impl().unreadablePages.count(number) ? std::vector<int>{}
                                                                              : found->second.page.contents;
    if (contents != asRead ||
        std::any_of(contents.begin(), contents.end(), [&](int stream) { return rewritten(a, stream); }))
        return std::nullopt;
    return found->second;
}

// What each page's /Contents holds before a write, and what it names: writing drops from the document the
// references to objects that MuPDF could not read, which other readers read all the same. They are put back
// after the write, so that the document stays as it was read and every later save is checked against them.
// A page is known by its object number, and looked up again to be put back: held, every page object of a
// long file would stay parsed through the save and its check.
class NamedContents {
public:
    explicit NamedContents(const Access& a) : m_ctx(a.ctx), m_doc(a.doc()) {
        forEachPage(a.ctx, a.doc(), [&](int, pdf_obj* object) {
            Page page;
            guarded(a.ctx, [&] {
                page.number = pageObjectNumber(a.ctx, object);
                // A page that is no object of its own (written whole in its parent's /Kids) can only be held.
                if (!pdf_is_indirect(a.ctx, object) &&
                    (page.number <= 0 ||
                     pdf_get_xref_entry_no_null(a.ctx, a.doc(), page.number)->obj != object))
                    page.page = pdf_keep_obj(a.ctx, object);
                pdf_obj* contents = pdf_dict_get(a.ctx, object, PDF_NAME(Contents));
                // A direct array is changed in place by the write: a copy of it is kept.
                page.contents = pdf_is_indirect(a.ctx, contents) || !pdf_is_array(a.ctx, contents)
                                    ? pdf_keep_obj(a.ctx, contents)
                                    : pdf_copy_array(a.ctx, contents);
            });
            m_named.push_back(contentReferences(a.ctx, object));
            m_pages.push_back(page);
        });
    }
    ~NamedContents() {
        for (const Page& page : m_pages) {
            pdf_drop_obj(m_ctx, page.contents);
            pdf_drop_obj(m_ctx, page.page);
        }
    }
    NamedContents(const NamedContents&) = delete;
    NamedContents& operator=(const NamedContents&) = delete;

    // Per page, what its /Contents named.
    const std::vector<std::vector<int>>& named() const { return m_named; }
    // Per page, its object's number; 0 for a page that is no object of its own.
    std::vector<int> pageObjects() const {
        std::vector<int> numbers;
        for (const Page& page : m_pages)
            numbers.push_back(page.page ? 0 : page.number);
        return numbers;
    }

    // A page the write gave back unparsed is as the file has it, and names what it named.
    void putBack() const {
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            if (!m_pages[i].contents)
                continue;
            pdf_obj* page = nullptr;
            guarded(m_ctx, [&] {
                if (m_pages[i].page)
                    page = pdf_keep_obj(m_ctx, m_pages[i].page);
                else if (pdf_get_xref_entry_no_null(m_ctx, m_doc, m_pages[i].number)->obj)
                    page = pdf_load_object(m_ctx, m_doc, m_pages[i].number);
            });
            if (page && contentReferences(m_ctx, page) != m_named[i])
                guarded(m_ctx, [&] { pdf_dict_put(m_ctx, page, PDF_NAME(Contents), m_pages[i].contents); });
            pdf_drop_obj(m_ctx, page);
        }
    }

private:
    struct Page {
        int number = 0;
        pdf_obj* page = nullptr; // held only where it has no number
        pdf_obj* contents = nullptr;
    };
    fz_context* m_ctx;
    pdf_document* m_doc;
    std::vector<Page> m_pages;
    std::vector<std::vector<int>> m_named;
};

// Whether object `number` of `doc` is one of its file's objects in use.
bool inUse(fz_context* ctx, pdf_document* doc, int number) {
    char type = 0;
    guarded(ctx, [&] {
        if (number > 0 && number < pdf_xref_len(ctx, doc))
            type = pdf_get_xref_entry_no_null(ctx, doc, number)->type;
    });
    return type == 'n' || type == 'o';
}

// Whether object `number` of the document was read from its file, not made since (a note the user drew):
// qpdf numbers what it makes of its own (a second copy of a page listed twice) past the file's objects too.
bool readFromFile(const Access& a, int number) {
    bool held = false;
    guarded(a.ctx, [&] {
        if (number > 0 && number < pdf_xref_len(a.ctx, a.doc())) {
            const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(a.ctx, a.doc(), number);
            held = entry->type == 'o' || (entry->type == 'n' && entry->ofs > 0);
        }
    });
    return held;
}

// Whether qpdf's object `number` is one of the file's objects that MuPDF's reading does not number (its
// repair stopped short of it): the file holds its header past the last object MuPDF read. Objects qpdf makes
// of its own (a second copy of a page listed twice) are numbered past every header of the file.
bool heldPastReading(const Access& a, int number) {
    int objects = 0;
    guarded(a.ctx, [&] { objects = pdf_xref_len(a.ctx, a.doc()); });
    return number >= objects && raw::lastObjectHeader(a.impl().fileBytes, number, 0) >= 0;
}

const FileReading& readFileIndependently(const Access& a);

// The catalog and the nodes of the page tree: what a reader reads before any page, kept out of object
// streams.
std::unordered_set<int> pageTreeObjects(const Access& a) {
    std::unordered_set<int> objects;
    guarded(a.ctx, [&] {
        objects.insert(pdf_to_num(a.ctx, pdf_dict_get(a.ctx, pdf_trailer(a.ctx, a.doc()), PDF_NAME(Root))));
    });
    forEachPage(a.ctx, a.doc(), [&](int, pdf_obj* page) {
        guarded(a.ctx, [&] {
            // The nodes above the page, up to the first one already known.
            for (pdf_obj* node = pdf_dict_get(a.ctx, page, PDF_NAME(Parent));
                 pdf_is_indirect(a.ctx, node) && objects.insert(pdf_to_num(a.ctx, node)).second;
                 node = pdf_dict_get(a.ctx, node, PDF_NAME(Parent))) {
            }
        });
    });
    return objects;
}

// Whether MuPDF's reading of the file shows damage: MuPDF repaired the file, or pages of it could not be
// read, or its page tree or stream lengths had to be mended. Other readers may then read it otherwise than
// MuPDF does; a file MuPDF reads as it stands reads alike in them, and needs no second reading to be checked
// by.
bool readDamaged(const Access& a) {
    return pdf_was_repaired(a.ctx, a.doc()) || a.impl().readingMended || a.impl().contentDamaged ||
           !a.impl().unreadablePages.empty() || !a.impl().pagesFromQpdf.empty();
}

// Whether the document is still what its file holds: nothing was edited, the reading of the file needed no
// mending, and the copy keeps the file's protection. The file is then a copy as faithful as any written.
bool unchangedFromFile(const Access& a, const SaveOptions& options) {
    return !a.impl().fileBytes.isEmpty() && a.impl().revision == 0 && !a.impl().fieldsDrawn &&
           options.encryption == SaveOptions::Encryption::Keep && !readDamaged(a);
}

// `named`: what each page's /Contents named before the write; `pageObjects`: the number of each page's object
// (0 for one that is none), as NamedContents gives them. Where MuPDF's reading of the file shows damage
// (`readDamaged`, or content of a page that cannot be read whole or does not load), the copy is to show what
// qpdf reads of the file too.
Expected expectationOf(const Access& a, const SaveOptions& options, CarriedPages carried,
                       const std::vector<std::vector<int>>& named, const std::vector<int>& pageObjects) {
    Expected expected{a, {}, {}, {}, {}, StreamDigests(a.ctx, a.doc()), {}, {}, std::move(carried)};
    int pages = 0;
    guarded(a.ctx, [&] { pages = pdf_count_pages(a.ctx, a.doc()); });
    bool damaged = readDamaged(a);
    // Pages are read by their numbers: MuPDF's page map, made the first time a page has to be looked up by
    // its place, parses every page at once.
    std::optional<PageMap> map;
    std::unordered_set<int> resources;
    ParsedObjectsDropped dropped(a.ctx, a.doc(), pages);
    for (int i = 0; i < pages; ++i, dropped.step()) {
        const std::size_t at = std::size_t(i);
        const int number = at < pageObjects.size() ? pageObjects[at] : 0;
        if (number <= 0 && !map)
            map.emplace(a.ctx, a.doc());
        pdf_obj* page = nullptr;
        guarded(a.ctx, [&] {
            if (number > 0) {
                // Held by the document, as a lookup's page is.
                page = pdf_load_object(a.ctx, a.doc(), number);
                pdf_drop_obj(a.ctx, page);
            } else {
                page = lookupPage(a.ctx, a.doc(), i);
            }
        });
        if (page && !expected.carried.carries(i))
            addPageResources(a.ctx, page, i, resources, expected.resources);
        expected.pages.push_back(pageObjectNumber(a.ctx, page));
        expected.contents.push_back(contentStreams(a.ctx, page));
        expected.stored.push_back(page ? expected.digests.of(expected.contents.back(), ContentForm::Stored)
                                       : std::nullopt);
        const bool vouched = expected.stored.back() && !expected.digests.broken(expected.contents.back());
        if (page && !vouched && !map)
            map.emplace(a.ctx, a.doc());
        expected.yields.push_back(page && !vouched ? pageYield(a, i) : std::nullopt);
        // Content that cannot be read whole, or a part of it named that does not load as a stream.
        damaged = damaged || !vouched ||
                  (at < named.size() && std::any_of(named[at].begin(), named[at].end(), [&](int part) {
                       return part > 0 && inUse(a.ctx, a.doc(), part) &&
                              std::find(expected.contents.back().begin(), expected.contents.back().end(),
                                        part) == expected.contents.back().end();
                   }));
    }
    const std::optional<std::vector<QpdfPage>>& file =
        damaged ? readFileIndependently(a).get() : std::optional<std::vector<QpdfPage>>();
    if (file) {
        expected.independentlyRead = true;
        std::unordered_map<int, FilePage> fileByNumber;
        for (std::size_t i = 0; i < file->size(); ++i)
            fileByNumber.emplace((*file)[i].object, FilePage{int(i), (*file)[i]});
        for (std::size_t i = 0; i < expected.pages.size(); ++i)
            expected.independent.push_back(i < named.size()
                                               ? asTheFileHasIt(a, fileByNumber, expected.pages[i], named[i])
                                               : std::nullopt);
        const std::unordered_set<int> shown(expected.pages.begin(), expected.pages.end());
        for (std::size_t i = 0; i < file->size() && !expected.missingPage; ++i) {
            const QpdfPage& page = (*file)[i];
            // A page listed twice is read by qpdf as two, the second a copy it numbers anew.
            if (page.dictionary && !shown.count(page.object) && !a.impl().removedPages.count(page.object) &&
                (readFromFile(a, page.object) || heldPastReading(a, page.object)))
                expected.missingPage = int(i);
        }
    }
    switch (options.encryption) {
    case SaveOptions::Encryption::Keep: {
        const Protection own = protectionOf(a.ctx, a.doc());
        expected.protection = [own](const Protection& copy) { return copy == own; };
        expected.protectionLost =
            own.encrypted ? QStringLiteral("The saved copy has lost the document’s password protection.")
                          : QStringLiteral("The saved copy is password-protected.");
        break;
    }
    case SaveOptions::Encryption::None:
        expected.protection = [](const Protection& copy) { return !copy.encrypted; };
        expected.protectionLost = QStringLiteral("The saved copy is still password-protected.");
        expected.unprotected = true;
        break;
    case SaveOptions::Encryption::Aes256:
        expected.protection = [](const Protection& copy) {
            return copy.encrypted && copy.method == "AES" && copy.length == 256;
        };
        expected.protectionLost = QStringLiteral("The saved copy is not protected with the new password.");
        break;
    }
    return expected;
}

bool pageLoads(const Access& a, int index) {
    Status status;
    LoadedPage page(a, index, &status);
    return status.ok();
}

// Where the copy's bytes come from. Bytes of any origin are checked page by page as the next reader loads
// them. A copy written from the source's own objects under their own numbers holds each of the source's page
// objects as it was, and those parsed in the source: such a copy is checked from its page tree and its
// cross-reference entries, without parsing every page object a second time.
enum class Origin { Unknown, SourceObjects };

// The page objects of the copy in order, read from the nodes of its page tree alone: the kids numbered as a
// page of the source are taken as pages without being read. Empty when the tree is not one that can be
// walked so.
std::vector<int> writtenPages(fz_context* ctx, pdf_document* copy,
                              const std::unordered_set<int>& sourcePages) {
    std::vector<int> pages;
    std::unordered_set<int> nodes;
    struct Visit {
        pdf_obj* kids;
        int next;
        int depth;
    };
    std::vector<Visit> stack;
    const Status walked = guarded(ctx, [&] {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, copy), "Root/Pages");
        nodes.insert(pdf_to_num(ctx, root));
        stack.push_back({pdf_dict_get(ctx, root, PDF_NAME(Kids)), 0, 0});
        while (!stack.empty()) {
            Visit& top = stack.back();
            if (top.next >= pdf_array_len(ctx, top.kids)) {
                stack.pop_back();
                continue;
            }
            pdf_obj* kid = pdf_array_get(ctx, top.kids, top.next++);
            const int number = pdf_to_num(ctx, kid);
            pdf_obj* kids = nullptr;
            if (!sourcePages.count(number))
                kids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
            if (!pdf_is_array(ctx, kids)) {
                pages.push_back(number);
                continue;
            }
            if (number == 0 || top.depth >= maxTreeDepth || !nodes.insert(number).second)
                fz_throw(ctx, FZ_ERROR_GENERIC, "page tree cannot be walked");
            stack.push_back({kids, 0, top.depth + 1});
        }
    });
    if (!walked)
        pages.clear();
    return pages;
}

// qpdf's reading of written bytes, made on a thread of its own beside MuPDF's reading of them; nothing to
// wait for where the file was not read by qpdf.
std::future<Result<std::vector<QpdfPage>>>
readCopyIndependently(const QByteArray& bytes, const QByteArray& password, const Expected& expected) {
    if (!expected.independentlyRead)
        return std::async(std::launch::deferred, [] { return Result<std::vector<QpdfPage>>(Error{}); });
    const QpdfDecoding decoding = expected.unprotected ? QpdfDecoding::Every : QpdfDecoding::Listed;
    return std::async(std::launch::async,
                      [bytes, password, decoding] { return pagesReadByQpdf(bytes, password, decoding); });
}

// Reads the copy as qpdf, a reader independent of MuPDF, does: it holds every page, each page that shows what
// the file has of it decodes to what qpdf decodes of that page in the file, and, in a copy without
// protection, every page's content decodes. Content stored alike in the file and the copy decodes alike: only
// the pages stored otherwise (compressed on the way, say) are decoded, in both.
Status verifyIndependently(const Result<std::vector<QpdfPage>>& read, const Expected& expected,
                           const QByteArray& bytes, const QByteArray& password) {
    if (!expected.independentlyRead)
        return {};
    auto fail = [](const QString& why) { return Error{Error::Kind::Failed, why}; };
    auto lost = [&](std::size_t page) {
        return fail(QStringLiteral("The content of page %1 is lost in the saved copy.").arg(page + 1));
    };
    if (expected.missingPage)
        return fail(
            QStringLiteral("Page %1 of the file, which other readers show, could not be read, and the "
                           "saved copy would not have it.")
                .arg(*expected.missingPage + 1));
    if (!read)
        return fail(QStringLiteral("Other readers cannot read the saved copy."));
    const std::vector<QpdfPage>& pages = read.value();
    if (pages.size() != expected.pages.size())
        return fail(QStringLiteral("Other readers find %1 pages in the saved copy instead of %2.")
                        .arg(pages.size())
                        .arg(expected.pages.size()));
    std::vector<int> storedOtherwise; // the copy's pages whose content is not stored as in the file
    std::vector<int> inTheFile;       // where they stand in the file
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QpdfPage& shown = pages[i];
        if (expected.unprotected && !shown.decoded)
            return fail(
                QStringLiteral("The content of page %1 cannot be decrypted or decoded: an unprotected "
                               "copy would not be readable.")
                    .arg(i + 1));
        const std::optional<FilePage>& file = expected.independent[i];
        if (file && !(shown.storedRead && file->page.storedRead && shown.stored == file->page.stored)) {
            storedOtherwise.push_back(int(i));
            inTheFile.push_back(file->index);
        }
    }
    if (storedOtherwise.empty())
        return {};
    const Document::Impl& source = expected.source.impl();
    const auto fileDecoded =
        pagesReadByQpdf(source.fileBytes, source.password, QpdfDecoding::Listed, inTheFile);
    const auto copyDecoded = pages.front().decodedRead
                                 ? read
                                 : pagesReadByQpdf(bytes, password, QpdfDecoding::Listed, storedOtherwise);
    if (!fileDecoded || !copyDecoded || copyDecoded.value().size() != pages.size())
        return lost(std::size_t(storedOtherwise.front()));
    for (std::size_t k = 0; k < storedOtherwise.size(); ++k) {
        const auto at = std::size_t(inTheFile[k]);
        if (at >= fileDecoded.value().size() || !fileDecoded.value()[at].decoded)
            continue;
        const QpdfPage& file = fileDecoded.value()[at];
        const QpdfPage& shown = copyDecoded.value()[std::size_t(storedOtherwise[k])];
        if (!shown.decoded || shown.digest != file.digest || shown.length != file.length)
            return lost(std::size_t(storedOtherwise[k]));
    }
    return {};
}

// Opens written bytes as the next reader will and checks that nothing of the document was lost on the way:
// a damaged source can make the engine write a file that no password opens, that lost its encryption, its
// pages or their content. `password` opens the copy when it is encrypted. Each failure is one plain reason.
// `mapping`, where the bytes are a mapped file's, gets back the pages the check has read as it goes on: a
// large copy is never held whole.
Status verifyWritten(const QByteArray& bytes, const std::shared_ptr<const MappedFile>& mapping,
                     const QByteArray& password, Expected& expected, Origin origin) {
    auto fail = [](const QString& why) { return Error{Error::Kind::Failed, why}; };
    auto independentReading = readCopyIndependently(bytes, password, expected);
    // The copy exists but its protection did not survive the write.
    auto unprotected = [](const QString& why) { return Error{Error::Kind::Undecryptable, why}; };
    auto reopened = mapping ? openMapped(mapping) : Document::open(bytes);
    if (!reopened)
        return fail(QStringLiteral("The saved copy does not open."));
    Document& copy = *reopened.value();
    Access a(copy);
    if (!expected.protection(protectionOf(a.ctx, a.doc())))
        return unprotected(expected.protectionLost);
    if (copy.isLocked() && !copy.authenticate(QString::fromUtf8(password)))
        return unprotected(QStringLiteral("The saved copy does not open with the document’s password."));
    const int pages = copy.pageCount();
    const int expectedPages = int(expected.pages.size());
    if (pages < expectedPages)
        return fail(QStringLiteral("The saved copy is missing page %1.").arg(pages + 1));
    if (pages > expectedPages)
        return fail(
            QStringLiteral("The saved copy has %1 pages instead of %2.").arg(pages).arg(expectedPages));
    if (expected.unprotected)
        if (const std::optional<int> page = firstUndecodablePage(a.ctx, a.doc()))
            return fail(
                QStringLiteral("The content of page %1 cannot be decrypted or decoded: an unprotected "
                               "copy would not be readable.")
                    .arg(*page + 1));
    std::vector<int> written;
    if (origin == Origin::SourceObjects)
        written = writtenPages(a.ctx, a.doc(),
                               std::unordered_set<int>(expected.pages.begin(), expected.pages.end()));
    if (int(written.size()) != pages)
        written.clear();
    // What the pages draw with went along: a font left out leaves the text to a stand-in, or unshown.
    if (origin == Origin::SourceObjects)
        for (const PageResource& resource : expected.resources)
            if (!inUse(a.ctx, a.doc(), resource.number))
                return fail((resource.font
                                 ? QStringLiteral("Page %1 of the saved copy has lost its font “%2”.")
                                 : QStringLiteral("Page %1 of the saved copy has lost its resource “%2”."))
                                .arg(resource.page + 1)
                                .arg(QString::fromUtf8(resource.name)));
    std::optional<PageMap> map; // made the first time a page has to be looked up in the copy
    StreamDigests digests(a.ctx, a.doc());
    // The copy's objects, and those of the document read again to compare, are parsed page by page.
    ParsedObjectsDropped droppedFromCopy(a.ctx, a.doc(), pages);
    ParsedObjectsDropped droppedFromSource(expected.source.ctx, expected.source.doc(), pages);
    for (int i = 0; i < pages; ++i, droppedFromCopy.step(), droppedFromSource.step()) {
        // A page the file could not read stands blank in the document, and in the copy as the file held it.
        if (expected.carried.carries(i)) {
            if (!expected.carried.isCarriedIn(bytes, a, i))
                return fail(QStringLiteral("Page %1 of the saved copy cannot be read.").arg(i + 1));
            continue;
        }
        const std::size_t at = std::size_t(i);
        const bool sourceObject =
            !written.empty() && written[at] == expected.pages[at] && inUse(a.ctx, a.doc(), written[at]);
        if (!sourceObject && !map)
            map.emplace(a.ctx, a.doc());
        // A page that cannot be loaded in the document cannot be loaded in its copy either.
        if (!sourceObject && !pageLoads(a, i) && pageLoads(expected.source, i))
            return fail(QStringLiteral("Page %1 of the saved copy cannot be read.").arg(i + 1));
        // Content read in part (its stream's /Length wrong, say) is checked by what the page shows.
        if (expected.yields[at]) {
            if (pageYield(a, i) != expected.yields[at])
                return fail(QStringLiteral("The content of page %1 is lost in the saved copy.").arg(i + 1));
            continue;
        }
        if (!expected.stored[at])
            continue;
        std::vector<int> streams = expected.contents[at];
        if (!sourceObject) {
            pdf_obj* page = nullptr;
            guarded(a.ctx, [&] { page = lookupPage(a.ctx, a.doc(), i); });
            streams = contentStreams(a.ctx, page);
        }
        if (digests.of(streams, ContentForm::Stored) == expected.stored[at])
            continue;
        // Stored differently (compressed on the way, say): what matters is what it decodes to.
        const std::optional<ContentDigest> decoded =
            expected.digests.of(expected.contents[at], ContentForm::Decoded);
        if (decoded && digests.of(streams, ContentForm::Decoded) != decoded)
            return fail(QStringLiteral("The content of page %1 is lost in the saved copy.").arg(i + 1));
    }
    return verifyIndependently(independentReading.get(), expected, bytes, password);
}

// What the user is told when MuPDF cannot write the document. A file that could not be written says why in
// the system's words, and a write that ran out of memory says so: both are for the user to act on. MuPDF's
// words for anything else ("index out of bounds", "object out of range") tell them nothing and go to the log
// alone.
Error writeFailure(const Error& engine) {
    const QString& detail = engine.message;
    static const QLatin1String fileWrite("the file could not be written: ");
    if (detail.startsWith(fileWrite))
        return Error{
            Error::Kind::Failed,
            QStringLiteral("The document could not be written: %1").arg(detail.mid(fileWrite.size()))};
    qWarning("MuPDF could not write the document: %s", qPrintable(detail));
    if (detail.contains(QLatin1String("alloc")) && detail.contains(QLatin1String("failed")))
        return Error{Error::Kind::Failed,
                     QStringLiteral("There is not enough memory to write the document. Close other documents "
                                    "or programs and try again.")};
    return Error{
        Error::Kind::Damaged,
        QStringLiteral("The document could not be written: some of its content (a picture, a font or "
                       "another part of a page) is damaged in a way that cannot be copied. The file is "
                       "unchanged. Select the pages that show well in the sidebar and extract them into "
                       "a new document.")};
}

// The password that opens a copy written with `options`.
QByteArray copyPassword(const Access& a, const SaveOptions& options) {
    switch (options.encryption) {
    case SaveOptions::Encryption::Keep:
        return a.impl().password;
    case SaveOptions::Encryption::Aes256:
        return options.userPassword.toUtf8();
    case SaveOptions::Encryption::None:
        break;
    }
    return {};
}

// Gives the document a file identifier of two non-empty strings where it has none or an empty part (its
// original lost it with a damaged trailer, or the repair left a part empty): an encrypted file needs one, and
// readers refuse an encrypted file without it. A part made is new, as for a file written for the first time;
// a first string that the encryption key is made from (`keyFromFirst`) stays as it is, even empty. Throws as
// MuPDF does; call inside a guarded block.
void giveFileIdentifier(fz_context* ctx, pdf_document* doc, const std::array<quint32, 4>& random,
                        bool keyFromFirst) {
    pdf_obj* trailer = pdf_trailer(ctx, doc);
    pdf_obj* id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
    pdf_obj* first = pdf_array_get(ctx, id, 0);
    pdf_obj* second = pdf_array_get(ctx, id, 1);
    const bool firstWhole = pdf_is_string(ctx, first) && pdf_to_str_len(ctx, first) > 0;
    const bool secondWhole = pdf_is_string(ctx, second) && pdf_to_str_len(ctx, second) > 0;
    if (pdf_array_len(ctx, id) == 2 && secondWhole &&
        (firstWhole || (keyFromFirst && pdf_is_string(ctx, first))))
        return;
    const char* bytes = reinterpret_cast<const char*>(random.data());
    pdf_obj* fresh = pdf_new_array(ctx, doc, 2);
    pdf_array_push_drop(ctx, fresh, pdf_new_string(ctx, bytes, sizeof random));
    pdf_array_push_drop(ctx, fresh, pdf_new_string(ctx, bytes, sizeof random));
    if (pdf_is_string(ctx, first) && (firstWhole || keyFromFirst))
        pdf_array_put(ctx, fresh, 0, first);
    pdf_dict_put_drop(ctx, trailer, PDF_NAME(ID), fresh);
}

// Whether the trailer names a file identifier that is no pair of strings (a damaged or hand-made trailer):
// written on into a copy, every reader that checks it warns of the copy. One that is absent is no fault.
bool malformedFileIdentifier(fz_context* ctx, pdf_document* doc) {
    pdf_obj* id = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(ID));
    return id && !pdf_is_null(ctx, id) &&
           !(pdf_array_len(ctx, id) == 2 && pdf_is_string(ctx, pdf_array_get(ctx, id, 0)) &&
             pdf_is_string(ctx, pdf_array_get(ctx, id, 1)));
}

// Whether any of the document's objects was read from an object stream of its file: its producer packed it.
bool readFromObjectStreams(const Access& a) {
    bool found = false;
    guarded(a.ctx, [&] {
        const int objects = pdf_xref_len(a.ctx, a.doc());
        for (int number = 1; number < objects && !found; ++number)
            found = pdf_get_xref_entry_no_null(a.ctx, a.doc(), number)->type == 'o';
    });
    return found;
}

// Whether the file's objects average more than a quarter of a megabyte: pictures then make nearly all of it,
// and its dictionaries, packed, would spare a sliver of its size.
bool mostlyPictures(const Access& a) {
    int objects = 0;
    guarded(a.ctx, [&] { objects = pdf_xref_len(a.ctx, a.doc()); });
    return a.impl().fileBytes.size() / std::max(objects, 1) > 256 * 1024;
}

// Whether any picture the file stores unfiltered shrinks when compressed, judged by a sample from its middle;
// true where there is none. MuPDF compresses such a picture holding it and its compressed copy whole at once,
// twice its size in memory, and a picture of noise, or of data compressed by other means, gains nothing for
// that.
bool unfilteredPicturesShrink(const Access& a) {
    constexpr std::size_t kSample = 64 * 1024;
    std::vector<unsigned char> sample(kSample);
    std::vector<unsigned char> packed(compressBound(kSample));
    int objects = 0;
    guarded(a.ctx, [&] { objects = pdf_xref_len(a.ctx, a.doc()); });
    bool found = false;
    for (int number = 1; number < objects; ++number) {
        bool picture = false;
        std::size_t got = 0;
        pdf_obj* object = nullptr;
        fz_stream* stream = nullptr;
        guarded(a.ctx, [&] {
            if (pdf_get_xref_entry_no_null(a.ctx, a.doc(), number)->type != 'n' ||
                !pdf_obj_num_is_stream(a.ctx, a.doc(), number))
                return;
            object = pdf_load_object(a.ctx, a.doc(), number);
            picture = pdf_name_eq(a.ctx, pdf_dict_get(a.ctx, object, PDF_NAME(Subtype)), PDF_NAME(Image)) &&
                      !pdf_dict_get(a.ctx, object, PDF_NAME(Filter));
            if (!picture)
                return;
            const std::int64_t length = pdf_to_int64(a.ctx, pdf_dict_get(a.ctx, object, PDF_NAME(Length)));
            stream = pdf_open_raw_stream_number(a.ctx, a.doc(), number);
            fz_skip(a.ctx, stream,
                    std::size_t(std::max<std::int64_t>(0, length / 2 - std::int64_t(kSample) / 2)));
            got = fz_read(a.ctx, stream, sample.data(), kSample);
        });
        fz_drop_stream(a.ctx, stream);
        pdf_drop_obj(a.ctx, object);
        if (!picture || got == 0)
            continue;
        found = true;
        uLongf size = uLongf(packed.size());
        if (compress2(packed.data(), &size, sample.data(), uLong(got), 1) == Z_OK && size < got - got / 10)
            return true;
    }
    return !found;
}

// An unnamed file that goes when it is closed: in `folder` (on the disk a copy goes to) where its file system
// makes one, else in memory.
Result<std::unique_ptr<QFile>> scratchFile(const QString& folder) {
    int fd = folder.isEmpty()
                 ? -1
                 : ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        fd = memfd_create("zepla-save", MFD_CLOEXEC);
    const int error = errno;
    auto file = std::make_unique<QFile>();
    if (fd >= 0 && file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
        return file;
    if (fd >= 0)
        ::close(fd);
    return Error{Error::Kind::Failed, QStringLiteral("No room could be made to write the document: %1")
                                          .arg(QString::fromLocal8Bit(strerror(error)))};
}

// What `file` holds, mapped for reading.
Result<std::shared_ptr<const MappedFile>> readBack(QFileDevice& file) {
    if (!file.flush())
        return Error{Error::Kind::Failed, file.errorString()};
    return MappedFile::open(QStringLiteral("/proc/self/fd/%1").arg(file.handle()),
                            MappedFile::Writers::onlyUs);
}

// A write gives back the objects it has parsed after this many bytes written.
constexpr qsizetype kDropParsedAfter = 8 * 1024 * 1024;

// Copies of this size and more are synced beside their check.
constexpr qsizetype kSyncBesideFrom = 1024 * 1024;

// Whether `file` could be emptied for another attempt.
bool emptied(QFileDevice& file) {
    return file.resize(0) && file.seek(0);
}

// Whether all of `bytes` went into `file` and were handed to the disk as they went, the pages of `mapped`
// (which `bytes` are a view of, where given) given back as they are copied.
bool writeReleasing(QFileDevice& file, const QByteArray& bytes, const MappedFile* mapped) {
    WriteBack writeBack(file);
    constexpr qsizetype chunk = 32 * 1024 * 1024;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const qsizetype n = std::min(chunk, bytes.size() - at);
        if (file.write(bytes.constData() + at, n) != n)
            return false;
        writeBack.appended();
        if (mapped)
            mapped->release();
    }
    return file.flush();
}

Error targetFailed(const QFileDevice& target) {
    return Error{Error::Kind::Failed,
                 QStringLiteral("The document could not be written: %1").arg(target.errorString())};
}

// Reads back what `target` holds and checks it against `expected`.
Status verifyTarget(QFileDevice& target, const QByteArray& password, Expected& expected, Origin origin) {
    const auto copy = readBack(target);
    if (!copy)
        return Error{Error::Kind::Failed,
                     QStringLiteral("The document could not be written: %1").arg(copy.error().message)};
    // A large copy goes to the disk while it is checked, so that committing it waits for little. A small one
    // is on the disk within a millisecond or two of the commit's own sync: a thread to sync it beside the
    // check costs about as much, and more on a busy machine, where the thread waits to be scheduled.
    std::future<void> synced;
    if (copy.value()->bytes().size() >= kSyncBesideFrom)
        synced = std::async(std::launch::async, [fd = target.handle()] { ::fdatasync(fd); });
    Status verified = verifyWritten(copy.value()->bytes(), copy.value(), password, expected, origin);
    copy.value()->release();
    return verified;
}

// A document still as its file holds it, read without damage, is saved as that file, byte for byte, once the
// file passes the check every copy must pass: writing it anew would cost a whole write to give the same
// document. Not a protected file: a copy written anew gives it the file identifier its protection needs where
// the file has lost it, and shows damage to its protection that only writing finds. False where the file is
// not saved so; `target` is then to be emptied for a copy written anew.
bool savedAsTheFile(const Access& a, QFileDevice& target, const SaveOptions& options) {
    if (!unchangedFromFile(a, options) || isEncryptedFile(a.ctx, a.doc()))
        return false;
    const NamedContents named(a);
    Expected expected =
        expectationOf(a, options, CarriedPages::plan(a, options), named.named(), named.pageObjects());
    // Content that could not be read whole, or only through qpdf's reading, is damage the file keeps.
    if (expected.independentlyRead || std::any_of(expected.yields.begin(), expected.yields.end(),
                                                  [](const auto& yield) { return bool(yield); }))
        return false;
    return writeReleasing(target, a.impl().fileBytes, a.impl().mapping.get()) &&
           verifyTarget(target, copyPassword(a, options), expected, Origin::SourceObjects);
}

// Whether all of `from` (mapped as `mapped`) went into `file`: copied by the system where it can, else
// through the mapping, whose pages are given back as they are copied.
bool copyInto(QFileDevice& file, QFileDevice& from, const MappedFile& mapped) {
    return appendFileRange(file, from.handle(), 0, mapped.bytes().size()) ||
           writeReleasing(file, mapped.bytes(), &mapped);
}

// qpdf's reading of the file a document was read from, made on a thread of its own beside the first write and
// kept for every later save, as the file does not change under the document; nothing for a document that was
// not read from a file, or a file qpdf cannot read.
const FileReading& readFileIndependently(const Access& a) {
    FileReading& reading = a.impl().fileReading;
    if (!reading.valid())
        reading = std::async(std::launch::async,
                             [file = a.impl().fileBytes,
                              password = a.impl().password]() -> std::optional<std::vector<QpdfPage>> {
                                 if (file.isEmpty())
                                     return std::nullopt;
                                 auto read = pagesReadByQpdf(file, password, QpdfDecoding::Listed);
                                 if (!read)
                                     return std::nullopt;
                                 return std::move(read).value();
                             })
                      .share();
    return reading;
}

} // namespace

Status Document::verifyCopy(const QByteArray& bytes, const SaveOptions& options) const {
    Access a(*this);
    if (a.impl().locked())
        return lockedError();
    const NamedContents named(a);
    Expected expected =
        expectationOf(a, options, CarriedPages::plan(a, options), named.named(), named.pageObjects());
    return verifyWritten(bytes, nullptr, copyPassword(a, options), expected, Origin::Unknown);
}

Result<QByteArray> Document::save(const SaveOptions& options) const {
    auto file = scratchFile({});
    if (!file)
        return file.error();
    if (Status saved = saveInto(*file.value(), options); !saved)
        return saved.error();
    const auto copy = readBack(*file.value());
    if (!copy)
        return Error{Error::Kind::Failed,
                     QStringLiteral("The document could not be written: %1").arg(copy.error().message)};
    return QByteArray(copy.value()->bytes().constData(), copy.value()->bytes().size());
}

// A page of the file that could not be read goes back as the file held it, in a section appended to the
// rewritten file, unless the copy is to have another encryption, or the page was drawn on and qpdf reads
// it: it is then written as qpdf reads it (PdfPagesFromQpdf.cpp). A page drawn on that qpdf cannot read
// either goes back as the file held it, with the drawing; it is blank only where no reader shows anything of
// it. The copy is checked by MuPDF's reading and by qpdf's, page by page against qpdf's reading of the file.
// The packing takes MuPDF's write into `target` as it comes, and the write is not held in memory.
Status Document::saveInto(QFileDevice& target, const SaveOptions& options) const {
    Access a(*this);
    // Whatever the save changes in the document happens under this access, before the bytes are taken.
    struct NoteRevisions {
        Impl& impl;
        const quint64 before;
        ~NoteRevisions() { impl.lastSave = {before, impl.revision}; }
    } noteRevisions{a.impl(), a.impl().revision};
    if (a.impl().locked())
        return lockedError();
    if (a.impl().protectionDamaged && options.encryption == SaveOptions::Encryption::Keep)
        return Error{Error::Kind::Damaged,
                     QStringLiteral("The protected document is damaged and cannot be saved over.")};
    if (a.impl().attachmentsEncrypted && options.encryption != SaveOptions::Encryption::Keep)
        return Error{
            Error::Kind::Unsupported,
            QStringLiteral("The document’s attached files are encrypted with a password it was opened "
                           "without, so its protection cannot be changed. Save it with its own "
                           "protection instead.")};
    if (Status repaired = readEveryPage(a); !repaired)
        return writeFailure(repaired.error());
    // A document read from a file that has lost every page would be written as a file no reader opens, over
    // the one it came from or beside it. A new document is empty until pages come into it.
    int pages = 0;
    guarded(a.ctx, [&] { pages = pdf_count_pages(a.ctx, a.doc()); });
    if (pages == 0 && !a.impl().fileBytes.isEmpty())
        return Error{Error::Kind::Failed,
                     QStringLiteral("A document without pages cannot be saved: no reader opens a PDF file "
                                    "that has none.")};
    if (!std::exchange(a.impl().streamLengthsMended, true) &&
        mendStreamLengths(a.ctx, a.doc(), a.impl().fileBytes, a.impl().mapping.get()))
        a.impl().readingMended = true;
    drawEveryFieldAppearance(a);
    if (savedAsTheFile(a, target, options))
        return {};
    if (target.size() > 0 && !emptied(target))
        return targetFailed(target);

    pdf_write_options opts = pdf_default_write_options;
    // Drops unreachable objects (walked ahead of the write where it can be, see PdfReachedObjects.h); higher
    // levels renumber the live document.
    opts.do_garbage = 1;
    opts.do_compress = 1;
    opts.do_compress_images = 1;
    opts.do_compress_fonts = 1;
    switch (options.encryption) {
    case SaveOptions::Encryption::Keep:
        opts.do_encrypt = PDF_ENCRYPT_KEEP;
        break;
    case SaveOptions::Encryption::None:
        opts.do_encrypt = PDF_ENCRYPT_NONE;
        break;
    case SaveOptions::Encryption::Aes256: {
        const QByteArray user = options.userPassword.toUtf8();
        const QByteArray owner = options.ownerPassword.toUtf8();
        if (user.size() >= int(sizeof opts.upwd_utf8) || owner.size() >= int(sizeof opts.opwd_utf8))
            return Error{Error::Kind::Unsupported, QStringLiteral("The password is too long.")};
        opts.do_encrypt = PDF_ENCRYPT_AES_256;
        opts.permissions = PDF_PERM_PRINT | PDF_PERM_MODIFY | PDF_PERM_COPY | PDF_PERM_ANNOTATE |
                           PDF_PERM_FORM | PDF_PERM_ACCESSIBILITY | PDF_PERM_ASSEMBLE | PDF_PERM_PRINT_HQ;
        qstrncpy(opts.upwd_utf8, user.constData(), sizeof opts.upwd_utf8);
        qstrncpy(opts.opwd_utf8, owner.constData(), sizeof opts.opwd_utf8);
        break;
    }
    }

    // A file whose reading shows damage is read by qpdf too, beside the write.
    if (readDamaged(a))
        readFileIndependently(a);
    // Writing with another encryption puts the new /Encrypt into the live document's trailer (or takes it
    // out). Left there, the next ordinary save would claim an encryption the file does not have, or drop the
    // one it has; so the trailer's own entry is put back afterwards.
    const bool changesEncryption = options.encryption != SaveOptions::Encryption::Keep;
    // A page drawn on is taken from qpdf's reading where qpdf reads it, with all it inherited from nodes
    // above it that the tree may have lost; one that qpdf cannot read either is carried with the drawing.
    takeUnreadablePagesFromQpdf(a, CarriedPages::plan(a, options, CarriedPages::DrawnOn::Left).pageObjects());
    CarriedPages carried = CarriedPages::plan(a, options);
    const bool encryptsCopy =
        options.encryption == SaveOptions::Encryption::Aes256 ||
        (options.encryption == SaveOptions::Encryption::Keep && isEncryptedFile(a.ctx, a.doc()));
    // Dictionaries packed together take a fraction of their room. A copy is packed unless pages carried as
    // the file held them sit in a section appended to it (which neither the packing nor qpdf keeps), or it
    // need not be: a file of pictures, whose dictionaries are a sliver of it.
    const bool packs = carried.empty() && !mostlyPictures(a);
    const bool cameWithObjectStreams = packs && readFromObjectStreams(a);
    // An unencrypted copy of a file its producer wrote with every object on its own is written so again, as
    // MuPDF writes it: that keeps it about the file's size in less time than packing takes. It is packed
    // only where it came out larger than the file.
    const bool packsWhereLarger =
        packs && !encryptsCopy && !cameWithObjectStreams && !a.impl().fileBytes.isEmpty();
    // A file of pictures whose unfiltered ones do not shrink keeps them as they are, and its other streams, a
    // sliver of it, as they are too: the write then holds no more than one picture at a time.
    if (mostlyPictures(a) && !unfilteredPicturesShrink(a)) {
        opts.do_compress = 0;
        opts.do_compress_images = 0;
    }
    // Any other unencrypted copy is packed as MuPDF writes it (a large one on threads of its own), straight
    // into the target: its bytes are written once. Packing is for size only: a packed copy that does not hold
    // up is written again, unpacked, which is just as good.
    std::optional<ObjectStreamPacker> packer;
    // An encrypted copy of a file that came with object streams is packed by qpdf instead, so that it does
    // not grow by half on every save: MuPDF writes it into a scratch file beside the target, kept for a copy
    // whose packing does not hold up. The streams announce themselves in a dictionary, which is never
    // compressed itself. Any other copy goes straight into the target.
    std::unique_ptr<QFile> scratch;
    if (packs && encryptsCopy && cameWithObjectStreams) {
        auto made = scratchFile(target.fileName().isEmpty() ? QString()
                                                            : QFileInfo(target.fileName()).absolutePath());
        if (!made)
            return made.error();
        scratch = std::move(made).value();
    }
    QFileDevice& first = scratch ? *scratch : target;
    const NamedContents named(a);
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    // One write of the document with `with`, into `into` or, without it, only to `alsoTo`; what the write
    // changes in the document for its length is put back afterwards.
    auto writeDocument = [&](const pdf_write_options& with, QIODevice* into,
                             std::function<void(QByteArrayView)> alsoTo) -> Status {
        std::optional<RemovedPagesLeftOut> leftOut;
        if (!a.impl().removedPages.empty())
            leftOut.emplace(a.ctx, a.doc(), a.impl().removedPages);
        // What the trailer reaches is walked here, and the write, which then need not walk it, gives back
        // the objects it parsed after every few megabytes it has written: it never holds them all.
        std::optional<UnreachedObjectsHidden> unreached;
        unreached.emplace(a.ctx, a.doc(), !changesEncryption);
        pdf_write_options walked = with;
        if (unreached->walked())
            walked.do_garbage = 0;
        if (unreached->walked() && dropParsedEvery(a.ctx, a.doc()) > 0)
            alsoTo = [&, to = std::move(alsoTo), since = qsizetype(0)](QByteArrayView bytes) mutable {
                if (to)
                    to(bytes);
                if ((since += bytes.size()) >= kDropParsedAfter) {
                    since = 0;
                    dropParsedObjects(a.ctx, a.doc());
                }
            };
        fz_output* out = nullptr;
        pdf_obj* ownEncryption = nullptr;
        const Status status = guarded(a.ctx, [&] {
            if (encryptsCopy)
                giveFileIdentifier(a.ctx, a.doc(), random,
                                   options.encryption == SaveOptions::Encryption::Keep && a.doc()->crypt &&
                                       pdf_crypt_version(a.ctx, a.doc()->crypt) < 5);
            else if (malformedFileIdentifier(a.ctx, a.doc()))
                giveFileIdentifier(a.ctx, a.doc(), random, false);
            if (changesEncryption)
                ownEncryption =
                    pdf_keep_obj(a.ctx, pdf_dict_get(a.ctx, pdf_trailer(a.ctx, a.doc()), PDF_NAME(Encrypt)));
            out =
                into ? newOutputInto(a.ctx, *into, std::move(alsoTo)) : newOutputTo(a.ctx, std::move(alsoTo));
            pdf_write_document(a.ctx, a.doc(), out, &walked);
            fz_close_output(a.ctx, out);
        });
        leftOut.reset();
        named.putBack();
        unreached.reset();
        if (changesEncryption) {
            guarded(a.ctx, [&] {
                pdf_obj* trailer = pdf_trailer(a.ctx, a.doc());
                if (ownEncryption)
                    pdf_dict_put(a.ctx, trailer, PDF_NAME(Encrypt), ownEncryption);
                else
                    pdf_dict_del(a.ctx, trailer, PDF_NAME(Encrypt));
            });
            pdf_drop_obj(a.ctx, ownEncryption);
        }
        fz_drop_output(a.ctx, out);
        if (!status)
            return writeFailure(status.error());
        return {};
    };
    // Written straight into the target, a copy goes to the disk as it is written.
    auto straightIntoTarget = [&] {
        return writeDocument(
            opts, &target,
            [writeBack = std::make_shared<WriteBack>(target)](QByteArrayView) { writeBack->appended(); });
    };
    // Streams stored unfiltered reach the packing as they are, which compresses them where that pays:
    // MuPDF compresses every one, even those that barely shrink.
    auto writePacked = [&] {
        int objects = 0;
        guarded(a.ctx, [&] { objects = pdf_xref_len(a.ctx, a.doc()); });
        packer.emplace(target, pageTreeObjects(a), std::size_t(objects));
        pdf_write_options unfilteredAsStored = opts;
        unfilteredAsStored.do_compress = 0;
        unfilteredAsStored.do_compress_fonts = 0;
        const Status packedWrite =
            writeDocument(unfilteredAsStored, nullptr, [&](QByteArrayView bytes) { packer->take(bytes); });
        packer->end(bool(packedWrite));
        return packedWrite;
    };
    Status written;
    if (packs && !encryptsCopy && !packsWhereLarger) {
        written = writePacked();
    } else {
        // Pages carried as the file held them, which only a copy that is not packed has, stay referenced for
        // the length of the write.
        carried.holdReferences(a);
        written = scratch ? writeDocument(opts, scratch.get(), {}) : straightIntoTarget();
        carried.releaseReferences(a);
    }
    if (!written)
        return written.error();
    if (packsWhereLarger && target.size() > a.impl().fileBytes.size()) {
        if (!emptied(target))
            return targetFailed(target);
        if (Status again = writePacked(); !again)
            return again.error();
    }
    std::shared_ptr<const MappedFile> firstWrite;
    if (!packer) {
        auto read = readBack(first);
        if (const QByteArray section = read ? carried.sectionAfter(read.value()->bytes()) : QByteArray();
            !section.isEmpty()) {
            read = first.write(section) == section.size() ? readBack(first)
                                                          : Error{Error::Kind::Failed, first.errorString()};
        }
        if (!read)
            return Error{Error::Kind::Failed,
                         QStringLiteral("The document could not be written: %1").arg(read.error().message)};
        firstWrite = std::move(read).value();
    }
    const QByteArray password = copyPassword(a, options);
    // The check parses the objects of a document of many again a stretch at a time, in memory the write
    // parsed and dropped its own in: handed back, it no longer counts against the process while it is not.
    if (dropParsedEvery(a.ctx, a.doc()) > 0) {
        dropParsedObjects(a.ctx, a.doc());
        malloc_trim(0);
    }
    Expected expected = expectationOf(a, options, std::move(carried), named.named(), named.pageObjects());
    auto verifiedCopy = [&](Origin origin) { return verifyTarget(target, password, expected, origin); };
    // A save that changed nothing but was written anew all the same (a protected file, or one whose reading
    // shows damage) must not come out larger than the file: packed anew, a small file that was packed at
    // zlib's best gains some bytes. The file itself, checked like any copy, then takes the copy's place.
    // False when it could not, the packed copy gone.
    auto fileWhereSmaller = [&] {
        const QByteArray& file = a.impl().fileBytes;
        if (!unchangedFromFile(a, options) || file.size() >= target.size())
            return true;
        return emptied(target) && writeReleasing(target, file, a.impl().mapping.get()) &&
               bool(verifiedCopy(Origin::SourceObjects));
    };
    if (packer) {
        const bool packed = packer->packed();
        // What the packing held (its object streams, where it found each object) goes before the copy is
        // read back, and a large document's write hands back the memory it left free: scattered among the
        // objects it parsed and dropped, it would stay with the process through the check and after.
        packer.reset();
        if (dropParsedEvery(a.ctx, a.doc()) > 0)
            malloc_trim(0);
        if (packed && target.flush() && verifiedCopy(Origin::SourceObjects) && fileWhereSmaller())
            return {};
        if (!emptied(target))
            return targetFailed(target);
        // The document is as it was for the first write: the copy written now meets the same expectation.
        if (Status again = straightIntoTarget(); !again)
            return again.error();
    } else if (scratch) {
        if (auto packed = rewriteWithQpdf(firstWrite->bytes(), password, QpdfObjectStreams::Generate);
            packed && emptied(target) && target.write(packed.value()) == packed.value().size() &&
            verifiedCopy(Origin::Unknown) && fileWhereSmaller())
            return {};
        if (!emptied(target) || !copyInto(target, *scratch, *firstWrite))
            return targetFailed(target);
    }
    if (Status verified = verifiedCopy(Origin::SourceObjects); !verified) {
        // A protected file that MuPDF repaired (its object streams or its /Encrypt damaged) reads well, yet
        // its protection may not be written back in a form the password opens. It is then damaged protection
        // like a lost file identifier: never saved over, and an unprotected copy is still possible.
        if (verified.error().kind == Error::Kind::Undecryptable &&
            options.encryption == SaveOptions::Encryption::Keep && isEncryptedFile(a.ctx, a.doc()) &&
            pdf_was_repaired(a.ctx, a.doc())) {
            a.impl().protectionDamaged = true;
            return Error{
                Error::Kind::Damaged,
                QStringLiteral("The protected document is damaged and its password protection cannot "
                               "be written again, so it cannot be saved over.")};
        }
        return verified.error();
    }
    return {};
}

} // namespace zepla::pdf
