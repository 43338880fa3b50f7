// check_parts.h - the parts of the module check and what they hand each other.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "pe_image.h"

struct BitmapInfo {
    int32_t width = 0;
    int32_t height = 0;  // rows, whichever way they are stored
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
};

void CheckExports(const PeImage& pe, Findings& findings, ModuleFacts& facts);
void CheckResources(const PeImage& pe, Findings& findings, ModuleFacts& facts);
void CheckRecords(const PeImage& pe, Findings& findings, ModuleFacts& facts);
