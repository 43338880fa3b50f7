// gauge.cpp - the gauge's records and lifecycle routines: a dial face with one needle turning
// about the dial's pivot against the scale in dial.h. Its code is the lifecycle pattern alone.
#include <iterator>

#include "dial.h"
#include "gauge_facts.h"
#include "lifecycle.h"
#include "module_descriptor.h"
#include "reading.h"
#include "resources.h"

extern GaugeRecord Gauge;

constinit ScaleTable<std::size(DialMarks)> Scale = ScaleTableOf(DialMarks);

constinit NeedleElement Needle = {
    .head = {.kind = NeedleKind, .resourceId = NEEDLE_BITMAP, .position = DialPivot, .offset = DialNeedle.pivot,
             .gauge = &Gauge, .imageFlags = NeedleImageFlags},
    .source = {.id = ReadingVariable},
    .callback = Reading,
    .axis = DialNeedle.tip,
    .scale = Scale.points,
    .scaleCount = std::size(Scale.points),
    .rate = 6,
};

constinit auto FaceChildren = ChildrenOf(&Needle.head);

constinit ImageElement Face = {
    .head = {.kind = ImageKind, .resourceId = FACE_BITMAP, .gauge = &Gauge, .children = FaceChildren,
             .imageFlags = RootImageFlags},
};

constinit ElementBase* Elements[1] = {&Face.head};

// The gauge; a panel.cfg line without a width gives it DEFAULT_SIZE (CMakeLists.txt).
constinit GaugeRecord Gauge = PatternGauge<&Gauge, Elements>(GAUGE_NAME, GaugeDefaultSize);

extern "C" {
constinit Linkage ModuleLinkage = ModuleDescriptor(&Gauge);
}
