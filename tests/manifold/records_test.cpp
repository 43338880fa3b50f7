// Verrack's records as the panel system reads them: the descriptor, the gauge record, the tree
// from the element list, the needle with its scale table, and the mouse-area list.
#include <gtest/gtest.h>

#include <cstring>

#include "core/element_tree.h"
#include "framework/panel_services.h"
#include "module_on_panel.h"

using namespace panel::core;

namespace {

// Compares the module's stored records with fixed expected values, each test on its own
// ModuleOnPanel. The descriptor, tree and scale tests read the loaded image before any lifecycle
// routine has run. The mouse-area and variable tests call onInstall first, because they find their
// records through the arguments of the service calls it leaves in the panel's trace.
TEST(VerrackRecords, DescriptorAndGaugeRecord) {
    ModuleOnPanel m(VERRACK_PATH);
    const Linkage* linkage = m.module.linkage();
    EXPECT_EQ(linkage->moduleId, 0x13u);
    EXPECT_EQ(linkage->zero[0] | linkage->zero[1] | linkage->zero[2], 0u);
    EXPECT_EQ(linkage->gauges[0], m.gauge);
    EXPECT_EQ(linkage->gauges[1], nullptr);
    const ImportTable* imports = m.module.importTable();
    EXPECT_EQ(imports->entries[0].tableId, 0x0Fu);
    // The second entry closes the import table with id 0 and a null address.
    EXPECT_EQ(imports->entries[1].tableId, 0u);
    EXPECT_EQ(imports->entries[1].tableAddress, nullptr);

    EXPECT_EQ(m.gauge->version, 610u);
    EXPECT_STREQ(m.gauge->name, "Brisvel Manifold Pressure Gauge");
    EXPECT_EQ(m.gauge->reserved, 0u);
    EXPECT_EQ(m.gauge->defaultSize, 181u);
    for (uint32_t word : m.gauge->panelWords) EXPECT_EQ(word, 0u);
}

TEST(VerrackRecords, TreeIsTheDialFaceWithTheNeedleOverIt) {
    ModuleOnPanel m(VERRACK_PATH);
    const std::vector<TreeNode> tree = WalkElementTree(m.root(), m.module.image());
    ASSERT_EQ(tree.size(), 2u);

    const auto* face = reinterpret_cast<const ImageElement*>(tree[0].element);
    EXPECT_EQ(face->head.kind, ImageKind);
    EXPECT_EQ(face->head.resourceId, 200);
    EXPECT_EQ(face->head.position.x | face->head.position.y | face->head.offset.x | face->head.offset.y, 0);
    EXPECT_EQ(face->head.imageFlags, 1u);
    EXPECT_EQ(face->head.failures, nullptr);
    EXPECT_EQ(face->loadedImage, nullptr);  // as stored, before InstallElements
    // A null list ends the test here, since the next line reads through the pointer.
    ASSERT_NE(face->head.children, nullptr);
    EXPECT_EQ(face->head.children[1], nullptr);

    const auto* needle = reinterpret_cast<const NeedleElement*>(tree[1].element);
    EXPECT_EQ(tree[1].parent, tree[0].element);
    EXPECT_EQ(needle->head.kind, NeedleKind);
    EXPECT_EQ(needle->head.resourceId, 300);
    EXPECT_EQ(needle->head.position.x, 155);
    EXPECT_EQ(needle->head.position.y, 156);
    EXPECT_EQ(needle->head.offset.x, 17);
    EXPECT_EQ(needle->head.offset.y, 10);
    EXPECT_EQ(needle->head.imageFlags, 3u);
    EXPECT_EQ(needle->head.children, nullptr);
    EXPECT_EQ(needle->head.failures, nullptr);
    EXPECT_EQ(needle->source.id, 152u);
    EXPECT_EQ(needle->source.value, 0.0);
    EXPECT_NE(needle->callback, nullptr);
    EXPECT_EQ(needle->axis.x, 135);
    EXPECT_EQ(needle->axis.y, 10);
    EXPECT_EQ(needle->scaleCount, 8u);
    EXPECT_EQ(needle->rate, 6u);
    for (const ElementBase* e : {tree[0].element, tree[1].element}) {
        EXPECT_EQ(e->gauge, m.gauge);
        EXPECT_EQ(e->specialFlags | e->reserved | e->previousPosition[0] | e->previousPosition[1], 0u);
        EXPECT_EQ(e->previous, nullptr);
    }
}

TEST(VerrackRecords, ScaleTableRunsClockwiseFrom10To75) {
    ModuleOnPanel m(VERRACK_PATH);
    const auto* needle = reinterpret_cast<const NeedleElement*>(m.root()->children[0]);
    // With y growing downward the points circle the needle's position (155, 156): (37, 190) at the
    // lower left, (155, 31) straight above, (275, 188) to the right, (51, 221) at the lower left
    // again. Values rise by 10 up to 70, then by 5. The needle's callback limits its result to 10
    // to 60, so the last two points lie beyond any reading it returns.
    struct { int x, y; double value; } expected[] = {
        {37, 190, 10}, {56, 82, 20}, {155, 31, 30}, {255, 81, 40},
        {275, 188, 50}, {201, 270, 60}, {91, 260, 70}, {51, 221, 75},
    };
    // Has to stop the test on a mismatch: the loop takes its length from expected, and a shorter
    // stored table would be read past its end.
    ASSERT_EQ(needle->scaleCount, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScalePoint& p = needle->scale[i];
        EXPECT_EQ(p.x, expected[i].x) << "entry " << i;
        EXPECT_EQ(p.y, expected[i].y) << "entry " << i;
        EXPECT_EQ(p.value, expected[i].value) << "entry " << i;
        for (uint8_t byte : p.panelWords) EXPECT_EQ(byte, 0) << "entry " << i;
    }
}

// The module hands the list to the mouse-area services; a reader stops at the entry of kind 0,
// which still carries its -1.
TEST(VerrackRecords, MouseAreaListEndsWithAnEntryOfKindZero) {
    ModuleOnPanel m(VERRACK_PATH);
    m.gauge->onInstall(0);
    const auto& install = m.panel.trace();
    // Index 3 follows InstallElements and the two PrepareVariable calls. at() throws if the trace
    // is shorter, so the plain [3] on the next line stays in range.
    ASSERT_EQ(install.at(3).entry, InstallMouseAreas);
    const auto* areas = reinterpret_cast<const MouseArea*>(install[3].args[0]);
    std::vector<uint32_t> kinds;
    // The loop has no condition of its own, so that the closing entry is recorded and compared too
    // before the break.
    for (const MouseArea* a = areas;; ++a) {
        kinds.push_back(a->kind);
        const int32_t extra[6] = {-1, 0, 0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(a->extra, extra, sizeof extra), 0) << "entry " << kinds.size() - 1;
        EXPECT_EQ(a->box[0] | a->box[1] | a->box[2] | a->box[3], 0);
        // Without a closing entry the walk gives up after the ninth, and the comparison of kinds
        // below then fails on the length.
        if (a->kind == MouseAreaEnd || kinds.size() > 8) break;
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{1, 3, 0}));
}

TEST(VerrackRecords, ModuleLevelVariablesAreStoredWithTheirIdsAlone) {
    ModuleOnPanel m(VERRACK_PATH);
    m.gauge->onInstall(0);
    std::vector<uint32_t> ids;
    for (const ServiceCall& call : m.panel.trace()) {
        // For other services the first argument is not a variable record, as with InstallElements,
        // which gets the root, so they must be skipped before the cast.
        if (call.entry != PrepareVariable) continue;
        const auto* variable = reinterpret_cast<const HostVariable*>(call.args[0]);
        ids.push_back(variable->id);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(variable);
        // Starts at 4 to pass over the id and compares raw bytes, so padding counts and a value of
        // -0.0 would fail by its sign bit. As onInstall has already run, this also requires that
        // preparing a variable leaves its record unchanged.
        for (size_t i = 4; i < sizeof(HostVariable); ++i) EXPECT_EQ(bytes[i], 0) << "variable " << variable->id;
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{128, 136}));
}

}  // namespace
