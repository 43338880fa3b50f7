// output_file.cpp - write to a temporary file, then rename.
#include "output_file.h"

#include <windows.h>

#include <cstdio>

#include "panel_error.h"

namespace {

// Call this straight after the failing call, because another Windows call may replace the error
// code. System texts end in a full stop and a line break, which are stripped so the text can close
// a longer message.
std::string LastError() {
    const DWORD code = GetLastError();
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw PanelError("(empty path): cannot write: no output file named");
    // The process id keeps two processes writing the same target from sharing a temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw PanelError(path + ": cannot write: " + LastError());
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    // Taken before CloseHandle, which could overwrite the error code. The handle must be closed
    // before the rename or the delete, as it was opened without sharing.
    std::string why = ok ? "" : LastError();
    CloseHandle(file);
    // Success returns from the else branch; a failed write or a failed rename falls through to the
    // clean-up and the throw.
    if (ok && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) why = LastError();
    else if (ok) return;
    DeleteFileA(temporary.c_str());
    throw PanelError(path + ": cannot write: " + why);
}
