// Ostlin's records as the panel system reads them: the gauge record, the tree, the lamp image set
// with its failure list, and the two module-level variables.
#include <gtest/gtest.h>

#include "core/element_tree.h"
#include "framework/panel_services.h"
#include "module_on_panel.h"

using namespace panel::core;

namespace {

// Checks the stored records of one module against fixed expected values, loading it afresh in each
// test through ModuleOnPanel. The first two tests call no lifecycle routine, so they read the
// records as loaded. The third runs onInstall and onRelease and then reads the panel's trace,
// since it reaches the variables through the arguments of the recorded calls.
TEST(OstlinRecords, DescriptorAndGaugeRecord) {
    ModuleOnPanel m(OSTLIN_PATH);
    EXPECT_EQ(m.module.linkage()->moduleId, 0x13u);
    EXPECT_EQ(m.module.linkage()->gauges[0], m.gauge);
    EXPECT_EQ(m.module.linkage()->gauges[1], nullptr);
    EXPECT_EQ(m.gauge->version, 610u);
    EXPECT_STREQ(m.gauge->name, "Ostlin");
    EXPECT_EQ(m.gauge->defaultSize, 57u);
    EXPECT_EQ(m.gauge->reserved, 0u);
    for (uint32_t word : m.gauge->panelWords) EXPECT_EQ(word, 0u);
}

TEST(OstlinRecords, TreeIsTheBackgroundWithTheLampSetOverIt) {
    ModuleOnPanel m(OSTLIN_PATH);
    const std::vector<TreeNode> tree = WalkElementTree(m.root(), m.module.image());
    ASSERT_EQ(tree.size(), 2u);

    // The cast goes by the walk's order, background first; the kind compared next tells whether
    // that layout was the right one.
    const auto* background = reinterpret_cast<const ImageElement*>(tree[0].element);
    EXPECT_EQ(background->head.kind, ImageKind);
    EXPECT_EQ(background->head.resourceId, 4096);
    EXPECT_EQ(background->head.imageFlags, 1u);
    EXPECT_EQ(background->head.failures, nullptr);
    EXPECT_EQ(background->head.children[1], nullptr);

    const auto* lamps = reinterpret_cast<const ImageSetElement*>(tree[1].element);
    EXPECT_EQ(lamps->head.kind, ImageSetKind);
    EXPECT_EQ(lamps->head.resourceId, 8192);
    EXPECT_EQ(lamps->imageCount, 6u);
    EXPECT_EQ(lamps->head.imageFlags, 6u);
    EXPECT_EQ(lamps->head.children, nullptr);
    EXPECT_EQ(lamps->source.id, 349u);
    EXPECT_NE(lamps->callback, nullptr);
    for (uint32_t word : lamps->panelWords) EXPECT_EQ(word, 0u);
    for (uint32_t word : lamps->panelWordsTail) EXPECT_EQ(word, 0u);

    for (const ElementBase* e : {tree[0].element, tree[1].element}) {
        EXPECT_EQ(e->gauge, m.gauge);
        // The OR is zero only when all four are zero: 0 | 0 | 3 | 0 would give 3 and fail.
        EXPECT_EQ(e->position.x | e->position.y | e->offset.x | e->offset.y, 0);
        EXPECT_EQ(e->specialFlags | e->reserved, 0u);
    }

    // A reader of the failure list stops at the entry (0, 0).
    ASSERT_NE(lamps->head.failures, nullptr);
    EXPECT_EQ(lamps->head.failures[0].failureCode, 1u);
    EXPECT_EQ(lamps->head.failures[0].action, 2u);
    EXPECT_EQ(lamps->head.failures[1].failureCode, 0u);
    EXPECT_EQ(lamps->head.failures[1].action, 0u);
}

TEST(OstlinRecords, PreparesEnableThenInhibitAndNoMouseAreas) {
    ModuleOnPanel m(OSTLIN_PATH);
    m.gauge->onInstall(0);
    m.gauge->onRelease();
    std::vector<uint32_t> prepared;
    for (const ServiceCall& call : m.panel.trace()) {
        // The range test needs the mouse-area services to be numbered consecutively, from
        // InstallMouseAreas to UnregisterMouseAreas.
        EXPECT_FALSE(call.entry >= InstallMouseAreas && call.entry <= UnregisterMouseAreas);
        if (call.entry == PrepareVariable) prepared.push_back(reinterpret_cast<HostVariable*>(call.args[0])->id);
    }
    // Order and number count as well as the ids: {60, 331}, or a third prepared variable, would
    // fail.
    EXPECT_EQ(prepared, (std::vector<uint32_t>{331, 60}));
}

}  // namespace
