// output_file.cpp - write to temporary files, then rename: Windows calls, kept apart from the
// portable readers.
#include "files/output_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "files/file_reading.h"
#include "files/panel_error.h"

namespace panel::files {

namespace {

// Puts output in place in two stages: StagedFiles writes each disk file's bytes to a temporary
// neighbour, and commit() renames these over their targets. Devices skip the first stage and
// receive their bytes at the end of commit(). The single-file and several-file functions are both
// thin wrappers over that class, while CheckWritable tries the same steps without touching the
// target. Windows error codes are translated to the portable error conditions, so both kinds of
// failure read alike.
std::string LastProblem() { return FileProblemWords(GetLastError()); }

// 64 bits no one outside this process can guess: the system's random numbers where it has them
// (RtlGenRandom, there since Windows XP), else the performance counter and this process's marks.
uint64_t Unpredictable() {
    using Random = BOOLEAN(WINAPI*)(void*, ULONG);
    static const Random random = [] {
        const HMODULE advapi = LoadLibraryA("advapi32.dll");
        return advapi ? reinterpret_cast<Random>(reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                      : nullptr;
    }();
    uint64_t value = 0;
    if (random && random(&value, sizeof value)) return value;
    static volatile LONG count = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    value = static_cast<uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull;
    value ^= (static_cast<uint64_t>(GetCurrentProcessId()) << 32 | GetCurrentThreadId()) + InterlockedIncrement(&count);
    return value * 0xBF58476D1CE4E5B9ull ^ (value >> 31);
}

// A name beside `path` for a file of this process's own: `path` + `kind` + 16 hex digits.
std::string UnpredictableName(const std::string& path, const char* kind) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(Unpredictable()));
    return path + kind + digits;
}

// A new file of this process's own beside `path`, opened to write: created only where no file
// (nor a link, which is never followed) stands, under a name no one can plant in advance, with
// another name tried on a collision. Throws PanelError naming `path`.
HANDLE CreateTemporary(const std::string& path, std::string& name, DWORD access = GENERIC_WRITE) {
    for (int tries = 0;; ++tries) {
        name = UnpredictableName(path, ".tmp");
        HANDLE file = CreateFileA(name.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD error = GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || tries == 100)
            throw PanelError(path + ": " + FileProblemWords(error));
    }
}

// The file `path` leads to, through any symbolic links on the way; `path` itself when it names
// no file, or the system cannot say (Windows XP, which has no links to files).
std::string ThroughLinks(const std::string& path) {
    using FinalPath = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
    static const FinalPath final = reinterpret_cast<FinalPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!final) return path;
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    wchar_t wide[MAX_PATH * 2];
    const DWORD length = final(file, wide, MAX_PATH * 2, 0);
    CloseHandle(file);
    if (length == 0 || length >= MAX_PATH * 2) return path;
    std::wstring target(wide, length);
    if (target.rfind(L"\\\\?\\UNC\\", 0) == 0) target = L"\\" + target.substr(7);
    else if (target.rfind(L"\\\\?\\", 0) == 0) target = target.substr(4);
    char narrow[MAX_PATH * 2];
    if (!WideCharToMultiByte(CP_ACP, 0, target.c_str(), -1, narrow, sizeof narrow, nullptr, nullptr)) return path;
    // The same file by its own name: nothing to go through.
    char full[MAX_PATH * 2];
    const DWORD fullLength = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (fullLength > 0 && fullLength < sizeof full && lstrcmpiA(full, narrow) == 0) return path;
    return narrow;
}

// Writes all of `bytes` into `file` and closes it; the problem in the usual words, or empty.
std::string WriteAndClose(HANDLE file, std::string_view bytes) {
    DWORD written = 0;
    // A short write counts as a failure too, even when WriteFile itself reports success.
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // The reason is fetched before CloseHandle, which may overwrite the thread's last error.
    const std::string why = ok ? "" : LastProblem();
    CloseHandle(file);
    return why;
}

// Writes `bytes` to a temporary file of `path`'s and returns that file's name; throws on failure.
std::string WriteTemporary(const std::string& path, std::string_view bytes) {
    std::string temporary;
    HANDLE file = CreateTemporary(path, temporary);
    if (const std::string why = WriteAndClose(file, bytes); !why.empty()) {
        DeleteFileA(temporary.c_str());
        throw PanelError(path + ": " + why);
    }
    return temporary;
}

// A target that is a device (/dev/null, NUL) is written into as it is: renaming a file over it
// would replace the device.
bool IsDevice(const std::string& path) {
    // OPEN_EXISTING makes this a probe that neither creates nor empties the target. A target that
    // cannot be opened is reported as no device, which leaves the caller's later steps to find the
    // reason.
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
    // Goes to the std::error_code overload, so the wording is kept in one place.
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
    // Codes without a wording of their own keep their number: 1117 gives "Input/output error
    // (Windows error 1117)".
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
    // The folder takes a new file: make a temporary file, then remove it again.
    std::string temporary;
    HANDLE file = CreateTemporary(ThroughLinks(path), temporary);
    CloseHandle(file);
    DeleteFileA(temporary.c_str());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) { WriteFilesAtomically({{path, bytes}}); }

