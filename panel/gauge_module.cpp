// gauge_module.cpp - the module loader.
#include "gauge_module.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "panel.h"
#include "panel_error.h"
#include "routine_in_flight.h"

namespace {

// Loads a gauge DLL and hands it to the panel, checking it in stages. DllFormatProblem reads the
// headers from disk before Windows maps the file; the constructor then finds the two exported
// tables and checks their pointers against the module's image before following them. Only after
// that does it attach the image to the panel, write the service table's address into the module's
// import entry and run moduleStart. The destructor runs moduleStop and then unloads.
constexpr size_t MaxGauges = 64;
// The closing entry counts towards the limit: with 64, index 63 is the last one looked at, so at
// most 63 entries can stand before it. The gauge list is bounded the same way.
constexpr size_t MaxImportEntries = 64;

template <typename T>
bool ReadAt(std::ifstream& in, std::streamoff at, T& out) {
    // False when fewer than sizeof out bytes are left, in which case `out` must not be used.
    in.seekg(at);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof out));
}

std::string WindowsMessage(DWORD code) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string message(text);
    // IGNORE_INSERTS leaves the placeholder in the system's text, so "%1 is not a valid Win32
    // application." becomes "this file is not a valid Win32 application (error 193)".
    if (size_t at = message.find("%1"); at != std::string::npos) message.replace(at, 2, "this file");
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message + " (error " + std::to_string(code) + ")";
}

// A loaded module's handle is its base address, where its headers are mapped. They are read as
// 32-bit ones, so DllFormatProblem must have accepted the file first.
ModuleImage ImageOf(HMODULE module) {
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return {reinterpret_cast<uintptr_t>(base), nt->OptionalHeader.SizeOfImage};
}

}  // namespace

std::string DllFormatProblem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be opened";
    IMAGE_DOS_HEADER dos;
    if (!ReadAt(in, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return "is not a Windows module (no MZ header)";
    // The field is signed, so zero and negative offsets are refused before they are used to seek;
    // the upper bound is 1 MiB.
    if (dos.e_lfanew <= 0 || dos.e_lfanew > (1 << 20)) return "is not a Windows module (bad PE header offset)";
    IMAGE_NT_HEADERS32 nt;
    if (!ReadAt(in, dos.e_lfanew, nt)) return "is truncated: its PE headers end early";
    if (nt.Signature != IMAGE_NT_SIGNATURE) return "is not a Windows module (no PE signature)";
    // Magic lies at the same offset in 32-bit and 64-bit headers, so reading the 32-bit layout is
    // enough to tell them apart.
    if (nt.FileHeader.Machine != IMAGE_FILE_MACHINE_I386 || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return "is not a 32-bit x86 module";
    if (!(nt.FileHeader.Characteristics & IMAGE_FILE_DLL)) return "is a program, not a DLL";
    return {};
}

GaugeModule::GaugeModule(const std::string& path, Panel& panel) : path_(path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw PanelError(path + ": no such file");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) throw PanelError(path + ": is a directory, not a module");
    if (std::string problem = DllFormatProblem(path); !problem.empty()) throw PanelError(path + ": " + problem);

    // Keeps Windows from showing an error box that would wait for a click; the former mode is put
    // back after the load.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    char fullPath[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof fullPath, fullPath, nullptr);
    // A length at or above the buffer size means the path did not fit. The altered search path
    // needs a full path and makes Windows look for the module's own DLLs in its folder.
    HMODULE module = length > 0 && length < sizeof fullPath
                         ? LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                         : nullptr;
    // Taken before SetErrorMode, which might change it.
    const DWORD error = GetLastError();
    SetErrorMode(previousMode);
    if (!module) throw PanelError(path + ": Windows could not load it: " + WindowsMessage(error));
    handle_ = module;
    image_ = ImageOf(module);

    // The destructor does not run for a constructor that throws, so the library is released here.
    auto fail = [&](const std::string& problem) {
        FreeLibrary(module);
        handle_ = nullptr;
        throw PanelError(path + ": " + problem);
    };

    linkage_ = reinterpret_cast<Linkage*>(GetProcAddress(module, "Linkage"));
    imports_ = reinterpret_cast<ImportTable*>(GetProcAddress(module, "ImportTable"));
    if (!linkage_ || !imports_)
        fail(std::string("is not a gauge module: it does not export ") +
             (!linkage_ && !imports_ ? "`Linkage` or `ImportTable`" : !linkage_ ? "`Linkage`" : "`ImportTable`"));
    // Covers only the fixed part before `gauges`; the list has no stated length, so its slots are
    // checked one by one below.
    if (!image_.contains(linkage_, offsetof(Linkage, gauges))) fail("`Linkage` lies outside the module");

    // The import list ends with an all-zero entry; find the one that asks for the service table.
    for (size_t i = 0;; ++i) {
        ImportEntry* entry = &imports_->entries[0] + i;
        // The bounds test comes before the entry is read, so a list without an end stops at the
        // image's edge or at the limit.
        if (i == MaxImportEntries || !image_.holds(entry)) fail("`ImportTable` is not ended by an all-zero entry");
        if (entry->tableId == 0 && entry->tableAddress == nullptr) break;
        // The first matching entry is kept, and the walk goes on to make sure that the list ends.
        if (entry->tableId == PanelServiceTableId && !serviceEntry_) serviceEntry_ = entry;
    }
    if (!serviceEntry_) fail("`ImportTable` has no entry with tableId 0x0F for the panel service table");

    for (size_t i = 0;; ++i) {
        GaugeRecord** slot = &linkage_->gauges[0] + i;
        if (i == MaxGauges || !image_.holds(slot)) fail("the `gauges` list of `Linkage` is not ended by null");
        if (!*slot) break;
        // The slot lying inside the image says nothing of where it points, so the record is
        // checked separately.
        if (!image_.holds(*slot)) fail("`Linkage` lists a gauge record outside the module");
        gauges_.push_back(*slot);
    }
    if (gauges_.empty()) fail("the `gauges` list of `Linkage` is empty: the module holds no gauge");
    // A routine's size is not known, so only its first byte is tested.
    for (ModuleRoutine routine : {linkage_->moduleStart, linkage_->moduleStop})
        if (!image_.contains(reinterpret_cast<const void*>(routine), 1))
            fail("the start or stop routine of `Linkage` lies outside the module");

    panel.attachModule(image_);
    // Must be filled in before moduleStart, which may already call the panel's services through
    // it.
    serviceEntry_->tableAddress = panel.serviceTable();
    EnterRoutine("moduleStart");
    linkage_->moduleStart();
}

GaugeModule::~GaugeModule() {
    if (!handle_) return;
    EnterRoutine("moduleStop");
    // Runs while the library is still mapped, because the routine's code is part of it.
    linkage_->moduleStop();
    FreeLibrary(static_cast<HMODULE>(handle_));
}
