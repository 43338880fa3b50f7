// resource_checks.cpp - the module's resources: the version resource and the bitmaps.
//
// The resource directory is three levels deep (type, id, language); offsets inside it count from
// its start. Only those three levels are followed, and at most MaxResources leaves, so a directory
// whose entries point at each other cannot make the walk loop or explode.
#include <string>
#include <vector>

#include "check/check_parts.h"
#include "check/module_check.h"
#include "files/text.h"
#include "pictures/bitmap_header.h"

namespace panel::check {

using files::Findings;
using files::Hex;
using pictures::BitmapProblem;

namespace {

// These are the type numbers Windows gives bitmap and version resources. They are compared with
// the first level of the resource tree.
constexpr uint32_t RtBitmap = 2;
constexpr uint32_t RtVersion = 16;
constexpr uint32_t LanguageUsEnglish = 1033;
constexpr uint32_t MaxResources = 4096;

// One leaf of the tree: the three numbers on the path down to it, then where its bytes lie.
// dataRva is an address in the loaded image, not an offset in the directory, so it has to go
// through pe.at before the bytes can be read.
struct Resource {
    uint32_t type, id, language;
    uint32_t dataRva, size;
};

// Walks one directory and calls itself for the next level, so the recursion is never deeper than
// levels 0, 1 and 2. Each call writes only path[level]; by the time a leaf is reached, path holds
// its type, id and language. Damage ends or skips only the part it is in: the caller goes on with
// its next entry, and leaves already in out stay.
void ReadResourceLevel(ByteView dir, uint32_t offset, int level, uint32_t path[3], std::vector<Resource>& out,
                       Findings& findings) {
    const std::string where = "resource directory at +" + Hex(offset);
    if (!dir.has(offset, 16)) {
        findings.add(where, "runs past the resource section");
        return;
    }
    // The 16-byte header ends in two counts, entries under names and entries under numbers, and
    // one array holds both kinds. With 1 and 2 there are 3 entries, at offset + 16, + 24 and + 32.
    // The check above guarantees that both counts can be read.
    const uint32_t count = static_cast<uint32_t>(*dir.u16(offset + 12)) + *dir.u16(offset + 14);
    for (uint32_t i = 0; i < count; ++i) {
        // Tested before each entry, so once the limit is reached, the directories further up stop
        // at their next entry too, each adding its own finding.
        if (out.size() >= MaxResources) {
            findings.add(where, "more than " + std::to_string(MaxResources) + " resources");
            return;
        }
        const uint32_t entry = offset + 16 + 8 * i;
        const auto name = dir.u32(entry), target = dir.u32(entry + 4);
        if (!name || !target) {
            findings.add(where, "entry " + std::to_string(i) + " runs past the resource section");
            return;
        }
        // The high bit marks a name instead of a number. The whole branch below such an entry is
        // skipped, so nothing under it reaches out. A named language is skipped without a finding.
        if (*name & 0x80000000u) {
            if (level < 2)
                findings.add(where, std::string(level == 0 ? "a resource type" : "a resource") +
                                        " under a name; resources go under numbers");
            continue;
        }
        path[level] = *name;
        // The high bit of the target tells a subdirectory from a data entry, and the other 31 bits
        // are the offset: 0x80000018 leads to a directory at 0x18.
        const bool isDirectory = *target & 0x80000000u;
        if (level < 2) {
            if (!isDirectory) findings.add(where, "entry " + std::to_string(*name) + " is data where a directory belongs");
            else ReadResourceLevel(dir, *target & 0x7FFFFFFFu, level + 1, path, out, findings);
            continue;
        }
        if (isDirectory || !dir.has(*target, 16)) {
            findings.add(where, "language entry " + std::to_string(*name) + " does not lead to a data entry");
            continue;
        }
        // A data entry is 16 bytes, of which only the address and the size are kept. The has check
        // above covers both reads.
        out.push_back({path[0], path[1], path[2], *dir.u32(*target), *dir.u32(*target + 4)});
    }
}

// --- version resource --------------------------------------------------------------------------

// One node of a version resource: wLength, wValueLength, wType, a UTF-16 key, the value, children.
// Offsets are from the resource's start, which is 4-byte aligned like the nodes.
struct VersionNode {
    std::string key;
    ByteView value;      // the value's bytes (text values: UTF-16 up to the node's end)
    ByteView children;   // the bytes of the child nodes
    uint16_t valueLength = 0;
    bool text = false;
};

// Rounds up to a multiple of 4: 6 gives 8, 8 stays 8, 9 gives 12.
uint32_t Align4(uint32_t n) { return (n + 3) & ~3u; }

// Reads the node at offset, or gives nullopt if its header, key or value does not fit within its
// own wLength. For the root, the key VS_VERSION_INFO takes 30 bytes from 6, its terminator sits at
// 36, and the value starts at 38 rounded up to 40. A value of 52 bytes then puts the children at
// 92.
std::optional<VersionNode> ReadVersionNode(ByteView bytes, uint32_t offset) {
    const auto length = bytes.u16(offset), valueLength = bytes.u16(offset + 2), type = bytes.u16(offset + 4);
    if (!length || !valueLength || !type || *length < 6 || !bytes.has(offset, *length)) return std::nullopt;
    // From here on every read goes through node, so a wrong length inside it cannot reach into the
    // next sibling.
    ByteView node = bytes.sub(offset, *length);
    VersionNode n;
    uint32_t at = 6;
    for (;; at += 2) {
        const auto c = node.u16(at);
        // Ends the loop for a key without a terminator: the read fails at the node's end.
        if (!c) return std::nullopt;
        if (*c == 0) break;
        // Characters outside ASCII become '?', so a key containing them matches none of the names
        // compared below.
        n.key += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    at = Align4(at + 2);
    n.text = *type == 1;
    n.valueLength = *valueLength;
    // wValueLength counts 16-bit units for text and bytes for binary values: "1.1.0" with its
    // terminator has length 6 and takes 12 bytes.
    const uint32_t valueBytes = n.text ? 2u * *valueLength : *valueLength;
    n.value = node.sub(at, valueBytes);
    if (n.value.size() < valueBytes) return std::nullopt;
    n.children = node.sub(Align4(at + valueBytes));
    return n;
}

// Reads the siblings in order and stops without a finding at the first one that cannot be read;
// those before it are still returned. A caller notices the damage only through what is then
// missing.
std::vector<VersionNode> Children(const VersionNode& parent) {
    std::vector<VersionNode> result;
    uint32_t offset = 0;
    while (offset + 6 <= parent.children.size()) {
        const auto node = ReadVersionNode(parent.children, offset);
        if (!node) break;
        const uint32_t length = *parent.children.u16(offset);
        result.push_back(*node);
        // wLength leaves out the padding between siblings, so a node of 30 bytes at 0 is followed
        // by one at 32.
        offset = Align4(offset + length);  // length >= 6: the loop advances
    }
    return result;
}

std::string TextValue(const VersionNode& node) {
    std::string text;
    for (uint32_t at = 0; at + 2 <= node.value.size(); at += 2) {
        const uint16_t c = *node.value.u16(at);
        if (c == 0) break;
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

std::string VersionText(uint32_t ms, uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

// "1.1.0" read as the four numbers of a fixed version (missing ones 0), or nullopt.
std::optional<std::pair<uint32_t, uint32_t>> ParseVersion(const std::string& text) {
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t part = 0, digits = 0;
    for (char c : text) {
        if (c == '.') {
            // Refuses an empty part, as in ".1" or "1..0", and a fourth dot, before parts could be
            // indexed past its end.
            if (digits == 0 || ++part == 4) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            // At most five digits are taken for a part, so it stays at or below 99999 and cannot
            // overflow. The 16-bit limit is tested after the loop.
            parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // No digits at the end means an empty text or a trailing dot, as in "1.1.".
    if (digits == 0 || parts[0] > 0xFFFF || parts[1] > 0xFFFF || parts[2] > 0xFFFF || parts[3] > 0xFFFF)
        return std::nullopt;
    // "1.1.0" becomes 0x00010001 and 0, the same packing as the fixed part, so the two can be
    // compared directly.
    return std::make_pair(parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]);
}

// A version as the string table writes it: "1.1.0" for 1.1.0.0; the fourth part only when not 0.
std::string VersionStringFor(uint32_t ms, uint32_t ls) {
    std::string text = std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16);
    if (ls & 0xFFFF) text += "." + std::to_string(ls & 0xFFFF);
    return text;
}

// Checks the fixed part first, then the two kinds of child block: StringFileInfo with its tables
// of strings, and VarFileInfo with its Translation list. Without a usable root it returns early
// and leaves facts.version as it was.
void CheckVersion(ByteView data, Findings& findings, ModuleFacts& facts) {
    const std::string where = "version resource";
    const auto root = ReadVersionNode(data, 0);
    // The order of these tests matters: the size is known to be at least 52 before the signature
    // is read, and that also covers all later reads of the fixed part, the last of which takes
    // bytes 48 to 51.
    if (!root || root->key != "VS_VERSION_INFO" || root->value.size() < 52 || *root->value.u32(0) != 0xFEEF04BDu) {
        findings.add(where, "no VS_VERSION_INFO with a fixed part inside the resource");
        return;
    }
    const ByteView f = root->value;
    const uint32_t fileMs = *f.u32(8), fileLs = *f.u32(12), productMs = *f.u32(16), productLs = *f.u32(20);
    const std::string fixed = where + " fixed part";
    if (fileMs != productMs || fileLs != productLs)
        findings.add(fixed, "file version " + VersionText(fileMs, fileLs) + " differs from product version " +
                                VersionText(productMs, productLs));
    struct Expected { const char* field; size_t offset; uint32_t value; };
    for (const Expected& e : {Expected{"flags mask", 24, 0x3F}, Expected{"flags", 28, 0}, Expected{"OS", 32, 0x10004},
                              Expected{"file type", 36, 1}, Expected{"subtype", 40, 0}, Expected{"date (high)", 44, 0},
                              Expected{"date (low)", 48, 0}}) {
        if (*f.u32(e.offset) != e.value)
            findings.add(fixed, std::string(e.field) + " " + Hex(*f.u32(e.offset)) + ", not " + Hex(e.value));
    }

    bool strings = false, translation = false;
    for (const VersionNode& block : Children(*root)) {
        if (block.key == "StringFileInfo") {
            for (const VersionNode& table : Children(block)) {
                // The key is the language and code page in hexadecimal, 0x0409 and 0x04b0, the
                // same pair the Translation list must hold. The comparison is case-sensitive, so
                // "040904B0" is reported as a different table.
                if (table.key != "040904b0") {
                    findings.add(where, "string table " + table.key + "; only 040904b0 belongs");
                    continue;
                }
                strings = true;
                std::map<std::string, std::string> values;
                // If a key occurs twice, the later string replaces the earlier one.
                for (const VersionNode& s : Children(table)) values[s.key] = TextValue(s);
                for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "LegalCopyright", "ProductName",
                                        "ProductVersion"}) {
                    // Indexing the map adds an empty string for a missing key, so missing and
                    // empty are treated alike here and in the lookups below.
                    if (values[key].empty()) findings.add(where + " string table 040904b0", std::string(key) + " missing or empty");
                }
                const auto fileVersion = ParseVersion(values["FileVersion"]);
                const auto productVersion = ParseVersion(values["ProductVersion"]);
                for (const char* key : {"FileVersion", "ProductVersion"}) {
                    const std::string shown = VersionStringFor(key[0] == 'F' ? fileMs : productMs,
                                                               key[0] == 'F' ? fileLs : productLs);
                    const auto parsed = ParseVersion(values[key]);
                    if (parsed && values[key] != shown && parsed == ParseVersion(shown))
                        findings.add(where + " string table 040904b0", std::string(key) + " \"" + values[key] +
                                                                        "\" is not \"" + shown + "\", as the fixed part's version is written");
                }
                // An empty string has been reported already. Text that does not parse as a version
                // counts as a mismatch.
                if (!values["FileVersion"].empty() &&
                    (!fileVersion || fileVersion->first != fileMs || fileVersion->second != fileLs))
                    findings.add(where + " string table 040904b0",
                                 "FileVersion \"" + values["FileVersion"] + "\" does not match the fixed part's " +
                                     VersionText(fileMs, fileLs));
                if (!values["ProductVersion"].empty() &&
                    (!productVersion || productVersion->first != productMs || productVersion->second != productLs))
                    findings.add(where + " string table 040904b0",
                                 "ProductVersion \"" + values["ProductVersion"] + "\" does not match the fixed part's " +
                                     VersionText(productMs, productLs));
                // The text is recorded as the string table has it, even if it was just reported as
                // wrong or is empty.
                facts.version = values["FileVersion"];
            }
        } else if (block.key == "VarFileInfo") {
            for (const VersionNode& var : Children(block)) {
                if (var.key != "Translation") continue;
                translation = true;
                // The size is tested first, so both 16-bit reads lie within the value.
                if (var.value.size() != 4 || *var.value.u16(0) != 0x0409 || *var.value.u16(2) != 0x04B0) {
                    std::string pairs;
                    // Lists at most 16 pairs, which keeps the message short however long the value
                    // is; a remainder under 4 bytes is left out.
                    for (uint32_t at = 0; at + 4 <= var.value.size() && at < 64; at += 4)
                        pairs += " (" + Hex(*var.value.u16(at)) + ", " + Hex(*var.value.u16(at + 2)) + ")";
                    findings.add(where + " Translation", "holds" + (pairs.empty() ? std::string(" nothing") : pairs) +
                                                             "; the one pair (0x409, 0x4b0) expected");
                }
            }
        }
    }
    if (!strings) findings.add(where, "no string table 040904b0");
    if (!translation) findings.add(where, "no Translation list");
}

// --- bitmaps -----------------------------------------------------------------------------------

void CheckBitmap(uint32_t id, ByteView dib, Findings& findings, ModuleFacts& facts) {
    const std::string where = "bitmap " + std::to_string(id);
    // The header rules are applied by CheckBitmapHeader; the loop below only words its problems.
    // Problems that share a cause for the reader share a message.
    const pictures::BitmapCheck check = pictures::CheckBitmapHeader(dib.data(), dib.size(), ModuleBitmapRules);
    const pictures::BitmapHeader& h = check.header;
    for (const BitmapProblem problem : check.problems) {
        switch (problem) {
        case BitmapProblem::HeaderCut:
        case BitmapProblem::HeaderSize: findings.add(where, "does not start with a BITMAPINFOHEADER of 40 bytes or more"); break;
        case BitmapProblem::NoPixels:
        case BitmapProblem::TooLarge:
            findings.add(where, std::to_string(h.width) + " by " + std::to_string(h.height) + " pixels");
            break;
        case BitmapProblem::Planes: findings.add(where, std::to_string(h.planes) + " planes, not 1"); break;
        case BitmapProblem::Depth: findings.add(where, std::to_string(h.bits) + " bits per pixel, not 8"); break;
        case BitmapProblem::RunLength:
        case BitmapProblem::Compression:
            findings.add(where, "compression " + std::to_string(h.compression) + ", not uncompressed (BI_RGB)");
            break;
        case BitmapProblem::PaletteSize:
            findings.add(where, "palette of " + std::to_string(h.colours) + " entries, more than 256");
            break;
        case BitmapProblem::PaletteCut:
        case BitmapProblem::PaletteOverlap:
        case BitmapProblem::RowsCut:
            findings.add(where, "holds " + std::to_string(dib.size()) + " bytes; its header, palette and rows need " +
                                    std::to_string(h.need));
            break;
        }
    }
    // Only a bitmap without problems gets its dimensions recorded, so an id can be in
    // facts.bitmapIds and facts.bitmapBytes but not in facts.bitmaps.
    if (check.problems.empty()) facts.bitmaps[id] = {h.width, static_cast<int32_t>(h.rows())};
}

}  // namespace

// Collects all leaves first, then looks at the bitmaps and the version resource among them.
// Findings in one resource do not keep the next from being checked. The facts are filled along the
// way, and bitmaps enter bitmapIds and bitmapBytes even when their header is faulty.
void CheckResources(const PeImage& pe, Findings& findings, ModuleFacts& facts) {
    const DataDirectory dir = pe.directory(ResourceDirectory);
    if (dir.size == 0) {
        findings.add("resources", "none: a module carries its version and bitmaps as resources");
        return;
    }
    const auto bytes = pe.at(dir.rva, dir.size);
    if (!bytes) {
        findings.add("resources", "directory " + Hex(dir.rva) + "+" + Hex(dir.size) + " is not stored in the file");
        return;
    }
    std::vector<Resource> resources;
    uint32_t path[3] = {0, 0, 0};
    ReadResourceLevel(*bytes, 0, 0, path, resources, findings);

    bool version = false;
    for (const Resource& r : resources) {
        const std::string where = (r.type == RtBitmap ? "bitmap " : "resource ") + std::to_string(r.id);
        const auto data = pe.at(r.dataRva, r.size);
        // Other resource types are passed over before the data test, so their missing data is not
        // reported.
        if (r.type != RtBitmap && r.type != RtVersion) continue;
        if (!data) {
            findings.add(where, "data " + Hex(r.dataRva) + "+" + Hex(r.size) + " is not stored in the file");
            // Skipping here leaves the id unclaimed, so the same resource in another language can
            // still be taken if its data is stored.
            continue;
        }
        if (r.language != LanguageUsEnglish)
            findings.addHarmless(where, "language " + std::to_string(r.language) + ", not US English (1033)");
        if (r.type == RtVersion) {
            if (r.id != 1) {
                findings.addHarmless("version resource " + std::to_string(r.id), "numbered " + std::to_string(r.id) + ", not 1");
                continue;
            }
            // The first stored leaf with id 1 is the one checked; the same resource in further
            // languages is ignored.
            if (version) continue;
            // Set before the check, so a damaged version resource is not also reported as missing
            // at the end.
            version = true;
            facts.versionBytes = *data;
            findings.setHarmless(true);  // the panel never reads the version resource
            CheckVersion(*data, findings, facts);
            // The flag has to be cleared again, because bitmaps that come later in this loop
            // report through the same findings object.
            findings.setHarmless(false);
        } else if (facts.bitmapIds.insert(r.id).second) {
            // insert reports success only for a new id, so with several languages the first stored
            // one supplies the bytes and the later ones are not checked.
            facts.bitmapBytes[r.id] = *data;
            CheckBitmap(r.id, *data, findings, facts);
        }
    }
    if (!version) findings.addHarmless("version resource", "missing: resource 1 of type VERSION");
}

}  // namespace panel::check
