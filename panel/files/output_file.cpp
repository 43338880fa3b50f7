// output_file.cpp - write to temporary files, then rename: Windows calls, kept apart from the
// portable readers.
#include "files/output_file.h"

#include <windows.h>

#include "files/file_reading.h"
#include "files/panel_error.h"

namespace {

std::string LastProblem() { return FileProblemWords(GetLastError()); }

std::string TemporaryFor(const std::string& path) { return path + ".tmp" + std::to_string(GetCurrentProcessId()); }

// Writes all of `bytes` into `file` and closes it; the problem in the usual words, or empty.
std::string WriteAndClose(HANDLE file, std::string_view bytes) {
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    const std::string why = ok ? "" : LastProblem();
    CloseHandle(file);
    return why;
}

// Writes `bytes` to `path`'s temporary file and returns that file's name; throws on failure.
std::string WriteTemporary(const std::string& path, std::string_view bytes) {
    const std::string temporary = TemporaryFor(path);
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + LastProblem());
    if (const std::string why = WriteAndClose(file, bytes); !why.empty()) {
        DeleteFileA(temporary.c_str());
        throw PanelError(path + ": " + why);
    }
    return temporary;
}

// A target that is a device (/dev/null, NUL) is written into as it is: renaming a file over it
// would replace the device.
bool IsDevice(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool device = GetFileType(file) != FILE_TYPE_DISK;
    CloseHandle(file);
    return device;
}

void WriteDevice(const std::string& path, std::string_view bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + LastProblem());
    if (const std::string why = WriteAndClose(file, bytes); !why.empty()) throw PanelError(path + ": " + why);
}

}  // namespace

std::string FileProblemWords(unsigned long errorCode) {
    using std::errc;
    const auto words = [](errc problem) { return FileProblemWords(std::make_error_code(problem)); };
    switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: return words(errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return words(errc::permission_denied);
    case ERROR_DIRECTORY: return words(errc::is_a_directory);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return words(errc::no_space_on_device);
    case ERROR_FILENAME_EXCED_RANGE: return words(errc::filename_too_long);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return words(errc::not_enough_memory);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return words(errc::file_exists);
    default: return words(errc::io_error) + " (Windows error " + std::to_string(errorCode) + ")";
    }
}

void CheckWritable(const std::string& path) {
    if (IsDevice(path)) return;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw PanelError(path + ": Is a directory");
        if (attributes & FILE_ATTRIBUTE_READONLY) throw PanelError(path + ": Permission denied");
    }
    // The folder takes a new file: make the temporary file, then remove it again.
    const std::string temporary = TemporaryFor(path);
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + LastProblem());
    CloseHandle(file);
    DeleteFileA(temporary.c_str());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) { WriteFilesAtomically({{path, bytes}}); }

void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files) {
    StagedFiles(files).commit();
}

StagedFiles::StagedFiles(const std::vector<std::pair<std::string, std::string_view>>& files) : files_(files) {
    try {
        for (const auto& [path, bytes] : files_) {
            if (path.empty()) throw PanelError("(empty path): no output file named");
            temporaries_.push_back(IsDevice(path) ? "" : WriteTemporary(path, bytes));
        }
    } catch (...) {
        for (const std::string& temporary : temporaries_)
            if (!temporary.empty()) DeleteFileA(temporary.c_str());
        throw;
    }
}

StagedFiles::~StagedFiles() {
    for (const std::string& temporary : temporaries_)
        if (!temporary.empty()) DeleteFileA(temporary.c_str());
}

void StagedFiles::commit() {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (temporaries_[i].empty()) continue;
        if (!MoveFileExA(temporaries_[i].c_str(), files_[i].first.c_str(), MOVEFILE_REPLACE_EXISTING))
            throw PanelError(files_[i].first + ": " + LastProblem());  // the rest are removed
        temporaries_[i].clear();
    }
    for (size_t i = 0; i < files_.size(); ++i)
        if (IsDevice(files_[i].first)) WriteDevice(files_[i].first, files_[i].second);
    temporaries_.clear();
}
