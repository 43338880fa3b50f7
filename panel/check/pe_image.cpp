// pe_image.cpp - reading a PE file's headers and base relocations with every offset checked.
#include "check/pe_image.h"

#include <algorithm>
#include <cstdio>

#include "files/text.h"

namespace panel::check {

using files::Hex;

namespace {

// Turns the bytes of a PE file into section, directory and relocation tables, then answers address
// questions from them. parse fills the tables in order: the fixed headers, the data directories,
// the sections, and last the relocations, which need the sections to find their own bytes. The
// lookups all rest on sectionHolding, so an address counts as present only where the file stores
// it. A header too short or malformed to read on from stops parsing, while other faults become
// findings and reading continues.
constexpr uint16_t MachineI386 = 0x14C;
constexpr uint16_t CharacteristicExecutable = 0x0002;
constexpr uint16_t CharacteristicDll = 0x2000;
constexpr uint16_t MagicPe32 = 0x10B;
constexpr uint32_t SectionHeaderSize = 40;
constexpr uint32_t MaxSections = 96;  // the Windows loader's own limit

}  // namespace

// Appends to the member tables without clearing them, so each file needs a fresh PeImage. A true
// result means only that the tables were built; the findings may still list serious faults. After
// false the tables may be partly filled.
bool PeImage::parse(ByteView file, files::Findings& findings) {
    file_ = file;
    const std::string where = "PE headers";
    // 64 bytes reach just past the word at 0x3C (0x3C + 4 = 64), which is what lets the reads of
    // the signature and of e_lfanew below dereference their results without a test.
    if (file.size() < 64) {
        findings.add(where, "file is " + std::to_string(file.size()) + " bytes, too short for a DOS header: not a Windows module");
        return false;
    }
    if (*file.u16(0) != 0x5A4D) {
        findings.add(where, "no MZ signature: not a Windows module");
        return false;
    }
    const uint32_t pe = *file.u32(0x3C);
    // The 24 bytes are the 4-byte signature and the 20-byte file header after it, so one test
    // covers every read up to pe + 22 below.
    if (!file.has(pe, 24) || *file.u32(pe) != 0x00004550) {
        findings.add(where, "e_lfanew " + Hex(pe) + " does not lead to a PE signature inside the file");
        return false;
    }
    const uint16_t machine = *file.u16(pe + 4);
    const uint16_t sectionCount = *file.u16(pe + 6);
    const uint16_t optionalSize = *file.u16(pe + 20);
    const uint16_t characteristics = *file.u16(pe + 22);
    // A wrong machine or flag is reported without stopping, because the layout of what follows
    // does not depend on it and further findings are still worth having.
    if (machine != MachineI386) findings.add(where, "machine " + Hex(machine) + ", not i386 (0x14c)");
    if (!(characteristics & CharacteristicDll)) findings.add(where, "not a DLL (characteristics " + Hex(characteristics) + ")");
    if (!(characteristics & CharacteristicExecutable)) findings.add(where, "not marked executable (characteristics " + Hex(characteristics) + ")");

    const uint32_t opt = pe + 24;
    ByteView optional = file.sub(opt, optionalSize);
    // 96 bytes is the PE32 optional header up to the data directories. The highest fixed field
    // read below, the directory count at 92, ends exactly there, so the fixed reads need no
    // further test.
    if (optionalSize < 96) {
        findings.add(where, "optional header of " + std::to_string(optionalSize) + " bytes, too short for PE32");
        return false;
    }
    if (optional.size() < optionalSize) {
        findings.add(where, "optional header cut off by the end of the file at byte " + std::to_string(file.size()));
        return false;
    }
    if (*optional.u16(0) != MagicPe32) {
        findings.add(where, "optional header magic " + Hex(*optional.u16(0)) + ", not PE32 (0x10b)");
        return false;
    }
    imageBase_ = *optional.u32(28);
    sizeOfImage_ = *optional.u32(56);
    const uint32_t sectionAlignment = *optional.u32(32), sizeOfHeaders = *optional.u32(60);
    // A loader maps the headers, then each section at its own aligned place above them; an
    // alignment that is no power of two from 512 up makes no layout a loader can map.
    const bool alignmentSound = sectionAlignment >= 512 && (sectionAlignment & (sectionAlignment - 1)) == 0;
    // Only reported here; the flag also guards the remainder taken for each section, which would
    // divide by zero on an alignment of 0.
    if (!alignmentSound) findings.add(where, "section alignment " + Hex(sectionAlignment) + " is no power of two from 0x200 up");
    const uint16_t osMajor = *optional.u16(40), osMinor = *optional.u16(42);
    const uint16_t subMajor = *optional.u16(48), subMinor = *optional.u16(50);
    if (osMajor != 4 || osMinor != 0)
        findings.addHarmless(where, "OS version " + std::to_string(osMajor) + "." + std::to_string(osMinor) + ", not 4.0");
    if (subMajor != 4 || subMinor != 0)
        findings.addHarmless(where, "subsystem version " + std::to_string(subMajor) + "." + std::to_string(subMinor) + ", not 4.0");

    const uint32_t directoryCount = *optional.u32(92);
    // PE32 defines 16 directories, so a larger count is cut to that. Entry i takes bytes 96 + 8i
    // to 103 + 8i: all sixteen need an optional header of 96 + 128 = 224 bytes, and a shorter one
    // ends the list early with a finding.
    for (uint32_t i = 0; i < directoryCount && i < 16; ++i) {
        const auto rva = optional.u32(96 + 8 * i), size = optional.u32(100 + 8 * i);
        if (!rva || !size) {
            findings.add(where, "data directory " + std::to_string(i) + " lies past the optional header");
            break;
        }
        directories_.push_back({*rva, *size});
    }

    // Stops before the loop, so a forged count cannot draw out the work or flood the findings.
    if (sectionCount > MaxSections) {
        findings.add(where, std::to_string(sectionCount) + " sections, more than a loader takes");
        return false;
    }
    // The section table starts where the optional header's declared size ends, not after the last
    // directory read.
    const uint32_t table = opt + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        ByteView h = file.sub(table + i * SectionHeaderSize, SectionHeaderSize);
        if (h.size() < SectionHeaderSize) {
            findings.add(where, "section table cut off by the end of the file at section " + std::to_string(i));
            return false;
        }
        PeSection s;
        // A name that fills all 8 bytes has no NUL, as with .textbss, so the length limit is
        // needed as well as the NUL test.
        for (size_t c = 0; c < 8 && h.data()[c]; ++c) s.name += static_cast<char>(h.data()[c]);
        s.virtualSize = *h.u32(8);
        s.virtualAddress = *h.u32(12);
        s.rawSize = *h.u32(16);
        s.rawOffset = *h.u32(20);
        s.characteristics = *h.u32(36);
        const std::string sw = "section " + s.name;
        if (!file.has(s.rawOffset, s.rawSize)) {
            findings.add(sw, "stored bytes " + Hex(s.rawOffset) + "+" + Hex(s.rawSize) +
                             " run past the end of the file (" + std::to_string(file.size()) + " bytes)");
            // Keep only what is there, so no read reaches past the file.
            s.rawSize = s.rawOffset <= file.size() ? static_cast<uint32_t>(file.size() - s.rawOffset) : 0;
        }
        // The loader reads the directories and the panel the records wherever they lie.
        if (!s.readable()) findings.add(sw, "not readable (characteristics " + Hex(s.characteristics) + ")");
        // The larger of the two sizes, since either may exceed the other: uninitialised data has
        // more virtual than stored bytes, and file padding makes the stored size larger.
        const uint32_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (alignmentSound && s.virtualAddress % sectionAlignment != 0)
            findings.add(sw, "RVA " + Hex(s.virtualAddress) + " is not a multiple of the section alignment " +
                             Hex(sectionAlignment));
        // Above the headers and above the section before it, so that no two overlap.
        const uint64_t floor = sections_.empty() ? sizeOfHeaders
                                                 : uint64_t(sections_.back().virtualAddress) +
                                                       std::max(sections_.back().virtualSize, sections_.back().rawSize);
        // The floor is 64 bits wide so that a section ending near 4 GB cannot wrap to a small
        // number and let the next one pass. Comparing with the previous section alone is enough
        // because the table must rise.
        if (s.virtualAddress < floor)
            findings.add(sw, "RVA " + Hex(s.virtualAddress) + " lies below " + Hex(static_cast<uint32_t>(floor)) +
                             (sections_.empty() ? ", the end of the headers" : ", the end of section " + sections_.back().name));
        // The first test keeps the subtraction from going below zero, and subtracting instead of
        // adding keeps a huge extent from wrapping past the limit.
        if (s.virtualAddress > sizeOfImage_ || extent > sizeOfImage_ - s.virtualAddress)
            findings.add(sw, "RVA " + Hex(s.virtualAddress) + "+" + Hex(extent) + " runs past SizeOfImage " + Hex(sizeOfImage_));
        sections_.push_back(s);
    }

