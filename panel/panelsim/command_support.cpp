// command_support.cpp - what the gauge-driving commands share: gauge options, opening a module,
// reading input files, warnings.
#include <windows.h>

#include <algorithm>

#include "commands.h"
#include "panelsim.h"
#include "value_script.h"
#include "file_reading.h"
#include "output_file.h"

namespace {

std::vector<std::pair<std::string, std::string>> OpenedModules;  // full path, path as given

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string text = length > 0 && length < sizeof full ? std::string(full, length) : path;
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c == '/' ? '\\' : c)));
    return text;
}

}  // namespace

void DeclareGaugeOptions(CLI::App& command, GaugeOptions& options) {
    Values(command, "--set", options.sets, "VAR=VALUE");
    Values(command, "--fail", options.fails, "a failure code, 1 or more");
}

GaugeSettings ReadGaugeOptions(const GaugeOptions& options) {
    GaugeSettings settings;
    for (const std::string& text : options.sets) settings.sets.push_back(ParseAssignment(text, "--set"));
    for (const std::string& text : options.fails)
        settings.fails.push_back(static_cast<uint32_t>(ParseWhole(text, 1, 2147483647, "--fail")));
    return settings;
}

ValueScript LoadScript(const CLI::Option* option, const std::string& path) {
    if (!Given(option)) return ValueScript();
    if (path.empty()) throw UsageError("--script: the file name is empty");
    return ValueScript::Load(path);
}

std::unique_ptr<GaugeWorker> OpenGauge(const std::string& path) {
    RequireReadable(path);
    OpenedModules.emplace_back(FullPath(path), path);
    return std::make_unique<GaugeWorker>(path);
}

std::string GivenModulePath(const std::string& fullPath) {
    const std::string key = FullPath(fullPath);
    for (const auto& [full, given] : OpenedModules)
        if (full == key) return given;
    return fullPath;
}

void Warn(CommandContext& context, const std::string& warning) {
    context.err << "panelsim " << context.name << ": warning: " << warning << "\n";
}

GaugeOutline InstallGauge(GaugeWorker& worker, const GaugeSettings& settings, CommandContext& context) {
    for (const auto& [id, value] : settings.sets) worker.set(id, value);
    for (uint32_t code : settings.fails) worker.fail(code, true);
    worker.install();
    GaugeOutline outline = worker.outline();
    std::vector<uint32_t> warned;
    for (uint32_t code : settings.fails) {
        if (std::count(outline.failureCodes.begin(), outline.failureCodes.end(), code) ||
            std::count(warned.begin(), warned.end(), code))
            continue;
        warned.push_back(code);
        Warn(context, "--fail " + std::to_string(code) + " changes nothing: no failure list of gauge \"" +
                          outline.name + "\" names code " + std::to_string(code));
    }
    return outline;
}

void ReportWarnings(GaugeWorker& worker, CommandContext& context) {
    for (const std::string& warning : worker.takeWarnings()) Warn(context, warning);
}

