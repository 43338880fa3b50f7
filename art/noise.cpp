// noise.cpp - integer hash and value noise of noise.h.
#include "art/noise.h"

#include <cmath>

namespace art {

namespace {

std::uint32_t mix32(std::uint32_t v) {
    // Finaliser with good avalanche (from the "lowbias32" family of hashes).
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// The slope is zero at t = 0 and t = 1, so neighbouring cells meet without a crease.
double smooth(double t) { return t * t * (3 - 2 * t); }

}  // namespace

std::uint32_t hash2(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so negative coordinates hash too; mixing y and seed first keeps
    // (x, y) and (y, x) from sharing a pattern.
    return mix32(static_cast<std::uint32_t>(x) * 0x9E3779B1U ^
                 mix32(static_cast<std::uint32_t>(y) + seed * 0x85EBCA77U));
}

// Keeps the top 24 bits and divides by 2^24, so the largest result is 16777215/16777216, below 1.
double hash01(int x, int y, std::uint32_t seed) { return (hash2(x, y, seed) >> 8) / 16777216.0; }

double valueNoise(double x, double y, std::uint32_t seed) {
    // floor, not truncation: x = -0.25 gives cell -1 and fraction 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
    const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double fractalNoise(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Each octave gets its own seed, so lattice values don't repeat across scales, notably at
        // the origin.
        sum += valueNoise(x, y, seed + 101U * o) * weight;
        total += weight;
        x *= 2;
        y *= 2;
        weight /= 2;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75; `octaves` must be at least 1 for a nonzero total.
    return sum / total;
}

}  // namespace art
