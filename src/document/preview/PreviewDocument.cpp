/*
 * Turns a file into a preview that opens as a PDF. An EPUB is reflowed into PDF pages; any other
 * file goes through the office converter in a temporary folder. The page text is then gathered for
 * search, and any failure comes back as its message.
 */
#include "document/preview/PreviewDocument.h"

#include "convert/OfficeConverter.h"
#include "core/AppPaths.h"
#include "pdf/PdfReflow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace zepla::document {

namespace {

// The converted file is read into memory before returning, because the QTemporaryDir deletes its
// folder and the file in it when it goes out of scope.
pdf::Result<QByteArray> officeToPdf(const QString& path, const std::atomic<bool>* cancelled) {
    const platform::FolderResult run = platform::runTemporaryDirectory();
    if (!run)
        return pdf::Error{pdf::Error::Kind::Failed, run.error().message};
    QTemporaryDir folder(QDir(run.value()).filePath(QStringLiteral("preview-XXXXXX")));
    if (!folder.isValid())
        return pdf::Error{pdf::Error::Kind::Failed, QStringLiteral("No temporary folder could be made.")};
    platform::OfficeConverter::Options options;
    options.cancelled = cancelled;
    const platform::ConversionResult converted =
        platform::OfficeConverter::toPdf(path, folder.path(), options);
    if (!converted)
        return pdf::Error{pdf::Error::Kind::Failed, converted.error().message};
    QFile file(converted.value());
    if (!file.open(QIODevice::ReadOnly))
        return pdf::Error{pdf::Error::Kind::Failed, file.errorString()};
    return file.readAll();
}

} // namespace

Result<PreviewDocument, QString> loadPreviewDocument(const QString& path,
                                                     const std::atomic<bool>* cancelled) {
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The file is no longer there.");
    // Only the suffix decides, in any case: "Book.EPUB" is reflowed onto 612 by 792 point pages.
    const bool isBook = QFileInfo(path).suffix().toLower() == QLatin1String("epub");
    pdf::Result<QByteArray> bytes =
        isBook ? pdf::reflowableToPdf(path, {612, 792}, 12, cancelled) : officeToPdf(path, cancelled);
    if (!bytes)
        return bytes.error().message;
    pdf::Result<std::shared_ptr<pdf::Document>> opened = pdf::Document::open(bytes.value());
    if (!opened)
        return opened.error().message;
    return PreviewDocument{opened.value(), indexedText(*opened.value())};
}

// Unreadable pages are skipped. The rest are joined with a blank line between them, so a document
// with no text gives an empty string.
QString indexedText(const pdf::Document& document) {
    QStringList pages;
    for (int index = 0; index < document.pageCount(); ++index)
        if (pdf::Result<QString> text = document.pageText(index))
            pages << text.value();
    return pages.join(QStringLiteral("\n\n")).trimmed();
}

} // namespace zepla::document
