// module_check_test.cpp - the module checker on the built modules, on targeted damage to them, and
// on many thousands of randomly damaged copies.
//
// Where a record lies is learnt by loading the module with LoadLibrary and walking its records
// through real pointers, not through the checker's own reader: a mutation is then placed by that
// independent account, and the finding must name the record at the RVA the loader saw.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "check/module_check.h"
#include "framework/gauge_records.h"
#include "gauge_modules.h"

using namespace panel::check;

namespace {

// Runs CheckModuleBytes on module files held in memory, first as built and then with damage
// applied to copies. Module keeps a file's original bytes and also loads the file, so that record
// addresses come from the Windows loader and are translated back to file offsets for patching. The
// fixture loads two modules once and shares them among its tests, which must leave them unchanged
// and patch only copies. The named mutations each expect a particular finding, while the seeded
// random ones require only a well-formed answer.
std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes lower-case digits without leading zeros, as the expected findings do: 4096 becomes
// 0x1000. The longest result, 0x and eight digits with the terminator, takes 11 of the 16 bytes.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(v));
    return text;
}

// A built module's file bytes and, from the loaded image, the RVAs of its records and the file
// offset of any RVA.
struct Module {
    std::string name;
    // The file as stored on disk, before the loader applies relocations. Mutations start from a
    // copy of it.
    std::vector<uint8_t> bytes;
    // Owned: released in the destructor. Null when the load failed, in which case the RVAs below
    // all stay 0.
    HMODULE handle = nullptr;
    uint32_t linkage = 0, imports = 0, gauge = 0, elementList = 0, root = 0, child = 0, rootChildren = 0;
    // The first two depend on the first child: scale stays 0 unless it is a needle, and failures
    // stays 0 when it has no failure list.
    uint32_t scale = 0, failures = 0, relocations = 0, relocationsSize = 0;

