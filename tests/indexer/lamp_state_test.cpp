// IndexerLampState inside the shipped Ostlin.gau, driven the way the panel drives it: onUpdate
// refreshes enable and inhibit, then UpdateElements refreshes the source and calls the routine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/panel_services.h"
#include "module_on_panel.h"

using namespace panel::core;

namespace {

constexpr uint32_t Aoa = 349, Enable = 331, Inhibit = 60;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
double Above(double v) { return std::nextafter(v, Inf); }
double Below(double v) { return std::nextafter(v, -Inf); }

struct Ostlin : testing::Test {
    ModuleOnPanel m{OSTLIN_PATH};
    ImageSetElement* lamps = nullptr;

    void SetUp() override {
        m.gauge->onInstall(0);
        lamps = reinterpret_cast<ImageSetElement*>(m.root()->children[0]);
    }
    double update(double enable, double inhibit, double source) {
        m.panel.variables().set(Enable, enable);
        m.panel.variables().set(Inhibit, inhibit);
        m.panel.variables().set(Aoa, source);
        m.gauge->onUpdate();
        m.panel.rethrowFault();
        const ElementState* state = m.panel.stateOf(&lamps->head);
        return state && state->hasValue ? state->value : -1.0;
    }
};

struct LampCase {
    double enable, inhibit, source, state;
};

TEST_F(Ostlin, LampStateCases) {
    const LampCase cases[] = {
        {0, 0, 30000, 0},  {-0.0, 0, 30000, 0},  {NaN, 0, 24000, 0},   // not enabled
        {1, 0.5, 24000, 0}, {1, -1, 24000, 0},  {1, Inf, 24000, 0},     // inhibited
        {1, NaN, 24000, 3}, {1, -0.0, 24000, 3},                        // a NaN or -0 inhibit counts as 0
        {-1, 0, 24000, 3},  {std::numeric_limits<double>::denorm_min(), 0, 24000, 3},
        {1, 0, Above(25206), 1}, {1, 0, 25206, 2},
        {1, 0, Above(24566), 2}, {1, 0, 24566, 3},
        {1, 0, 23125, 3},        {1, 0, Below(23125), 4},
        {1, 0, 19152, 4},        {1, 0, Below(19152), 5},
        {1, 0, 0, 5},   {1, 0, -0.0, 5}, {1, 0, -30000, 5},
        {1, 0, Inf, 1}, {1, 0, -Inf, 5}, {1, 0, NaN, 5},
        {1, 0, 1e300, 1},
    };
    for (const LampCase& c : cases) {
        const double state = update(c.enable, c.inhibit, c.source);
        EXPECT_EQ(BitsOf(state), BitsOf(c.state))
            << "enable " << c.enable << ", inhibit " << c.inhibit << ", source " << c.source << " gave " << state;
    }
}

// Before any refresh the enable variable holds its stored 0: all dark, whatever the source says.
TEST_F(Ostlin, BeforeAnyRefreshAllLampsAreDark) {
    lamps->source.value = 24000;
    m.panel.variables().set(Enable, 1);
    EXPECT_EQ(BitsOf(lamps->callback(&lamps->source)), BitsOf(0.0));
}

// Each update sees its own enable and inhibit: onUpdate refreshes both, in that order, before it
// hands the root to UpdateElements, and the lamp routine itself calls no service.
TEST_F(Ostlin, EachUpdateSeesTheGatingValuesOfThatUpdate) {
    const LampCase sequence[] = {{1, 0, 24000, 3}, {0, 0, 24000, 0}, {1, 1, 24000, 0}, {1, 0, 21000, 4}};
    for (const LampCase& c : sequence) {
        m.panel.clearTrace();
        EXPECT_EQ(update(c.enable, c.inhibit, c.source), c.state);
        const auto& trace = m.panel.trace();
        ASSERT_EQ(trace.size(), 3u);
        EXPECT_EQ(trace[0].entry, RefreshVariable);
        EXPECT_EQ(reinterpret_cast<HostVariable*>(trace[0].args[0])->id, Enable);
        EXPECT_EQ(trace[1].entry, RefreshVariable);
        EXPECT_EQ(reinterpret_cast<HostVariable*>(trace[1].args[0])->id, Inhibit);
        EXPECT_EQ(trace[2].entry, UpdateElements);
        EXPECT_EQ(trace[2].args[0], Word(m.root()));
    }
}

// Whatever the inputs, the result is one of the six whole states.
TEST_F(Ostlin, ResultIsAlwaysAWholeStateFromZeroToFive) {
    uint64_t x = 0x243F6A8885A308D3ull;
    auto next = [&] { x ^= x << 13; x ^= x >> 7; x ^= x << 17; return DoubleFromBits(x); };
    for (int i = 0; i < 3000; ++i) {
        const double state = update(i % 3 ? 1.0 : next(), i % 5 ? 0.0 : next(), next());
        EXPECT_TRUE(state == 0 || state == 1 || state == 2 || state == 3 || state == 4 || state == 5) << state;
        if (i % 512 == 0) m.panel.clearTrace();
    }
}

}  // namespace
