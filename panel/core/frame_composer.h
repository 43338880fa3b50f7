// frame_composer.h - composes a gauge's element tree into one frame the size of its root's
// bitmap: the root drawn as it is, then each element over its parent in tree order, black
// transparent. An image or image set puts its `offset` pixel on its `position`; a needle turns
// about its `offset`, placed at `position`, to the angle its value shows on its scale table.
// An element whose failure action is Dark is left out, with all below it.
#pragma once

#include <map>
#include <vector>

#include "core/element_state.h"
#include "core/element_tree.h"
#include "core/needle_renderer.h"
#include "pictures/rgb_image.h"

namespace panel::core {

// Elements without a state (never installed) are left out. `nodes` as WalkElementTree gives them.
pictures::RgbImage ComposeFrame(const std::vector<TreeNode>& nodes,
                                const std::map<const ElementBase*, ElementState>& states, NeedleSampling sampling);

}  // namespace panel::core
