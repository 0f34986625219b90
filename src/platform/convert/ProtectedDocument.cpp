#include "convert/ProtectedDocument.h"

#include "convert/CompoundFile.h"
#include "core/Owned.h"

#include <QFile>
#include <QtEndian>

#include <zip.h>

namespace zepla::platform {

namespace {

// Larger files are left to LibreOffice to judge.
constexpr qint64 largestChecked = 512 * 1024 * 1024;
constexpr zip_uint64_t largestManifest = 4 * 1024 * 1024;

using Zip = Owned<zip_t, zip_discard>;
using ZipEntry = Owned<zip_file_t, zip_fclose>;

// An OpenDocument manifest lists how each encrypted part was encrypted.
bool hasEncryptedParts(const QString& path) {
    int error = 0;
    const Zip archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return false;
    zip_stat_t stat;
    if (zip_stat(archive.get(), "META-INF/manifest.xml", 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > largestManifest)
        return false;
    const ZipEntry entry(zip_fopen(archive.get(), "META-INF/manifest.xml", 0));
    if (!entry)
        return false;
    QByteArray manifest(qsizetype(stat.size), '\0');
    const zip_int64_t read = zip_fread(entry.get(), manifest.data(), stat.size);
    return read > 0 && manifest.left(read).contains("encryption-data");
}

// Word's file information block starts with 0xA5EC; bit 8 of its flags marks an encrypted document.
bool isEncryptedWord(const CompoundFile& file) {
    const QByteArray header = file.streamStart(QStringLiteral("WordDocument"), 12);
    return header.size() == 12 && qFromLittleEndian<uint16_t>(header.constData()) == 0xA5EC &&
           (qFromLittleEndian<uint16_t>(header.constData() + 0x0A) & 0x0100);
}

// An encrypted Excel workbook carries a FilePass record right after its first BOF record.
bool isEncryptedWorkbook(const CompoundFile& file) {
    for (const QString& name : {QStringLiteral("Workbook"), QStringLiteral("Book")}) {
        const QByteArray start = file.streamStart(name, 4096);
        if (start.size() < 8 || qFromLittleEndian<uint16_t>(start.constData()) != 0x0809)
            continue;
        const qsizetype next = 4 + qFromLittleEndian<uint16_t>(start.constData() + 2);
        return next + 2 <= start.size() && qFromLittleEndian<uint16_t>(start.constData() + next) == 0x002F;
    }
    return false;
}

bool isEncryptedCompoundFile(const QByteArray& bytes) {
    const std::optional<CompoundFile> file = CompoundFile::read(bytes);
    if (!file)
        return false;
    const QStringList streams = file->streamNames();
    // Office Open XML files with a password, and PowerPoint 97 files with one.
    for (const char* name : {"EncryptedPackage", "EncryptionInfo", "EncryptedSummary"})
        if (streams.contains(QLatin1String(name)))
            return true;
    return isEncryptedWord(*file) || isEncryptedWorkbook(*file);
}

} // namespace

bool isPasswordProtected(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestChecked)
        return false;
    const QByteArray start = file.peek(8);
    if (start.startsWith("PK\x03\x04"))
        return hasEncryptedParts(path);
    if (start.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return isEncryptedCompoundFile(file.readAll());
    return false;
}

} // namespace zepla::platform