void WriteFilesAtomically(const std::vector<std::pair<std::string, std::string_view>>& files) {
    // The temporary object lives to the end of the statement, so its destructor also cleans up
    // when commit() throws.
    StagedFiles(files).commit();
}

StagedFiles::StagedFiles(const std::vector<std::pair<std::string, std::string_view>>& files) : files_(files) {
    try {
        for (auto& [path, bytes] : files_) {
            if (path.empty()) throw PanelError("(empty path): no output file named");
            // An output that is a link is written through: the file it leads to is replaced.
            path = ThroughLinks(path);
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

// Renames come before device writes: bytes sent to a device cannot be taken back, so a failed
// rename throws before any are sent.
void StagedFiles::commit() {
    for (size_t i = 0; i < files_.size(); ++i) {
        if (temporaries_[i].empty()) continue;
        // The temporary file lies in the target's folder, so this is a rename and not a copy of
        // the bytes.
        if (!MoveFileExA(temporaries_[i].c_str(), files_[i].first.c_str(), MOVEFILE_REPLACE_EXISTING))
            throw PanelError(files_[i].first + ": " + LastProblem());  // the rest are removed
        // Nothing is left under the temporary name, so the destructor must pass over this entry.
        temporaries_[i].clear();
    }
    for (size_t i = 0; i < files_.size(); ++i)
        if (IsDevice(files_[i].first)) WriteDevice(files_[i].first, files_[i].second);
    temporaries_.clear();
}

namespace {

// The file behind `file` from its first byte, read while its size and time stand still: a write
// made in the middle of a read is read again.
std::string ReadHeld(HANDLE file, const std::string& path) {
    for (;;) {
        BY_HANDLE_FILE_INFORMATION before, after;
        if (!GetFileInformationByHandle(file, &before)) throw PanelError(path + ": " + LastProblem());
        std::string bytes;
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
        if (!GetFileInformationByHandle(file, &after)) throw PanelError(path + ": " + LastProblem());
        if (before.nFileSizeLow == after.nFileSizeLow && before.nFileSizeHigh == after.nFileSizeHigh &&
            before.ftLastWriteTime.dwLowDateTime == after.ftLastWriteTime.dwLowDateTime &&
            before.ftLastWriteTime.dwHighDateTime == after.ftLastWriteTime.dwHighDateTime && bytes.size() == after.nFileSizeLow)
            return bytes;
    }
}

// Whether `path` names the file behind `file` (the same volume and index).
bool SameFile(HANDLE file, const std::string& path) {
    HANDLE other = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(other, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

// The file behind `file` renamed to `name` (which no file has) through that handle: a rename by
// name would open the file again, which the handle's own right to delete it stands against.
// NtSetInformationFile, there since Windows NT, where SetFileInformationByHandle came with Vista.
bool RenameHeld(HANDLE file, const std::string& name) {
    struct IoStatus {
        void* status;
        ULONG_PTR information;
    };
    struct RenameInformation {
        BOOLEAN replaceIfExists;
        HANDLE rootDirectory;
        ULONG fileNameLength;
        WCHAR fileName[1];
    };
    using SetInformation = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    constexpr int FileRenameInformation = 10;
    const auto set = reinterpret_cast<SetInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtSetInformationFile")));
    if (!set) return false;
    wchar_t wide[MAX_PATH * 2];
    if (MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, MAX_PATH * 2) == 0) return false;
    wchar_t absolute[MAX_PATH * 2];
    const DWORD length = GetFullPathNameW(wide, MAX_PATH * 2, absolute, nullptr);
    if (length == 0 || length >= MAX_PATH * 2) return false;
    // The NT name: \??\C:\... for a drive, \??\UNC\server\... for a share.
    std::wstring nt = absolute[0] == L'\\' && absolute[1] == L'\\' ? L"\\??\\UNC" + std::wstring(absolute + 1)
                                                                    : L"\\??\\" + std::wstring(absolute);
    std::string buffer(sizeof(RenameInformation) + nt.size() * sizeof(wchar_t), '\0');
    auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
    info->replaceIfExists = FALSE;
    info->rootDirectory = nullptr;
    info->fileNameLength = static_cast<ULONG>(nt.size() * sizeof(wchar_t));
    std::memcpy(info->fileName, nt.data(), nt.size() * sizeof(wchar_t));
    IoStatus io{};
    const LONG status = set(file, &io, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
    if (status >= 0) return true;
    // The usual words for the usual refusals.
    SetLastError(static_cast<ULONG>(status) == 0xC0000035 ? ERROR_ALREADY_EXISTS
                 : static_cast<ULONG>(status) == 0xC0000043 ? ERROR_SHARING_VIOLATION
                                                             : ERROR_ACCESS_DENIED);
    return false;
}

std::string ReadNamed(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + LastProblem());
    std::string bytes = ReadHeld(file, path);
    CloseHandle(file);
    return bytes;
}

// `bytes` made the whole of the file behind `file`; throws on failure.
void Rewrite(HANDLE file, const std::string& path, std::string_view bytes) {
    DWORD written = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written != bytes.size() ||
        !SetEndOfFile(file))
        throw PanelError(path + ": " + LastProblem());
}

}  // namespace

Replacement ReplaceHeldFile(const std::string& path, const ContentFor& contentFor, const std::string& keepAs) {
    // A file that is a link is written through: its target is the file replaced, the link stays.
    if (const std::string target = ThroughLinks(path); target != path) return ReplaceHeldFile(target, contentFor, keepAs);
    Replacement outcome;
    // Held with the right to take it aside: no program of this system can open it to write (or
    // rename over it) from now on; one writing it now makes the open fail, and its write is let
    // finish first.
    HANDLE held = INVALID_HANDLE_VALUE;
    for (int tries = 0; held == INVALID_HANDLE_VALUE; ++tries) {
        held = CreateFileA(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (held != INVALID_HANDLE_VALUE) break;
        if (GetLastError() != ERROR_SHARING_VIOLATION || tries == 10000) throw PanelError(path + ": " + LastProblem());
        Sleep(1);
    }
    struct Held {
        HANDLE file, temporary = INVALID_HANDLE_VALUE;
        std::string temporaryName;
        ~Held() {
            CloseHandle(file);
            if (temporary != INVALID_HANDLE_VALUE) CloseHandle(temporary), DeleteFileA(temporaryName.c_str());
        }
    } hold{held};
    // The temporary file is held too, to be renamed into place by its handle: a rename by handle
    // takes no new open, so the instant the path stands empty is as short as it can be.
    hold.temporary = CreateTemporary(path, hold.temporaryName, GENERIC_WRITE | DELETE);
    // The last instant: still the same file at the path, still the same bytes (a program outside
    // this system may write it all the same), then taken aside by the handle.
    for (;;) {
        outcome.read = ReadHeld(held, path);
        Rewrite(hold.temporary, path, contentFor(outcome.read, {}));
        if (SameFile(held, path) && ReadHeld(held, path) == outcome.read) break;
        if (!SameFile(held, path)) {
            // Renamed over from outside: the new file is held instead.
            HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                       nullptr);
            if (other == INVALID_HANDLE_VALUE) throw PanelError(path + ": " + LastProblem());
            CloseHandle(held);
            held = hold.file = other;
        }
    }
    const std::string aside = keepAs.empty() ? UnpredictableName(path, ".old") : keepAs;
    if (!RenameHeld(held, aside)) throw PanelError(path + ": " + LastProblem());
    // Nothing stands at the path until the new bytes do, and nothing is replaced: a file made
    // there in that instant is held (once whoever made it has closed it), so that no more comes
    // in, the new bytes are made again with it, and it is taken aside in its turn. Bytes put in
    // place without it, standing even for an instant, could be read by an editor and written
    // back without it.
    std::vector<std::string> madeAside;
    try {
        for (int tries = 0; !RenameHeld(hold.temporary, path); ++tries) {
            DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS || tries == 10000) throw PanelError(path + ": " + FileProblemWords(error));
            HANDLE made = CreateFileA(path.c_str(), GENERIC_READ | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
            if (made == INVALID_HANDLE_VALUE) {
                error = GetLastError();
                if (error != ERROR_SHARING_VIOLATION && error != ERROR_FILE_NOT_FOUND)
                    throw PanelError(path + ": " + FileProblemWords(error));
                Sleep(error == ERROR_SHARING_VIOLATION ? 1 : 0);  // still being written, or gone again
                continue;
            }
            struct Closer {
                HANDLE h;
                ~Closer() { CloseHandle(h); }
            } closer{made};
            outcome.takenIn.push_back({ReadHeld(made, path), true});
            Rewrite(hold.temporary, path, contentFor(outcome.read, outcome.takenIn));
            const std::string name = UnpredictableName(path, ".new");
            if (!RenameHeld(made, name)) throw PanelError(path + ": " + LastProblem());
            madeAside.push_back(name);
        }
    } catch (...) {
        // The new bytes cannot take the name: the file taken aside goes back, and the files made
        // meanwhile stay beside it.
        MoveFileExA(aside.c_str(), path.c_str(), 0);
        throw;
    }
    CloseHandle(hold.temporary);  // the file at the path is open to all again
    hold.temporary = INVALID_HANDLE_VALUE;
    for (const std::string& name : madeAside) DeleteFileA(name.c_str());
    // What a program outside this system, which no hold stands against, wrote in the last
    // instant is handed back: its file renamed over the path went aside instead of the one held,
    // and a write through a handle opened before the file went aside landed there.
    if (!SameFile(held, aside)) outcome.missed.push_back({ReadNamed(aside), false});
    if (std::string late = ReadHeld(held, path); late != outcome.read) outcome.missed.push_back({std::move(late), false});
    if (keepAs.empty()) DeleteFileA(aside.c_str());
    else outcome.kept = true;
    return outcome;
}

}  // namespace panel::files
