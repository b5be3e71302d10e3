/*
 * Reads a compound file container. The constructor checks the 512-byte header and builds the
 * sector allocation table from the sector lists in the header and in extra list sectors. It then
 * reads the directory, the mini table and the mini stream as chains. Streams are found by walking
 * the 128-byte directory entries and following the regular or mini chain, chosen by the stream's
 * size against the cutoff. Counts, sector numbers and chain lengths are checked against the file
 * size or table length before use, and failures are reported through notWord97.
 */
#include "word97/compound_file.h"

#include <algorithm>

namespace velmora::word97 {
namespace {

// Loops treat this value and the one above it as the end of a chain or list.
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t noEntry = 0xFFFFFFFF;
constexpr std::size_t miniSectorSize = 64;
constexpr std::uint8_t storageEntry = 1;
constexpr std::uint8_t streamEntry = 2;

std::vector<std::uint32_t> toEntries(const Bytes& bytes) {
    std::vector<std::uint32_t> entries;
    // Trailing bytes short of a full four are dropped.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        entries.push_back(u32(bytes, at));
    }
    return entries;
}

}  // namespace

CompoundFile::CompoundFile(const Word97Source& file) : file_(file), fileSize_(file.size()) {
    static const std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (fileSize_ < 512) {
        notWord97("no compound file signature");
    }
    header_ = file.read(0, 512);
    if (!std::equal(std::begin(signature), std::end(signature), header_.begin())) {
        notWord97("no compound file signature");
    }
    // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones; mini sectors
    // are always 64 bytes. Anything else is no file Word wrote.
    const std::uint16_t sectorShift = u16(header_, 0x1E);
    // Offset 0x20 holds the mini sector shift, which must be 6 to match the 64-byte mini sectors.
    if ((sectorShift != 9 && sectorShift != 12) || u16(header_, 0x20) != 6) {
        notWord97("unknown sector size");
    }
    sectorSize_ = std::size_t{1} << sectorShift;
    // Streams smaller than this many bytes live in the mini stream.
    miniCutoff_ = u32(header_, 0x38);
    readFat();
    // readFat must fill fat_ before any chain is read. The directory must be read before entry(0)
    // supplies the mini stream's first sector.
    directory_ = chain(u32(header_, 0x30), false);
    miniFat_ = toEntries(chain(u32(header_, 0x3C), false));
    miniStream_ = chain(u32(entry(0), 0x74), false);
}

std::u16string CompoundFile::entryName(const Bytes& e) const {
    const std::size_t nameBytes = u16(e, 0x40);
    std::u16string name;
    // Offset 0x40 holds the name's length in bytes including its final null. A 4-character name
    // has length 10 and yields k = 0, 2, 4, 6. The bound k + 1 < 64 keeps reads inside the 64-byte
    // name field.
    for (std::size_t k = 0; k + 2 < nameBytes && k + 1 < 64; k += 2) {
        name.push_back(static_cast<char16_t>(u16(e, k)));
    }
    return name;
}

std::optional<Bytes> CompoundFile::streamIfAny(const std::u16string& name) const {
    for (std::size_t i = 0; i * 128 < directory_.size(); ++i) {
        const Bytes e = entry(i);
        // Offset 0x42 is the entry's type byte; the first stream entry with exactly this name is
        // used.
        if (e[0x42] != streamEntry || entryName(e) != name) {
            continue;
        }
        const std::uint32_t size = u32(e, 0x78);
        // With a cutoff of 4096, a 4095-byte stream is read through the mini chain and a 4096-byte
        // one through regular sectors.
        Bytes data = chain(u32(e, 0x74), size < miniCutoff_);
        if (data.size() < size) {
            notWord97("stream shorter than its size");
        }
        // Chains come in whole sectors, so a 700-byte stream in 512-byte sectors arrives as 1024
        // bytes and is cut back to 700.
        data.resize(size);
        return data;
    }
    return std::nullopt;
}

Bytes CompoundFile::stream(const std::u16string& name) const {
    if (std::optional<Bytes> data = streamIfAny(name)) {
        return std::move(*data);
    }
    notWord97("stream missing");
}

