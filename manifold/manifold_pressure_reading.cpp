// manifold_pressure_reading.cpp - turns the pressure source into the needle's reading.
//
// Steps, in this order:
//   1. copy the source's value (the source is not read again);
//   2. refresh CorrectionInput, then 3. CorrectionGate - on every call, gate open or not;
//   4. correction = CorrectionInput / 4000;
//   5. the correction stands only while the gate is >= 3000 (a NaN gate is closed), else 0;
//   6. reading = reading / 1000;
//   7. reading = (1 + correction) * reading - the sum first, then the product;
//   8. above 60 gives 60; 9. not at least 10 (below, or NaN) gives 10; 10. else the reading.
//
// Each step must round to double exactly as IEEE double arithmetic does. The code runs on the
// x87 (no SSE on a plain Pentium), whose precision and rounding the host process sets: Windows
// starts a process at 53-bit precision, round to nearest, but some hosts leave 64 bits, where
// steps 6 and 7 would round twice and could differ in the last bit. So the steps run under a
// control word of 53-bit precision and round to nearest, and the caller's is put back before
// return. The exception masks stay the caller's.
//
// Precision is not all: an x87 register keeps the extended exponent range whatever the control
// word says. A source so small that source / 1000 underflows to 0 as a double stays non-zero in a
// register, and with an infinite correction factor inf x 0 = NaN (giving 10) would become inf
// (giving 60). So each step's result is stored as a double, which brings it into a double's range
// (overflow to infinity, underflow to a denormal or 0) as IEEE arithmetic has it. The store
// rounds a denormal a second time; that can move it by one unit but never to or from 0, and a
// non-zero denormal reading ends at 10 or at an infinity of its sign either way.
#include "manifold_pressure_reading.h"

#include "manifold_records.h"
#include "panel_services.h"

namespace {

constexpr uint16_t X87PrecisionAndRounding = 0x0F00;
constexpr uint16_t X87DoubleNearest = 0x0200;

inline uint16_t X87ControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

inline void SetX87ControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

// Loads `word` with `value` on the x87 stack, so that nothing computing `value` moves past it.
inline double SetX87ControlWordAfter(double value, uint16_t word) {
    asm volatile("fldcw %1" : "+t"(value) : "m"(word) : "memory");
    return value;
}

// The value rounded into a double in memory, out of the x87's extended range.
inline double AsDouble(double value) {
    asm volatile("" : "+m"(value));
    return value;
}

inline double Held(double reading) {
    if (reading > 60.0) return 60.0;
    if (!(reading >= 10.0)) return 10.0;
    return reading;
}

}  // namespace

double GAUGE_CALL ManifoldPressureReading(HostVariable* source) {
    double reading = source->value;
    CallService(RefreshVariable, &CorrectionInput);
    CallService(RefreshVariable, &CorrectionGate);

    const uint16_t callerWord = X87ControlWord();
    SetX87ControlWord(static_cast<uint16_t>((callerWord & ~X87PrecisionAndRounding) | X87DoubleNearest));

    double correction = AsDouble(CorrectionInput.value / 4000.0);
    if (!(CorrectionGate.value >= 3000.0)) correction = 0.0;
    reading = AsDouble(reading / 1000.0);
    const double factor = AsDouble(1.0 + correction);
    reading = AsDouble(factor * reading);

    return SetX87ControlWordAfter(Held(reading), callerWord);
}
