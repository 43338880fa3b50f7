// gauge_life.h - one module loaded into a fresh panel and driven through its gauge's life as
// the simulator drives it: install, initialize, then updates and draws, release at the end.
// A fault that a service found is raised after the routine returns, as a PanelError that names
// the module file.
#pragma once

#include <string>

#include "core/loaded_module.h"
#include "core/panel_system.h"

namespace panel::core {

// Hands the module's records and bitmaps to the panel and starts the module with the panel's
// service table: what the simulator does for each module it loads.
void AttachModule(LoadedModule& module, PanelSystem& panel);

class GaugeLife {
public:
    explicit GaugeLife(const std::string& path);
    ~GaugeLife();  // releases the gauge if it was installed

    PanelSystem& panel() { return panel_; }
    LoadedModule& module() { return module_; }
    GaugeRecord* gauge() const { return gauge_; }
    ElementBase* root() const { return gauge_->elements[0]; }

    void install();     // onInstall(0), then onInitialize
    void update();      // onUpdate
    void draw();        // onDraw; the frame is panel().frame()
    void release();     // onRelease

private:
    void collect(const char* routine);

    PanelSystem panel_;
    LoadedModule module_;
    GaugeRecord* gauge_;
    bool installed_ = false;
};

}  // namespace panel::core
