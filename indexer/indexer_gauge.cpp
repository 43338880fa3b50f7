// indexer_gauge.cpp - the records of the angle-of-attack indexer and its lifecycle routines.
//
// The gauge is a column of three lamps (42 x 84): a background with all lamps dark (bitmap 4096)
// and over it an image set of the six lamp states (8192 + 3k). Its code is the lifecycle pattern
// plus two module-level variables, prepared at install and refreshed by onUpdate before the
// elements are updated, so the lamp routine sees the gating values of the same update.
#include "gauge_facts.h"
#include "indexer_lamp_state.h"
#include "indexer_records.h"
#include "lifecycle.h"
#include "module_descriptor.h"

extern GaugeRecord IndexerGauge;

static_assert(LampStates == GaugeImageCount, "one image a lamp state: IMAGE_SET's count in CMakeLists.txt");

constinit HostVariable IndexerEnable = {IndexerEnableVariable, 0, 0, 0.0, {}};
constinit HostVariable IndexerInhibit = {IndexerInhibitVariable, 0, 0, 0.0, {}};

// Failure 1 takes action 2 on the lamps.
constinit FailureEntry IndexerFailures[2] = {{1, 2}, {0, 0}};

constinit ImageSetElement IndexerLamps = {
    .head = {.kind = ImageSetKind, .resourceId = GaugeImageSetFirst, .gauge = &IndexerGauge, .failures = IndexerFailures,
             .imageFlags = ImageSetImageFlags},
    .source = {.id = AoaSourceVariable},  // the angle-of-attack quantity
    .callback = IndexerLampState,
    .imageCount = GaugeImageCount,
};

constinit auto IndexerBackgroundChildren = ChildrenOf(&IndexerLamps.head);

constinit ImageElement IndexerBackground = {
    .head = {.kind = ImageKind, .resourceId = 4096, .gauge = &IndexerGauge, .children = IndexerBackgroundChildren,
             .imageFlags = RootImageFlags},
};

constinit ElementBase* IndexerElements[1] = {&IndexerBackground.head};

namespace {

uint32_t GAUGE_CALL IndexerInstall(uint32_t installData) {
    CallService(InstallElements, IndexerElements[0], installData);
    CallService(PrepareVariable, &IndexerEnable);
    return CallService(PrepareVariable, &IndexerInhibit);
}

uint32_t GAUGE_CALL IndexerUpdate() {
    CallService(RefreshVariable, &IndexerEnable);
    CallService(RefreshVariable, &IndexerInhibit);
    return CallService(UpdateElements, IndexerElements[0]);
}

}  // namespace

constinit GaugeRecord IndexerGauge = {
    .version = GaugeInterfaceVersion,
    .name = GAUGE_NAME,
    .elements = IndexerElements,
    .onQuery = QueryRoutine<&IndexerGauge>,
    .onInstall = IndexerInstall,
    .onInitialize = InitializeRoutine<IndexerElements>,
    .onUpdate = IndexerUpdate,
    .onGenerate = GenerateRoutine<IndexerElements>,
    .onDraw = DrawRoutine<IndexerElements>,
    .onRelease = ReleaseRoutine<IndexerElements>,
    .defaultSize = GaugeDefaultSize,
};

extern "C" {
constinit Linkage ModuleLinkage = ModuleDescriptor(&IndexerGauge);
}
