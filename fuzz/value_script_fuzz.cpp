// value_script_fuzz.cpp - a script of values over time, read as `trace --script` reads it.
//
// Beyond no memory error: an error names a line that exists; an accepted script's steps are on
// lines that exist, rise strictly, stay below the update cap and each set something; and the
// script written back, its values and times in their shortest form, reads as the same steps.
#include <cmath>
#include <cstring>

#include "files/panel_error.h"
#include "fuzz_support.h"
#include "values/value_script.h"
#include "worker/trace_lines.h"

using namespace panel::files;
using namespace panel::values;
using namespace panel::worker;

namespace {

std::string Written(const ValueScript& script) {
    std::string text;
    for (const ScriptStep& step : script.steps()) {
        text += std::to_string(step.update);
        if (step.seconds) text += " t=" + FormatValue(*step.seconds);
        for (const auto& [id, value] : step.values) text += " " + std::to_string(id) + "=" + FormatValue(value);
        text += "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = InputText(data, size);
    ValueScript script;
    try {
        script = ValueScript::Parse(text, "fuzz.txt");
    } catch (const PanelError& error) {
        const std::string message = error.what();
        REQUIRE(message.rfind("fuzz.txt:", 0) == 0, message);
        const int line = std::atoi(message.c_str() + 9);
        REQUIRE(line >= 1 && line <= LineCount(text), message);
        return 0;
    }
    const auto& steps = script.steps();
    for (size_t i = 0; i < steps.size(); ++i) {
        REQUIRE(steps[i].line >= 1 && steps[i].line <= LineCount(text), std::to_string(steps[i].line));
        REQUIRE(steps[i].update < MaxUpdates && !steps[i].values.empty(), std::to_string(steps[i].update));
        if (i) REQUIRE(steps[i].update > steps[i - 1].update, std::to_string(steps[i].update));
    }
    const std::string written = Written(script);
    ValueScript again;
    try {
        again = ValueScript::Parse(written, "written.txt");
    } catch (const PanelError& error) {
        PropertyFailed("the script written back reads", __FILE__, __LINE__, error.what());
    }
    REQUIRE(again.steps().size() == steps.size(), written);
    for (size_t i = 0; i < steps.size(); ++i) {
        const ScriptStep& a = steps[i];
        const ScriptStep& b = again.steps()[i];
        REQUIRE(a.update == b.update && a.values.size() == b.values.size(), written);
        REQUIRE(a.seconds.has_value() == b.seconds.has_value() && (!a.seconds || SameDouble(*a.seconds, *b.seconds)), written);
        for (size_t k = 0; k < a.values.size(); ++k)
            REQUIRE(a.values[k].first == b.values[k].first && SameDouble(a.values[k].second, b.values[k].second), written);
    }
    return 0;
}
