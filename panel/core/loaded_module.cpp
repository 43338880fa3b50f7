// loaded_module.cpp - the module loader.
#include "core/loaded_module.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "check/module_check.h"
#include "core/routine_in_flight.h"
#include "files/file_reading.h"
#include "files/panel_error.h"
#include "files/paths.h"

namespace panel::core {

using files::PanelError;

namespace {

// Brings a module file into the process and finds in it what the panel needs: its image range,
// linkage, service entry and gauges. The constructor goes from the file's bytes to the mapped
// image to the exports, each step relying on the checks before it; a problem found after mapping
// goes through fail, which unloads and throws. Then start hands over the service table and runs
// the start routine, and the destructor runs the stop routine before unloading. The linkage, entry
// and gauge pointers point into the mapped image, so they must not be used after this object is
// gone.
constexpr size_t MaxGauges = 64;
constexpr size_t MaxImportEntries = 64;

// The checker's first finding that makes the module unsafe to load, under the path it was given.
std::string Refusal(const std::string& path, const check::ModuleCheckResult& check) {
    // The caller makes sure there is at least one refusal. The checker was given only the base
    // name, so a finding may begin with it; that is cut because the full path already leads the
    // message. For gauges/alt.dll, "alt.dll: bad header" becomes "gauges/alt.dll: could not load:
    // bad header".
    const std::string& first = check.refusals.front();
    const std::string prefix = files::BaseName(path) + ": ";
    std::string message = path + ": could not load: " + (first.rfind(prefix, 0) == 0 ? first.substr(prefix.size()) : first);
    if (check.refusals.size() > 1)
        message += " (and " + std::to_string(check.refusals.size() - 1) + " more; `panelsim check` lists them)";
    return message;
}

std::string WindowsMessage(DWORD code) {
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                   sizeof text, nullptr);
    std::string message(text);
    // Inserts are ignored above, so a %1 is still in the text. Error 193 then reads "this file is
    // not a valid Win32 application (error 193)".
    if (size_t at = message.find("%1"); at != std::string::npos) message.replace(at, 2, "this file");
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message + " (error " + std::to_string(code) + ")";
}

bool Readable(DWORD protect) {
    // PAGE_GUARD is a flag set beside the access bits, and touching such a page raises an
    // exception, so it rules the page out whatever else is set.
    if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    return protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                      PAGE_EXECUTE_WRITECOPY);
}

bool Writable(DWORD protect) {
    // Copy-on-write pages count as writable: a write gives this process its own copy of the page.
    return !(protect & PAGE_GUARD) &&
           (protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY));
}

// The image's range, and its pages as Windows mapped them. The headers were checked before the
// load, so they are read here as they stand.
ModuleImage ImageOf(HMODULE module) {
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    ModuleImage image{reinterpret_cast<uintptr_t>(base), nt->OptionalHeader.SizeOfImage};
    image.pagesNoted = true;
    for (uintptr_t at = image.base; at < image.base + image.size;) {
        MEMORY_BASIC_INFORMATION region;
        // One query covers a run of pages with the same state and protection, and the next starts
        // where that run ended. A failed or empty answer stops the loop, and the rest of the image
        // stays out of readablePages.
        if (VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == 0 || region.RegionSize == 0) break;
        const uintptr_t end = std::min<uintptr_t>(reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize,
                                                  image.base + image.size);
        if (region.State == MEM_COMMIT && Readable(region.Protect))
            image.readablePages.push_back({at, end, Writable(region.Protect)});
        at = end;
    }
    return image;
}

}  // namespace

