// gauge_life.cpp - the gauge's life, routine by routine.
#include "core/gauge_life.h"

#include "core/routine_in_flight.h"
#include "files/panel_error.h"

namespace panel::core {

using files::PanelError;

namespace {

// Loads one module, takes its first gauge and calls that gauge's routines one at a time. Each call
// is announced with EnterRoutine, and collect then turns a PanelError held by the panel into one
// naming the file and the routine. The installed_ flag ties the steps to the destructor: install
// sets it and release clears it, so a gauge still installed is released at the end. The root's
// slot and the lifecycle routines are checked to lie in the module before it is started.
GaugeRecord* FirstGauge(const LoadedModule& module) {
    GaugeRecord* gauge = module.gauges().front();
    const ModuleImage& image = module.image();
    if (!image.holds(gauge->elements) || !image.holds(gauge->elements[0]))
        throw PanelError(module.path() + ": the gauge's element list lies outside the module");
    for (const void* routine : {reinterpret_cast<const void*>(gauge->onQuery), reinterpret_cast<const void*>(gauge->onInstall),
                                reinterpret_cast<const void*>(gauge->onInitialize), reinterpret_cast<const void*>(gauge->onUpdate),
                                reinterpret_cast<const void*>(gauge->onDraw), reinterpret_cast<const void*>(gauge->onRelease)})
        if (!image.contains(routine, 1))
            throw PanelError(module.path() + ": a lifecycle routine of the gauge lies outside the module");
    return gauge;
}

}  // namespace

void AttachModule(LoadedModule& module, PanelSystem& panel) {
    panel.attachModule(module.image(), &module.bitmaps());
    module.start(panel.serviceTable());
}

// Members are destroyed in reverse order of declaration, so the module's stop routine runs while
// panel_ still exists. Keep panel_ declared before module_.
GaugeLife::GaugeLife(const std::string& path) : module_(path), gauge_(FirstGauge(module_)) {
    AttachModule(module_, panel_);
}

GaugeLife::~GaugeLife() {
    if (!installed_) return;
    // An exception leaving a destructor would end the program.
    try {
        release();
    } catch (...) {
    }
}

void GaugeLife::collect(const char* routine) {
    try {
        panel_.rethrowFault();
    } catch (const PanelError& error) {
        throw PanelError(module_.path() + ": " + routine + ": " + error.what());
    }
}

void GaugeLife::install() {
    // Set before the calls, so that a fault in either routine still leads to onRelease in the
    // destructor.
    installed_ = true;
    EnterRoutine("onInstall");
    gauge_->onInstall(0);
    collect("onInstall");
    EnterRoutine("onInitialize");
    gauge_->onInitialize();
    collect("onInitialize");
}

void GaugeLife::update() {
    EnterRoutine("onUpdate");
    gauge_->onUpdate();
    collect("onUpdate");
}

void GaugeLife::draw() {
    EnterRoutine("onDraw");
    gauge_->onDraw();
    collect("onDraw");
}

void GaugeLife::release() {
    // Cleared first, so that a fault raised below does not make the destructor release a second
    // time.
    installed_ = false;
    EnterRoutine("onRelease");
    gauge_->onRelease();
    collect("onRelease");
}

}  // namespace panel::core