    explicit Module(const char* path) : bytes(ReadFile(path)) {
        // A path without a separator works too: find_last_of then gives npos, and adding 1 wraps
        // to 0, so the whole text is the name.
        name = std::string(path).substr(std::string(path).find_last_of("/\\") + 1);
        handle = LoadLibraryA(path);
        if (!handle) return;
        // Subtracting the load address makes the result independent of where the image was placed:
        // a pointer 0x2000 bytes past the base gives RVA 0x2000 at any base.
        auto rva = [&](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - base()); };
        auto* link = reinterpret_cast<Linkage*>(GetProcAddress(handle, "Linkage"));
        linkage = rva(link);
        imports = rva(reinterpret_cast<const void*>(GetProcAddress(handle, "ImportTable")));
        // From here the loader's relocated pointers are followed directly, so the module must have
        // at least one gauge, with a root element that has at least one child. Only the first of
        // each is recorded.
        GaugeRecord* g = link->gauges[0];
        gauge = rva(g);
        elementList = rva(g->elements);
        ElementBase* r = g->elements[0];
        root = rva(r);
        rootChildren = rva(r->children);
        ElementBase* c = r->children[0];
        child = rva(c);
        // The kind must be tested before the cast, since a child of another kind has a different
        // layout after the common ElementBase part.
        if (c->kind == NeedleKind) scale = rva(reinterpret_cast<NeedleElement*>(c)->scale);
        if (c->failures) failures = rva(c->failures);
        // The relocation directory is read from the mapped headers, so this must come after the
        // handle is set.
        const IMAGE_DATA_DIRECTORY& d = nt()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
        relocations = d.VirtualAddress;
        relocationsSize = d.Size;
    }
    ~Module() {
        // Unloading ends the life of the mapped image, and with it whatever base() and nt() point
        // into.
        if (handle) FreeLibrary(handle);
    }

    // An HMODULE from LoadLibrary is the address at which the image is mapped, so it serves as the
    // base for RVAs.
    uintptr_t base() const { return reinterpret_cast<uintptr_t>(handle); }
    const IMAGE_NT_HEADERS32* nt() const {
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(handle);
        // e_lfanew is a file offset, but the headers are mapped at the start of the image in the
        // same layout, so it can be added to the base as well.
        return reinterpret_cast<const IMAGE_NT_HEADERS32*>(base() + dos->e_lfanew);
    }
    // Translates through the section table, since sections lie at different places in memory and
    // in the file. With a section at RVA 0x2000 stored from file offset 0x400, RVA 0x2010 becomes
    // 0x410.
    size_t fileOffset(uint32_t rva) const {
        const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt());
        // The range tested is the section's size in the file, not in memory: an address in a
        // zero-filled tail has no stored byte to patch and ends in the failure below.
        for (unsigned i = 0; i < nt()->FileHeader.NumberOfSections; ++i, ++s)
            if (rva >= s->VirtualAddress && rva < s->VirtualAddress + s->SizeOfRawData)
                return s->PointerToRawData + (rva - s->VirtualAddress);
        ADD_FAILURE() << "RVA " << Hex(rva) << " is in no section";
        return 0;
    }
    // Takes an offset counted from the start of the NT headers. The headers belong to no section,
    // so fileOffset cannot find them.
    size_t headerOffset(size_t field) const {
        return reinterpret_cast<const IMAGE_DOS_HEADER*>(handle)->e_lfanew + field;
    }
    // File offset of the relocation entry that covers the word at `rva`.
    size_t relocationEntryFor(uint32_t rva) const {
        // The directory is a run of blocks, one per page, each with an 8-byte header. The test for
        // 8 remaining bytes keeps the header read inside the directory.
        for (uint32_t at = 0; at + 8 <= relocationsSize;) {
            const auto* block = reinterpret_cast<const IMAGE_BASE_RELOCATION*>(base() + relocations + at);
            // Two-byte entries follow the header up to SizeOfBlock, which counts the header as
            // well.
            for (uint32_t e = 8; e + 2 <= block->SizeOfBlock; e += 2) {
                const uint16_t entry = *reinterpret_cast<const uint16_t*>(base() + relocations + at + e);
                // The top four bits hold the type and the low twelve the offset in the block's
                // page: entry 0x3010 in a block for page 0x2000 is a HIGHLOW entry covering RVA
                // 0x2010.
                if (entry >> 12 == IMAGE_REL_BASED_HIGHLOW && block->VirtualAddress + (entry & 0xFFF) == rva)
                    return fileOffset(relocations + at + e);
            }
            at += block->SizeOfBlock;
        }
        ADD_FAILURE() << "no relocation covers RVA " << Hex(rva);
        return 0;
    }
    // File offset of the first occurrence of `pattern`.
    size_t find(const std::vector<uint8_t>& pattern) const {
        // Only the first match is returned, so a pattern must be long enough not to occur earlier
        // in the file by chance.
        auto it = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
        EXPECT_NE(it, bytes.end()) << "pattern not in " << name;
        return it - bytes.begin();
    }

    // The target buffer is passed in, so a caller patches its copy and not the module's own bytes.
    // memcpy allows any alignment, but the offset is not checked: the whole value must fit in the
    // buffer.
    void put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) const { std::memcpy(&b[offset], &v, 4); }
    void put16(std::vector<uint8_t>& b, size_t offset, uint16_t v) const { std::memcpy(&b[offset], &v, 2); }
    void putDouble(std::vector<uint8_t>& b, size_t offset, double v) const { std::memcpy(&b[offset], &v, 8); }
    // Reads the stored file and not the loaded image, so a pointer comes back as the linker wrote
    // it, which may differ from its value in memory after relocation.
    uint32_t get32(size_t offset) const {
        uint32_t v;
        std::memcpy(&v, &bytes[offset], 4);
        return v;
    }
};

// For ASCII text only: each character becomes its own byte and a zero byte, so T gives 54 00. No
// terminator is added, so a caller that needs one in its pattern must append it.
std::vector<uint8_t> Utf16(const char* text) {
    std::vector<uint8_t> out;
    for (; *text; ++text) out.insert(out.end(), {static_cast<uint8_t>(*text), 0});
    return out;
}

class ModuleCheck : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so each module is read and loaded a single
    // time, however many tests use it.
    static void SetUpTestSuite() {
        verrack = new Module(VERRACK_PATH);
        ostlin = new Module(OSTLIN_PATH);
    }
    static void TearDownTestSuite() {
        delete verrack;
        delete ostlin;
    }
    // Shared by the whole suite. A test that changed one of these would affect those that run
    // after it.
    static Module* verrack;
    static Module* ostlin;
};
Module* ModuleCheck::verrack = nullptr;
Module* ModuleCheck::ostlin = nullptr;

