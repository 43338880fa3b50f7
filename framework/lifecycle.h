// lifecycle.h - the lifecycle routine pattern.
//
// A lifecycle routine holds no logic: it hands the gauge's root (and its one argument, where it
// has one) to the panel service of the same role, inspects no result, and returns the result of
// its last call unchanged. The routines that a gauge does not extend are these templates, bound to
// the gauge's records; a gauge writes out only the routines to which it adds calls.
//
// onQuery reaches the root through the GaugeRecord's `elements` at the moment of the call; the
// others take entry 0 of the element list directly. Both give the same element.
#pragma once

#include "panel_services.h"

template <GaugeRecord* Gauge>
uint32_t GAUGE_CALL QueryRoutine() {
    return CallService(QueryElements, Gauge->elements[0]);
}

template <ElementBase* const* Elements>
uint32_t GAUGE_CALL InstallRoutine(uint32_t installData) {
    return CallService(InstallElements, Elements[0], installData);
}

template <ElementBase* const* Elements>
uint32_t GAUGE_CALL InitializeRoutine() {
    return CallService(InitializeElements, Elements[0]);
}

template <ElementBase* const* Elements>
uint32_t GAUGE_CALL UpdateRoutine() {
    return CallService(UpdateElements, Elements[0]);
}

template <ElementBase* const* Elements>
uint32_t GAUGE_CALL GenerateRoutine(uint32_t generateData) {
    return CallService(GenerateElements, Elements[0], generateData);
}

template <ElementBase* const* Elements>
uint32_t GAUGE_CALL DrawRoutine() {
    return CallService(DrawElements, Elements[0]);
}

template <ElementBase* const* Elements>
uint32_t GAUGE_CALL ReleaseRoutine() {
    return CallService(ReleaseElements, Elements[0]);
}

// The gauge record of a gauge whose seven routines are all the pattern's, as a gauge without
// module-level variables or mouse areas has. `defaultSize` is the width a panel gives the gauge
// when its panel.cfg line names none.
template <GaugeRecord* Gauge, ElementBase* const* Elements, size_t N>
constexpr GaugeRecord PatternGauge(const char (&name)[N], uint32_t defaultSize) {
    static_assert(N - 1 <= GaugeNameLimit, "a gauge's name is GaugeNameLimit (31) characters at most: shorten it");
    static_assert(N > 1, "a gauge's name is not empty");
    return {
        .version = GaugeInterfaceVersion,
        .name = name,
        .elements = Elements,
        .onQuery = QueryRoutine<Gauge>,
        .onInstall = InstallRoutine<Elements>,
        .onInitialize = InitializeRoutine<Elements>,
        .onUpdate = UpdateRoutine<Elements>,
        .onGenerate = GenerateRoutine<Elements>,
        .onDraw = DrawRoutine<Elements>,
        .onRelease = ReleaseRoutine<Elements>,
        .defaultSize = defaultSize,
    };
}
