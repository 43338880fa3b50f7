// manifold_gauge.cpp - the records of the manifold pressure gauge and its lifecycle routines.
//
// The gauge is a dial face (bitmap 200, 311 x 311) with one needle (bitmap 300) turning about the
// dial's centre against an eight-point scale from 10 to 75 inches of mercury. Its code is the
// lifecycle pattern plus two module-level variables, which the needle's value routine refreshes,
// and a mouse-area list, installed after the elements and unregistered before them.
#include "lifecycle.h"
#include "manifold_pressure_reading.h"
#include "manifold_records.h"
#include "module_descriptor.h"

extern GaugeRecord ManifoldGauge;
extern ImageElement DialFace;
extern NeedleElement PressureNeedle;

constinit HostVariable CorrectionInput = {128, 0, 0, 0.0, {}};
constinit HostVariable CorrectionGate = {136, 0, 0, 0.0, {}};

// Clockwise from the lower left over the top; the reading never passes 60 (entry 5).
constinit ScalePoint PressureScale[8] = {
    {37, 190, 10.0, {}},  {56, 82, 20.0, {}},   {155, 31, 30.0, {}}, {255, 81, 40.0, {}},
    {275, 188, 50.0, {}}, {201, 270, 60.0, {}}, {91, 260, 70.0, {}}, {51, 221, 75.0, {}},
};

constinit MouseArea GaugeMouseAreas[3] = {
    {1, {0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}},
    {3, {0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}},
    {MouseAreaEnd, {0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}},
};

constinit NeedleElement PressureNeedle = {
    {NeedleKind, 300, {155, 156}, {0, 0}, {17, 10}, &ManifoldGauge, nullptr, nullptr, nullptr,
     3, 0, 0},
    {152, 0, 0, 0.0, {}},  // PressureSource: the manifold pressure, thousandths of an inch
    ManifoldPressureReading,
    {0, 0, 0},
    {135, 10},
    PressureScale,
    8,
    6,
    {},
};

constinit ElementBase* DialFaceChildren[2] = {&PressureNeedle.head, nullptr};

constinit ImageElement DialFace = {
    {ImageKind, 200, {0, 0}, {0, 0}, {0, 0}, &ManifoldGauge, nullptr, DialFaceChildren, nullptr,
     1, 0, 0},
    nullptr,
    {0, 0, 0, 0},
};

constinit ElementBase* ManifoldElements[1] = {&DialFace.head};

namespace {

uint32_t GAUGE_CALL ManifoldInstall(uint32_t installData) {
    CallService(InstallElements, ManifoldElements[0], installData);
    CallService(PrepareVariable, &CorrectionInput);
    CallService(PrepareVariable, &CorrectionGate);
    // loadedImage is the panel's, filled during InstallElements: read it only now.
    void* panelRecordWord2 = static_cast<char*>(DialFace.loadedImage) + 4;
    CallService(InstallMouseAreas, &GaugeMouseAreas[0], &ManifoldGauge, panelRecordWord2);
    return CallService(RegisterMouseAreas, &GaugeMouseAreas[0], &ManifoldGauge);
}

uint32_t GAUGE_CALL ManifoldRelease() {
    CallService(UnregisterMouseAreas, &GaugeMouseAreas[0], &ManifoldGauge);
    return CallService(ReleaseElements, ManifoldElements[0]);
}

}  // namespace

constinit GaugeRecord ManifoldGauge = {
    GaugeInterfaceVersion,
    "Brisvel Manifold Pressure Gauge",
    ManifoldElements,
    QueryRoutine<&ManifoldGauge>,
    ManifoldInstall,
    InitializeRoutine<ManifoldElements>,
    UpdateRoutine<ManifoldElements>,  // the reading refreshes its own variables
    GenerateRoutine<ManifoldElements>,
    DrawRoutine<ManifoldElements>,
    ManifoldRelease,
    0,
    181,
    {},
};

extern "C" {
constinit Linkage ModuleLinkage = ModuleDescriptor(&ManifoldGauge);
}
