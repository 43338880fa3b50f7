// manifold_gauge.cpp - the records of the manifold pressure gauge and its lifecycle routines.
//
// The gauge is a dial face (bitmap 200, 311 x 311) with one needle (bitmap 300) turning about the
// dial's centre against an eight-point scale from 10 to 75 inches of mercury, as verrack_dial.h
// lays them out. Its code is the lifecycle pattern plus two module-level variables, which the
// needle's value routine refreshes, and a mouse-area list, installed after the elements and
// unregistered before them.
#include "gauge_facts.h"
#include "lifecycle.h"
#include "manifold_pressure_reading.h"
#include "manifold_records.h"
#include "module_descriptor.h"
#include "verrack_dial.h"

#include <iterator>

extern GaugeRecord ManifoldGauge;
extern ImageElement DialFace;
extern NeedleElement PressureNeedle;

constinit HostVariable CorrectionInput = {CorrectionInputVariable, 0, 0, 0.0, {}};
constinit HostVariable CorrectionGate = {CorrectionGateVariable, 0, 0, 0.0, {}};

constinit ScaleTable<std::size(VerrackMarks)> PressureScale = ScaleTableOf(VerrackMarks);

constinit MouseArea GaugeMouseAreas[3] = {
    {1, {0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}},
    {3, {0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}},
    {MouseAreaEnd, {0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0}},
};

constinit NeedleElement PressureNeedle = {
    .head = {.kind = NeedleKind, .resourceId = 300, .position = VerrackPivot, .offset = VerrackNeedle.pivot,
             .gauge = &ManifoldGauge, .imageFlags = NeedleImageFlags},
    .source = {.id = PressureSourceVariable},  // the manifold pressure, thousandths of an inch
    .callback = ManifoldPressureReading,
    .axis = VerrackNeedle.tip,
    .scale = PressureScale.points,
    .scaleCount = std::size(PressureScale.points),
    .rate = 6,
};

constinit auto DialFaceChildren = ChildrenOf(&PressureNeedle.head);

constinit ImageElement DialFace = {
    .head = {.kind = ImageKind, .resourceId = 200, .gauge = &ManifoldGauge, .children = DialFaceChildren,
             .imageFlags = RootImageFlags},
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
    .version = GaugeInterfaceVersion,
    .name = GAUGE_NAME,
    .elements = ManifoldElements,
    .onQuery = QueryRoutine<&ManifoldGauge>,
    .onInstall = ManifoldInstall,
    .onInitialize = InitializeRoutine<ManifoldElements>,
    .onUpdate = UpdateRoutine<ManifoldElements>,  // the reading refreshes its own variables
    .onGenerate = GenerateRoutine<ManifoldElements>,
    .onDraw = DrawRoutine<ManifoldElements>,
    .onRelease = ManifoldRelease,
    .defaultSize = GaugeDefaultSize,
};

extern "C" {
constinit Linkage ModuleLinkage = ModuleDescriptor(&ManifoldGauge);
}
