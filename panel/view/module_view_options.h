// module_view_options.h - what `panelsim view` was asked to serve of a module: the module, the
// settings it starts from, the sliders' ranges, a script, and where to listen.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace panel::view {

struct SliderRange {
    uint32_t variable = 0;
    double low = 0.0;
    double high = 0.0;
};

struct ModuleViewOptions {
    std::string module;                                  // the module's path, as given
    std::vector<std::pair<uint32_t, double>> sets;       // starting values, in order given
    std::vector<uint32_t> failures;                      // failures active from the start
    std::vector<SliderRange> ranges;                     // sliders' preset ranges
    std::string script;                                  // a value script's path, or empty
    std::string variables;                               // a variables file; empty: variables.txt
                                                         // beside the module, when there is one
    uint16_t port = 0;                                   // 0: any free port
    std::string host = "127.0.0.1";                      // the address to listen on
};

}  // namespace panel::view
