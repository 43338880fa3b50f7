// module_copy.cpp - a module's bytes in a folder under the temporary folder, removed after use.
#include "view/module_copy.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "files/file_reading.h"
#include "files/output_file.h"
#include "files/panel_error.h"
#include "files/paths.h"

namespace panel::view {

using files::PanelError;

namespace {

const char* const Prefix = "panelsim-view-";

// The copies a viewer left when it was ended without its release (killed, or the machine went
// down): the folders of processes that no longer run, and those under this process's own number,
// which an ended process held before (this one has made none yet when it sweeps).
void RemoveLeftCopies(const std::string& temporary) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temporary + Prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        const unsigned long pid = std::strtoul(name.c_str() + std::strlen(Prefix), nullptr, 10);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || pid == 0) continue;
        if (HANDLE process = pid == GetCurrentProcessId() ? nullptr : OpenProcess(SYNCHRONIZE, FALSE, pid)) {
            CloseHandle(process);
            continue;  // still running, or its number taken again: left alone
        }
        const std::string folder = temporary + name;
        WIN32_FIND_DATAA file;
        HANDLE files = FindFirstFileA((folder + "\\*").c_str(), &file);
        if (files != INVALID_HANDLE_VALUE) {
            do DeleteFileA((folder + "\\" + file.cFileName).c_str());
            while (FindNextFileA(files, &file));
            FindClose(files);
        }
        RemoveDirectoryA(folder.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

ModuleCopy::ModuleCopy(const std::string& path) : original_(path) {
    const std::string bytes = files::ReadWholeFile(path);
    static std::atomic<unsigned> count{0};
    char temporary[MAX_PATH];
    if (!GetTempPathA(sizeof temporary, temporary)) throw PanelError(path + ": no temporary folder to run a copy from");
    // Once, before this process makes its first copy (a static's initialiser runs once, whatever
    // the threads).
    static const bool swept = (RemoveLeftCopies(temporary), true);
    (void)swept;
    // A folder of that name may still be there when an earlier copy's file could not be removed
    // yet (its worker still ending): the next name is taken.
    for (DWORD error = ERROR_ALREADY_EXISTS; error == ERROR_ALREADY_EXISTS;) {
        folder_ = std::string(temporary) + Prefix + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(count++);
        if (CreateDirectoryA(folder_.c_str(), nullptr)) break;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS)
            throw PanelError(path + ": cannot make " + folder_ +
                             " to run a copy from: " + files::FileProblemWords(error));
    }
    copy_ = folder_ + "\\" + files::BaseName(path);
    try {
        files::WriteFileAtomically(copy_, bytes);
    } catch (const PanelError& error) {
        RemoveDirectoryA(folder_.c_str());
        throw PanelError(path + ": cannot copy it to run: " + error.what());
    }
}

ModuleCopy::~ModuleCopy() {
    DeleteFileA(copy_.c_str());
    RemoveDirectoryA(folder_.c_str());
}

std::string ModuleCopy::asOriginal(std::string message) const {
    for (size_t at = message.find(copy_); at != std::string::npos; at = message.find(copy_, at + original_.size()))
        message.replace(at, copy_.size(), original_);
    return message;
}

}  // namespace panel::view
