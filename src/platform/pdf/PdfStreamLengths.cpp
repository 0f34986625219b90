// Streams whose /Length lies. A reader takes a stream's data as /Length bytes after "stream"; other readers
// show a page whose content stream claims a few bytes too many or a length that is no number, but MuPDF,
// reading such a stream to write it, may take none of its data. The data of such a stream ends where its
// "endstream" stands, and its length is set to that before the document is written, where the data then
// decodes. So with a stream whose dictionary MuPDF cannot parse at all ("Length 80", its slash lost): other
// readers read it without what stands where a key should, and find where its data ends by its "endstream".
#include "PdfDocumentImpl.h"
#include "PdfParsedObjects.h"
#include "PdfRawObject.h"

#include <algorithm>
#include <optional>

namespace zepla::pdf {

namespace {

// Whether `file` at `at`, after white space, holds the "endstream" that closes a stream.
bool endsThere(const QByteArray& file, std::int64_t at) {
    if (at < 0 || at > file.size())
        return false;
    qsizetype i = qsizetype(at);
    while (i < file.size() && raw::isSpace(file[i]))
        ++i;
    return QByteArrayView(file).sliced(i).startsWith("endstream");
}

// Where the "endstream" of a stream that starts at `start` stands, as an offset from `start`. -1 when no
// "endstream" follows before the end of the object.
std::int64_t distanceToEndstream(const QByteArray& file, std::int64_t start) {
    const qsizetype end = file.indexOf("endstream", qsizetype(start));
    const qsizetype object = file.indexOf("endobj", qsizetype(start));
    if (end < 0 || (object >= 0 && object < end))
        return -1;
    return end - start;
}

// The length of the data of a stream that starts at `start`: up to its "endstream", without the end of line
// that stands before it. -1 when no "endstream" follows before the end of the object.
std::int64_t lengthToEndstream(const QByteArray& file, std::int64_t start) {
    const std::int64_t distance = distanceToEndstream(file, start);
    if (distance < 0)
        return -1;
    qsizetype data = qsizetype(start + distance);
    if (data > start && file[data - 1] == '\n')
        --data;
    if (data > start && file[data - 1] == '\r')
        --data;
    return data - start;
}

// How many bytes stream `number` decodes to, read to its end; nothing where a filter rejects its data.
// MuPDF's reads end quietly at such data, marking the stream; data cut short is not always rejected (a
// block cipher drops a last block cut short, a deflate stream may end without its checksum).
std::optional<std::size_t> decodedSize(fz_context* ctx, pdf_document* doc, int number) {
    fz_stream* stream = nullptr;
    bool broken = false;
    std::size_t size = 0;
    const Status read = guarded(ctx, [&] {
        stream = pdf_open_stream_number(ctx, doc, number);
        while (const std::size_t n = fz_skip(ctx, stream, 1 << 16))
            size += n;
        broken = stream->error != 0;
    });
    fz_drop_stream(ctx, stream);
    if (!read || broken)
        return std::nullopt;
    return size;
}

// Dictionaries of streams larger than this are not looked into: a stream's dictionary is a few hundred bytes.
constexpr qsizetype maxStreamDictionary = 64 * 1024;

// Whether `value` is an integer token that no reader can take as a stream's length from `start`: beyond 64
// bits, negative, or reaching past the end of the file.
bool isAbsurdLength(const QByteArray& value, std::int64_t start, std::int64_t fileSize) {
    const qsizetype digits = value.startsWith('-') || value.startsWith('+') ? 1 : 0;
    if (value.size() <= digits ||
        !std::all_of(value.begin() + digits, value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bool fits = false;
    const qlonglong length = value.toLongLong(&fits);
    return !fits || length < 0 || length > fileSize - start;
}

} // namespace

QByteArray withAbsurdStreamLengthsMended(const QByteArray& file) {
    const QByteArrayView bytes(file);
    QByteArray mended;
    qsizetype copied = 0; // `file` up to here is in `mended`
    for (qsizetype at = file.indexOf("stream"); at >= 0; at = file.indexOf("stream", at + 6)) {
        if (at >= 3 && bytes.sliced(at - 3, 3) == "end")
            continue;
        qsizetype close = at;
        while (close > 0 && raw::isSpace(file[close - 1]))
            --close;
        if (close < 2 || bytes.sliced(close - 2, 2) != ">>")
            continue;
        // The dictionary runs from the first "<<" after the object's header to the ">>" before "stream".
        const qsizetype header = file.lastIndexOf("obj", close);
        if (header < copied || close - header > maxStreamDictionary ||
            (header >= 3 && bytes.sliced(header - 3, 3) == "end"))
            continue;
        const qsizetype open = file.indexOf("<<", header);
        if (open < 0 || open >= close)
            continue;
        const auto span = raw::entrySpan(file.mid(open, close - open), "/Length");
        qsizetype start = at + 6;
        if (start < file.size() && file[start] == '\r')
            ++start;
        if (start < file.size() && file[start] == '\n')
            ++start;
        if (!span ||
            !isAbsurdLength(file.mid(open + span->first, span->second - span->first), start, file.size()))
            continue;
        const std::int64_t length = lengthToEndstream(file, start);
        if (length < 0)
            continue;
        // In the room the old value took, where it fits, so that every offset of the file stays right.
        const qsizetype width = span->second - span->first;
        mended += bytes.sliced(copied, open + span->first - copied);
        mended += QByteArray::number(qlonglong(length)).rightJustified(width, '0');
        copied = open + span->second;
    }
    if (copied == 0)
        return {};
    mended += bytes.sliced(copied);
    return mended;
}

namespace {

// Sets the /Length of stream `number`, `object`, whose data starts at `start` of `file` and whose own length
// is `length` (-1 where it is no number), to where its data ends, where it does not end there. Returns
// whether it did not. Throws nothing.
bool mendStreamLength(fz_context* ctx, pdf_document* doc, const QByteArray& file, int number, pdf_obj* object,
                      std::int64_t start, std::int64_t length) {
    if (length >= 0 && endsThere(file, start + length))
        return false;
    const std::int64_t found = lengthToEndstream(file, start);
    // The data ends before the end of line that stands before "endstream", unless its writer put none there
    // and the data's own last bytes are a carriage return or a line feed (compressed or encrypted data ends
    // so about one time in a hundred). Where filters decode the data, each length up to "endstream" is tried,
    // and the one whose data decodes to the most stays (the shortest of equals). A length found stays only
    // where the data then decodes: a stream it does not mend keeps its own, unless its own is negative or no
    // number, which no reader takes and on which the write fails (data encrypted with a key the file lost
    // never decodes, whatever its length): that gets the first found.
    pdf_obj* own = nullptr;
    bool filtered = false;
    if (found >= 0 && guarded(ctx, [&] {
            own = pdf_keep_obj(ctx, pdf_dict_get(ctx, object, PDF_NAME(Length)));
            filtered = pdf_dict_get(ctx, object, PDF_NAME(Filter)) != nullptr;
        })) {
        const std::int64_t longest = filtered ? distanceToEndstream(file, start) : found;
        std::optional<std::int64_t> best;
        std::size_t bestSize = 0;
        for (std::int64_t tried = found; tried <= longest; ++tried) {
            if (!guarded(ctx, [&] { pdf_dict_put_int(ctx, object, PDF_NAME(Length), tried); }))
                break;
            if (const auto size = decodedSize(ctx, doc, number); size && (!best || *size > bestSize)) {
                best = tried;
                bestSize = *size;
            }
        }
        guarded(ctx, [&] {
            if (best || length < 0)
                pdf_dict_put_int(ctx, object, PDF_NAME(Length), best.value_or(found));
            else
                pdf_dict_put(ctx, object, PDF_NAME(Length), own);
        });
    }
    pdf_drop_obj(ctx, own);
    return true;
}

// The dictionary of a stream object as other readers read it where MuPDF's parse gives up on it: what stands
// where a key should and is no name ("Length 80" whose slash was lost) is left out, token by token, as
// poppler and qpdf leave it out. With where the stream's data starts in the window. Nothing when the window
// holds no stream whose dictionary this changes.
struct MendedDictionary {
    QByteArray dictionary;
    qsizetype data = 0;
    // The number that followed a "Length" left out: the writer's own length of the data, which where it ends
    // at "endstream" tells where the data ends better than a search can (encrypted data may itself end in a
    // carriage return, one time in 256).
    std::optional<std::int64_t> lostLength;
};

std::optional<MendedDictionary> mendedStreamDictionary(QByteArrayView window, int number, int generation) {
    raw::Lexer lexer(window, 0, raw::Lexer::StreamData::Left);
    const raw::Token num = lexer.next(), gen = lexer.next(), obj = lexer.next(), open = lexer.next();
    if (lexer.integer(num) != number || lexer.integer(gen) != generation || !lexer.is(obj, "obj") ||
        open.kind != raw::Token::Kind::Open || window[open.begin] != '<')
        return std::nullopt;
    // Where a value or a key that is none ends: past its nested arrays and dictionaries, or past "N G R".
    auto valueEnd = [&](const raw::Token& first) -> std::optional<qsizetype> {
        if (first.kind == raw::Token::Kind::End)
            return std::nullopt;
        return lexer.valueEnd(first);
    };
    MendedDictionary mended{"<<", 0, std::nullopt};
    bool left = false;
    bool afterLength = false;
    for (raw::Token key = lexer.next(); !(key.kind == raw::Token::Kind::Close && window[key.begin] == '>');
         key = lexer.next()) {
        if (key.kind != raw::Token::Kind::Name) {
            left = true;
            if (afterLength)
                mended.lostLength = lexer.integer(key);
            afterLength = lexer.is(key, "Length");
            if (!valueEnd(key))
                return std::nullopt;
            continue;
        }
        afterLength = false;
        const raw::Token value = lexer.next();
        if (value.kind == raw::Token::Kind::Close) // a key without a value, at the end
            return std::nullopt;
        const std::optional<qsizetype> end = valueEnd(value);
        if (!end)
            return std::nullopt;
        mended.dictionary += ' ' + window.sliced(key.begin, *end - key.begin).toByteArray();
    }
    mended.dictionary += " >>";
    const raw::Token stream = lexer.next();
    if (!left || !lexer.is(stream, "stream"))
        return std::nullopt;
    mended.data = stream.end;
    if (mended.data < window.size() && window[mended.data] == '\r')
        ++mended.data;
    if (mended.data < window.size() && window[mended.data] == '\n')
        ++mended.data;
    return mended;
}

} // namespace

bool readStreamOthersRead(fz_context* ctx, pdf_document* doc, const QByteArray& file, int number) {
    std::int64_t offset = -1;
    int generation = 0;
    guarded(ctx, [&] {
        if (number <= 0 || number >= pdf_xref_len(ctx, doc))
            return;
        const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, number);
        if (entry->type == 'n' && !entry->obj && !entry->stm_buf) {
            offset = entry->ofs;
            generation = entry->gen;
        }
    });
    if (offset < 0 || offset >= file.size())
        return false;
    const QByteArrayView window(file.constData() + offset,
                                std::min<qsizetype>(file.size() - qsizetype(offset), maxStreamDictionary));
    const std::optional<MendedDictionary> mended = mendedStreamDictionary(window, number, generation);
    if (!mended || lengthToEndstream(file, offset + mended->data) < 0)
        return false;
    pdf_obj* dictionary = nullptr;
    fz_stream* text = nullptr;
    pdf_lexbuf lexbuf;
    pdf_lexbuf_init(ctx, &lexbuf, PDF_LEXBUF_SMALL);
    const Status parsed = guarded(ctx, [&] {
        text = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(mended->dictionary.constData()),
                              std::size_t(mended->dictionary.size()));
        if (pdf_lex(ctx, text, &lexbuf) != PDF_TOK_OPEN_DICT)
            fz_throw(ctx, FZ_ERROR_SYNTAX, "no dictionary");
        dictionary = pdf_parse_dict(ctx, doc, text, &lexbuf);
        if (doc->crypt)
            pdf_crypt_obj(ctx, doc->crypt, dictionary, number, generation);
    });
    fz_drop_stream(ctx, text);
    pdf_lexbuf_fin(ctx, &lexbuf);
    const std::int64_t start = offset + mended->data;
    std::int64_t length = -1;
    // The object takes the place of the one MuPDF could not parse, its data where the file holds it.
    Status placed = parsed;
    if (placed)
        placed = guarded(ctx, [&] {
            pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, number);
            if (entry->obj || entry->type != 'n')
                fz_throw(ctx, FZ_ERROR_GENERIC, "object read meanwhile");
            pdf_obj* given = pdf_dict_get(ctx, dictionary, PDF_NAME(Length));
            length = pdf_is_int(ctx, given) ? pdf_to_int64(ctx, given)
                     : mended->lostLength && endsThere(file, start + *mended->lostLength)
                         ? *mended->lostLength
                         : -1;
            pdf_set_obj_parent(ctx, dictionary, number);
            entry->obj = pdf_keep_obj(ctx, dictionary);
            entry->num = number;
            entry->stm_ofs = start;
        });
    // The length is set even where it was right: the object changed is kept apart from those parsed from the
    // file, which are given back to be parsed again (and to fail again) when next asked for.
    if (placed && !mendStreamLength(ctx, doc, file, number, dictionary, start, length))
        guarded(ctx, [&] { pdf_dict_put_int(ctx, dictionary, PDF_NAME(Length), length); });
    pdf_drop_obj(ctx, dictionary);
    return placed.ok();
}