    const DataDirectory tls = directory(TlsDirectory);
    if (tls.rva || tls.size) findings.add(where, "has a TLS directory, which Windows 95 does not set up for a loaded DLL");
    const DataDirectory imports = directory(ImportDirectory);
    if (imports.size) {
        // An empty import directory (one all-zero descriptor) is what the linker writes for a
        // module that imports nothing; any named DLL is an import Windows 95 may lack.
        const auto descriptor = at(imports.rva, 20);
        if (!descriptor) findings.add("import directory", "RVA " + Hex(imports.rva) + " is not stored in the file");
        else if (!descriptor->zero(0, 20)) findings.add("import directory", "imports a DLL: a module imports nothing");
    }
    // Must follow the section loop: the relocation table and every word it names are looked up
    // through sections_.
    parseRelocations(findings);
    return true;
}

// A directory the header does not list comes back as zero RVA and size, so callers treat short
// tables and empty entries alike.
DataDirectory PeImage::directory(int index) const {
    return index >= 0 && static_cast<size_t>(index) < directories_.size() ? directories_[index] : DataDirectory{};
}

const PeSection* PeImage::sectionHolding(uint32_t rva, uint32_t length) const {
    for (const PeSection& s : sections_) {
        if (rva < s.virtualAddress) continue;
        const uint32_t at = rva - s.virtualAddress;
        // Bytes count as stored only up to the smaller size, since file padding past virtualSize
        // is not section content; a virtualSize of 0 means rawSize applies. With rawSize 0x200 and
        // virtualSize 0x1A4, 0x1A4 bytes count.
        const uint32_t stored = s.rawSize < s.virtualSize || s.virtualSize == 0 ? s.rawSize : s.virtualSize;
        // Written as a subtraction so that a large length cannot wrap. A length of 0 is accepted
        // even at the very end of the stored bytes, which gives restOfSection an empty view there.
        if (at <= stored && length <= stored - at) return &s;
    }
    return nullptr;
}

