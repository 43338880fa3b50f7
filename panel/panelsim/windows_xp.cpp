// windows_xp.cpp - what lets panelsim.exe start on Windows XP, whose KERNEL32 lacks
// GetTickCount64 (it came with Vista).
//
// The panel's own code is compiled for XP (_WIN32_WINNT 0x0501, so the compiler refuses a later
// routine, and those it may use where present are looked up at run time); the thread library
// the compiler links statically was built for later Windows and imports GetTickCount64 to time
// its waits. This file defines that import's address itself, so the linker takes it instead of
// KERNEL32's: GetTickCount64 where Windows has it, else milliseconds from the performance counter,
// which XP has and which, unlike GetTickCount, does not wrap after 49 days. It must be linked
// into panelsim.exe as an object of its own (not through a library, whose members the linker
// looks at before it knows the thread library needs the import).
#include <windows.h>

namespace {

ULONGLONG WINAPI CounterMilliseconds() {
    LARGE_INTEGER count, frequency;
    if (!QueryPerformanceCounter(&count) || !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return GetTickCount();
    const ULONGLONG ticks = count.QuadPart, perSecond = frequency.QuadPart;
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

using TickCount64 = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI FirstTickCount64();
TickCount64 Chosen = FirstTickCount64;

// The first call chooses; a race of two first calls chooses the same.
ULONGLONG WINAPI FirstTickCount64() {
    TickCount64 own = reinterpret_cast<TickCount64>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
    Chosen = own ? own : CounterMilliseconds;
    return Chosen();
}

ULONGLONG WINAPI AnyTickCount64() { return Chosen(); }

}  // namespace

// The import's address slot, as the import library would define it (i686: stdcall, no arguments).
extern "C" TickCount64 const ImportedTickCount64 asm("__imp__GetTickCount64@0") = AnyTickCount64;
