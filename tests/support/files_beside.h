// files_beside.h - what a command left next to an output it was asked for.
#pragma once

#include <windows.h>

#include <string>

// Files in the output's folder whose names begin with the output's: the file itself and any
// temporary file left beside it.
inline int FilesStartingWith(const std::string& path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do ++count; while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}