// Puts each finding on its own indented line for failure messages. No findings give an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += "  " + l + "\n";
    return all;
}

// The checker's account of a built file, under the file's own name.
ModuleCheckResult CheckFile(const char* path) {
    // The bare file name is passed, not the path, since findings and the summary begin with the
    // name given here.
    return CheckModuleBytes(std::filesystem::path(path).filename().string(), ReadFile(path));
}

TEST_F(ModuleCheck, BuiltModulesAreClean) {
    for (const GaugeModuleFile& module : GaugeModules) {
        const ModuleCheckResult result = CheckFile(module.path);
        // Comparing with an empty list, rather than testing for emptiness, makes the test
        // framework print the unexpected findings as well.
        EXPECT_EQ(result.findings, std::vector<std::string>()) << Joined(result.findings);
        EXPECT_NE(result.summary.find(": clean: version "), std::string::npos) << result.summary;
        EXPECT_NE(result.summary.find(", 1 gauge(s), "), std::string::npos) << result.summary;
    }
}

// The string table's versions are the fixed part's written exactly: "1.1.0" for 1.1.0.0. The
// built modules carry exactly those (the check is clean only if both strings are), and a
// module whose strings read "1.1.0.0" is told so, though the numbers are equal.
TEST_F(ModuleCheck, VersionStringsAreExactlyTheFixedPartsVersion) {
    const struct { const char* path; const char* version; } cases[] = {{VERRACK_PATH, "1.1.0"}, {OSTLIN_PATH, "1.0.0"}};
    for (const auto& c : cases) {
        const ModuleCheckResult result = CheckFile(c.path);
        EXPECT_TRUE(result.findings.empty()) << Joined(result.findings);
        EXPECT_NE(result.summary.find(std::string(": clean: version ") + c.version + ", "), std::string::npos) << result.summary;
    }
    // Both strings must be reported: the check may not stop at the first one that differs.
    const ModuleCheckResult fourPart = CheckFile(FOUR_PART_VERSION_PATH);
    const std::string all = Joined(fourPart.findings);
    for (const char* key : {"FileVersion", "ProductVersion"})
        EXPECT_NE(all.find(std::string("FourPartVersion.gau: version resource string table 040904b0: ") + key +
                           " \"1.1.0.0\" is not \"1.1.0\", as the fixed part's version is written"),
                  std::string::npos)
            << all;
}

// One row of the damage table: a change to make, and the text that the checker must then report.
struct Mutation {
    const char* name;
    // Chooses the module that has the record to damage: the needle rows use Verrack and the image
    // set rows use Ostlin.
    bool onVerrack;
    // Receives the loaded module for its addresses and a private copy of the bytes to change.
    std::function<void(const Module&, std::vector<uint8_t>&)> apply;
    std::function<std::string(const Module&)> finding;  // a part of the line expected
};

