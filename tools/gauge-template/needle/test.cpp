// The needle's reading inside the built module, driven as the panel drives it: onUpdate has the
// panel refresh the source and call the value routine. One line per case.
#include <gtest/gtest.h>

#include "dial.h"
#include "module_on_panel.h"
#include "reading.h"

using namespace panel::core;

// gauge_module_tests() in CMakeLists.txt builds this file into a test program of its own, with
// MODULE_PATH the built module's file and GAUGE_TEST_NAME the module's name, so that its cases
// show in ctest as NAME.Case and never clash with another gauge's.
namespace {

TEST(GAUGE_TEST_NAME, ReadingCases) {
    struct Case {
        double source, reading;
    } cases[] = {
        {0, 0}, {10000, 10}, {45500, 45.5}, {60000, 60}, {-1000, -1},
    };
    ModuleOnPanel m(MODULE_PATH);
    m.gauge->onInstall(0);
    ElementBase* needle = m.root()->children[0];
    for (const Case& c : cases) {
        m.panel.variables().set(ReadingVariable, c.source);
        m.gauge->onUpdate();
        m.panel.rethrowFault();
        const ElementState* state = m.panel.stateOf(needle);
        ASSERT_TRUE(state && state->hasValue);
        EXPECT_EQ(state->value, c.reading) << "source " << c.source;
    }
}

// The scale's marks lie where the module's needle points: at the needle's tip length from the
// pivot, give or take the width of a mark.
TEST(GAUGE_TEST_NAME, MarksLieAtTheNeedlesReach) {
    const double length = std::hypot(DialNeedle.tip.x - DialNeedle.pivot.x, DialNeedle.tip.y - DialNeedle.pivot.y);
    for (const DialMark& mark : DialMarks)
        EXPECT_NEAR(std::hypot(mark.x - DialPivot.x, mark.y - DialPivot.y), length, 8) << "mark for " << mark.value;
}

}  // namespace
