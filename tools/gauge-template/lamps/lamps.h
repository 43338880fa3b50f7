// lamps.h - the lamps' layout and states, in one place: the records, the value routine and the
// artwork program all take them from here; the number of states is IMAGE_SET's count in
// CMakeLists.txt (GaugeImageCount).
#pragma once

#include <cstdint>

#include "gauge_facts.h"

// The picture: a row of three lamps, PanelWidth by PanelHeight pixels.
inline constexpr int32_t PanelWidth = 66, PanelHeight = 26;
inline constexpr int32_t LampRadius = 8, LampSpacing = 22;  // lamp k's centre is at x 11 + 22k

// The states, the images of the set: which lamp is lit.
enum LampState {
    AllDark = 0,
    GreenLit = 1,  // left
    AmberLit = 2,  // middle
    RedLit = 3,    // right
};
static_assert(RedLit < GaugeImageCount, "a state is an image of the set: raise IMAGE_SET's count in CMakeLists.txt");
