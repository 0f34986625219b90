// Packing a file MuPDF writes into object streams as it is written (PdfObjectStreamPacking.cpp).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>

#include <memory>
#include <unordered_set>

namespace zepla::pdf {

// Writes into `target` (open for writing, empty) the unencrypted file MuPDF is writing, with its objects
// packed into compressed object streams and its cross-reference table made a compressed stream; streams,
// objects of a later generation and the objects numbered in `keepPlain` stay on their own. Streams written
// unfiltered are compressed where that pays, and kept as they came where they barely shrink. Object numbers
// stay as they were. The write's bytes are handed over as they come and packed where they are handed over.
// A write of more than a few object streams' worth of `objects` (as many as the document numbers) goes on
// being packed, its object streams compressed, on a thread of its own once the first object stream is full,
// so that the packing of a large file is done soon after the write is.
class ObjectStreamPacker {
public:
    ObjectStreamPacker(QFileDevice& target, std::unordered_set<int> keepPlain, std::size_t objects);
    ~ObjectStreamPacker();
    ObjectStreamPacker(const ObjectStreamPacker&) = delete;
    ObjectStreamPacker& operator=(const ObjectStreamPacker&) = delete;

    // The next bytes of the write, in order; called on the writing thread. Waits while the packing is far
    // behind, so that a large file is never held whole.
    void take(QByteArrayView bytes) noexcept;

    // The write is over, having put out the whole file when `whole`; the packing goes on finishing on its
    // thread.
    void end(bool whole);
    // Finishes the packing once the write is over, reading here what the packing's thread has not yet taken:
    // true when `target` holds the file packed, smaller than it was written. False when the bytes were not
    // laid out as MuPDF writes a whole file (the table at its end must place every object where it was
    // found), or the device did not take them.
    bool packed();

private:
    class Packing;
    std::unique_ptr<Packing> m_packing;
};

} // namespace zepla::pdf
