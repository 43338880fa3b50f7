// gauge.cpp - the gauge's records and lifecycle routines: a background with every lamp dark and
// over it an image set, one picture per lamp state (lamps.h). Its code is the lifecycle pattern
// alone.
#include "lamps.h"
#include "gauge_facts.h"
#include "lifecycle.h"
#include "module_descriptor.h"
#include "resources.h"
#include "state.h"

extern GaugeRecord Gauge;

constinit ImageSetElement Lamps = {
    .head = {.kind = ImageSetKind, .resourceId = GaugeImageSetFirst, .gauge = &Gauge, .imageFlags = ImageSetImageFlags},
    .source = {.id = StateVariable},
    .callback = LampStateOf,
    .imageCount = GaugeImageCount,
};

constinit auto BackgroundChildren = ChildrenOf(&Lamps.head);

constinit ImageElement Background = {
    .head = {.kind = ImageKind, .resourceId = BACKGROUND_BITMAP, .gauge = &Gauge, .children = BackgroundChildren,
             .imageFlags = RootImageFlags},
};

constinit ElementBase* Elements[1] = {&Background.head};

// The gauge; a panel.cfg line without a width gives it DEFAULT_SIZE (CMakeLists.txt).
constinit GaugeRecord Gauge = PatternGauge<&Gauge, Elements>(GAUGE_NAME, GaugeDefaultSize);

extern "C" {
constinit Linkage ModuleLinkage = ModuleDescriptor(&Gauge);
}
