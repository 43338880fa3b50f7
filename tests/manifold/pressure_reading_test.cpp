// ManifoldPressureReading as the panel calls it inside the shipped Verrack.gau: its results, its
// two refreshes, and a differential comparison against the algorithm's steps in IEEE double
// arithmetic (SSE2 here), under the x87 control words a host may run with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "framework/panel_services.h"
#include "module_on_panel.h"
#include "x87.h"

using namespace panel::core;

namespace {

constexpr uint32_t Source = 152, Input = 128, Gate = 136;
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The reading's steps, written out from the algorithm, computed with SSE2 doubles.
double ReferenceReading(double source, double input, double gate) {
    double reading = source;
    double correction = input / 4000.0;
    if (!(gate >= 3000.0)) correction = 0.0;
    reading = reading / 1000.0;
    const double factor = 1.0 + correction;
    reading = factor * reading;
    if (reading > 60.0) return 60.0;
    if (!(reading >= 10.0)) return 10.0;
    return reading;
}

struct Verrack : testing::Test {
    ModuleOnPanel m{VERRACK_PATH};
    NeedleElement* needle = nullptr;

    void SetUp() override {
        m.gauge->onInstall(0);
        m.panel.rethrowFault();
        needle = reinterpret_cast<NeedleElement*>(m.root()->children[0]);
        m.panel.clearTrace();
    }
    // One call as the panel makes it: the variables in the store, the source refreshed.
    X87Call read(double source, double input, double gate, uint16_t controlWord = X87WindowsDefault) {
        m.panel.variables().set(Input, input);
        m.panel.variables().set(Gate, gate);
        needle->source.value = source;
        return CallUnderControlWord(needle->callback, &needle->source, controlWord);
    }
};

struct ReadingCase {
    double source, input, gate, expected;
};

TEST_F(Verrack, ReadingCases) {
    const double belowGate = std::nextafter(3000.0, 0.0);
    const ReadingCase cases[] = {
        {30000, 2000, 0, 30},          // gate closed: no correction
        {30000, 2000, belowGate, 30},  // just below the threshold
        {30000, 2000, 3000, 45},       // the threshold opens the gate: factor 1.5
        {40000, 1000, 3000, 50},
        {40000, -1000, 3000, 30},
        {30000, 4000, 3000, 60},       // doubled, exactly the upper limit
        {60000, 0, 0, 60},             // exactly 60 comes back unchanged
        {75000, 0, 0, 60},             // the top of the dial is never shown
        {std::nextafter(60000.0, Inf), 0, 0, 60},
        {10000, 0, 0, 10},             // exactly 10 comes back unchanged
        {std::nextafter(10000.0, 0.0), 0, 0, 10},
        {0, 0, 0, 10},
        {-25000, 0, 0, 10},
        {30000, -4000, 3000, 10},      // factor 0
        {30000, -9000, 3000, 10},      // negative product
        {NaN, 0, 0, 10},
        {30000, NaN, 3000, 10},        // NaN correction with the gate open
        {30000, NaN, 0, 30},           // ... and without effect while it is closed
        {30000, 2000, NaN, 30},        // a NaN gate is closed
        {Inf, 0, 0, 60},
        {-Inf, 0, 0, 10},
        {Inf, -4000, 3000, 10},        // inf x 0 is NaN
        {25000, 2000, Inf, 37.5},
        {1.7e308, 4e7, 3000, 60},      // the product overflows a double
    };
    for (const ReadingCase& c : cases) {
        const double result = read(c.source, c.input, c.gate).result;
        EXPECT_EQ(BitsOf(result), BitsOf(c.expected))
            << "source " << c.source << ", input " << c.input << ", gate " << c.gate << " gave " << result;
    }
}

TEST_F(Verrack, RefreshesBothVariablesOnEveryCallInOrder) {
    for (double gate : {0.0, 3000.0, NaN}) {
        m.panel.clearTrace();
        read(30000, 2000, gate);
        read(30000, 2000, gate);
        const auto& trace = m.panel.trace();
        ASSERT_EQ(trace.size(), 4u) << "gate " << gate;
        for (size_t i = 0; i < trace.size(); ++i) {
            EXPECT_EQ(trace[i].entry, RefreshVariable);
            EXPECT_EQ(reinterpret_cast<HostVariable*>(trace[i].args[0])->id, i % 2 == 0 ? Input : Gate);
        }
    }
}

// The source is copied on entry: whatever the panel writes into it during the refreshes is not
// seen by that call.
TEST_F(Verrack, SourceChangedDuringTheRefreshesDoesNotChangeTheResult) {
    m.panel.onServiceCall = [&](const ServiceCall& call) {
        if (call.entry == RefreshVariable) needle->source.value = 59000.0;
    };
    EXPECT_EQ(read(20000, 0, 0).result, 20.0);
    EXPECT_EQ(read(30000, 2000, 3000).result, 45.0);
}

// Doubles that sit on and around every boundary of the algorithm, and the awkward ones.
std::vector<double> Interesting(std::initializer_list<double> boundaries) {
    std::vector<double> values;
    for (double b : boundaries)
        for (double v : {b, -b})
            values.insert(values.end(), {v, std::nextafter(v, Inf), std::nextafter(v, -Inf),
                                         std::nextafter(std::nextafter(v, Inf), Inf)});
    const double special[] = {0.0, -0.0, NaN, -NaN, DoubleFromBits(0x7FF0000000000001),  // signalling NaN
                              Inf, -Inf, std::numeric_limits<double>::denorm_min(), 2.2250738585072009e-308,
                              std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                              -std::numeric_limits<double>::max(), 1e300, -1e300, 1e-300};
    values.insert(values.end(), std::begin(special), std::end(special));
    return values;
}

struct Mismatch {
    uint64_t source, input, gate, got, expected;
};

// Compares every input triple, returns the first mismatch and counts the comparisons made.
std::optional<Mismatch> Compare(Verrack& v, uint16_t controlWord, size_t& compared) {
    const std::vector<double> sources = Interesting({10000, 60000, 75000, 1000, 30000, 45000, 20000, 15000.5});
    const std::vector<double> inputs = Interesting({4000, 2000, 1000, 8000, 3999.0, 1.0});
    const std::vector<double> gates = {3000, std::nextafter(3000.0, 0.0), std::nextafter(3000.0, Inf), 0, -0.0,
                                       NaN, Inf, -Inf, -3000, 1e308};
    std::mt19937_64 random(0x9E3779B97F4A7C15ull);
    auto check = [&](double s, double i, double g) -> std::optional<Mismatch> {
        ++compared;
        const X87Call call = v.read(s, i, g, controlWord);
        const double expected = ReferenceReading(s, i, g);
        if (BitsOf(call.result) != BitsOf(expected) || call.controlWordAfter != controlWord)
            return Mismatch{BitsOf(s), BitsOf(i), BitsOf(g), BitsOf(call.result), BitsOf(expected)};
        return std::nullopt;
    };
    for (double s : sources)
        for (double i : inputs)
            for (double g : gates)
                if (auto m = check(s, i, g)) return m;
    // Random bit patterns, and random values in the dial's working range where rounding bites.
    std::uniform_real_distribution<double> working(9000.0, 61000.0), correction(-5000.0, 5000.0);
    for (int n = 0; n < 40000; ++n) {
        if (auto m = check(DoubleFromBits(random()), DoubleFromBits(random()), n % 2 ? 3000.0 : DoubleFromBits(random())))
            return m;
        if (auto m = check(working(random), correction(random), 3000.0)) return m;
        if (n % 4096 == 0) v.m.panel.clearTrace();
    }
    return std::nullopt;
}

struct ControlWordCase {
    const char* name;
    uint16_t controlWord;
};

// Bit for bit the double result, also where the host runs the x87 at 64-bit precision or with
// another rounding mode, and the caller's control word comes back unchanged.
TEST_F(Verrack, MatchesDoubleArithmeticBitForBitUnderEveryHostControlWord) {
    for (const ControlWordCase& c : {ControlWordCase{"53-bit, nearest (Windows default)", X87WindowsDefault},
                                     ControlWordCase{"64-bit, nearest", X87ExtendedPrecision},
                                     ControlWordCase{"64-bit, truncating", X87ExtendedTruncating}}) {
        size_t compared = 0;
        const std::optional<Mismatch> mismatch = Compare(*this, c.controlWord, compared);
        EXPECT_FALSE(mismatch.has_value())
            << c.name << ": source 0x" << std::hex << mismatch->source << ", input 0x" << mismatch->input
            << ", gate 0x" << mismatch->gate << " gave 0x" << mismatch->got << ", expected 0x" << mismatch->expected;
        EXPECT_GT(compared, 100000u);
    }
}

}  // namespace
