// paths.cpp - base names, folders and joins, by the separators Windows takes.
#include "files/paths.h"

namespace panel::files {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// "C:" at the start: a drive, whose current folder the rest of the path is read in.
bool StartsWithDrive(const std::string& path) {
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the last part begins.
size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string::npos) return slash + 1;
    return StartsWithDrive(path) ? 2 : 0;
}

}  // namespace

bool IsAbsolutePath(const std::string& path) { return (!path.empty() && IsSeparator(path[0])) || StartsWithDrive(path); }

std::string BaseName(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderOf(const std::string& path) {
    std::string folder = path.substr(0, NameStart(path));
    const size_t root = StartsWithDrive(folder) ? 3 : 1;  // "C:\" or "/": kept whole
    while (folder.size() > root && IsSeparator(folder.back())) folder.pop_back();
    return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const bool ended = IsSeparator(folder.back()) || (folder.size() == 2 && StartsWithDrive(folder));
    return folder + (ended ? "" : "/") + name;
}

}  // namespace panel::files
