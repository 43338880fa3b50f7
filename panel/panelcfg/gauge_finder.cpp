// gauge_finder.cpp - folder listings, searched without regard to case.
#include "panelcfg/gauge_finder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "files/paths.h"
#include "panelcfg/nearest_name.h"

namespace panel::panelcfg {

namespace fs = std::filesystem;

namespace {

// Looks for FILE.gau through an ordered list of folders and, when none holds it, offers a stored
// name close to the one asked for. The constructor settles the order, and find walks it with the
// panel folder last. filesIn lists a folder once and then answers from listings_, so a file added
// afterwards is not seen by the same finder.
bool EndsWithGau(const std::string& name) {
    return name.size() > 4 && SameIgnoringCase(name.substr(name.size() - 4), ".gau");
}

}  // namespace

GaugeFinder::GaugeFinder(const std::string& cfgPath, const std::vector<std::string>& gaugeDirs,
                         const std::string& windowsPath)
    : folders_(gaugeDirs),
      cfgFolder_(files::FolderOf(cfgPath)),
      panelFolder_(files::FolderOf(windowsPath.empty() ? cfgPath : windowsPath)) {
    // The ".." steps are worked out on the text alone, so the folder need not exist:
    // Aircraft/PLANE/Panel gives Gauges, and an empty cfgFolder_ gives ../../../Gauges.
    const fs::path simulator = (fs::path(cfgFolder_.empty() ? "." : cfgFolder_) / ".." / ".." / ".." / "Gauges");
    // Named in the separators the user wrote panel.cfg's path with.
    backslashes_ = cfgPath.find('\\') != std::string::npos && cfgPath.find('/') == std::string::npos;
    std::string folder = simulator.lexically_normal().generic_string();
    if (backslashes_) std::replace(folder.begin(), folder.end(), '/', '\\');
    folders_.push_back(folder);
}

std::string GaugeFinder::describe(const std::string& folder) const {
    const auto absolute = [](const std::string& path) { return fs::absolute(path.empty() ? "." : path).lexically_normal(); };
    std::error_code error;
    // With an error code, a folder that does not exist compares as different instead of throwing,
    // and falls through to the wordings below.
    if (fs::equivalent(absolute(folder), absolute(cfgFolder_), error)) return "beside panel.cfg";
    if (files::IsAbsolutePath(folder)) return folder;
    // Both sides are made absolute first, because no relative path can be formed between a
    // relative and an absolute one.
    const fs::path relative = absolute(folder).lexically_relative(absolute(cfgFolder_));
    // Empty when the two share no root, such as folders on different drives.
    if (relative.empty()) return folder;
    std::string text = relative.generic_string();
    if (backslashes_) std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

const std::vector<std::string>& GaugeFinder::filesIn(const std::string& folder) {
    const auto known = listings_.find(folder);
    if (known != listings_.end()) return known->second;
    // The entry is made before the folder is read, so one that cannot be opened is remembered as
    // empty. Map references stay valid when later folders are added.
    std::vector<std::string>& files = listings_[folder];
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path().filename().string());
    return files;
}

FoundGauge GaugeFinder::find(const std::string& file) {
    FoundGauge found;
    const std::string wanted = file + ".gau";
    std::vector<std::string> searched = folders_;
    searched.push_back(panelFolder_);
    std::vector<std::string> stems, files;  // every .gau file seen, without ".gau" and as stored
    for (size_t i = 0; i < searched.size(); ++i) {
        const std::string& folder = searched[i];
        found.looked.push_back(folder.empty() ? "." : folder);
        for (const std::string& name : filesIn(folder)) {
            if (SameIgnoringCase(name, wanted)) {
                found.path = files::JoinPath(folder, name);
                // True for the last place searched; a panel folder also listed earlier matches
                // there and leaves this false.
                found.inPanelFolder = i + 1 == searched.size();
                return found;
            }
            if (EndsWithGau(name)) {
                stems.push_back(name.substr(0, name.size() - 4));
                files.push_back(name);
            }
        }
    }
    // "Verrack.gau" for "Verrack" is the likeliest slip of all; the distance rule would miss it.
    for (size_t i = 0; i < stems.size(); ++i)
        if (EndsWithGau(file) && SameIgnoringCase(stems[i], file.substr(0, file.size() - 4))) {
            found.nearest = files[i];
            return found;
        }
    // NearestName gives back text, not a place, so the stem is looked up again; stems and files
    // must stay in step.
    if (const auto nearest = NearestName(file, stems))
        found.nearest = files[std::find(stems.begin(), stems.end(), *nearest) - stems.begin()];
    return found;
}

}  // namespace panel::panelcfg