TEST_F(ModuleCheck, EachDamageIsNamed) {
    using M = const Module&;
    using B = std::vector<uint8_t>&;
    // Expected texts are built from the module's RVAs when the row runs, so a rebuilt module with
    // moved records still matches. Word numbers count four bytes each: 36 bytes into panelWords is
    // word 9. A double stored as 1.0 has a zero low word and 0x3ff00000 in the high one, so the
    // finding names word 1.
    const Mutation mutations[] = {
        {"gauge version 611", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.gauge + offsetof(GaugeRecord, version)), 611); },
         [](M m) { return "Verrack.gau: GaugeRecord at RVA " + Hex(m.gauge) + ": version 611, not 610"; }},
        {"GaugeRecord panel word", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.gauge + offsetof(GaugeRecord, panelWords) + 36), 5); },
         [](M m) { return "GaugeRecord at RVA " + Hex(m.gauge) + ": panel words: word 9 (offset 84) is 0x5 as stored"; }},
        {"needle panel word", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child + offsetof(NeedleElement, panelWordsTail) + 12), 1); },
         [](M m) { return "NeedleElement at RVA " + Hex(m.child) + ": panel words: word 3 (offset 136) is 0x1"; }},
        {"root loadedImage", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.root + offsetof(ImageElement, loadedImage)), 0x1234); },
         [](M m) { return "ImageElement at RVA " + Hex(m.root) + " (root): loadedImage is 0x1234 as stored"; }},
        {"root previousPosition", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.root + offsetof(ElementBase, previousPosition) + 4), 7); },
         [](M) { return "(root): previousPosition: word 1 (offset 20) is 0x7"; }},
        {"image set source value", false,
         [](M m, B b) { m.putDouble(b, m.fileOffset(m.child + offsetof(ImageSetElement, source) + offsetof(HostVariable, value)), 1.0); },
         [](M m) { return "ImageSetElement at RVA " + Hex(m.child) + ": source.value: word 1 (offset 76) is 0x3ff00000"; }},
        {"image set panel word", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child + offsetof(ImageSetElement, panelWordsTail)), 9); },
         [](M m) { return "ImageSetElement at RVA " + Hex(m.child) + ": panel words: word 0 (offset 116) is 0x9"; }},
        {"ImportTable tableAddress", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.imports + 4), 0x10101000); },
         [](M m) { return "ImportTable at RVA " + Hex(m.imports) + ": entry 0 tableAddress is 0x10101000 as stored"; }},
        {"ImportTable without the service entry", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.imports), 0x0E); },
         [](M m) { return "ImportTable at RVA " + Hex(m.imports) + ": no entry with tableId 0xf"; }},
        {"Linkage moduleId", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.linkage), 0x14); },
         [](M m) { return "Linkage at RVA " + Hex(m.linkage) + ": moduleId 0x14, not 0x13"; }},
        {"Linkage zero word", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.linkage + offsetof(Linkage, zero) + 4), 2); },
         [](M m) { return "Linkage at RVA " + Hex(m.linkage) + ": zero: word 1 (offset 16) is 0x2, not 0"; }},
        {"scale value does not rise", true,
         [](M m, B b) { m.putDouble(b, m.fileOffset(m.scale + 3 * sizeof(ScalePoint) + offsetof(ScalePoint, value)), 25.0); },
         [](M m) { return "NeedleElement at RVA " + Hex(m.child) + ": scale table entry 3 value 25 does not rise above entry 2 (30)"; }},
        {"scale point panel bytes", true,
         [](M m, B b) { b[m.fileOffset(m.scale + 2 * sizeof(ScalePoint) + 20)] = 1; },
         [](M) { return "scale table entry 2 panel bytes: word 1 (offset 20) is 0x1 as stored"; }},
        {"scale point off the dial", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.scale + 7 * sizeof(ScalePoint)), 400); },
         [](M) { return "scale table entry 7 point (400, 221) lies outside the root's 311 by 311 bitmap"; }},
        {"scaleCount past the section", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child + offsetof(NeedleElement, scaleCount)), 0x7FFFFFFF); },
         [](M) { return "scaleCount 2147483647 runs the scale table past the end of its section"; }},
        {"needle turning past the dial", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child + offsetof(ElementBase, position)), 250); },
         [](M) { return "turning about (250, 156), its bitmap reaches 118 pixels, past the root's 311 by 311 bitmap"; }},
        {"children list end overwritten", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.rootChildren + 4), 0xDEADBEEF); },
         [](M m) { return "children list at RVA " + Hex(m.rootChildren) + " of ImageElement at RVA " + Hex(m.root) +
                          " (root): entry 1 holds 0xdeadbeef but no base relocation covers it"; }},
        {"children list leads back to the root", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.rootChildren), m.get32(m.fileOffset(m.elementList))); },
         [](M m) { return "entry 0: leads back to the element at RVA " + Hex(m.root) + ", above it"; }},
        {"element kind 2", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child), 2); },
         [](M m) { return "element at RVA " + Hex(m.child) + ": kind 2; 0, 1 or 4 expected"; }},
        {"element's gauge is another record", true,
         [](M m, B b) { const size_t at = m.fileOffset(m.child + offsetof(ElementBase, gauge)); m.put32(b, at, m.get32(at) + 8); },
         [](M m) { return "gauge points at RVA " + Hex(m.gauge + 8) + ", not at its GaugeRecord at RVA " + Hex(m.gauge); }},
        {"root off (0, 0)", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.root + offsetof(ElementBase, position)), 1); },
         [](M) { return "(root): position (1, 0); the root lies at (0, 0)"; }},
        {"failure code 0 before the end", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.failures), 0); },
         [](M m) { return "failure list at RVA " + Hex(m.failures) + " of ImageSetElement at RVA " + Hex(m.child) +
                          ": entry 0 has failureCode 0 before the end"; }},
        {"image set one image too many", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child + offsetof(ImageSetElement, imageCount)), 7); },
         [](M) { return "image 6: the module has no bitmap 8210"; }},
        {"image set starting one off", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.child + offsetof(ElementBase, resourceId)), 8190); },
         [](M) { return "bitmap 8192 lies in the gap between images 0 and 1"; }},
        {"root bitmap missing", true,
         [](M m, B b) { m.put32(b, m.fileOffset(m.root + offsetof(ElementBase, resourceId)), 201); },
         [](M) { return "(root): resourceId 201: the module has no such bitmap"; }},
        {"relocation of the scale pointer removed", true,
         [](M m, B b) { m.put16(b, m.relocationEntryFor(m.child + offsetof(NeedleElement, scale)), 0); },
         [](M m) { return "NeedleElement at RVA " + Hex(m.child) + ": scale holds " +
                          Hex(m.get32(m.fileOffset(m.child + offsetof(NeedleElement, scale)))) +
                          " but no base relocation covers it, so it is no pointer"; }},
        {"relocation block size broken", false,
         [](M m, B b) { m.put32(b, m.fileOffset(m.relocations + 4), 0x10000); },
         [](M) { return "base relocations block at +0x0: size 0x10000 does not fit the directory's"; }},
        {"export name", true,
         [](M m, B b) { b[m.find({'V', 'e', 'r', 'r', 'a', 'c', 'k', '.', 'g', 'a', 'u', 0}) + 4] = 'o'; },
         [](M) { return "Verrack.gau: export directory: name \"Verrock.gau\" is not the file's name Verrack.gau"; }},
        {"export name with a line break", true,
         [](M m, B b) { b[m.find({'V', 'e', 'r', 'r', 'a', 'c', 'k', '.', 'g', 'a', 'u', 0}) + 4] = '\n'; },
         [](M) { return "Verrack.gau: export directory: name \"Verr\\x0ack.gau\" is not the file's name"; }},
        {"Linkage in an executable section", false,
         [](M m, B b) {
             // .data is the second section; set its execute bit.
             const size_t sections = m.headerOffset(sizeof(IMAGE_NT_HEADERS32)) + sizeof(IMAGE_SECTION_HEADER);
             // The section table starts right after the NT headers, and one header's size skips
             // the first entry. The value marks initialised data (0x40) that can be executed, read
             // and written.
             m.put32(b, sections + offsetof(IMAGE_SECTION_HEADER, Characteristics), 0xE0000040);
         },
         [](M m) { return "export Linkage: RVA " + Hex(m.linkage) + " lies in executable section .data"; }},
        {"OS version 5.0", true,
         [](M m, B b) { m.put16(b, m.headerOffset(offsetof(IMAGE_NT_HEADERS32, OptionalHeader.MajorOperatingSystemVersion)), 5); },
         [](M) { return "Verrack.gau: PE headers: OS version 5.0, not 4.0"; }},
        {"version flags mask", true,
         [](M m, B b) { m.put32(b, m.find({0xBD, 0x04, 0xEF, 0xFE}) + 24, 0x17); },
         [](M) { return "version resource fixed part: flags mask 0x17, not 0x3f"; }},
        {"version translation", false,
         [](M m, B b) {
             // The version resource stores its keys in UTF-16, so plain ASCII bytes would not
             // match.
             std::vector<uint8_t> key = Utf16("Translation");
             // The four zero bytes are the key's two-byte terminator and two of padding to a
             // four-byte boundary. The language 0x0409 and code page 0x04B0 follow, low byte
             // first.
             key.insert(key.end(), {0, 0, 0, 0, 0x09, 0x04, 0xB0, 0x04});
             // The code page is the last two bytes of the pattern, so adding the pattern's length
             // less 2 to the match lands on it and leaves the language as it was.
             m.put16(b, m.find(key) + key.size() - 2, 0x04E4);
         },
         [](M) { return "version resource Translation: holds (0x409, 0x4e4); the one pair (0x409, 0x4b0) expected"; }},
        {"version string missing", true,
         [](M m, B b) { b[m.find(Utf16("CompanyName"))] = 'X'; },
         [](M) { return "version resource string table 040904b0: CompanyName missing or empty"; }},
        {"bitmap of 4 bits per pixel", true,
         // The needle's header: 40, width 135, height 21, 1 plane.
         [](M m, B b) { m.put16(b, m.find({40, 0, 0, 0, 135, 0, 0, 0, 21, 0, 0, 0, 1, 0}) + 14, 4); },
         [](M) { return "bitmap 300: 4 bits per pixel, not 8"; }},
        {"module-level variable value", true,
         [](M m, B b) {
             // The variable is not reachable through the records that Module walks, so it is found
             // by content: a first word of 128 followed by 24 zero bytes.
             std::vector<uint8_t> correctionInput = {128, 0, 0, 0};
             correctionInput.resize(28, 0);
             m.put32(b, m.find(correctionInput) + offsetof(HostVariable, hostType), 3);
         },
         [](M) { return "(module-level): hostType is 0x3 as stored"; }},
        {"mouse area kind", true,
         [](M m, B b) {
             // Another search by content: a first word of 1, sixteen zero bytes, then a word of
             // all ones, 24 bytes in total.
             std::vector<uint8_t> first = {1, 0, 0, 0};
             first.resize(20, 0);
             first.insert(first.end(), {0xFF, 0xFF, 0xFF, 0xFF});
             // One MouseArea past the match is entry 1, whose first word is its kind. Entry 0,
             // which the search relies on, is left intact.
             m.put32(b, m.find(first) + sizeof(MouseArea), 5);
         },
         [](M) { return ": entry 1 kind 5; 1, 3 or 0 expected"; }},
        {"truncated inside the headers", false,
         [](M, B b) { b.resize(0x100); },
         [](M) { return "Ostlin.gau: PE headers: optional header cut off by the end of the file at byte 256"; }},
        {"truncated inside the section table", false,
         [](M m, B b) { b.resize(m.headerOffset(sizeof(IMAGE_NT_HEADERS32)) + 50); },
         [](M) { return "Ostlin.gau: PE headers: section table cut off by the end of the file at section 1"; }},
        {"truncated to the DOS header", false,
         [](M, B b) { b.resize(40); },
         [](M) { return "Ostlin.gau: PE headers: file is 40 bytes, too short for a DOS header: not a Windows module"; }},
    };
    for (const Mutation& mutation : mutations) {
        // Adds the row's name to every failure reported inside this pass of the loop.
        SCOPED_TRACE(mutation.name);
        const Module& m = mutation.onVerrack ? *verrack : *ostlin;
        // Without a loaded image the RVAs are 0 and nt() has nothing to read, so the test stops
        // here instead of patching the wrong place.
        ASSERT_TRUE(m.handle);
        std::vector<uint8_t> bytes = m.bytes;
        mutation.apply(m, bytes);
        // Guards the table itself: if a patch wrote the value already there, a missing finding
        // would say nothing about the checker.
        ASSERT_NE(bytes, m.bytes) << "the mutation changed nothing";
        const ModuleCheckResult result = CheckModuleBytes(m.name, bytes);
        const std::string expected = mutation.finding(m);
        bool found = false;
        // Any one line may hold the expected part. Further findings are accepted, since one
        // damaged field can break several rules.
        for (const std::string& line : result.findings) found |= line.find(expected) != std::string::npos;
        EXPECT_TRUE(found) << "expected a line with: " << expected << "\ngot:\n" << Joined(result.findings);
        // The summary must agree with the list and count findings, not call the module clean.
        EXPECT_NE(result.summary.find("finding(s)"), std::string::npos) << result.summary;
    }
}

