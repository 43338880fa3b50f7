// panel_system.h - the stand-in for the simulator's panel system: its PanelServiceTable, the variable
// store behind PrepareVariable and RefreshVariable, the element services, and a trace of every
// service call.
//
// The element services do what the simulator's do: InstallElements loads every element's bitmaps
// from the module's resources (and checks its scale table and failure list), UpdateElements
// refreshes each source from the variable store and calls its value routine, DrawElements
// composes the tree into frame() (see frame_composer.h). Failures set in failures() act on the
// elements whose failure lists name them (see failures.h).
//
// The services are plain __stdcall routines in a table, as a module expects; they reach the one
// live PanelSystem through a process-wide pointer (the panel system is single-threaded by contract).
// A service never throws into the module, whose frames carry no unwind information: a fault that
// a service finds (a broken element tree, say) is kept, and the caller of the lifecycle routine
// collects it with rethrowFault() once the module has returned.
//
// Entries that no module should call fail loudly: they end the process, since a __stdcall
// routine cannot return without knowing how many arguments to pop. By default they print the
// entry's number first; the worker process reports it to its parent instead.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/element_state.h"
#include "core/failures.h"
#include "core/module_bitmaps.h"
#include "core/module_image.h"
#include "core/needle_renderer.h"
#include "core/variable_store.h"
#include "framework/gauge_records.h"
#include "pictures/rgb_image.h"

namespace panel::core {

constexpr uint32_t PanelServiceCount = 64;

struct ServiceCall {
    uint32_t entry;
    const char* name;
    std::vector<uint32_t> args;
    uint32_t result;
    uint32_t depth;  // 0 for a call from a lifecycle routine; 1 for one made inside another
                     // service, as a value routine's calls during UpdateElements
};

class PanelSystem {
public:
    PanelSystem();
    ~PanelSystem();
    PanelSystem(const PanelSystem&) = delete;
    PanelSystem& operator=(const PanelSystem&) = delete;

    // The address to write into a module's ImportTable.
    void* serviceTable() { return table_; }

    // The module whose records the services may follow, and the bitmaps InstallElements reads
    // (none when null); they must outlive the panel's use of them.
    void attachModule(const ModuleImage& image, const BitmapResources* bitmaps = nullptr) {
        image_ = image;
        bitmaps_ = bitmaps;
    }
    const ModuleImage& moduleImage() const { return image_; }

    VariableStore& variables() { return variables_; }
    FailureSet& failures() { return failures_; }

    // How DrawElements turns needles; anti-aliased unless told otherwise.
    void setNeedleSampling(NeedleSampling sampling) { sampling_ = sampling; }
    // Whether DrawElements composes a frame; off when only the calls matter (a trace), since
    // composing cannot fail and costs most of a draw. The elements are checked either way.
    void setComposing(bool composing) { composing_ = composing; }
    // The frame the latest DrawElements composed (empty before the first).
    const pictures::RgbImage& frame() const { return frame_; }
    // Things the panel noticed but went on with (an unknown failure action), each said once.
    const std::vector<std::string>& warnings() const { return warnings_; }

    // What a service returns from now on; every service returns 1 until told otherwise.
    void scriptResult(uint32_t entry, uint32_t result) { results_[entry] = result; }
    uint32_t resultOf(uint32_t entry) const;

    // Every service call so far, in order.
    const std::vector<ServiceCall>& trace() const { return trace_; }
    void clearTrace() { trace_.clear(); }
    // Called after each service has done its work, before it returns to the module.
    std::function<void(const ServiceCall&)> onServiceCall;

    // The element services' own state, by element record.
    const ElementState* stateOf(const ElementBase* element) const;
    const std::map<const ElementBase*, ElementState>& elementStates() const { return states_; }

    // Throws the first fault a service met since the last call, if any.
    void rethrowFault();

    // Entry point of the services: the one live panel.
    static PanelSystem* active() { return active_; }

    // Service work, called by the table's routines.
    uint32_t record(uint32_t entry, std::vector<uint32_t> args);
    // Brackets a service's work, so that the calls made inside it are recorded one level deeper.
    void enterService() { ++depth_; }
    void leaveService() { --depth_; }
    // True while the panel's own code is at work in a service, not in a value routine it called.
    bool serving() const { return depth_ > callbacks_; }
    void installElements(ElementBase* root);
    void updateElements(ElementBase* root);
    void drawElements(ElementBase* root);
    void refreshVariable(HostVariable* variable);
    void keepFault(std::exception_ptr fault) { if (!fault_) fault_ = fault; }

private:
    static PanelSystem* active_;
    void* table_[PanelServiceCount];
    ModuleImage image_;
    const BitmapResources* bitmaps_ = nullptr;
    VariableStore variables_;
    std::map<uint32_t, uint32_t> results_;
    std::vector<ServiceCall> trace_;
    std::map<const ElementBase*, ElementState> states_;
    std::exception_ptr fault_;
    uint32_t depth_ = 0;
    uint32_t callbacks_ = 0;  // value routines running, each inside a service
    FailureSet failures_;
    NeedleSampling sampling_ = NeedleSampling::Bilinear;
    bool composing_ = true;
    pictures::RgbImage frame_;
    std::vector<std::string> warnings_;

    // The failure action in force for the element now (0 for none); warns of unknown ones.
    uint32_t failureActionOf(const ElementBase* element, ElementState& state);
};

// "needle element 0x10003040 (bitmap 300)": how faults and warnings name an element.
std::string DescribeElement(const ElementBase* element);

// What an unprovided entry does before the process ends: `handler(entry)`, which should not
// return. Null restores the default (print the entry and exit with code 70).
void SetUnprovidedServiceHandler(void (*handler)(uint32_t entry));

// The name of a service entry, or null for an entry the panel does not provide.
const char* PanelServiceName(uint32_t entry);

}  // namespace panel::core