LoadedModule::LoadedModule(const std::string& path) : path_(path) {
    // The file's bytes are checked before Windows' loader, which trusts them, ever sees them.
    const std::string bytes = files::ReadWholeFile(path);
    check::ModuleCheckResult check =
        check::CheckModuleBytes(files::BaseName(path), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!check.refusals.empty()) throw PanelError(Refusal(path, check));
    bitmaps_ = std::move(check.bitmaps);
    versionResource_ = std::move(check.versionResource);

    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    char fullPath[MAX_PATH];
    // LOAD_WITH_ALTERED_SEARCH_PATH needs an absolute path. A returned length of the buffer's size
    // or more means the path did not fit, and then fullPath is not used.
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof fullPath, fullPath, nullptr);
    HMODULE module = length > 0 && length < sizeof fullPath
                         ? LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES)
                         : nullptr;
    // Read before SetErrorMode is called again, since a later call may overwrite the last error.
    const DWORD error = GetLastError();
    SetErrorMode(previousMode);
    if (!module) throw PanelError(path + ": Windows could not load it: " + WindowsMessage(error));
    handle_ = module;
    image_ = ImageOf(module);

    // The destructor does not run for an object whose constructor throws, so the module has to be
    // unloaded here.
    auto fail = [&](const std::string& problem) {
        unload();
        throw PanelError(path + ": " + problem);
    };

    // The loader was told not to call the module's entry point (a module imports nothing, so
    // nothing else was skipped): it is called here, marked as the module's own routine, so that a
    // fault in it is known for the module's and not the loader's.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
        reinterpret_cast<const unsigned char*>(module) + reinterpret_cast<const IMAGE_DOS_HEADER*>(module)->e_lfanew);
    if (const DWORD entry = nt->OptionalHeader.AddressOfEntryPoint; entry != 0) {
        entry_ = reinterpret_cast<EntryPoint>(reinterpret_cast<uintptr_t>(module) + entry);
        if (!image_.contains(reinterpret_cast<const void*>(entry_), 1)) {
            entry_ = nullptr;
            fail("its entry point lies outside the module");
        }
        EnterRoutine("DllMain");
        if (!entry_(module, DLL_PROCESS_ATTACH, nullptr)) {
            // Cleared so that unload does not send a detach to a module that never attached.
            entry_ = nullptr;
            fail("its entry point refused to attach (DllMain returned FALSE)");
        }
    }

    linkage_ = reinterpret_cast<Linkage*>(GetProcAddress(module, "Linkage"));
    imports_ = reinterpret_cast<ImportTable*>(GetProcAddress(module, "ImportTable"));
    if (!linkage_ || !imports_)
        fail(std::string("is not a gauge module: it does not export ") +
             (!linkage_ && !imports_ ? "`Linkage` or `ImportTable`" : !linkage_ ? "`Linkage`" : "`ImportTable`"));
    // Covers only the fields before gauges; that list has no stated length and is checked slot by
    // slot below.
    if (!image_.contains(linkage_, offsetof(Linkage, gauges))) fail("`Linkage` lies outside the module");

    // The import list ends with an all-zero entry; find the one that asks for the service table.
    for (size_t i = 0;; ++i) {
        ImportEntry* entry = &imports_->entries[0] + i;
        if (i == MaxImportEntries || !image_.holds(entry)) fail("`ImportTable` is not ended by an all-zero entry");
        if (entry->tableId == 0 && entry->tableAddress == nullptr) break;
        // The first match is kept, but the loop runs on, so the list is still shown to have an
        // end.
        if (entry->tableId == PanelServiceTableId && !serviceEntry_) serviceEntry_ = entry;
    }
    if (!serviceEntry_) fail("`ImportTable` has no entry with tableId 0x0F for the panel service table");

    for (size_t i = 0;; ++i) {
        GaugeRecord** slot = &linkage_->gauges[0] + i;
        // The closing null must stand among the first 64 slots, so a module can list at most 63
        // gauges.
        if (i == MaxGauges || !image_.holds(slot)) fail("the `gauges` list of `Linkage` is not ended by null");
        if (!*slot) break;
        if (!image_.holds(*slot)) fail("`Linkage` lists a gauge record outside the module");
        gauges_.push_back(*slot);
    }
    if (gauges_.empty()) fail("the `gauges` list of `Linkage` is empty: the module holds no gauge");
    for (ModuleRoutine routine : {linkage_->moduleStart, linkage_->moduleStop})
        if (!image_.contains(reinterpret_cast<const void*>(routine), 1))
            fail("the start or stop routine of `Linkage` lies outside the module");

    // Settled here because start writes to this field without a check of its own.
    if (!image_.writable(&serviceEntry_->tableAddress, sizeof(void*)))
        fail("`ImportTable` lies in memory the panel cannot write its service table's address into");
}

LoadedModule::~LoadedModule() {
    if (!handle_) return;
    if (started_) {
        EnterRoutine("moduleStop");
        linkage_->moduleStop();
    }
    unload();
}

void LoadedModule::start(void* serviceTable) {
    if (started_) return;
    // The entry holds the address itself, so the table must stay alive until this object is
    // destroyed. It is written before the start routine runs, which may already look for it there.
    serviceEntry_->tableAddress = serviceTable;
    started_ = true;
    EnterRoutine("moduleStart");
    linkage_->moduleStart();
}

void LoadedModule::unload() {
    // Under DONT_RESOLVE_DLL_REFERENCES Windows does not call DllMain at unload either, so the
    // detach is sent by hand, while the code is still mapped.
    if (entry_) {
        EnterRoutine("DllMain");
        entry_(handle_, DLL_PROCESS_DETACH, nullptr);
        entry_ = nullptr;
    }
    FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

}  // namespace panel::core
