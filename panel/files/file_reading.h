// file_reading.h - input files checked and read whole, their problems in the usual words.
#pragma once

#include <string>

// Throws PanelError("<path>: <problem>") unless `path` is a plain file this process can open
// for reading; an empty name is a UsageError.
void RequireReadable(const std::string& path);
// The file's bytes, after RequireReadable; a failed read is a PanelError naming the file.
std::string ReadWholeFile(const std::string& path);
