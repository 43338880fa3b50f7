// noise.h - deterministic noise for grain and mottling: an integer hash of lattice
// coordinates and a seed, and smooth value noise built on it. No library random source is
// used, so every platform and every run draws the same texture.
#pragma once

#include <cstdint>

namespace art {

// A well-mixed 32-bit hash of (x, y, seed).
std::uint32_t hash2(int x, int y, std::uint32_t seed);

// hash2 as a number in [0, 1).
double hash01(int x, int y, std::uint32_t seed);

// Value noise in [0, 1): hashed lattice values at integer points, blended with a smoothstep.
// `x` and `y` are in lattice cells (divide canvas coordinates by the feature size).
double valueNoise(double x, double y, std::uint32_t seed);

// Sum of `octaves` value noises, each at twice the frequency and half the weight of the
// one before; normalised back to [0, 1).
double fractalNoise(double x, double y, std::uint32_t seed, int octaves);

}  // namespace art
