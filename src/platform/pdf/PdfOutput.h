// MuPDF output written straight into a Qt device: a file being saved, or a buffer in memory. A written file
// is built once where it goes, not in MuPDF's buffer first and copied out afterwards.
#pragma once

#include "PdfContext.h"

#include <QFileDevice>
#include <QIODevice>

#include <functional>

namespace zepla::pdf {

// An output that writes to `device` (open for writing), which must outlive it; a write the device refuses (a
// full disk, memory run out) raises MuPDF's error. `alsoTo`, when given, is handed each piece the device
// took, in order. Dropped with fz_drop_output once closed.
fz_output* newOutputInto(fz_context* ctx, QIODevice& device, std::function<void(QByteArrayView)> alsoTo = {});
// An output whose bytes are only handed to `to`, each piece in order, its position counted here. A piece `to`
// cannot take (memory run out) raises MuPDF's error.
fz_output* newOutputTo(fz_context* ctx, std::function<void(QByteArrayView)> to);

// Has the system start writing a file's bytes to the disk as they are appended, some megabytes at a time,
// without waiting for it: syncing the whole file afterwards then waits for little more than its last bytes.
class WriteBack {
public:
    explicit WriteBack(QFileDevice& file) : m_file(file) {}
    // To call after appending to the file.
    void appended();

private:
    QFileDevice& m_file;
    qint64 m_started = 0; // the file up to here is on its way to the disk
};

// Appends `length` bytes at `offset` of the file open for reading as `from` to `to` (open for writing, at its
// end), copied by the system from file to file: large pictures never pass through this process's memory.
// False when the system cannot copy between the two files, `to` then as it was.
bool appendFileRange(QFileDevice& to, int from, qint64 offset, qint64 length);

} // namespace zepla::pdf