std::optional<ByteView> PeImage::at(uint32_t rva, uint32_t length) const {
    const PeSection* s = sectionHolding(rva, length);
    if (!s) return std::nullopt;
    return file_.sub(s->rawOffset + (rva - s->virtualAddress), length);
}

std::optional<ByteView> PeImage::restOfSection(uint32_t rva) const {
    const PeSection* s = sectionHolding(rva, 0);
    if (!s) return std::nullopt;
    const uint32_t stored = s->rawSize < s->virtualSize || s->virtualSize == 0 ? s->rawSize : s->virtualSize;
    return file_.sub(s->rawOffset + (rva - s->virtualAddress), stored - (rva - s->virtualAddress));
}

std::optional<uint32_t> PeImage::u32(uint32_t rva) const {
    const auto bytes = at(rva, 4);
    if (!bytes) return std::nullopt;
    return bytes->u32(0);
}

// With base 0x10000000 and image size 0x5000, VA 0x10003010 gives RVA 0x3010 and 0x10005000 gives
// nothing. The result lies in the image but need not be stored in the file, so callers still ask
// sectionHolding or at.
std::optional<uint32_t> PeImage::rvaOf(uint32_t va) const {
    if (va < imageBase_ || va - imageBase_ >= sizeOfImage_) return std::nullopt;
    return va - imageBase_;
}

// Returns the places of the words, not the addresses they hold; the caller reads each word and
// converts it. The set keeps them in rising order without repeats.
std::vector<uint32_t> PeImage::codeReferences() const {
    std::vector<uint32_t> result;
    for (uint32_t rva : relocations_) {
        const PeSection* s = sectionHolding(rva, 4);
        if (s && s->executable()) result.push_back(rva);
    }
    return result;
}

void PeImage::parseRelocations(files::Findings& findings) {
    const std::string where = "base relocations";
    const DataDirectory dir = directory(RelocationDirectory);
    if (dir.size == 0) {
        // Harmless to a run: Windows refuses to load such a module anywhere but its own base.
        findings.addHarmless(where, "none: the module's pointers cannot be adjusted if it loads elsewhere");
        return;
    }
    const auto table = at(dir.rva, dir.size);
    if (!table) {
        findings.add(where, "directory " + Hex(dir.rva) + "+" + Hex(dir.size) + " is not stored in the file");
        return;
    }
    // Blocks of (page RVA, block size, 16-bit entries); each block is at least 8 bytes, so the
    // loop ends within size / 8 blocks.
    uint32_t offset = 0;
    while (offset + 8 <= table->size()) {
        const uint32_t page = *table->u32(offset), blockSize = *table->u32(offset + 4);
        const std::string block = where + " block at +" + Hex(offset);
        // A block that fails here ends the reading, since its size is the only way to the next
        // one. Relocations gathered so far stay, and pointers covered by later blocks will look
        // unrelocated to the record checks.
        if (blockSize < 8 || blockSize % 2 != 0 || blockSize > table->size() - offset) {
            findings.add(block, "size " + Hex(blockSize) + " does not fit the directory's " + Hex(dir.size) + " bytes");
            return;
        }
        for (uint32_t e = offset + 8; e + 2 <= offset + blockSize; e += 2) {
            const uint16_t entry = *table->u16(e);
            const unsigned type = entry >> 12;
            // The top 4 bits are the type and the low 12 the offset in the page: entry 0x3010 in
            // the block for page 0x1000 is type 3 at RVA 0x1010.
            const uint32_t rva = page + (entry & 0xFFF);
            if (type == 0) continue;  // padding
            if (type != 3) {
                findings.add(block, "relocation of type " + std::to_string(type) + " at RVA " + Hex(rva) + "; only HIGHLOW (3) belongs in a 32-bit module");
                continue;
            }
            // Keeps the set to words that can be read whole, so whoever looks one up later finds
            // four stored bytes there.
            if (!at(rva, 4)) {
                findings.add(block, "HIGHLOW relocation at RVA " + Hex(rva) + " covers no stored word");
                continue;
            }
            relocations_.insert(rva);
        }
        offset += blockSize;
    }
    // Fewer than 8 bytes can remain here, too few for a block header; zeros among them pass as
    // padding.
    if (offset != table->size() && !table->zero(offset, table->size() - offset))
        findings.add(where, Hex(table->size() - offset) + " stray bytes after the last block");
}

}  // namespace panel::check
