// Reading a PDF file into a document and writing a document's bytes to a file, both off the UI thread.
#pragma once

#include "app/FileIdentity.h"
#include "core/Result.h"
#include "document/PDFEditorDocument.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zepla::app::DocumentFile {

struct OpenedFile {
    std::unique_ptr<document::PDFEditorDocument> document;
    std::optional<FileIdentity> identity; // the file that was read
};
// The opened file, or why it could not be opened, for the user.
using ReadResult = Result<OpenedFile, QString>;

// Reads and parses the file on a worker thread; `done` runs on the thread of `context`, not at all when
// `context` is gone by then. The document lives on that thread.
void read(const QString& path, QObject* context, std::function<void(ReadResult)> done);

struct WriteResult {
    enum class Status {
        written,
        failed,
        changedOnDisk, // the file is not the one the document came from: nothing was written
    };
    Status status = Status::failed;
    QString reason;                       // failed: why, for the user
    std::optional<FileIdentity> identity; // written: the file as it now is
};

// Writes the whole file with `writer` into a temporary file beside it, which replaces the old one only once
// it is complete and the writer is content with it, so an interrupted or refused write never leaves a
// half-written file. With `expected`, a file that another program changed or replaced meanwhile (it no longer
// has that identity) is left as it is; a file that is gone is written anew.
using FileWriter = document::PDFEditorDocument::FileWriter;
WriteResult write(const QString& path, const FileWriter& writer, std::optional<FileIdentity> expected = {});
// The same with `bytes` for the file.
WriteResult write(const QString& path, const QByteArray& bytes, std::optional<FileIdentity> expected = {});
// Writes with `writer` on a worker thread as `write` does; `done` gets the outcome on the thread of
// `context`. A file that another program changed is reported before anything is written.
void save(const QString& path, FileWriter writer, std::optional<FileIdentity> expected, QObject* context,
          std::function<void(WriteResult)> done);

} // namespace zepla::app::DocumentFile
