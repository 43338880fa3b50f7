// gauge_module.h - loads a gauge module as the simulator does and hands its gauges to the panel.
//
// Load: read the file's bytes with the module checker and refuse it when they are unsafe to hand
// to Windows' loader (headers, sections, relocations, exports, resources, bitmaps), LoadLibrary it
// and call its entry point, find the exported `Linkage`
// and `ImportTable`, write the panel's service table into the import entry with tableId 0x0F,
// call the module's start routine. The destructor calls the stop routine and unloads. Every
// problem is a PanelError naming the file and the problem. The bitmaps and the version resource
// are those bytes as the checker found them.
#pragma once

#include <string>
#include <vector>

#include "gauge_records.h"
#include "module_bitmaps.h"
#include "module_image.h"

class Panel;

class GaugeModule {
public:
    GaugeModule(const std::string& path, Panel& panel);
    ~GaugeModule();
    GaugeModule(const GaugeModule&) = delete;
    GaugeModule& operator=(const GaugeModule&) = delete;

    const std::string& path() const { return path_; }
    void* handle() const { return handle_; }
    const ModuleImage& image() const { return image_; }
    Linkage* linkage() const { return linkage_; }
    ImportTable* importTable() const { return imports_; }
    ImportEntry* serviceEntry() const { return serviceEntry_; }
    const std::vector<GaugeRecord*>& gauges() const { return gauges_; }
    const BitmapResources& bitmaps() const { return bitmaps_; }
    const std::vector<uint8_t>& versionResource() const { return versionResource_; }

private:
    using EntryPoint = int(__stdcall*)(void* module, unsigned long reason, void* reserved);
    void unload();  // detaches the module (its entry point) and frees it

    std::string path_;
    void* handle_ = nullptr;
    EntryPoint entry_ = nullptr;
    ModuleImage image_;
    Linkage* linkage_ = nullptr;
    ImportTable* imports_ = nullptr;
    ImportEntry* serviceEntry_ = nullptr;
    std::vector<GaugeRecord*> gauges_;
    BitmapResources bitmaps_;
    std::vector<uint8_t> versionResource_;
};
