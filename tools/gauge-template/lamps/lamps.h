// lamps.h - the lamps' layout and states, in one place: the records, the value routine and the
// artwork program all take them from here. The picture's width is DEFAULT_SIZE in CMakeLists.txt
// and the number of states IMAGE_SET's count there (GaugeImageCount), which must be LampState's.
#pragma once

#include <cstdint>

#include "gauge_facts.h"

// The picture: a row of three lamps, PanelWidth by PanelHeight pixels.
inline constexpr int32_t PanelWidth = GaugeDefaultSize, PanelHeight = 26;
inline constexpr int32_t LampRadius = 8, LampSpacing = 22;  // lamp k's centre is at x 11 + 22k

// The states, the images of the set: which lamp is lit.
enum LampState {
    AllDark = 0,
    GreenLit = 1,  // left
    AmberLit = 2,  // middle
    RedLit = 3,    // right
    LampStateCount  // not a state: the number of them, one image each
};
static_assert(LampStateCount <= GaugeImageCount,
              "each state is an image of the set: raise IMAGE_SET's count in CMakeLists.txt to LampStateCount");
static_assert(LampStateCount >= GaugeImageCount,
              "an image of the set is no state: lower IMAGE_SET's count in CMakeLists.txt to LampStateCount, or add the state");
