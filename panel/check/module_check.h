// module_check.h - a static check of a gauge module file, as `panelsim check` and the loader run it.
//
// The file is read as bytes, never loaded, so a broken or hostile module cannot run: every offset
// is bounds-checked, every loop is bounded by the file's size. It checks
//   - the PE headers: i386 DLL, PE32, OS and subsystem version 4.0, sections inside the file,
//     no TLS directory, no import;
//   - the export directory: named as the file, exactly ImportTable @1 and Linkage @2, both data;
//   - the version resource: its fixed part, the 040904b0 string table, the translation;
//   - the bitmaps: their headers as the loader reads them (ModuleBitmapRules), sized for their
//     elements;
//   - the records reached from Linkage, following base relocations: the gauge record, the
//     element tree, children, failure and scale lists, image-set bitmap numbers, and every word
//     of the panel system's zero as stored; and the module-level variables and mouse-area lists
//     that the code refers to;
//   - an author's slips that leave the records well formed: a scale that runs anticlockwise, a
//     children list ended by the next record's first word, a needle bitmap made for another dial,
//     a defaultSize of 0, a variable the table of variables lacks.
// Each finding is one line naming the file, the record (by type and RVA) and the field.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pictures/bitmap_header.h"

namespace panel::check {

// What the simulator reads of a module's bitmap, for the check and the loader alike: a
// BITMAPINFOHEADER (or a later one) and 8 bits per pixel.
inline const pictures::BitmapRules ModuleBitmapRules{{8}, false};

struct ModuleCheckResult {
    std::vector<std::string> findings;  // empty when the module is clean
    std::vector<std::string> refusals;  // those findings that make the module unsafe to load
    std::string summary;                // one line: what was checked, or how many findings
    std::map<int32_t, std::vector<uint8_t>> bitmaps;  // each bitmap resource's bytes, by id
    std::vector<uint8_t> versionResource;             // resource 1 of type VERSION, empty if none
    uint32_t preferredBase = 0;                       // the image base its headers ask for
};

// The table of simulator variables the gauges read (docs/variables.txt), as `panelsim check`
// holds a module's variables against it: the file's name, for the findings, and its numbers.
struct VariableTable {
    std::string name;
    std::set<uint32_t> ids;
};

// Checks a module's bytes; `fileName` is the name it is stored under, which its export
// directory must carry. With a table, each variable a source or module-level record names must
// be one of its lines.
ModuleCheckResult CheckModuleBytes(const std::string& fileName, const std::vector<uint8_t>& bytes,
                                   const VariableTable* variables = nullptr);

}  // namespace panel::check
