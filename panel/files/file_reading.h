// file_reading.h - input files checked and read whole, their problems in the usual words.
//
// Portable C++ (the standard library's files alone), so that the readers built on it also build
// natively, away from Windows.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

#include "files/panel_error.h"

namespace panel::files {

// The most any file the panel reads may hold: far more than a module, a bitmap, a panel.cfg or a
// script ever does, and little enough to read whole into memory.
constexpr std::uintmax_t LargestFileRead = 64u << 20;

// "No such file or directory", "Permission denied", "Is a directory", ... as the shell says them.
std::string FileProblemWords(std::error_code error);
// The kind of that problem: NoSuchFile, AccessDenied, IsAFolder, TooLarge, or WorkFailed.
ErrorKind FileProblemKind(std::error_code error);

// Throws PanelError("<path>: <problem>") unless `path` is a file this process can open for
// reading and not a folder; an empty name is a UsageError.
void RequireReadable(const std::string& path);

// The file's bytes, after RequireReadable. A file larger than LargestFileRead, or a failed
// read, is a PanelError("<path>: <problem>") too.
std::string ReadWholeFile(const std::string& path);

}  // namespace panel::files
