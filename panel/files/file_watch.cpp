// file_watch.cpp - a file's size and time through GetFileAttributesEx, which follows no handle.
#include "files/file_watch.h"

#include <windows.h>

namespace panel::files {

// Stamps files and compares each stamp with the one kept from the previous look. `paths_` and
// `stamps_` run in parallel, so whatever adds a path must add its stamp at the same index.
FileStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A path that cannot be looked at gets the default stamp, so appearing and vanishing both
    // count as changes.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    stamp.writeTime = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

void FileWatch::watch(const std::vector<std::string>& paths) {
    paths_ = paths;
    stamps_.clear();
    for (const std::string& path : paths_) stamps_.push_back(StampOf(path));
}

void FileWatch::add(const std::string& path) {
    for (const std::string& watched : paths_)
        if (watched == path) return;
    paths_.push_back(path);
    stamps_.push_back(StampOf(path));
}

std::vector<std::string> FileWatch::changed() {
    std::vector<std::string> changed;
    for (size_t i = 0; i < paths_.size(); ++i) {
        const FileStamp now = StampOf(paths_[i]);
        if (now != stamps_[i]) changed.push_back(paths_[i]);
        // Kept as the new baseline, so one change is reported once.
        stamps_[i] = now;
    }
    return changed;
}

}  // namespace panel::files
