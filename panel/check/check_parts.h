// check_parts.h - the parts of the module check and what they hand each other.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check/pe_image.h"

namespace panel::check {

struct BitmapInfo {
    int32_t width = 0;
    int32_t height = 0;  // rows, whichever way they are stored
};

// What the record checks saw that the checks of an author's slips look at again once every
// record is known (author_checks.cpp).
struct StoredRecord {
    uint32_t rva = 0;
    uint32_t size = 0;
};
struct ListEnd {
    std::string where;  // the list, as findings name it
    uint32_t list = 0;  // its first entry
    uint32_t end = 0;   // its null entry
};
struct NeedleFacts {
    struct Mark {
        int32_t x = 0, y = 0;
        double value = 0;
    };
    std::string where;
    int32_t positionX = 0, positionY = 0;  // the pivot on the root
    int32_t offsetX = 0, offsetY = 0;      // the pivot in the needle's bitmap
    int32_t axisX = 0, axisY = 0;          // the tip in the needle's bitmap
    std::optional<BitmapInfo> bitmap;
    std::vector<Mark> scale;
};

struct ModuleFacts {
    uint32_t linkageRva = 0;
    uint32_t importTableRva = 0;
    bool exportsFound = false;
    std::map<uint32_t, BitmapInfo> bitmaps;  // by resource id, those that are well formed
    std::set<uint32_t> bitmapIds;            // every bitmap id stored, well formed or not
    std::map<uint32_t, ByteView> bitmapBytes;  // each stored bitmap's bytes (its first language)
    ByteView versionBytes;                     // the version resource's bytes, when stored
    std::string version;                     // FileVersion text, when found
    unsigned gauges = 0;
    unsigned elements = 0;
    std::vector<StoredRecord> records;               // every record read, by the words it covers
    std::map<uint32_t, std::string> recordNames;     // those read whole, by first RVA
    std::vector<ListEnd> childrenEnds;
    std::vector<NeedleFacts> needles;
    struct Variable {
        uint32_t id = 0;
        std::string where;  // the record and field that name it
    };
    std::vector<Variable> variables;  // each variable a source or a module-level record names
};

void CheckExports(const PeImage& pe, files::Findings& findings, ModuleFacts& facts);
void CheckResources(const PeImage& pe, files::Findings& findings, ModuleFacts& facts);
void CheckRecords(const PeImage& pe, files::Findings& findings, ModuleFacts& facts);
// The slips an author makes that leave every record well formed: a dial that runs backwards, a
// list ended by the next record's first word, a needle bitmap made for another dial.
void CheckAuthorSlips(files::Findings& findings, const ModuleFacts& facts);
// Each variable the module reads is a line of the table.
struct VariableTable;
void CheckVariablesListed(files::Findings& findings, const ModuleFacts& facts, const VariableTable& table);

}  // namespace panel::check