// Thousands of damaged copies, each checked in-process: every one must give an answer (clean or
// findings naming the file); a crash fails the whole test program, a hang its time limit.
TEST_F(ModuleCheck, DamagedCopiesNeverCrashOrHang) {
    // The fixed seed repeats the same damage on each run of the test, so the run number in a
    // failure message is enough to reproduce a case.
    std::mt19937 random(20260101);
    // Values at the edges of signed and unsigned ranges, along with small counts and address-like
    // numbers. 610 is the gauge version the checker expects, so it can turn up in the wrong place.
    const uint32_t interesting[] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x10000000, 0x10002000, 0x10100000,
                                    0x2000, 0xFFFF, 0x1000, 24, 610};
    unsigned clean = 0, runs = 0;
    for (int i = 0; i < 20000; ++i) {
        // The modules alternate, giving 10000 runs each. Only the name and stored bytes are used,
        // not the loaded image.
        const Module& m = i % 2 ? *verrack : *ostlin;
        std::vector<uint8_t> bytes = m.bytes;
        const unsigned how = random() % 4;
        // Most damage goes where the records and directories are: the first 0x1200 bytes hold
        // headers, code, records and exports; the last 0x200 the relocations.
        auto offset = [&]() -> size_t {
            // Six draws in ten fall in the first region, two in the tail and two anywhere. The
            // size is read at each call, so the buffer must not be empty when this is used.
            const unsigned r = random() % 10;
            if (r < 6) return random() % 0x1200;
            if (r < 8) return bytes.size() - 1 - random() % 0x200;
            return random() % bytes.size();
        };
        if (how == 0) {
            // Truncation only. One cut in three ends below 0x1400, among headers and records, and
            // a length of 0 is possible, so empty input is covered too.
            bytes.resize(random() % 3 == 0 ? random() % 0x1400 : random() % bytes.size());
        } else if (how == 1) {
            // One to eight single-bit flips. Two flips of the same bit cancel out, so a copy can
            // end up undamaged.
            for (unsigned k = 1 + random() % 8; k > 0; --k) bytes[offset()] ^= static_cast<uint8_t>(1u << random() % 8);
        } else if (how == 2) {
            for (unsigned k = 1 + random() % 4; k > 0; --k) {
                // Rounds down to a multiple of four, so 0x1203 becomes 0x1200 and the write
                // replaces one whole aligned word instead of straddling two.
                const size_t at = offset() & ~size_t{3};
                const uint32_t v = random() % 2 ? interesting[random() % std::size(interesting)] : random();
                // Needed when the file's length is not a multiple of four: the last rounded offset
                // could then leave fewer than four bytes to write.
                if (at + 4 <= bytes.size()) std::memcpy(&bytes[at], &v, 4);
            }
        } else {
            for (unsigned k = 1 + random() % 32; k > 0; --k) bytes[offset()] = static_cast<uint8_t>(random());
            // The cut comes after the overwrites because it may leave no bytes at all, and
            // offset() takes a remainder by the size.
            if (random() % 2) bytes.resize(random() % bytes.size());
        }
        const ModuleCheckResult result = CheckModuleBytes(m.name, bytes);
        ++runs;
        // A clean answer is accepted, as damage may cancel out or land on bytes that no rule
        // covers, but the summary must then say so under the module's name.
        if (result.findings.empty()) {
            ++clean;
            ASSERT_NE(result.summary.find(m.name + ": clean"), std::string::npos) << "run " << i;
        }
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // each finding begins with the module's name.
        for (const std::string& line : result.findings)
            ASSERT_EQ(line.rfind(m.name + ": ", 0), 0u) << "run " << i << ": " << line;
    }
    EXPECT_EQ(runs, 20000u);
    // Guards the test's own worth: if 10000 or more of the copies passed as clean, the damage
    // would be missing what the checker looks at, or the checker would be missing the damage.
    EXPECT_LT(clean, runs / 2) << "most damage should be found";
    // Printed on success too, so that a shift in the share of clean copies can be seen before it
    // reaches the limit.
    std::printf("%u of %u damaged copies clean\n", clean, runs);
}

}  // namespace
