// command_support.cpp - what the gauge-driving commands share: gauge options, opening a module,
// reading input files, warnings.
#include <windows.h>

#include <algorithm>

#include "files/file_reading.h"
#include "files/output_file.h"
#include "panelsim/commands.h"
#include "panelsim/panelsim.h"
#include "values/value_script.h"

namespace panel::panelsim {

using values::ValueScript;
using worker::GaugeOutline;
using worker::GaugeWorker;

namespace {

// OpenGauge adds an entry for each module it is asked to load and GivenModulePath searches them.
// Nothing here removes one, so a module's spelling stays known after its worker is gone.
std::vector<std::pair<std::string, std::string>> OpenedModules;  // full path, path as given

// Makes the key under which two spellings of one path compare equal: absolute, with backslashes
// and in lower case, so that "Gauges/A.gau" and "gauges\a.gau" give the same text. The key is for
// comparing only; messages show the path as the user typed it.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // GetFullPathNameA returns 0 when it fails and the size it needs when the buffer is too small,
    // so a length outside the buffer means `full` holds no usable path. The path as given then
    // serves as the key.
    std::string text = length > 0 && length < sizeof full ? std::string(full, length) : path;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c == '/' ? '\\' : c)));
    return text;
}

}  // namespace

void DeclareGaugeOptions(Command& command, values::GaugeWords& words) {
    Values(command, "--set", words.sets, "VAR=VALUE",
           "simulator variable VAR (a number) reads VALUE: a decimal number, nan, inf or -inf; variables not set "
           "read 0 (repeatable)");
    Values(command, "--fail", words.fails, "CODE",
           "failure CODE, 1 or more, is active: elements whose failure lists name it react (repeatable)");
}

panelcfg::OutsideView ReadOutsideView(const std::string& word) {
    if (const auto outside = panelcfg::ParseOutsideView(word)) return *outside;
    throw files::UsageError("--outside: '" + word + "' is none of checker, sky, black");
}

ValueScript LoadScript(const Option* option, const std::string& path) {
    // Tested before the empty name, because an option left out also leaves `path` empty: that case
    // means no script, while an empty name that was given is an error.
    if (!Given(option)) return ValueScript();
    if (path.empty()) throw files::UsageError("--script: the file name is empty");
    return ValueScript::Load(path);
}

std::unique_ptr<GaugeWorker> OpenGauge(const std::string& path) {
    // Throws before the path is recorded, so a refused file leaves no entry in OpenedModules.
    files::RequireReadable(path);
    // Recorded before the worker is made, so the given spelling can already be found while the
    // module loads.
    OpenedModules.emplace_back(FullPath(path), path);
    return std::make_unique<GaugeWorker>(path);
}

std::string GivenModulePath(const std::string& fullPath) {
    const std::string key = FullPath(fullPath);
    // The first match wins: a module opened under two spellings is reported under the earlier one.
    // With no match the caller gets its own text back, not the lower-case key.
    for (const auto& [full, given] : OpenedModules)
        if (full == key) return given;
    return fullPath;
}

void Warn(CommandContext& context, const std::string& warning) {
    context.err << "panelsim " << context.name << ": warning: " << warning << "\n";
}

namespace {

std::string List(const std::vector<uint32_t>& numbers) {
    std::string text;
    for (uint32_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

bool Holds(const std::vector<uint32_t>& numbers, uint32_t n) {
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

}  // namespace

bool ReadsVariable(const GaugeOutline& outline, uint32_t variable) { return Holds(outline.variables, variable); }

std::string VariablesRead(const GaugeOutline& outline) {
    return "gauge \"" + outline.name + "\" reads " +
           (outline.variables.empty() ? "no variable" : "variables " + List(outline.variables));
}

// Values and failures go to the worker before install(), so the gauge is installed with them in
// place. The outline is taken after install(), and the warnings are judged against it.
GaugeOutline InstallGauge(GaugeWorker& worker, const values::GaugeSettings& settings, CommandContext& context) {
    for (const auto& [id, value] : settings.sets) worker.set(id, value);
    for (uint32_t code : settings.fails) worker.fail(code, true);
    worker.install();
    GaugeOutline outline = worker.outline();
    WarnOfUnusedSettings(settings, outline, context);
    return outline;
}

void WarnOfUnusedSettings(const values::GaugeSettings& settings, const GaugeOutline& outline, CommandContext& context) {
    std::vector<uint32_t> warned;
    for (const auto& [id, value] : settings.sets) {
        // A variable given twice is warned of once, with its first value: for --set 5=1 --set 5=2
        // on a gauge that does not read 5, only "--set 5=1" is named.
        if (ReadsVariable(outline, id) || Holds(warned, id)) continue;
        warned.push_back(id);
        Warn(context, "--set " + std::to_string(id) + "=" + worker::FormatValue(value) +
                          " changes nothing: " + VariablesRead(outline) + ", not " + std::to_string(id));
    }
    // The list now collects failure codes. Without the clearing, an unused variable 5 would
    // silence the warning for an unused failure code 5.
    warned.clear();
    for (uint32_t code : settings.fails) {
        if (Holds(outline.failureCodes, code) || Holds(warned, code)) continue;
        warned.push_back(code);
        Warn(context, "--fail " + std::to_string(code) + " changes nothing: no failure list of gauge \"" + outline.name +
                          "\" names code " + std::to_string(code) +
                          (outline.failureCodes.empty() ? " (it names none)"
                                                        : " (the codes it names: " + List(outline.failureCodes) + ")"));
    }
}

void WarnOfUnreadScript(const ValueScript& script, const GaugeOutline& outline, CommandContext& context) {
    // Shared by all steps, so a variable set in many of them is warned of once, with the line of
    // the first step that sets it.
    std::vector<uint32_t> warned;
    for (const values::ScriptStep& step : script.steps())
        for (const auto& [id, value] : step.values) {
            if (ReadsVariable(outline, id) || Holds(warned, id)) continue;
            warned.push_back(id);
            Warn(context, script.name() + ":" + std::to_string(step.line) + " sets variable " + std::to_string(id) +
                              ", which changes nothing: " + VariablesRead(outline) + ", not " + std::to_string(id));
        }
}

void ReportWarnings(GaugeWorker& worker, CommandContext& context) {
    for (const std::string& warning : worker.takeWarnings()) Warn(context, warning);
}

}  // namespace panel::panelsim
