// module_records.cpp - Linkage, its gauge records and their root bitmaps, followed through the
// base relocations as the checker follows them.
#include "panelcfg/module_records.h"

#include <cstddef>
#include <optional>

#include "check/check_parts.h"
#include "files/file_reading.h"
#include "files/panel_error.h"
#include "files/paths.h"
#include "framework/gauge_records.h"

namespace panel::panelcfg {

using files::PanelError;
using check::PeImage;

namespace {

// Reads a module's gauges out of its bytes. ModuleGaugesOf parses the PE image, has the export and
// resource checks fill `facts` with Linkage's place and the bitmap sizes, then walks Linkage's
// gauge pointers, at most MaxGauges of them. Follow checks each pointer before its target is read.
// A record pointer that cannot be followed ends the list, while an unreadable name, size or bitmap
// just leaves that field at its default.
constexpr uint32_t MaxGauges = 64;
// Counts the closing zero, so the longest name taken has 255 characters.
constexpr size_t MaxNameLength = 256;
// A default width beyond this is no gauge's; it is read as none.
constexpr uint32_t MaxDefaultSize = 1000000;

// The RVA a relocated pointer word at `rva` points at, when a record of `size` bytes is stored there.
std::optional<uint32_t> Follow(const PeImage& pe, uint32_t rva, uint32_t size) {
    const auto value = pe.u32(rva);
    // A word without a base relocation is not taken for a pointer, whatever its value; zero ends a
    // list.
    if (!value || !*value || !pe.relocated(rva)) return std::nullopt;
    const auto target = pe.rvaOf(*value);
    if (!target || !pe.at(*target, size)) return std::nullopt;
    return target;
}

// Without a zero byte inside both the section and MaxNameLength there is no text, rather than a
// cut one.
std::optional<std::string> Text(const PeImage& pe, uint32_t rva) {
    const auto rest = pe.restOfSection(rva);
    if (!rest) return std::nullopt;
    for (size_t i = 0; i < rest->size() && i < MaxNameLength; ++i)
        if (rest->data()[i] == 0) return std::string(reinterpret_cast<const char*>(rest->data()), i);
    return std::nullopt;
}

}  // namespace

std::vector<ModuleGauge> ReadModuleGauges(const std::string& path) {
    return ModuleGaugesOf(path, files::ReadWholeFile(path));
}

std::vector<ModuleGauge> ModuleGaugesOf(const std::string& path, const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());

    files::Findings findings(files::BaseName(path));
    PeImage pe;
    if (!pe.parse(check::ByteView(bytes.data(), bytes.size()), findings))
        throw PanelError(path + ": not a gauge module (" + (findings.lines().empty() ? "no PE headers" : findings.lines()[0]) + ")");
    check::ModuleFacts facts;
    // Run for the facts they gather; what they add to `findings` is not reported here.
    check::CheckExports(pe, findings, facts);
    check::CheckResources(pe, findings, facts);
    if (!facts.linkageRva) throw PanelError(path + ": not a gauge module: it exports no Linkage");

    std::vector<ModuleGauge> gauges;
    for (uint32_t i = 0; i < MaxGauges; ++i) {
        // Pointers are 4 bytes wide, so entry 2 lies 8 bytes past the start of `gauges`.
        const uint32_t entry = facts.linkageRva + offsetof(Linkage, gauges) + 4 * i;
        const auto record = Follow(pe, entry, sizeof(GaugeRecord));
        if (!record) break;
        ModuleGauge gauge;
        if (const auto name = Follow(pe, *record + offsetof(GaugeRecord, name), 1))
            gauge.name = Text(pe, *name).value_or("");
        if (const auto size = pe.u32(*record + offsetof(GaugeRecord, defaultSize)); size && *size <= MaxDefaultSize)
            gauge.defaultSize = static_cast<int>(*size);
        // Two steps: `elements` points at a list of pointers, and the first of those points at the
        // root element.
        const auto list = Follow(pe, *record + offsetof(GaugeRecord, elements), 4);
        const auto root = list ? Follow(pe, *list, sizeof(ElementBase)) : std::nullopt;
        if (root) {
            const auto id = pe.u32(*root + offsetof(ElementBase, resourceId));
            // A missing id becomes end() as well, so the test below covers both cases.
            const auto bitmap = id ? facts.bitmaps.find(*id) : facts.bitmaps.end();
            if (bitmap != facts.bitmaps.end()) {
                gauge.width = bitmap->second.width;
                gauge.height = bitmap->second.height;
            }
        }
        gauges.push_back(gauge);
    }
    if (gauges.empty()) throw PanelError(path + ": not a gauge module: its Linkage lists no gauge record");
    return gauges;
}

}  // namespace panel::panelcfg
