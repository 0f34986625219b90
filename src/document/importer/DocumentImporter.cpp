/*
 * Converts one file to PDF. convert checks that the file exists, makes a fresh temporary folder,
 * and names the destination after the source there. It then picks a road by the lower-cased
 * extension: rtf, rtfd, doc and docx go to the office converter, picture extensions to imageToPdf,
 * everything else to textToPdf. A failed or cancelled conversion has its folder removed through
 * discard, and the failure's reason later feeds the alert's texts.
 */
#include "document/importer/DocumentImporter.h"

#include "convert/OfficeConverter.h"
#include "core/AppPaths.h"
#include "document/importer/ImageImport.h"
#include "document/importer/TextImport.h"

#include <QDir>
#include <QFileInfo>

namespace zepla::document::DocumentImporter {

namespace {

// Where the PDF of `source` goes: a private folder of its own, so conversions never meet and nobody else
// reads them.
QString pdfDestinationPath(const QString& source, QString* failure) {
    const auto folder = platform::makeTemporaryFolder();
    if (!folder) {
        *failure = folder.error().message;
        return {};
    }
    // completeBaseName drops only the last suffix: "report.final.docx" becomes "report.final.pdf".
    return QDir(folder.value()).filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".pdf"));
}

// An .rtfd package is a folder; its text is the TXT.rtf inside it.
QString officeSource(const QString& path) {
    if (QFileInfo(path).isDir())
        return QDir(path).filePath(QStringLiteral("TXT.rtf"));
    return path;
}

Result convertWithOffice(const QString& path, const QString& destination, const ImportProgress& progress) {
    // A negative value, unlike the fractions the text road reports, since this conversion gives no
    // steps to count.
    progress(-1);
    platform::OfficeConverter::Options options;
    options.cancelled = progress.cancelled;
    const platform::ConversionResult converted =
        platform::OfficeConverter::toPdf(officeSource(path), QFileInfo(destination).path(), options);
    if (!converted)
        return Failure{converted.error().message,
                       converted.error().kind == platform::ConversionError::Kind::Cancelled};
    const QString& written = converted.value();
    if (written != destination && !QFile::rename(written, destination))
        return Failure{QStringLiteral("The converted PDF could not be stored.")};
    return destination;
}

bool isOfficeExtension(const QString& extension) {
    static const QStringList office{"rtf", "rtfd", "doc", "docx"};
    return office.contains(extension);
}

Result convertInto(const QString& path, const QString& destination, const ImportProgress& progress) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (isOfficeExtension(extension))
        return convertWithOffice(path, destination, progress);
    // Both helpers return an empty string on success, or the reason.
    const QString error = imageExtensions().contains(extension) ? imageToPdf(path, destination)
                                                                : textToPdf(path, destination, progress);
    if (!error.isEmpty())
        return Failure{error, progress.isCancelled()};
    return destination;
}

} // namespace

const QStringList& imageExtensions() {
    static const QStringList extensions{"jpg", "jpeg", "png", "heic", "gif", "bmp", "tiff", "tif"};
    return extensions;
}

Result convert(const QString& path, const ImportProgress& progress) {
    if (!QFileInfo::exists(path))
        return Failure{QStringLiteral("The file no longer exists.")};
    QString failure;
    const QString destination = pdfDestinationPath(path, &failure);
    if (destination.isEmpty())
        return Failure{failure};
    Result result = convertInto(path, destination, progress);
    if (!result)
        discard(destination);
    return result;
}

void discard(const QString& pdfPath) {
    // Removes the whole folder the PDF lies in, which convert made for it alone.
    QDir(QFileInfo(pdfPath).path()).removeRecursively();
}

QString conversionFailureTitle(const QString& path) {
    return QStringLiteral("Couldn't Open “%1”").arg(QFileInfo(path).fileName());
}

QString conversionFailureMessage(const QString& reason) {
    const QString message = QStringLiteral("This file couldn't be converted to a PDF.");
    const QString why = reason.trimmed();
    // A reason of only spaces counts as none, and the message stands alone.
    if (why.isEmpty())
        return message;
    // "Permission denied" gets a full stop added; "Timed out!" or "Failed." are kept as they are.
    const bool closed = why.endsWith(u'.') || why.endsWith(u'!') || why.endsWith(u'?');
    return message + u' ' + why + (closed ? QString() : QStringLiteral("."));
}

} // namespace zepla::document::DocumentImporter
