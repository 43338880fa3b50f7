// fuzz_support.h - what the fuzz targets share: a property that must hold, and the input as text.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A property of the reader that does not hold: the run stops and libFuzzer keeps the input.
[[noreturn]] inline void PropertyFailed(const char* condition, const char* file, int line, const std::string& detail) {
    std::fprintf(stderr, "property failed: %s (%s:%d)%s%s\n", condition, file, line, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

#define REQUIRE(condition, detail) \
    do {                           \
        if (!(condition)) PropertyFailed(#condition, __FILE__, __LINE__, (detail)); \
    } while (0)

inline std::string InputText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// The lines of `text` as a reader counts them: one more than its '\n's.
inline int LineCount(const std::string& text) {
    int lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// The same double, bit for bit; any NaN is the same as any other.
inline bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
