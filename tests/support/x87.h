// x87.h - runs a value routine with the x87 set as a host process might leave it, and tells
// whether the routine gave the caller's control word back.
#pragma once

#include <cstdint>

#include "framework/gauge_records.h"

// Windows starts a 32-bit process with 53-bit precision, round to nearest, all exceptions masked;
// some hosts switch to 64-bit precision.
constexpr uint16_t X87WindowsDefault = 0x027F;
constexpr uint16_t X87ExtendedPrecision = 0x037F;
constexpr uint16_t X87ExtendedTruncating = 0x0F7F;

struct X87Call {
    double result;
    uint16_t controlWordAfter;
};

inline X87Call CallUnderControlWord(ValueCallback routine, HostVariable* source, uint16_t controlWord) {
    uint16_t saved, after;
    asm volatile("fnstcw %0" : "=m"(saved));
    asm volatile("fldcw %0" : : "m"(controlWord) : "memory");
    const double result = routine(source);
    asm volatile("fnstcw %0" : "=m"(after) : : "memory");
    asm volatile("fldcw %0" : : "m"(saved) : "memory");
    return {result, after};
}
