// file_reading.cpp - input files checked and read whole, their problems in the usual words.
#include "file_reading.h"

#include <windows.h>

#include "output_file.h"
#include "panel_error.h"

void RequireReadable(const std::string& path) {
    if (path.empty()) throw UsageError("an empty file name");
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw PanelError(path + ": " + FileProblemWords(GetLastError()));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw PanelError(path + ": Is a directory");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + FileProblemWords(GetLastError()));
    CloseHandle(file);
}

std::string ReadWholeFile(const std::string& path) {
    RequireReadable(path);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + FileProblemWords(GetLastError()));
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(file);
    if (!ok) throw PanelError(path + ": " + FileProblemWords(error));
    return bytes;
}
