// gauge_module.h - loads a gauge module as the simulator does and hands its gauges to the panel.
//
// Load: check the file is a 32-bit x86 Windows DLL, LoadLibrary it, find the exported `Linkage`
// and `ImportTable`, write the panel's service table into the import entry with tableId 0x0F,
// call the module's start routine. The destructor calls the stop routine and unloads. Every
// problem is a PanelError naming the file and the problem.
#pragma once

#include <string>
#include <vector>

#include "gauge_records.h"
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

private:
    std::string path_;
    void* handle_ = nullptr;
    ModuleImage image_;
    Linkage* linkage_ = nullptr;
    ImportTable* imports_ = nullptr;
    ImportEntry* serviceEntry_ = nullptr;
    std::vector<GaugeRecord*> gauges_;
};

// Why `path` is not a 32-bit x86 Windows DLL, or empty when it is one (headers only).
std::string DllFormatProblem(const std::string& path);
