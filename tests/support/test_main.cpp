// test_main.cpp - every test program's main: GoogleTest's, with GoogleTest's own thread started
// and running before the first case.
//
// On Windows, GoogleTest starts a thread the first time a thread uses one of its thread-locals (a
// SCOPED_TRACE, a skip, a failure), to see that thread end. Started as a short case ends, it may
// still be starting when the program ends; Wine then sends it the signal that ends a thread
// before it can take one, and the whole program dies of SIGSEGV after its cases passed. Any
// program that ends while a thread it started is still starting does (a thread-creating
// `main` that returns at once shows it, a few times in a thousand runs on a busy machine).
//
// So the main thread's watcher is started here, and the cases run once it has run this
// program's thread-attach callback, which a thread runs only when it is fully started. The
// tests' own threads are joined before their case ends.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

namespace {

HANDLE threadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);

void NTAPI OnThreadStart(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_ATTACH) SetEvent(threadStarted);
}

// Threads of this process other than the calling one.
int OtherThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int others = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        others += entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId();
    CloseHandle(snapshot);
    return others;
}

}  // namespace

// Called by the system in each new thread, after it is started and before its routine.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK TestThreadStartCallback = OnThreadStart;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    { testing::ScopedTrace first("", 0, ""); }  // the main thread's first thread-local: its watcher starts
    if (OtherThreads() > 0) WaitForSingleObject(threadStarted, INFINITE);
    return RUN_ALL_TESTS();
}
