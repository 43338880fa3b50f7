#!/usr/bin/python3
"""win95_pentium.py - does a built gauge module load on Windows 95/98 and run on a plain Pentium?

Usage: win95_pentium.py MODULE.gau...

Reads each file on the host (never loads it) and prints one line per problem:
  - an import other than a KERNEL32 routine that retail Windows 95 exports, or any compiler
    run-time DLL (retail Windows 95 has no msvcrt.dll; MinGW's libgcc/libstdc++/winpthread DLLs
    are never installed on a pilot's machine). An empty import directory is fine.
  - PE OS or subsystem version other than 4.0 (the Windows 95 loader refuses later versions);
  - a TLS directory (Windows 9x does not run TLS callbacks or size TLS for a LoadLibrary'd DLL);
  - an instruction a Pentium (P5, no MMX) lacks, found by the opcode bytes of every instruction
    of every executable section, as objdump splits them: cmov/fcmov/fcomi, MMX, SSE*, VEX/EVEX,
    the 0F 18-1F hint space (long nops `nopl`/`nopw` included), popcnt/lzcnt/tzcnt/movbe and the
    like, sysenter/syscall, fxsave, fisttp, rdpmc, rdtscp.
Exit status 0 when every file is fine, 1 when any problem was found, 2 on a bad argument.

The checks are functions of bytes and lists so that tests can feed them bad input directly.
"""
import os
import re
import subprocess
import sys
import tempfile

import pefile

OBJDUMP = os.environ.get("OBJDUMP", "i686-w64-mingw32-objdump")

# KERNEL32 exports of retail Windows 95 that a module could plausibly need. Anything else (every
# routine added in 98, NT 4 or later, and all the W variants, which Windows 95 stubs out) fails.
WIN95_KERNEL32 = frozenset("""
    CloseHandle CompareStringA CreateEventA CreateFileA CreateMutexA CreateSemaphoreA
    CreateThread DeleteCriticalSection DisableThreadLibraryCalls DuplicateHandle
    EnterCriticalSection ExitProcess ExitThread FileTimeToSystemTime FindClose FindFirstFileA
    FindNextFileA FlushFileBuffers FreeEnvironmentStringsA FreeLibrary GetACP GetCPInfo
    GetCommandLineA GetCurrentDirectoryA GetCurrentProcess GetCurrentProcessId GetCurrentThread
    GetCurrentThreadId GetEnvironmentStrings GetEnvironmentVariableA GetExitCodeThread
    GetFileAttributesA GetFileSize GetFileType GetLastError GetLocalTime GetModuleFileNameA
    GetModuleHandleA GetOEMCP GetPrivateProfileIntA GetPrivateProfileStringA GetProcAddress
    GetProcessHeap GetStartupInfoA GetStdHandle GetStringTypeA GetSystemInfo GetSystemTime
    GetSystemTimeAsFileTime GetTempPathA GetThreadPriority GetTickCount GetTimeZoneInformation
    GetVersion GetVersionExA GetWindowsDirectoryA GlobalAlloc GlobalFree GlobalLock GlobalUnlock
    HeapAlloc HeapCreate HeapDestroy HeapFree HeapReAlloc HeapSize InitializeCriticalSection
    InterlockedDecrement InterlockedExchange InterlockedIncrement IsBadReadPtr IsBadWritePtr
    LCMapStringA LeaveCriticalSection LoadLibraryA LocalAlloc LocalFree MulDiv
    MultiByteToWideChar OutputDebugStringA QueryPerformanceCounter QueryPerformanceFrequency
    RaiseException ReadFile ReleaseMutex ReleaseSemaphore ResetEvent ResumeThread RtlUnwind
    SetEndOfFile SetEvent SetFilePointer SetHandleCount SetLastError SetThreadPriority
    SetUnhandledExceptionFilter Sleep SuspendThread TerminateProcess TlsAlloc TlsFree
    TlsGetValue TlsSetValue UnhandledExceptionFilter VirtualAlloc VirtualFree VirtualProtect
    VirtualQuery WaitForMultipleObjects WaitForSingleObject WideCharToMultiByte WriteFile
    lstrcatA lstrcmpA lstrcmpiA lstrcpyA lstrcpynA lstrlenA
""".split())

