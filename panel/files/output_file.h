// output_file.h - files written whole or not at all, and file problems in the words people know.
//
// Bytes go to a temporary file beside the target, which is renamed over it only once everything
// is written; a failure removes the temporary file and throws PanelError("<path>: <problem>").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
