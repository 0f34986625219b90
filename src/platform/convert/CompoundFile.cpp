/*
 * Reads the container format with a signed 512-byte header, a sector allocation table and a
 * directory of named entries, so a caller can list its streams and read the start of one. `read`
 * checks the signature and size, then `parse` builds the allocation table, the directory entries,
 * the mini table and the mini stream, in that order, since each later step reads through the
 * earlier ones. Streams smaller than the mini cutoff are read from the mini stream through the
 * mini table; larger ones are read from the file through the main table.
 */
#include "convert/CompoundFile.h"

#include <QtEndian>

namespace zepla::platform {

namespace {

constexpr uint32_t lastSector = 0xFFFFFFFA; // numbers from here on mark ends and free or special sectors
constexpr int headerSize = 512, headerDifatEntries = 109, entrySize = 128;

// Out of range, this gives `lastSector`, so a read past the end ends a chain instead of following
// it.
uint32_t word32(const QByteArray& bytes, qsizetype at) {
    return at >= 0 && at + 4 <= bytes.size() ? qFromLittleEndian<uint32_t>(bytes.constData() + at)
                                             : lastSector;
}

// Out of range, this gives 0, which fails the shift checks in `parse`.
uint16_t word16(const QByteArray& bytes, qsizetype at) {
    return at >= 0 && at + 2 <= bytes.size() ? qFromLittleEndian<uint16_t>(bytes.constData() + at) : 0;
}

} // namespace

std::optional<CompoundFile> CompoundFile::read(const QByteArray& bytes) {
    if (!bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") || bytes.size() < headerSize)
        return std::nullopt;
    CompoundFile file(bytes);
    if (!file.parse())
        return std::nullopt;
    return file;
}

bool CompoundFile::parse() {
    const int sectorShift = word16(m_bytes, 0x1E), miniShift = word16(m_bytes, 0x20);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6)
        return false;
    m_sectorSize = 1 << sectorShift;
    m_miniSectorSize = 1 << miniShift;
    m_miniCutoff = word32(m_bytes, 0x38);

    // The sectors of the allocation table: 109 named in the header, the rest in a chain of sectors. A file
    // has no more of them than its size needs; a chain that loops or overruns that ends there.
    const qsizetype sectorCount = m_bytes.size() / m_sectorSize;
    // Caps the table sectors at what the file size can use. For example, a 1 MB file with 512-byte
    // sectors has 2048 sectors, at 128 entries per table sector, so at most 2048 / 128 + 1 = 17.
    const size_t fatSectorsNeeded = size_t(sectorCount / (m_sectorSize / 4) + 1);
    std::vector<uint32_t> fatSectors;
    const auto addFatSector = [&](uint32_t sector) {
        if (sector < lastSector && fatSectors.size() < fatSectorsNeeded)
            fatSectors.push_back(sector);
    };
    for (int i = 0; i < headerDifatEntries; ++i)
        addFatSector(word32(m_bytes, 0x4C + 4 * i));
    uint32_t difat = word32(m_bytes, 0x44);
    // Each chained sector holds table sector numbers in all but its last word, which names the
    // next chained sector. Counting steps up to `sectorCount` ends a looping chain.
    for (qsizetype step = 0; difat < lastSector && step < sectorCount; ++step) {
        // Sector n starts at (n + 1) sector sizes, because the header takes the room of the first
        // sector.
        const qsizetype at = qsizetype(difat + 1) * m_sectorSize;
        for (int i = 0; i < m_sectorSize / 4 - 1; ++i)
            addFatSector(word32(m_bytes, at + 4 * i));
        difat = word32(m_bytes, at + m_sectorSize - 4);
    }
    for (const uint32_t sector : fatSectors)
        for (int i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(word32(m_bytes, qsizetype(sector + 1) * m_sectorSize + 4 * i));

    const uint32_t firstDirectory = word32(m_bytes, 0x30);
    // The directory is the whole chain of its sectors.
    const QByteArray directory =
        sectors(firstDirectory, uint64_t(chain(firstDirectory, m_fat).size()) * m_sectorSize);
    for (qsizetype at = 0; at + entrySize <= directory.size(); at += entrySize) {
        // The name's byte count less the two-byte terminator, clamped to 62 bytes or 31
        // characters.
        const int nameBytes = qBound(0, int(word16(directory, at + 0x40)) - 2, 62);
        Entry entry;
        entry.name =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at), nameBytes / 2);
        entry.type = directory.at(at + 0x42);
        entry.start = word32(directory, at + 0x74);
        entry.size = word32(directory, at + 0x78);
        m_entries.push_back(entry);
    }
    // The first entry must be of type 5, because its data is taken as the mini stream below.
    if (m_entries.empty() || m_entries.front().type != 5)
        return false;

    // The mini table's start and its length in sectors come from the header.
    const QByteArray miniFat = sectors(word32(m_bytes, 0x3C), uint64_t(word32(m_bytes, 0x40)) * m_sectorSize);
    for (qsizetype at = 0; at + 4 <= miniFat.size(); at += 4)
        m_miniFat.push_back(word32(miniFat, at));
    m_miniStream = sectors(m_entries.front().start, m_entries.front().size);
    return true;
}

// The sectors of a chain in order; a chain that loops or leaves the table ends there.
std::vector<uint32_t> CompoundFile::chain(uint32_t start, const std::vector<uint32_t>& table) const {
    std::vector<uint32_t> sectors;
    // Large end and free markers fall outside the table and stop here. A chain longer than the
    // table must loop, so it is cut off.
    for (uint32_t sector = start; sector < table.size() && sectors.size() <= table.size();
         sector = table[sector])
        sectors.push_back(sector);
    return sectors;
}

QByteArray CompoundFile::sectors(uint32_t start, uint64_t length) const {
    QByteArray bytes;
    for (const uint32_t sector : chain(start, m_fat)) {
        if (uint64_t(bytes.size()) >= length)
            break;
        bytes += m_bytes.mid(qsizetype(sector + 1) * m_sectorSize, m_sectorSize);
    }
    // Trims the last sector to `length`; a chain shorter than `length` gives fewer bytes.
    return bytes.left(qsizetype(qMin<uint64_t>(length, uint64_t(bytes.size()))));
}

QByteArray CompoundFile::miniSectors(uint32_t start, uint64_t length) const {
    QByteArray bytes;
    for (const uint32_t sector : chain(start, m_miniFat)) {
        if (uint64_t(bytes.size()) >= length)
            break;
        // Mini sectors are numbered from the start of the mini stream, with no header offset.
        bytes += m_miniStream.mid(qsizetype(sector) * m_miniSectorSize, m_miniSectorSize);
    }
    return bytes.left(qsizetype(qMin<uint64_t>(length, uint64_t(bytes.size()))));
}

QStringList CompoundFile::streamNames() const {
    QStringList names;
    for (const Entry& entry : m_entries)
        if (entry.type == 2)
            names << entry.name;
    return names;
}

QByteArray CompoundFile::streamStart(const QString& name, qsizetype length) const {
    for (const Entry& entry : m_entries)
        if (entry.type == 2 && entry.name == name) {
            const uint64_t wanted = qMin<uint64_t>(entry.size, uint64_t(length));
            // A name that matches no stream gives an empty array.
            return entry.size < m_miniCutoff ? miniSectors(entry.start, wanted)
                                             : sectors(entry.start, wanted);
        }
    return {};
}

} // namespace zepla::platform