bool mendStreamLengths(fz_context* ctx, pdf_document* doc, const QByteArray& file,
                       const MappedFile* mapping) {
    MappedFile::ScatteredReads reads(mapping);
    bool wrong = false;
    int objects = 0;
    guarded(ctx, [&] { objects = pdf_xref_len(ctx, doc); });
    // Objects parsed for the pass alone are given back as it goes: in a large file they would all be held.
    const bool dropping = dropParsedEvery(ctx, doc) > 0;
    for (int number = 1; number < objects; ++number) {
        pdf_obj* object = nullptr;
        std::int64_t start = -1, length = 0;
        bool parsedBefore = true;
        auto readObject = [&] {
            return guarded(ctx, [&] {
                const pdf_xref_entry* found = pdf_get_xref_entry_no_null(ctx, doc, number);
                parsedBefore = found->obj != nullptr;
                if (found->type != 'n')
                    return;
                object = pdf_load_object(ctx, doc, number);
                const pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, number);
                // Streams written anew live in memory; only those the file holds have a place in it.
                if (!pdf_obj_num_is_stream(ctx, doc, number) || entry->stm_buf || entry->stm_ofs <= 0)
                    return;
                start = entry->stm_ofs;
                pdf_obj* given = pdf_dict_get(ctx, object, PDF_NAME(Length));
                length = pdf_is_number(ctx, pdf_resolve_indirect(ctx, given)) ? pdf_to_int64(ctx, given) : -1;
            });
        };
        Status read = readObject();
        // A stream whose dictionary MuPDF cannot parse is written as other readers read it, not as null.
        if (!read && readStreamOthersRead(ctx, doc, file, number)) {
            wrong = true;
            read = readObject();
        }
        if (start > 0)
            reads.read();
        if (read && start > 0)
            wrong = mendStreamLength(ctx, doc, file, number, object, start, length) || wrong;
        pdf_drop_obj(ctx, object);
        if (dropping && !parsedBefore)
            dropParsedObject(ctx, doc, number);
    }
    return wrong;
}

} // namespace zepla::pdf
