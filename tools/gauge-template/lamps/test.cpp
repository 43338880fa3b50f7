// The lamp state inside the built module, driven as the panel drives it: onUpdate has the panel
// refresh the source and call the value routine. One line per case: each threshold and either
// side of it, and the values that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lamps.h"
#include "module_on_panel.h"
#include "state.h"

using namespace panel::core;

// gauge_module_tests() in CMakeLists.txt builds this file into a test program of its own, with
// MODULE_PATH the built module's file and GAUGE_TEST_NAME the module's name, so that its cases
// show in ctest as NAME.Case and never clash with another gauge's.
namespace {

TEST(GAUGE_TEST_NAME, LampStateCases) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double source;
        int state;
    } cases[] = {
        {0, AllDark},     {std::nextafter(1000.0, 0.0), AllDark}, {1000, GreenLit}, {1999, GreenLit},
        {2000, AmberLit}, {3000, RedLit}, {inf, RedLit}, {-inf, AllDark}, {nan, AllDark},
    };
    ModuleOnPanel m(MODULE_PATH);
    m.gauge->onInstall(0);
    ElementBase* lamps = m.root()->children[0];
    for (const Case& c : cases) {
        m.panel.variables().set(StateVariable, c.source);
        m.gauge->onUpdate();
        m.panel.rethrowFault();
        const ElementState* state = m.panel.stateOf(lamps);
        ASSERT_TRUE(state && state->hasValue);
        EXPECT_EQ(state->value, c.state) << "source " << c.source;
    }
}

}  // namespace
