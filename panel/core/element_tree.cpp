// element_tree.cpp - the checked walk of an element tree.
#include "core/element_tree.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "files/panel_error.h"

namespace panel::core {

using files::PanelError;

namespace {

// Flattens a gauge's element tree into a list, depth first, with a stack of its own instead of
// recursion. Each element is bounds-checked before its fields are read, then noted in the list,
// and then its children list is measured and pushed. The first fault ends the walk with a
// PanelError, so a caller gets the whole tree or nothing.
constexpr int MaxDepth = 16;

std::string Hex(const void* p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

}  // namespace

std::vector<TreeNode> WalkElementTree(ElementBase* root, const ModuleImage& image) {
    // Walked at every update and draw: the nodes found stand in for a set of those seen, and
    // children go straight onto the stack.
    std::vector<TreeNode> nodes;

    struct Pending { ElementBase* element; ElementBase* parent; int depth; };
    std::vector<Pending> stack{{root, nullptr, 0}};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        // Named only for a message: walks run at every update and draw.
        auto where = [&at] {
            return at.parent ? "element " + Hex(at.element) + " (a child of " + Hex(at.parent) + ")"
                             : "root element " + Hex(at.element);
        };
        if (!image.contains(at.element, sizeof(ElementBase)))
            throw PanelError(where() + " lies outside the module");
        // The base record had to lie inside the module before kind could be read. Only the kind
        // tells how long the full record is, so the longer range is checked as a second step. A
        // size of 0 stands for an unknown kind.
        const size_t size = check::ElementRecordSize(at.element->kind);
        if (size == 0)
            throw PanelError(where() + ": kind " + std::to_string(at.element->kind) +
                             " is none of image (0), needle (1), image set (4)");
        if (!image.contains(at.element, size)) throw PanelError(where() + " runs past the end of the module");
        if (at.depth == 0 && at.element->kind != ImageKind)
            throw PanelError(where() + ": the root must be an image element, not a " +
                             check::ElementKindName(at.element->kind));
        // This also ends a cycle: an element that lists its own ancestor as a child finds that
        // ancestor already in nodes.
        if (std::any_of(nodes.begin(), nodes.end(), [&](const TreeNode& node) { return node.element == at.element; }))
            throw PanelError(where() + " is reached twice; every element must stand in exactly one list");
        // Depth 16 still passes, 17 does not.
        if (at.depth > MaxDepth || nodes.size() + 1 > check::MaxTreeElements)
            throw PanelError(where() + ": the tree is deeper or larger than any gauge's");
        nodes.push_back({at.element, at.parent, at.depth});

        ElementBase* const* children = at.element->children;
        if (!children) continue;
        size_t count = 0;
        for (;; ++count) {
            if (!image.contains(children + count, sizeof(void*)))
                throw PanelError(where() + ": its children list is not ended by null inside the module");
            if (!children[count]) break;
            if (count + 1 > check::MaxTreeElements) throw PanelError(where() + ": its children list never ends");
        }
        // Pushed last to first because the stack gives back the newest entry: of children A and B,
        // A is popped first, and everything below A comes before B.
        for (size_t i = count; i-- > 0;) stack.push_back({children[i], at.element, at.depth + 1});  // popped in list order
    }
    return nodes;
}

}  // namespace panel::core
