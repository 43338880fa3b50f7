// loaded_module.h - loads a gauge module as the simulator does, ready to be started on a panel.
//
// Loading: read the file's bytes with the module checker and refuse it when they are unsafe to
// hand to Windows' loader (headers, sections, relocations, exports, resources, bitmaps),
// LoadLibrary it and call its entry point, find the exported `Linkage` and `ImportTable` and the
// import entry with tableId 0x0F that asks for the panel's service table. Every problem is a
// PanelError naming the file and the problem. The bitmaps and the version resource are those
// bytes as the checker found them.
//
// Starting (start): write a service table's address into that entry and call the module's start
// routine; the destructor then calls its stop routine, and unloads. A module knows no panel:
// AttachModule (gauge_life.h) hands one to the other.
#pragma once

#include <string>
#include <vector>

#include "core/module_bitmaps.h"
#include "core/module_image.h"
#include "framework/gauge_records.h"

namespace panel::core {

class LoadedModule {
public:
    explicit LoadedModule(const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    const std::string& path() const { return path_; }
    void* handle() const { return handle_; }
    const ModuleImage& image() const { return image_; }
    Linkage* linkage() const { return linkage_; }
    ImportTable* importTable() const { return imports_; }
    ImportEntry* serviceEntry() const { return serviceEntry_; }
    const std::vector<GaugeRecord*>& gauges() const { return gauges_; }
    const BitmapResources& bitmaps() const { return bitmaps_; }
    const std::vector<uint8_t>& versionResource() const { return versionResource_; }

    // Writes `serviceTable` into the service entry and calls the start routine, once.
    void start(void* serviceTable);

private:
    using EntryPoint = int(__stdcall*)(void* module, unsigned long reason, void* reserved);
    void unload();  // detaches the module (its entry point) and frees it

    std::string path_;
    void* handle_ = nullptr;
    EntryPoint entry_ = nullptr;
    bool started_ = false;
    ModuleImage image_;
    Linkage* linkage_ = nullptr;
    ImportTable* imports_ = nullptr;
    ImportEntry* serviceEntry_ = nullptr;
    std::vector<GaugeRecord*> gauges_;
    BitmapResources bitmaps_;
    std::vector<uint8_t> versionResource_;
};

}  // namespace panel::core
