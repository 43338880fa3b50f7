// frame_composer.cpp - the tree drawn into a frame.
#include "core/frame_composer.h"

#include <cmath>
#include <set>

#include "core/failures.h"

namespace panel::core {

// Paints the nodes in the order given onto one frame, which starts as a copy of the root's bitmap,
// and picks the image that a value selects from a set. Each node is looked up in the states map;
// one that cannot be shown goes into a hidden set that its children are tested against, so parents
// must come before children in the list. With four images, 2.4 picks image 2, 2.5 picks image 3,
// and 9 is held at 3.
int ImageIndexFor(double value, uint32_t count) {
    if (count == 0 || std::isnan(value) || value <= 0) return 0;
    if (value >= count - 1) return static_cast<int>(count - 1);
    return static_cast<int>(std::floor(value + 0.5));
}

pictures::RgbImage ComposeFrame(const std::vector<TreeNode>& nodes,
                                const std::map<const ElementBase*, ElementState>& states, NeedleSampling sampling) {
    pictures::RgbImage frame;
    std::set<const ElementBase*> hidden;
    for (const TreeNode& node : nodes) {
        const ElementBase* element = node.element;
        auto found = states.find(element);
        const bool parentHidden = node.parent && hidden.count(node.parent);
        if (found == states.end() || found->second.images.empty() || parentHidden ||
            found->second.failureAction == DarkAction) {
            hidden.insert(element);
            if (!node.parent) return frame;  // a dark root: nothing to show
            continue;
        }
        const ElementState& state = found->second;
        if (!node.parent) {
            frame = state.images.front();
            continue;
        }
        // For position (100, 80) and offset (10, 5) the bitmap's top left corner lands at (90,
        // 75).
        const int left = element->position.x - element->offset.x, top = element->position.y - element->offset.y;
        switch (element->kind) {
            case NeedleKind: {
                auto* needle = reinterpret_cast<const NeedleElement*>(element);
                // A missing value goes to the scale as NAN and not as 0, because 0 can be a real
                // reading.
                const double reading = state.hasValue ? state.value : NAN;
                const NeedlePose pose{element->position, element->offset, needle->axis,
                                      state.scale ? state.scale->angleFor(reading) : 0.0};
                DrawNeedle(frame, state.images.front(), pose, sampling);
                break;
            }
            case ImageSetKind: {
                const double value = state.hasValue ? state.value : 0.0;
                const int k = ImageIndexFor(value, static_cast<uint32_t>(state.images.size()));
                pictures::Blit(frame, state.images[k], left, top, true);
                break;
            }
            default:
                pictures::Blit(frame, state.images.front(), left, top, true);
        }
    }
    return frame;
}

}  // namespace panel::core
