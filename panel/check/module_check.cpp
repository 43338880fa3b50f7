// module_check.cpp - the order of the checks, and the export directory.
#include "check/module_check.h"

#include <cctype>

#include "check/check_parts.h"

namespace panel::check {

using files::Hex;

namespace {

constexpr uint32_t MaxExportEntries = 64;  // far more than the two a module has; bounds the loops

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Each byte goes through unsigned char because std::tolower is undefined for negative values,
    // which a plain char from 0x80 up can have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// NUL-ended text at `rva`, which must end inside its section's stored bytes.
std::optional<std::string> TextAt(const PeImage& pe, uint32_t rva) {
    // The scan stops at the end of the section's stored bytes, so a missing NUL gives nullopt
    // instead of a read into whatever follows. A NUL at `rva` itself gives an empty string, which
    // counts as text.
    const auto rest = pe.restOfSection(rva);
    if (!rest) return std::nullopt;
    for (size_t i = 0; i < rest->size(); ++i)
        if (rest->data()[i] == 0) return std::string(reinterpret_cast<const char*>(rest->data()), i);
    return std::nullopt;
}

}  // namespace

void CheckExports(const PeImage& pe, files::Findings& findings, ModuleFacts& facts) {
    const std::string where = "export directory";
    const DataDirectory dir = pe.directory(ExportDirectory);
    if (dir.size == 0) {
        findings.add(where, "missing: the module must export ImportTable and Linkage");
        return;
    }
    const auto head = pe.at(dir.rva, 40);
    if (!head) {
        findings.add(where, "RVA " + Hex(dir.rva) + " is not stored in the file");
        return;
    }
    const auto name = TextAt(pe, *head->u32(12));
    if (!name) findings.add(where, "name at RVA " + Hex(*head->u32(12)) + " is not NUL-ended text inside the file");
    else if (!SameNameIgnoringCase(*name, findings.file()))
        findings.addHarmless(where, "name \"" + *name + "\" is not the file's name " + findings.file());

    const uint32_t base = *head->u32(16), functionCount = *head->u32(20), nameCount = *head->u32(24);
    const uint32_t functions = *head->u32(28), names = *head->u32(32), ordinals = *head->u32(36);
    if (base != 1) findings.add(where, "ordinal base " + std::to_string(base) + ", not 1");
    if (functionCount != 2 || nameCount != 2)
        findings.add(where, std::to_string(functionCount) + " exports, " + std::to_string(nameCount) +
                                " names; exactly ImportTable @1 and Linkage @2 expected");

    const uint32_t count = nameCount < MaxExportEntries ? nameCount : MaxExportEntries;
    for (uint32_t i = 0; i < count; ++i) {
        const auto nameRva = pe.u32(names + 4 * i);
        const auto ordinalBytes = pe.at(ordinals + 2 * i, 2);
        if (!nameRva || !ordinalBytes) {
            findings.add(where, "name table entry " + std::to_string(i) + " is not stored in the file");
            return;
        }
        const auto exported = TextAt(pe, *nameRva);
        if (!exported) {
            findings.add(where, "name " + std::to_string(i) + " at RVA " + Hex(*nameRva) + " is not NUL-ended text inside the file");
            continue;
        }
        const uint16_t index = *ordinalBytes->u16(0);
        const uint32_t ordinal = base + index;
        const std::string what = "export " + *exported;
        const bool isImports = *exported == "ImportTable", isLinkage = *exported == "Linkage";
        if (!isImports && !isLinkage) {
            findings.add(what, "not one of the two exports ImportTable and Linkage");
            continue;
        }
        const uint32_t wanted = isImports ? 1 : 2;
        if (ordinal != wanted) findings.add(what, "ordinal " + std::to_string(ordinal) + ", not " + std::to_string(wanted));
        const auto rva = index < functionCount ? pe.u32(functions + 4 * index) : std::nullopt;
        if (!rva) {
            findings.add(what, "address table entry " + std::to_string(index) + " is not stored in the file");
            continue;
        }
        if (*rva >= dir.rva && *rva - dir.rva < dir.size) {
            findings.add(what, "is a forwarder, not a record of the module");
            continue;
        }
        const PeSection* section = pe.sectionHolding(*rva, isImports ? 16 : 32);
        if (!section) {
            findings.add(what, "RVA " + Hex(*rva) + " does not hold a whole record inside a section");
            continue;
        }
        if (section->executable()) {
            findings.add(what, "RVA " + Hex(*rva) + " lies in executable section " + section->name + ": exports are data, not routines");
            continue;
        }
        (isImports ? facts.importTableRva : facts.linkageRva) = *rva;
    }
    facts.exportsFound = facts.importTableRva && facts.linkageRva;
    if (!facts.importTableRva && count >= 1) findings.add(where, "no usable ImportTable export");
    if (!facts.linkageRva && count >= 1) findings.add(where, "no usable Linkage export");
}

ModuleCheckResult CheckModuleBytes(const std::string& fileName, const std::vector<uint8_t>& bytes,
                                   const VariableTable* variables) {
    files::Findings findings(fileName);
    ModuleFacts facts;
    PeImage pe;
    if (pe.parse(ByteView(bytes.data(), bytes.size()), findings)) {
        CheckExports(pe, findings, facts);
        CheckResources(pe, findings, facts);
        // The panel checks each record again as it reads it, naming the element and field.
        findings.setHarmless(true);
        if (facts.exportsFound) {
            CheckRecords(pe, findings, facts);
            CheckAuthorSlips(findings, facts);
            if (variables) CheckVariablesListed(findings, facts, *variables);
        }
        findings.setHarmless(false);
    }
    ModuleCheckResult result;
    result.preferredBase = pe.imageBase();
    result.findings = findings.lines();
    result.refusals = findings.refusals();
    result.versionResource.assign(facts.versionBytes.data(), facts.versionBytes.data() + facts.versionBytes.size());
    for (const auto& [id, bytes] : facts.bitmapBytes)
        result.bitmaps[static_cast<int32_t>(id)].assign(bytes.data(), bytes.data() + bytes.size());
    if (result.findings.empty()) {
        result.summary = fileName + ": clean: version " + facts.version + ", " + std::to_string(facts.gauges) +
                         " gauge(s), " + std::to_string(facts.elements) + " elements, " +
                         std::to_string(facts.bitmaps.size()) + " bitmaps";
    } else {
        result.summary = fileName + ": " + std::to_string(result.findings.size()) + " finding(s)";
    }
    return result;
}

}  // namespace panel::check