# DLLs of a compiler's run-time library, named separately so the message says why.
RUNTIME_DLL = re.compile(
    r"^(msvcrt|msvcr\d+|msvcp\d+|vcruntime\d+|ucrtbase|api-ms-win-crt-.*|libgcc_s_.*|"
    r"libstdc\+\+-\d+|libwinpthread-\d+|libssp-\d+|libgomp-\d+|libquadmath-\d+|crtdll)\.dll$",
    re.IGNORECASE)


def import_problems(imports):
    """imports: (dll, routine) pairs, routine a name or '#ordinal'. Returns problem texts."""
    problems = []
    for dll, routine in imports:
        if RUNTIME_DLL.match(dll):
            problems.append(f"imports {dll}!{routine}: a compiler run-time DLL, absent on Windows 95")
        elif dll.lower() != "kernel32.dll":
            problems.append(f"imports {dll}!{routine}: only KERNEL32 may be imported")
        elif routine not in WIN95_KERNEL32:
            problems.append(f"imports {dll}!{routine}: not a KERNEL32 routine of Windows 95")
    return problems


def header_problems(pe):
    """Version and TLS problems of a parsed pefile.PE."""
    problems = []
    opt = pe.OPTIONAL_HEADER
    os_version = (opt.MajorOperatingSystemVersion, opt.MinorOperatingSystemVersion)
    subsystem_version = (opt.MajorSubsystemVersion, opt.MinorSubsystemVersion)
    if os_version != (4, 0):
        problems.append("OS version %d.%d, not 4.0" % os_version)
    if subsystem_version != (4, 0):
        problems.append("subsystem version %d.%d, not 4.0" % subsystem_version)
    tls = opt.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]]
    if tls.VirtualAddress or tls.Size:
        problems.append(f"has a TLS directory at RVA {tls.VirtualAddress:#x}")
    if any(s.Name.rstrip(b"\0") == b".tls" for s in pe.sections):
        problems.append("has a .tls section")
    return problems


def pe_imports(pe):
    pairs = []
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode("latin-1")
        routines = [imp.name.decode("latin-1") if imp.name else f"#{imp.ordinal}"
                    for imp in entry.imports]
        pairs += [(dll, r) for r in routines] or [(dll, "(nothing)")]
    return pairs


# --- instructions ----------------------------------------------------------------------------

PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}

# Second bytes of the two-byte (0F xx) opcodes that a Pentium has. Everything else there came
# later: 0F 40-4F cmov, 0F 10-17/28-2F/50-7F/C2-C6/D0-FF MMX and SSE, 0F 18-1F hints and long
# nops, 0F 38/3A three-byte maps, 0F 05/07/34/35 fast system calls, 0F 0D-0F 3DNow!, 0F 33 rdpmc,
# 0F AE fxsave and fences, 0F B8 popcnt, 0F B9/FF ud1/ud0.
PENTIUM_0F = set(range(0x00, 0x04)) | {0x06, 0x08, 0x09, 0x0B} | set(range(0x20, 0x24)) \
    | {0x30, 0x31, 0x32} | set(range(0x80, 0xA3)) | set(range(0xA3, 0xA6)) \
    | {0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAF} | set(range(0xB0, 0xB8)) \
    | {0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC7} | set(range(0xC8, 0xD0))


