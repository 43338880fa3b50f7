// output_file.h - files written whole or not at all, and file problems in the words people know.
//
// Bytes go to a temporary file beside the target, which is renamed over it only once everything
// is written; a failure removes the temporary file and throws PanelError("<path>: <problem>").
// A temporary file is made only where no file stands (a link planted under its name is never
// followed), under a name no one can guess beforehand, another tried on a collision. A target
// that is a symbolic link is written through: the file it leads to is replaced, the link stays.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace panel::files {

// FileProblemWords (file_reading.h) for a Windows error code.
std::string FileProblemWords(unsigned long errorCode);

// Throws PanelError("<path>: <problem>") unless `path` can be written as WriteFileAtomically
// writes it: its folder exists and takes a new file, and the file, if there, is a writable plain
// file. A read-only file is refused, even for an administrator (who could replace it): its
// owner marked it to be kept. Leaves nothing behind.
void CheckWritable(const std::string& path);

void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Several files, all or none: each is written to its temporary file first, and only when all of
// them are written are they renamed into place.
void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files);

// A file replaced while someone may be editing it at the same instant, for a save made over it.
// The file is held open from before it is read until it is replaced, so no program of this
// system can write it or rename over it meanwhile; in the last instant it is checked again (still
// the file at the path, still the same bytes), taken aside by that handle, and the new bytes put
// in its place without replacing anything that appeared there. A file another program made at
// the path in that instant is taken in before the new bytes go in place, so that no one ever
// reads the file without it. What a program outside this system, which no hold stands against,
// wrote in the last instant (its file renamed over the path, a write through a handle opened
// before the file went aside) is handed back rather than lost.
struct Replacement {
    std::string read;           // the file the new bytes were made from
    bool kept = false;          // the file taken aside went to `keepAs`
    // A version of the file written elsewhere, `madeAnew` when it is a file made while none stood
    // at the path (an appender's new file).
    struct Version {
        std::string bytes;
        bool madeAnew = false;
    };
    std::vector<Version> takenIn;  // made at the path during the swap; the new bytes hold them
    std::vector<Version> missed;   // came too late: the new bytes lack them
};
// Makes the new bytes from the file as read under the hold (again, if it changed) and the
// versions that came in since it was taken aside, in the order seen (none at first).
using ContentFor = std::function<std::string(const std::string& read, const std::vector<Replacement::Version>& takenIn)>;
// `keepAs`, when not empty, is where the replaced file goes (a name no file has) instead of
// being removed. Throws PanelError when the file cannot be read or written, and what
// `contentFor` throws, leaving the file as it was.
Replacement ReplaceHeldFile(const std::string& path, const ContentFor& contentFor, const std::string& keepAs);

// The same in two steps, for a command that has other output to write first (standard output):
// the constructor writes every temporary file (throwing, with none left, on a failure), commit()
// puts them in place, and a StagedFiles never committed removes them.
class StagedFiles {
public:
    explicit StagedFiles(const std::vector<std::pair<std::string, std::string_view>>& files);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    void commit();

private:
    std::vector<std::pair<std::string, std::string_view>> files_;
    std::vector<std::string> temporaries_;  // "" for a device, written into at commit
};

}  // namespace panel::files
