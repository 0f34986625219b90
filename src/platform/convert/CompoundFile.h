// A reader of Microsoft's compound files (the container of .doc, .xls, .ppt and of encrypted Office Open
// XML files): the names of their streams and the first bytes of one. Enough to tell whether a file is
// encrypted; it reads no document content.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace zepla::platform {

class CompoundFile {
public:
    // The file's structure, or nothing when the bytes are no well-formed compound file.
    static std::optional<CompoundFile> read(const QByteArray& bytes);

    QStringList streamNames() const;
    // Up to `length` bytes from the start of the named stream; empty when there is no such stream.
    QByteArray streamStart(const QString& name, qsizetype length) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        uint32_t start = 0;
        uint64_t size = 0;
    };

    explicit CompoundFile(const QByteArray& bytes) : m_bytes(bytes) {}
    bool parse();
    std::vector<uint32_t> chain(uint32_t start, const std::vector<uint32_t>& table) const;
    QByteArray sectors(uint32_t start, uint64_t length) const;
    QByteArray miniSectors(uint32_t start, uint64_t length) const;

    QByteArray m_bytes;
    int m_sectorSize = 512;
    int m_miniSectorSize = 64;
    uint32_t m_miniCutoff = 4096;
    std::vector<uint32_t> m_fat, m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
};

} // namespace zepla::platform