def opcode_problem(insn):
    """Why the bytes of one instruction are not Pentium code, or None."""
    i = 0
    prefixes = set()
    while i < len(insn) and insn[i] in PREFIXES:
        prefixes.add(insn[i])
        i += 1
    op = insn[i:]
    if not op:
        return None  # a lone prefix; objdump prints the instruction it belongs to next
    b0 = op[0]
    b1 = op[1] if len(op) > 1 else None
    if b0 == 0x0F:
        if b1 is None:
            return "truncated two-byte opcode"
        if b1 not in PENTIUM_0F:
            return f"opcode 0F {b1:02X}"
        if b1 in (0xBC, 0xBD) and 0xF3 in prefixes:
            return "tzcnt/lzcnt (F3 0F %02X)" % b1
        if b1 == 0xC7 and len(op) > 2 and (op[2] >> 3) & 7 != 1:
            return "opcode 0F C7 /%d" % ((op[2] >> 3) & 7)
        if b1 == 0x01 and len(op) > 2 and op[2] >= 0xC0 and (op[2] >> 3) & 7 not in (4, 6):
            return "opcode 0F 01 %02X" % op[2]
        return None
    if b0 in (0xC4, 0xC5, 0x62) and b1 is not None and b1 >= 0xC0:
        return "VEX/EVEX-encoded instruction"
    if b1 is not None and 0xD8 <= b0 <= 0xDF:
        reg = (b1 >> 3) & 7
        if b0 in (0xDA, 0xDB) and 0xC0 <= b1 <= 0xDF:
            return "fcmov"
        if b0 in (0xDB, 0xDF) and 0xE8 <= b1 <= 0xF7:
            return "fcomi/fucomi"
        if b0 in (0xDB, 0xDD, 0xDF) and b1 < 0xC0 and reg == 1:
            return "fisttp"
    return None


LINE = re.compile(r"^\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$")


def disassemble(code, vma=0):
    """(address, bytes, text) for each instruction of raw 32-bit code, as objdump decodes it."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(code)
        f.flush()
        out = subprocess.run(
            [OBJDUMP, "-D", "-b", "binary", "-m", "i386", "--insn-width=16",
             f"--adjust-vma={vma:#x}", f.name],
            check=True, capture_output=True, text=True).stdout
    result = []
    for line in out.splitlines():
        m = LINE.match(line)
        if m:
            result.append((int(m.group(1), 16), bytes.fromhex(m.group(2)), m.group(3).strip()))
    return result


def code_problems(code, vma=0):
    problems = []
    pending = b""  # prefixes objdump printed on a line of their own
    for address, insn, text in disassemble(code, vma):
        reason = opcode_problem(pending + insn)
        pending = pending + insn if all(b in PREFIXES for b in insn) else b""
        # Bytes no processor decodes ("(bad)": the linker's constructor lists at the end of
        # .text are data) are not the question here; an MMX/SSE register is.
        if reason is None and re.search(r"%[xyz]?mm\d", text):
            reason = "MMX/SSE register"
        if reason:
            problems.append(f"{address:#010x}: {text} ({insn.hex(' ')}): not Pentium code: {reason}")
    return problems


def executable_sections(pe):
    for s in pe.sections:
        if s.Characteristics & (pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
                                | pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_CNT_CODE"]):
            size = min(s.Misc_VirtualSize or s.SizeOfRawData, s.SizeOfRawData)
            yield s, s.get_data()[:size]


def module_problems(path):
    pe = pefile.PE(path)
    problems = header_problems(pe) + import_problems(pe_imports(pe))
    for section, code in executable_sections(pe):
        problems += code_problems(code, pe.OPTIONAL_HEADER.ImageBase + section.VirtualAddress)
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__.splitlines()[2], file=sys.stderr)
        return 2
    failed = False
    for path in argv[1:]:
        name = os.path.basename(path)
        try:
            problems = module_problems(path)
        except (OSError, pefile.PEFormatError) as e:
            problems = [f"cannot read: {e}"]
        for p in problems:
            print(f"{name}: {p}")
        if problems:
            failed = True
        else:
            print(f"{name}: loads on Windows 95/98, runs on a plain Pentium")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
