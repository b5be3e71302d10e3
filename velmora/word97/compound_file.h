#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "word97/word97_bookmarks.h"
#include "word97/word97_bytes.h"

namespace velmora::word97 {

// The compound file (OLE2) container that holds a .doc file's streams and storages. Only the
// sectors of the tables and streams it is asked for are read.
class CompoundFile {
  public:
    explicit CompoundFile(const Word97Source& file);

    // The stream of that name; throws when there is none.
    Bytes stream(const std::u16string& name) const;
    // The stream of that name, or nothing when the file has none.
    std::optional<Bytes> streamIfAny(const std::u16string& name) const;
    // True when the file holds a storage of that name with anything in it.
    bool storageHoldsEntries(const std::u16string& name) const;

  private:
    Bytes sectorBytes(std::uint32_t sector) const;
    void readFat();
    Bytes chain(std::uint32_t first, bool mini) const;
    Bytes entry(std::size_t index) const;
    std::u16string entryName(const Bytes& entry) const;

    const Word97Source& file_;
    std::uint64_t fileSize_;
    Bytes header_;
    std::size_t sectorSize_ = 512;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    Bytes directory_;
    Bytes miniStream_;
};

}  // namespace velmora::word97
