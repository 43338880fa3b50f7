// module_records_fuzz.cpp - a module file's gauges as `panelsim panel` reads them: names and sizes
// from the records reached from Linkage, followed through the base relocations.
//
// Beyond no memory error: an error names the file; an accepted module lists 1 to 64 gauges, each
// name short NUL-free text, each size either unknown (0 x 0) or a positive width and height.
#include "files/panel_error.h"
#include "fuzz_support.h"
#include "panelcfg/module_records.h"

using namespace panel::files;
using namespace panel::panelcfg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<ModuleGauge> gauges;
    try {
        gauges = ModuleGaugesOf("fuzz.gau", InputText(data, size));
    } catch (const PanelError& error) {
        REQUIRE(std::string(error.what()).rfind("fuzz.gau: ", 0) == 0, error.what());
        return 0;
    }
    REQUIRE(!gauges.empty() && gauges.size() <= 64, std::to_string(gauges.size()));
    for (const ModuleGauge& gauge : gauges) {
        REQUIRE(gauge.name.size() < 256 && gauge.name.find('\0') == std::string::npos, gauge.name);
        const bool unknown = gauge.width == 0 && gauge.height == 0;
        REQUIRE(unknown || (gauge.width > 0 && gauge.height > 0),
                std::to_string(gauge.width) + " x " + std::to_string(gauge.height));
    }
    return 0;
}
