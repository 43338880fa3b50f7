// file_bytes.h - a whole file read into memory, for the readers of panel.cfg, bitmaps and modules.
#pragma once

#include <string>

// The file's bytes. Throws PanelError ("PATH: problem") when it is a folder or cannot be read.
std::string ReadFileBytes(const std::string& path);
