// file_watch.h - files watched for changes by polling their size and last write time.
//
// Polling works the same under Wine on Linux and on Windows, where change notifications differ,
// and a look at a handful of files costs microseconds. A file replaced by a rename, rewritten in
// place, removed or made anew all change what is seen; a folder's time changes as files come
// and go in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace panel::files {

struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    uint64_t writeTime = 0;  // 100 ns since 1601, as Windows keeps it

    bool operator==(const FileStamp& other) const {
        return exists == other.exists && size == other.size && writeTime == other.writeTime;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// What the file (or folder) at `path` looks like now.
FileStamp StampOf(const std::string& path);

class FileWatch {
public:
    // Watches `paths` from how they look now.
    void watch(const std::vector<std::string>& paths);
    // Watches `path` too, from how it looks now, unless it is watched already.
    void add(const std::string& path);
    // The watched files that changed since watch() or the previous changed(), in watch order.
    std::vector<std::string> changed();
    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
    std::vector<FileStamp> stamps_;
};

}  // namespace panel::files
