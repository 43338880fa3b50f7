// module_check_fuzz.cpp - a whole module file through every static check, and its bitmaps as the
// panel decodes them.
//
// Beyond no memory error: every finding is one line naming the file; the refusals are findings,
// in their order; a clean module refuses nothing; the bytes handed on (bitmaps, version resource) are
// bytes of the file; a bitmap the listing calls broken is refused when drawn, and one it calls
// loadable has a size. (Each bitmap is decoded once: decoding is most of a run's time.)
#include <algorithm>
#include <cstring>

#include "check/module_check.h"
#include "core/module_bitmaps.h"
#include "files/panel_error.h"
#include "fuzz_support.h"

using namespace panel::files;
using namespace panel::check;
using namespace panel::core;

namespace {

bool InFile(const std::vector<uint8_t>& file, const std::vector<uint8_t>& part) {
    return part.empty() || memmem(file.data(), file.size(), part.data(), part.size()) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const ModuleCheckResult result = CheckModuleBytes("fuzz.gau", bytes);

    for (const std::string& line : result.findings) {
        REQUIRE(line.rfind("fuzz.gau: ", 0) == 0, line);
        REQUIRE(line.find('\n') == std::string::npos, line);
    }
    // In the order they were found: a damaged module may have thousands.
    auto finding = result.findings.begin();
    for (const std::string& refusal : result.refusals) {
        finding = std::find(finding, result.findings.end(), refusal);
        REQUIRE(finding != result.findings.end(), refusal);
        ++finding;
    }
    REQUIRE(!result.findings.empty() || result.refusals.empty(), result.summary);
    REQUIRE((result.summary.find(": clean: ") != std::string::npos) == result.findings.empty(), result.summary);
    REQUIRE(InFile(bytes, result.versionResource), "version resource");

    for (const auto& [id, bitmap] : result.bitmaps) REQUIRE(InFile(bytes, bitmap), "bitmap " + std::to_string(id));
    for (const BitmapSummary& listed : ListModuleBitmaps(result.bitmaps)) {
        if (listed.problem.empty()) {
            REQUIRE(listed.width > 0 && listed.height > 0, "bitmap " + std::to_string(listed.id));
            continue;
        }
        bool refused = false;
        try {
            LoadModuleBitmap(result.bitmaps, listed.id);
        } catch (const PanelError&) {
            refused = true;
        }
        REQUIRE(refused, "bitmap " + std::to_string(listed.id) + ": " + listed.problem);
    }
    return 0;
}
