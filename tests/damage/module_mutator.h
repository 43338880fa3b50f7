// module_mutator.h - damaged copies of a gauge module, made the ways a file gets damaged or
// forged: bits flipped, the file cut short, a word of its headers or of its resource directory
// overwritten, a word of its records (the data the panel follows) set to 0, -1, a huge value or
// an address inside the image. Each copy is made from a seed, so a failing one can be made again.
#pragma once

#include <cstdint>
#include <string>

enum class Damage { BitFlips, Truncation, HeaderWord, ResourceDirectoryWord, RecordWord };
constexpr int DamageKinds = 5;

const char* DamageName(Damage kind);

struct Mutant {
    Damage kind;
    std::string bytes;
    std::string what;  // "bit 1234.5 flipped", "word at 0x3c set to 0xffffffff"...
};

// The copy of `module` that `seed` makes, damaged as `kind`.
Mutant Mutate(const std::string& module, Damage kind, uint32_t seed);
