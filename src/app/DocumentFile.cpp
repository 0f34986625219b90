#include "app/DocumentFile.h"

#include "core/Background.h"
#include "core/FileWriting.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QThread>

namespace zepla::app::DocumentFile {

namespace {

using platform::inBackground;

ReadResult readNow(const QString& path, QThread* home) {
    // Taken before the file is read: a file replaced meanwhile is then taken for changed, never the reverse.
    const auto identity = FileIdentity::ofPath(path);
    auto read = document::PDFEditorDocument::readFile(path);
    if (!read)
        return read.error().message;
    auto document = std::move(read).value();
    document->moveToThread(home);
    return OpenedFile{std::move(document), identity};
}

WriteResult failed(const QString& reason) {
    return {WriteResult::Status::failed, reason, {}};
}

// The file at `path` is not the one `expected` names: another program replaced, rewrote or cut it.
bool changedOnDisk(const QString& path, const std::optional<FileIdentity>& expected) {
    const auto onDisk = expected ? FileIdentity::ofPath(path) : std::nullopt;
    return onDisk && *onDisk != *expected;
}

} // namespace

void read(const QString& path, QObject* context, std::function<void(ReadResult)> done) {
    QThread* home = context->thread();
    inBackground<ReadResult>([path, home] { return readNow(path, home); }, context, std::move(done));
}

WriteResult write(const QString& path, const FileWriter& writer, std::optional<FileIdentity> expected) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (const auto written = writer(file); !written) {
        file.cancelWriting();
        // The document may still read from that file: one cut short reads as zeros, and no copy made from it
        // holds up. A copy that fails while the file changed is the change, not a fault of the document.
        if (changedOnDisk(path, expected))
            return {WriteResult::Status::changedOnDisk, {}, {}};
        return failed(written.error().message);
    }
    // Looked at last, just before the new file takes the old one's place.
    if (changedOnDisk(path, expected)) {
        file.cancelWriting();
        return {WriteResult::Status::changedOnDisk, {}, {}};
    }
    if (!file.commit())
        return failed(file.errorString());
    return {WriteResult::Status::written, {}, FileIdentity::ofPath(path)};
}

WriteResult write(const QString& path, const QByteArray& bytes, std::optional<FileIdentity> expected) {
    return write(
        path,
        [&bytes](QFileDevice& file) -> document::DocumentResult<void> {
            if (!platform::writeAll(file, bytes))
                return document::DocumentError{document::DocumentError::Code::fileWriteUnknown,
                                               file.errorString()};
            return {};
        },
        expected);
}

void save(const QString& path, FileWriter writer, std::optional<FileIdentity> expected, QObject* context,
          std::function<void(WriteResult)> done) {
    inBackground<WriteResult>(
        [path, writer = std::move(writer), expected] {
            // A changed file is asked about before a copy is made.
            if (changedOnDisk(path, expected))
                return WriteResult{WriteResult::Status::changedOnDisk, {}, {}};
            return write(path, writer, expected);
        },
        context, std::move(done));
}

} // namespace zepla::app::DocumentFile