bool CompoundFile::storageHoldsEntries(const std::u16string& name) const {
    for (std::size_t i = 0; i * 128 < directory_.size(); ++i) {
        const Bytes e = entry(i);
        // Offset 0x4C is the entry's child link; noEntry there means nothing lies under the
        // storage.
        if (e[0x42] == storageEntry && entryName(e) == name && u32(e, 0x4C) != noEntry) {
            return true;
        }
    }
    return false;
}

// A sector of the file, which must lie inside it.
Bytes CompoundFile::sectorBytes(std::uint32_t sector) const {
    // Sector n starts one sector after the header, so with 4096-byte sectors, sector 3 starts at
    // 16384.
    const std::uint64_t at = (std::uint64_t{sector} + 1) * sectorSize_;
    // The first test makes the subtraction safe, and comparing against the remainder avoids
    // overflow in at + sectorSize.
    if (at > fileSize_ || sectorSize_ > fileSize_ - at) {
        notWord97("sector past the end");
    }
    return file_.read(at, sectorSize_);
}

void CompoundFile::readFat() {
    std::vector<std::uint32_t> fatSectors;
    // The header lists the first 109 table sectors, which fill it from 0x4C up to byte 512.
    for (std::size_t i = 0; i < 109; ++i) {
        fatSectors.push_back(u32(header_, 0x4C + 4 * i));
    }
    const std::size_t perSector = sectorSize_ / 4;
    // No table can name more sectors than the file holds.
    const std::uint64_t sectorsInFile = fileSize_ / sectorSize_;
    const std::uint32_t difatSectors = u32(header_, 0x48);
    const std::uint32_t fatSectorCount = u32(header_, 0x2C);
    // The header's counts are checked before use, so the loops below are bounded by the file's own
    // size.
    if (difatSectors > sectorsInFile || fatSectorCount > sectorsInFile) {
        notWord97("more sectors named than the file holds");
    }
    std::uint32_t difat = u32(header_, 0x44);
    // Each list sector holds perSector - 1 table sector numbers, followed by the number of the
    // next list sector. The walk stops after the header's count of list sectors or at an end
    // value.
    for (std::uint32_t n = difatSectors; n > 0 && difat < endOfChain; --n) {
        const Bytes sector = sectorBytes(difat);
        for (std::size_t i = 0; i + 1 < perSector; ++i) {
            fatSectors.push_back(u32(sector, 4 * i));
        }
        difat = u32(sector, 4 * (perSector - 1));
    }
    // The list is sized to the header's count of table sectors.
    fatSectors.resize(fatSectorCount);
    for (const std::uint32_t sector : fatSectors) {
        const std::vector<std::uint32_t> entries = toEntries(sectorBytes(sector));
        // Each table sector adds sectorSize / 4 links, 128 for 512-byte sectors, indexed by sector
        // number.
        fat_.insert(fat_.end(), entries.begin(), entries.end());
    }
}

// The bytes of a sector chain, in the file's sectors or in the mini stream's.
Bytes CompoundFile::chain(std::uint32_t first, bool mini) const {
    const std::vector<std::uint32_t>& table = mini ? miniFat_ : fat_;
    Bytes data;
    for (std::uint32_t sector = first; sector < endOfChain;) {
        // Once a chain has gathered more bytes than the file holds, it can only be looping back on
        // itself, so the walk stops.
        if (sector >= table.size() || data.size() > fileSize_) {
            notWord97("broken sector chain");
        }
        // Mini sector n is the 64 bytes at n * 64 of the mini stream, so mini sector 3 starts at
        // 192.
        const Bytes piece = mini ? slice(miniStream_, sector * miniSectorSize, miniSectorSize)
                                 : sectorBytes(sector);
        data.insert(data.end(), piece.begin(), piece.end());
        sector = table[sector];
    }
    return data;
}

Bytes CompoundFile::entry(std::size_t index) const {
    // Entry i is the 128 bytes at i * 128 of the directory; the constructor reads the mini
    // stream's start from entry 0.
    return slice(directory_, index * 128, 128);
}

}  // namespace velmora::word97
