// file_bytes.cpp - whole-file reading with the reason for a failure in the usual words.
#include "file_bytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "panel_error.h"

std::string ReadFileBytes(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) throw PanelError(path + ": cannot be read (Is a directory)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PanelError(path + ": cannot be read (" + std::strerror(errno) + ")");
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (in.bad()) throw PanelError(path + ": cannot be read");
    return bytes;
}
