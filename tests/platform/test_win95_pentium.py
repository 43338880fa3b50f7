#!/usr/bin/python3
"""Tests of win95_pentium.py on inputs it must refuse: code bytes a Pentium lacks, imports that
Windows 95 cannot resolve, and copies of a built module with bad headers or a fake import.

Usage: test_win95_pentium.py MODULE.gau [unittest options]
"""
import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pefile  # noqa: E402
import win95_pentium as w  # noqa: E402

MODULE = None

# A Pentium has each of these; together they cover the opcode space the table leaves open.
PENTIUM_CODE = {
    "x87 load, store, compare": bytes.fromhex("dd400c d9e8 de d9 df e0 dd5c2418 da e9 d9c9"),
    "lea padding of the compiler": bytes.fromhex("8db42600000000 8db600000000 90 6690"),
    "486/Pentium 0F opcodes": bytes.fromhex("0fc8 0fa2 0f31 0fc708 0fb6c0 0f94c0 0fafc1 0fbcc1"),
    "near jcc, ud2, pause": bytes.fromhex("0f8400000000 0f0b f390"),
    "les with a memory operand": bytes.fromhex("c400"),
    "stdcall return": bytes.fromhex("c20400 c3"),
}

# Each lacks on a plain Pentium: cmov and the P6 x87 additions, MMX, SSE*, VEX, long nops,
# cpuid-gated bit instructions, fast system calls.
NOT_PENTIUM_CODE = {
    "cmove": "0f44c3",
    "fcmovb": "dac1",
    "fcmovnbe": "dbd1",
    "fcomi": "dbf1",
    "fucomi": "dbe9",
    "fcomip": "dff1",
    "fucomip": "dfe9",
    "emms": "0f77",
    "movq mm0": "0f6fc1",
    "movaps xmm": "0f28c1",
    "movdqa xmm (sse2)": "660f6fc1",
    "addsd (sse2)": "f20f58c1",
    "cvttsd2si (sse2)": "f20f2cc0",
    "nopl": "0f1f4000",
    "nopw": "660f1f440000",
    "prefetchnta": "0f1800",
    "popcnt": "f30fb8c1",
    "lzcnt": "f30fbdc1",
    "tzcnt": "f30fbcc1",
    "movbe": "0f38f001",
    "vaddps (vex)": "c5f858c1",
    "sysenter": "0f34",
    "rdtscp": "0f01f9",
    "rdpmc": "0f33",
    "fxsave": "0fae00",
    "fisttpll": "dd08",
}


class CodeTest(unittest.TestCase):
    def test_pentium_code_passes(self):
        for name, code in PENTIUM_CODE.items():
            with self.subTest(name):
                self.assertEqual(w.code_problems(code), [])

    def test_each_newer_instruction_is_found_where_it_stands(self):
        lead = PENTIUM_CODE["lea padding of the compiler"]
        for name, hexcode in NOT_PENTIUM_CODE.items():
            with self.subTest(name):
                problems = w.code_problems(lead + bytes.fromhex(hexcode) + b"\xc3", vma=0x1000)
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith("0x%08x:" % (0x1000 + len(lead))), problems)


class ImportTest(unittest.TestCase):
    def test_verdicts(self):
        cases = [
            ([], 0),
            ([("KERNEL32.dll", "GetTickCount"), ("kernel32.dll", "LoadLibraryA")], 0),
            ([("KERNEL32.dll", "GetTickCount64")], 1),
            ([("KERNEL32.dll", "IsDebuggerPresent")], 1),               # Windows 98 on
            ([("KERNEL32.dll", "InitializeCriticalSectionAndSpinCount")], 1),
            ([("KERNEL32.dll", "CreateFileW")], 1),                     # a stub on Windows 95
            ([("msvcrt.dll", "printf")], 1),
            ([("libgcc_s_dw2-1.dll", "__udivdi3")], 1),
            ([("libwinpthread-1.dll", "pthread_mutex_lock")], 1),
            ([("USER32.dll", "MessageBoxA")], 1),
            ([("KERNEL32.dll", "Sleep"), ("libstdc++-6.dll", "#12")], 1),
        ]
        for imports, expected in cases:
            with self.subTest(imports):
                self.assertEqual(len(w.import_problems(imports)), expected)


