// disk_names.cpp - each part of a path matched to the name its folder holds.
#include "files/disk_names.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "files/paths.h"
#include "files/text.h"

namespace panel::files {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> PartsOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : relative + "/") {
        if (c != '/' && c != '\\') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

// The name in `folder` that `name` finds. The folder is listed rather than the name tried: under
// Wine, as on Windows, a name in another case opens too, and would be taken as the disk's spelling.
std::optional<std::string> NameIn(const std::string& folder, const std::string& name) {
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? "." : folder, error);
    if (error) return std::nullopt;
    const std::string wanted = Lower(name);
    std::optional<std::string> blind;
    for (const fs::directory_entry& entry : entries) {
        std::string onDisk;
        try {
            onDisk = entry.path().filename().string();
        } catch (const std::exception&) {
            continue;  // a name this code page cannot hold, which the file cannot have written
        }
        if (onDisk == name) return onDisk;
        if (Lower(onDisk) == wanted && (!blind || onDisk < *blind)) blind = onDisk;
    }
    return blind;
}

}  // namespace

DiskPath FindOnDisk(const std::string& base, const std::string& relative) {
    DiskPath result{base, true};
    for (const std::string& part : PartsOf(relative)) {
        std::optional<std::string> name;
        if (result.found) name = part == "." || part == ".." ? std::optional<std::string>(part) : NameIn(result.path, part);
        if (!name) result.found = false;
        result.path = JoinPath(result.path, name ? *name : part);
    }
    return result;
}

}  // namespace panel::files
