// element_tree.h - walks a gauge's element tree from its root, checking every record it follows:
// each pointer inside the module's image, each kind known, each element reached once, each
// children list ended by null inside the image. A fault is a PanelError naming the record.
#pragma once

#include <vector>

#include "check/element_kinds.h"
#include "core/module_image.h"
#include "framework/gauge_records.h"

namespace panel::core {

struct TreeNode {
    ElementBase* element;
    ElementBase* parent;  // null for the root
    int depth;            // 0 for the root
};

// The elements in drawing order: each parent before its children, children in list order.
std::vector<TreeNode> WalkElementTree(ElementBase* root, const ModuleImage& image);

}  // namespace panel::core
