// element_state.h - the panel's own view of one element, kept beside the module's record: what
// InstallElements loaded for it, what the latest update made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/needle_renderer.h"
#include "framework/gauge_records.h"
#include "pictures/rgb_image.h"

namespace panel::core {

// What InstallElements leaves in an image element's loadedImage: a record of the panel's own.
struct LoadedImageRecord {
    uint32_t tag;          // LoadedImageTag, so a reader can tell the record is the panel's
    uint32_t mouseWord;    // the word whose address a module passes to InstallMouseAreas
    const ElementBase* element;
};
constexpr uint32_t LoadedImageTag = 0x47415550;  // "PUAG"

struct ElementState {
    LoadedImageRecord loaded{};
    bool hasValue = false;
    double value = 0.0;                  // the value routine's latest result
    std::vector<pictures::RgbImage> images;  // its bitmap; an image set's images in order
    std::optional<NeedleScale> scale;    // a needle's scale table, angles unwrapped
    std::vector<FailureEntry> failures;  // its failure list, up to the end entry
    uint32_t failureAction = 0;          // the action in force at the latest update, 0 for none
};

// The image an image set of `count` images shows for `value`: rounded to the nearest whole
// number (halves away from zero), held within 0 to count - 1; a value that is not a number
// shows image 0, the set's first, as an element that was never updated does.
int ImageIndexFor(double value, uint32_t count);

}  // namespace panel::core
