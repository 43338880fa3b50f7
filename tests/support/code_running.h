// code_running.h - the processes a program started, and whether one is running a given module's
// code, for tests that must know a routine is under way (a hung one, say) without guessing from
// the time passed.
#pragma once

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

// Whether `process`'s thread `threadId` is running code of the module file named `module`.
inline bool RunsIn(HANDLE process, DWORD threadId, const char* module) {
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, threadId);
    if (!thread) return false;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    bool got = false;
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        got = GetThreadContext(thread, &context);
        ResumeThread(thread);
    }
    CloseHandle(thread);
    MEMORY_BASIC_INFORMATION region{};
    char path[MAX_PATH] = "";
    if (!got || !VirtualQueryEx(process, reinterpret_cast<void*>(context.Eip), &region, sizeof region) ||
        region.Type != MEM_IMAGE ||
        !K32GetModuleFileNameExA(process, static_cast<HMODULE>(region.AllocationBase), path, sizeof path))
        return false;
    return std::string(path).find(module) != std::string::npos;
}

// Whether any thread of process `id` runs code of `module`.
inline bool AnyThreadRunsIn(HANDLE process, DWORD id, const char* module) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Thread32First(snapshot, &entry); more && !found; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == id) found = RunsIn(process, entry.th32ThreadID, module);
    CloseHandle(snapshot);
    return found;
}

// The processes `parent` started: a viewer's gauge workers, say.
inline std::vector<DWORD> ChildrenOf(DWORD parent) {
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parent) children.push_back(entry.th32ProcessID);
    CloseHandle(snapshot);
    return children;
}

// The one of `parent`'s processes with a thread running code of `module`, or 0.
inline DWORD ChildRunningIn(DWORD parent, const char* module) {
    for (DWORD id : ChildrenOf(parent)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
        if (!process) continue;
        const bool runs = AnyThreadRunsIn(process, id, module);
        CloseHandle(process);
        if (runs) return id;
    }
    return 0;
}

// Ends process `id` from outside, as a user or the system might, once it has ended.
inline void EndProcess(DWORD id) {
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
        TerminateProcess(process, 9);
        WaitForSingleObject(process, 60000);
        CloseHandle(process);
    }
}
