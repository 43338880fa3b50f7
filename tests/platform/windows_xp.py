#!/usr/bin/python3
"""windows_xp.py - does panelsim.exe start on Windows XP, as the pilots' README says it does?

Usage: windows_xp.py PANELSIM.EXE

Reads the file on the host (never runs it) and prints one line per problem:
  - a PE OS or subsystem version other than 5.1, Windows XP: the header states the oldest
    Windows the program runs on (an older number promises what the imports cannot keep, a newer
    one makes XP's loader refuse it);
  - an import that Windows XP's own DLLs do not export: a routine of a later Windows (the
    loader then refuses to start the program), or a DLL outside the few it needs.
Before that it runs the checks on a table of made-up headers and imports that they must refuse
or pass, so that a checker that lets everything through fails too.
Exit status 0 when the program is fine, 1 when a problem was found, 2 on a bad argument.

The lists name what panelsim.exe imports today, each checked against the Windows release that
brought it. A new import fails here until it has been checked and added: a routine Windows XP
lacks is looked up at run time instead (GetProcAddress), with a way to do without it.
"""
import sys

import pefile

XP = (5, 1)

# Per DLL (lower case), the routines of Windows XP (SP3 or earlier) that panelsim.exe imports.
XP_EXPORTS = {
    "kernel32.dll": """
        AddVectoredExceptionHandler AssignProcessToJobObject CloseHandle CreateDirectoryA
        CreateEventA CreateFileA CreateFileMappingA CreateFileW CreateHardLinkW
        CreateIoCompletionPort CreateJobObjectA CreatePipe CreateProcessA CreateSemaphoreA
        CreateWaitableTimerA DeleteCriticalSection DeleteFileA DeleteFileW DuplicateHandle
        EnterCriticalSection ExitProcess FileTimeToSystemTime FindClose FindFirstFileA
        FindFirstVolumeW FindNextFileA FindNextVolumeW FindVolumeClose FlushFileBuffers
        FormatMessageA FormatMessageW FreeLibrary GetCurrentProcess GetCurrentProcessId
        GetCurrentThread GetCurrentThreadId GetDiskFreeSpaceExW GetEnvironmentVariableA
        GetExitCodeProcess GetFileAttributesA GetFileAttributesExA GetFileAttributesW
        GetFileInformationByHandle GetFileSizeEx GetFileType GetFullPathNameA GetFullPathNameW
        GetHandleInformation GetLastError GetModuleFileNameA GetModuleHandleA GetModuleHandleExA
        GetModuleHandleW GetProcAddress GetProcessAffinityMask GetProcessTimes
        GetQueuedCompletionStatus GetStartupInfoA GetSystemTimeAdjustment GetSystemTimeAsFileTime
        GetTempPathA GetTempPathW GetThreadContext GetThreadPriority GetThreadTimes GetTickCount
        GetVolumeInformationW InitializeCriticalSection InitializeCriticalSectionAndSpinCount
        IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection LoadLibraryA LoadLibraryExA
        LoadLibraryW LocalFree MapViewOfFile MoveFileExA MoveFileExW MultiByteToWideChar
        OpenProcess OutputDebugStringA PostQueuedCompletionStatus QueryPerformanceCounter
        QueryPerformanceFrequency RaiseException ReadFile ReleaseSemaphore RemoveDirectoryA
        RemoveDirectoryW RemoveVectoredExceptionHandler ResetEvent ResumeThread
        SetConsoleCtrlHandler SetEndOfFile SetErrorMode SetEvent SetFilePointer
        SetHandleInformation SetInformationJobObject SetLastError SetProcessAffinityMask
        SetSystemTime SetThreadContext SetThreadPriority SetUnhandledExceptionFilter
        SetWaitableTimer Sleep SuspendThread TerminateProcess TlsAlloc TlsFree TlsGetValue
        TlsSetValue TryEnterCriticalSection UnmapViewOfFile VerSetConditionMask VerifyVersionInfoA
        VirtualProtect VirtualQuery WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte
        WriteFile lstrcmpiA
    """,
    # XP's own C run-time (msvcrt.dll 7.0), not a compiler's redistributable one.
    "msvcrt.dll": """
        __getmainargs __initenv __mb_cur_max __p__acmdln __p__commode __p__fmode __set_app_type
        __setusermatherr _aligned_free _aligned_malloc _amsg_exit _beginthreadex _cexit _close
        _endthreadex _errno _exit _fdopen _filelengthi64 _fileno _findclose _fstat64
        _get_osfhandle _hypot _initterm _iob _isatty _lock _lseeki64 _onexit _read _setjmp3
        _setmode _strdup _telli64 _ultoa _unlock _wchdir _wchmod _wfindfirst _wfindnext _wfopen
        _wfullpath _wgetcwd _wmkdir _wopen _write _wstat64 _wutime abort atoi calloc exit fclose
        fflush fgetpos fopen fprintf fputc fputs fread free fsetpos fwrite getc getwc isalnum
        isalpha islower isspace isupper iswctype localeconv log10 longjmp malloc memchr memcmp
        memcpy memmove memset printf putc putwc realloc setlocale setvbuf signal strchr strcmp
        strcoll strerror strftime strlen strncmp strncpy strrchr strtol strtoul strxfrm tolower
        towlower towupper ungetc ungetwc vfprintf wcscat wcscmp wcscoll wcscpy wcsftime wcslen
        wcsxfrm
    """,
    "ws2_32.dll": """
        WSACleanup WSAGetLastError WSARecv WSASend WSASetLastError WSASocketW WSAStartup
        WSAStringToAddressA bind closesocket getsockname htonl htons ioctlsocket listen ntohl
        ntohs recv select setsockopt shutdown socket
    """,
    "mswsock.dll": "AcceptEx GetAcceptExSockaddrs",
}
XP_EXPORTS = {dll: frozenset(names.split()) for dll, names in XP_EXPORTS.items()}

