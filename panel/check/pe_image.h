// pe_image.h - a 32-bit PE file as the module checker sees it: headers, sections, data
// directories and base relocations, read from the file's bytes (never through the loader).
//
// Addresses inside the image are RVAs. A record is readable at an RVA only when all of it lies in
// one section's bytes as stored in the file; a word counts as a pointer only when a HIGHLOW base
// relocation covers it, and its VA becomes an RVA by subtracting the image base.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check/byte_view.h"
#include "files/findings.h"

namespace panel::check {

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0;
    uint32_t virtualSize = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
    uint32_t characteristics = 0;

    bool executable() const { return characteristics & (0x20000000u | 0x20u); }  // MEM_EXECUTE, CNT_CODE
    bool writable() const { return characteristics & 0x80000000u; }             // MEM_WRITE
    bool readable() const { return characteristics & 0x40000000u; }             // MEM_READ
};

struct DataDirectory {
    uint32_t rva = 0;
    uint32_t size = 0;
};

enum : int { ExportDirectory = 0, ImportDirectory = 1, ResourceDirectory = 2, RelocationDirectory = 5,
             TlsDirectory = 9 };

class PeImage {
public:
    // Reads and checks the headers and the relocations. False when the headers are too broken to
    // go on; every problem met is in `findings` either way.
    bool parse(ByteView file, files::Findings& findings);

    uint32_t imageBase() const { return imageBase_; }
    uint32_t sizeOfImage() const { return sizeOfImage_; }
    DataDirectory directory(int index) const;
    const std::vector<PeSection>& sections() const { return sections_; }

    // The section whose stored bytes hold [rva, rva + length), or null.
    const PeSection* sectionHolding(uint32_t rva, uint32_t length) const;
    // Those bytes, or nullopt when they are not all stored in one section.
    std::optional<ByteView> at(uint32_t rva, uint32_t length) const;
    // The bytes from `rva` to the end of its section as stored.
    std::optional<ByteView> restOfSection(uint32_t rva) const;
    std::optional<uint32_t> u32(uint32_t rva) const;

    bool relocated(uint32_t rva) const { return relocations_.count(rva) != 0; }
    // RVAs of the relocated words that lie in executable sections: addresses the code uses.
    std::vector<uint32_t> codeReferences() const;
    // The RVA a VA of the image stands for, or nullopt outside the image.
    std::optional<uint32_t> rvaOf(uint32_t va) const;

private:
    void parseRelocations(files::Findings& findings);

    ByteView file_;
    uint32_t imageBase_ = 0;
    uint32_t sizeOfImage_ = 0;
    std::vector<DataDirectory> directories_;
    std::vector<PeSection> sections_;
    std::set<uint32_t> relocations_;
};

}  // namespace panel::check
