// panel_source.cpp - aliases followed from one panel.cfg to the next, each visited once.
#include "panelcfg/panel_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/disk_names.h"
#include "files/file_reading.h"
#include "files/panel_error.h"
#include "files/paths.h"
#include "files/text.h"

namespace panel::panelcfg {

namespace fs = std::filesystem;

namespace {

// No aircraft borrows through more; a longer chain is a loop in all but name.
constexpr int MaxAliases = 16;

// The same file however it is written; Windows matches names without regard to case.
std::string Identity(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::path(path), error);
    return files::Lower((error ? fs::path(path).lexically_normal() : canonical).generic_string());
}

// `cfgPath`'s simulator's Aircraft folder: two above panel.cfg's.
std::string AircraftFolder(const std::string& cfgPath) {
    const std::string panel = files::FolderOf(cfgPath);
    std::string folder = (fs::path(panel.empty() ? "." : panel) / ".." / "..").lexically_normal().generic_string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A finding on `config`'s alias= line, in the file `path` (empty for the one given).
PanelFinding AliasFinding(const PanelConfig& config, const std::string& path, const std::string& text) {
    return {config.aliasLine, "alias", text, true, path};
}

// With the file set, FormatFinding prints it in place of the panel.cfg the user gave.
void NameFile(PanelFindings& findings, const std::string& path) {
    for (PanelFinding& finding : findings) finding.file = path;
}

}  // namespace

PanelSource ReadPanelSource(const std::string& cfgPath) {
    PanelSource source;
    source.cfgPath = cfgPath;
    source.windowsPath = cfgPath;
    source.config = ParsePanelConfig(files::ReadWholeFile(cfgPath));
    source.findings = source.config.findings;

    const std::string aircraft = AircraftFolder(cfgPath);
    std::vector<std::string> visited{Identity(cfgPath)};
    std::vector<std::string> chain{cfgPath};
    while (!source.config.alias.empty()) {
        const PanelConfig& from = source.config;
        const std::string fromFile = source.windowsPath == cfgPath ? "" : source.windowsPath;
        // Found as the simulator finds it, whatever the case, and named as the disk spells it.
        const files::DiskPath found = files::FindOnDisk(aircraft, from.alias);
        const std::string& folder = found.path;
        const std::string target = files::FindOnDisk(folder, "panel.cfg").path;
        std::error_code error;
        std::string problem;
        if (!found.found || !fs::is_directory(folder, error))
            problem = "alias=" + from.alias + " names no folder: " + folder +
                      " is missing (the path is taken from the simulator's Aircraft folder, " + aircraft + ")";
        else if (!fs::is_regular_file(target, error))
            problem = "alias=" + from.alias + ": " + folder + " holds no panel.cfg";
        else if (std::find(visited.begin(), visited.end(), Identity(target)) != visited.end() ||
                 static_cast<int>(chain.size()) > MaxAliases) {
            std::string loop;
            for (const std::string& path : chain) loop += path + " -> ";
            problem = "the aliases go round in a loop: " + loop + target;
        }
        if (problem.empty()) {
            try {
                PanelConfig next = ParsePanelConfig(files::ReadWholeFile(target));
                if (!from.windows.empty())
                    source.findings.push_back({from.windows.front().line, "[" + from.windows.front().section + "]",
                                               "passed over, as every window here: the panel is borrowed through alias= (line " +
                                                   std::to_string(from.aliasLine) + ")",
                                               false, fromFile});
                NameFile(next.findings, target);
                for (PanelWindow& window : next.windows) NameFile(window.findings, target);
                source.findings.insert(source.findings.end(), next.findings.begin(), next.findings.end());
                visited.push_back(Identity(target));
                chain.push_back(target);
                source.windowsPath = target;
                source.config = std::move(next);
                continue;
            } catch (const files::PanelError& unreadable) {
                problem = std::string("alias=") + from.alias + ": " + unreadable.what();
            }
        }
        source.findings.push_back(AliasFinding(from, fromFile, problem));
        source.config.windows.clear();  // the simulator shows no panel it cannot borrow
        break;
    }
    return source;
}

}  // namespace panel::panelcfg
