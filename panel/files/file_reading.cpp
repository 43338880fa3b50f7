// file_reading.cpp - input files opened, measured and read through the standard library.
#include "files/file_reading.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "files/panel_error.h"

namespace panel::files {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& path, std::error_code problem, const std::string& more = "") {
    throw PanelError(path + ": " + FileProblemWords(problem) + more, FileProblemKind(problem));
}

[[noreturn]] void Refuse(const std::string& path, std::errc problem) { Refuse(path, std::make_error_code(problem)); }

[[noreturn]] void RefuseAsTooLarge(const std::string& path) {
    Refuse(path, std::make_error_code(std::errc::file_too_large), " (more than " + std::to_string(LargestFileRead) + " bytes)");
}

// The file opened for reading, or the reason it cannot be.
std::ifstream OpenForReading(const std::string& path) {
    if (path.empty()) throw UsageError("an empty file name");
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) Refuse(path, std::errc::no_such_file_or_directory);
    if (error) Refuse(path, error);
    if (fs::is_directory(status)) Refuse(path, std::errc::is_a_directory);
    if (fs::is_regular_file(status) && fs::file_size(path, error) > LargestFileRead && !error) RefuseAsTooLarge(path);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) Refuse(path, std::error_code(errno ? errno : EIO, std::generic_category()));
    return in;
}

}  // namespace

std::string FileProblemWords(std::error_code error) {
    using std::errc;
    if (error == errc::no_such_file_or_directory || error == errc::not_a_directory || error == errc::invalid_argument)
        return "No such file or directory";
    if (error == errc::permission_denied || error == errc::operation_not_permitted) return "Permission denied";
    if (error == errc::is_a_directory) return "Is a directory";
    if (error == errc::file_too_large) return "File too large";
    if (error == errc::filename_too_long) return "File name too long";
    if (error == errc::not_enough_memory) return "Cannot allocate memory";
    if (error == errc::no_space_on_device) return "No space left on device";
    if (error == errc::file_exists) return "File exists";
    if (error == errc::io_error) return "Input/output error";
    return error.message();
}

ErrorKind FileProblemKind(std::error_code error) {
    using std::errc;
    if (error == errc::no_such_file_or_directory || error == errc::not_a_directory || error == errc::invalid_argument)
        return ErrorKind::NoSuchFile;
    if (error == errc::permission_denied || error == errc::operation_not_permitted) return ErrorKind::AccessDenied;
    if (error == errc::is_a_directory) return ErrorKind::IsAFolder;
    if (error == errc::file_too_large) return ErrorKind::TooLarge;
    return ErrorKind::WorkFailed;
}

void RequireReadable(const std::string& path) { OpenForReading(path); }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in = OpenForReading(path);
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (bytes.size() > LargestFileRead) RefuseAsTooLarge(path);  // it grew, or is no plain file
    }
    if (in.bad()) Refuse(path, std::errc::io_error);
    return bytes;
}

}  // namespace panel::files