def add_import(data, dll, routine):
    """A copy of a built module's bytes whose empty import directory names dll!routine, written
    into the slack of its .idata section."""
    pe = pefile.PE(data=bytes(data))
    idata = next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".idata")
    rva, raw = idata.VirtualAddress, idata.PointerToRawData
    ilt, iat, hint_name, dll_name = rva + 40, rva + 48, rva + 56, rva + 56 + 2 + len(routine) + 1
    blob = struct.pack("<5I", ilt, 0, 0, dll_name, iat) + bytes(20)
    blob += struct.pack("<2I", hint_name, 0) * 2
    blob += struct.pack("<H", 0) + routine.encode() + b"\0" + dll.encode() + b"\0"
    assert len(blob) <= idata.SizeOfRawData
    out = bytearray(data)
    out[raw:raw + len(blob)] = blob
    pe.close()
    pe = pefile.PE(data=bytes(out))
    next(s for s in pe.sections if s.Name.rstrip(b"\0") == b".idata").Misc_VirtualSize = len(blob)
    pe.OPTIONAL_HEADER.DATA_DIRECTORY[1].Size = 40
    return pe.write()


class ModuleFileTest(unittest.TestCase):
    def setUp(self):
        with open(MODULE, "rb") as f:
            self.data = f.read()
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def problems_of(self, data):
        path = os.path.join(self.dir, "Mutated.gau")
        with open(path, "wb") as f:
            f.write(data)
        return w.module_problems(path)

    def test_built_module_passes(self):
        self.assertEqual(self.problems_of(self.data), [])

    def test_header_faults(self):
        def os5(pe): pe.OPTIONAL_HEADER.MajorOperatingSystemVersion = 5
        def os41(pe): pe.OPTIONAL_HEADER.MinorOperatingSystemVersion = 1
        def subsystem5(pe): pe.OPTIONAL_HEADER.MajorSubsystemVersion = 5
        def subsystem351(pe):
            pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion = 3, 51
        def tls(pe):
            pe.OPTIONAL_HEADER.DATA_DIRECTORY[9].VirtualAddress = 0x2000
            pe.OPTIONAL_HEADER.DATA_DIRECTORY[9].Size = 24
        for mutate, expected in [(os5, "OS version 5.0"), (os41, "OS version 4.1"),
                                 (subsystem5, "subsystem version 5.0"),
                                 (subsystem351, "subsystem version 3.51"),
                                 (tls, "TLS directory")]:
            with self.subTest(expected):
                pe = pefile.PE(data=self.data)
                mutate(pe)
                problems = self.problems_of(pe.write())
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(expected, problems[0])

    def test_fake_imports_are_read_from_the_file(self):
        for dll, routine, allowed in [("KERNEL32.dll", "GetTickCount", True),
                                      ("KERNEL32.dll", "GetTickCount64", False),
                                      ("msvcrt.dll", "malloc", False)]:
            with self.subTest(f"{dll}!{routine}"):
                data = add_import(self.data, dll, routine)
                self.assertEqual(w.pe_imports(pefile.PE(data=data)), [(dll, routine)])
                problems = self.problems_of(data)
                self.assertEqual(problems == [], allowed, problems)

    def test_cmov_patched_into_the_code_is_found(self):
        pe = pefile.PE(data=self.data)
        text = pe.sections[0]
        # The entry routine is `mov $1,%eax; ret $12`; turn its ret into cmove + ret.
        entry = pe.OPTIONAL_HEADER.AddressOfEntryPoint
        offset = text.PointerToRawData + entry - text.VirtualAddress
        data = bytearray(self.data)
        self.assertEqual(data[offset:offset + 5], bytes.fromhex("b801000000"))
        data[offset:offset + 5] = bytes.fromhex("0f44c0c3 90")
        problems = self.problems_of(bytes(data))
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("cmov", problems[0])


if __name__ == "__main__":
    MODULE = sys.argv.pop(1)
    unittest.main()