# Routines a Windows program reaches for that came with Vista or later, named so that the
# message says why rather than only that the routine is not listed.
LATER = frozenset("""
    GetTickCount64 CancelIoEx InitializeProcThreadAttributeList UpdateProcThreadAttribute
    DeleteProcThreadAttributeList GetFinalPathNameByHandleA GetFinalPathNameByHandleW
    CreateSymbolicLinkA CreateSymbolicLinkW GetFileInformationByHandleEx SetFileInformationByHandle
    InitOnceExecuteOnce InitializeSRWLock AcquireSRWLockExclusive InitializeConditionVariable
    SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
    GetQueuedCompletionStatusEx CreateEventExA CreateEventExW GetSystemTimePreciseAsFileTime
    SetFileCompletionNotificationModes inet_pton inet_ntop WSAPoll
""".split())


def version_problems(os_version, subsystem_version):
    problems = []
    for what, version in (("OS version", os_version), ("subsystem version", subsystem_version)):
        if version != XP:
            problems.append("%s %d.%d, not 5.1 (Windows XP)" % ((what,) + version))
    return problems


def import_problems(imports):
    """imports: (dll, routine) pairs, routine a name or '#ordinal'. Returns problem texts."""
    problems = []
    for dll, routine in imports:
        exports = XP_EXPORTS.get(dll.lower())
        if exports is None:
            problems.append(f"imports {dll}!{routine}: a DLL panelsim.exe is not known to need on Windows XP")
        elif routine in LATER:
            problems.append(f"imports {dll}!{routine}: a routine of Windows Vista or later, not of XP")
        elif routine not in exports:
            problems.append(f"imports {dll}!{routine}: not a routine of Windows XP's {dll} known here")
    return problems


def pe_imports(pe):
    pairs = []
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode("latin-1")
        pairs += [(dll, imp.name.decode("latin-1") if imp.name else f"#{imp.ordinal}") for imp in entry.imports]
    return pairs


# The checks themselves, on made-up input: (what, OS version, subsystem version, imports,
# the number of problems to find).
CASES = [
    ("XP's own routines", XP, XP, [("KERNEL32.dll", "GetTickCount"), ("msvcrt.dll", "malloc")], 0),
    ("the DLL named in any case", XP, XP, [("kernel32.DLL", "CloseHandle"), ("WS2_32.dll", "bind")], 0),
    ("Vista's tick count and cancel", XP, XP, [("KERNEL32.dll", "GetTickCount64"), ("KERNEL32.dll", "CancelIoEx")], 2),
    ("Vista's handle list", XP, XP, [("KERNEL32.dll", "InitializeProcThreadAttributeList")], 1),
    ("a routine nobody checked", XP, XP, [("KERNEL32.dll", "SomethingNew")], 1),
    ("an ordinal", XP, XP, [("WS2_32.dll", "#23")], 1),
    ("a compiler's run-time DLL", XP, XP, [("libstdc++-6.dll", "_ZSt4cout")], 1),
    ("Windows 95's header", (4, 0), (4, 0), [], 2),
    ("Vista's header", (6, 0), (6, 0), [], 2),
    ("a subsystem alone of another Windows", XP, (5, 2), [], 1),
]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    failed = False
    for what, os_version, subsystem, imports, expected in CASES:
        found = version_problems(os_version, subsystem) + import_problems(imports)
        if len(found) != expected:
            print(f"checker: {what}: {len(found)} problems found, {expected} expected: {found}")
            failed = True
    pe = pefile.PE(argv[1], fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    opt = pe.OPTIONAL_HEADER
    problems = version_problems((opt.MajorOperatingSystemVersion, opt.MinorOperatingSystemVersion),
                                (opt.MajorSubsystemVersion, opt.MinorSubsystemVersion))
    problems += import_problems(pe_imports(pe))
    for problem in problems:
        print(f"{argv[1]}: {problem}")
    if not failed and not problems:
        print(f"{argv[1]}: starts on Windows XP ({len(pe_imports(pe))} imports)")
    return 1 if failed or problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
