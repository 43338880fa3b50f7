// The one bitmap header check every reader of bitmaps uses: each rule, at its edge, with the
// depths and headers a module's bitmaps and a window's bitmap are allowed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/module_check.h"
#include "panelcfg/window_bitmap.h"
#include "pictures/bitmap_header.h"

using namespace panel::pictures;
using namespace panel::check;
using namespace panel::panelcfg;

namespace {

using Dib = std::vector<uint8_t>;

// Copies the value with memcpy, so the offset may be unaligned; the bytes land in the processor's
// own order, which on Windows is the little-endian order DIB fields are stored in. Nothing checks
// the offset: the vector must already hold four bytes from it on.
void Put32(Dib& dib, size_t at, uint32_t value) { std::memcpy(&dib[at], &value, 4); }
void Put16(Dib& dib, size_t at, uint16_t value) { std::memcpy(&dib[at], &value, 2); }

// A packed 3 x 2 DIB of 8 bits, its palette of 256 entries, then its rows of 4 bytes.
Dib EightBit() {
    // A row of 3 pixels is 3 bytes, padded to a multiple of 4, so the whole is 40 + 1024 + 8 =
    // 1072 bytes. The zero fill matters: compression 0 means plain rows, and a colour count of 0
    // stands for the full 256 entries of 8 bits.
    Dib dib(40 + 256 * 4 + 2 * 4, 0);
    // In the 40-byte header the width is at 4, the height at 8, the planes at 12 and the depth at
    // 14; the cases below damage these same offsets.
    Put32(dib, 0, 40), Put32(dib, 4, 3), Put32(dib, 8, 2), Put16(dib, 12, 1), Put16(dib, 14, 8);
    return dib;
}

// The same picture as an OS/2 BITMAPCOREHEADER, its palette of 256 entries of 3 bytes.
Dib Core() {
    // 12 + 768 + 8 = 788 bytes.
    Dib dib(12 + 256 * 3 + 2 * 4, 0);
    // A core header keeps width and height in 16 bits each, so planes and depth move up to offsets
    // 8 and 10.
    Put32(dib, 0, 12), Put16(dib, 4, 3), Put16(dib, 6, 2), Put16(dib, 8, 1), Put16(dib, 10, 8);
    return dib;
}

// Each case but the whole DIBs alters a good one in one respect, yet the change may break a later
// rule too: 257 palette entries would need 40 + 1028 + 8 = 1076 bytes where 1072 exist. Only the
// first problem is compared, so the order in which the check lists them is part of what is tested.
TEST(BitmapHeader, EachRuleAtItsEdge) {
    // The cases hold their rules by reference, so this copy has to outlive the table.
    const BitmapRules windowRules = WindowBitmapRules;
    struct Case {
        const char* name;
        std::function<Dib()> make;
        const BitmapRules& rules;
        std::optional<BitmapProblem> problem;  // the first one; none when it reads
        // Where the rows start, counted from the header, when the caller dictates it; with none
        // the place follows from header and palette. The palette ends at 1064, so rows at 140
        // overlap it and rows at 1064 just fit.
        std::optional<uint64_t> rowsAt = std::nullopt;
    } cases[] = {
        {"a whole 8-bit DIB", EightBit, ModuleBitmapRules, {}},
        {"a later header of 108 bytes",
         [] { Dib d = EightBit(); Put32(d, 0, 108); d.resize(d.size() + 68); return d; }, ModuleBitmapRules, {}},
        {"rows stored top-down", [] { Dib d = EightBit(); Put32(d, 8, uint32_t(-2)); return d; }, ModuleBitmapRules, {}},
        {"a palette of fewer entries", [] { Dib d = EightBit(); Put32(d, 32, 16); d.resize(40 + 16 * 4 + 8); return d; },
         ModuleBitmapRules, {}},
        {"three bytes", [] { Dib d = EightBit(); d.resize(3); return d; }, ModuleBitmapRules, BitmapProblem::HeaderCut},
        {"a header cut short", [] { Dib d = EightBit(); d.resize(39); return d; }, ModuleBitmapRules,
         BitmapProblem::HeaderCut},
        {"a header of 20 bytes", [] { Dib d = EightBit(); Put32(d, 0, 20); return d; }, ModuleBitmapRules,
         BitmapProblem::HeaderSize},
        {"a core header where none is taken", Core, ModuleBitmapRules, BitmapProblem::HeaderSize},
        {"a core header where one is taken", Core, windowRules, {}},
        {"two planes", [] { Dib d = EightBit(); Put16(d, 12, 2); return d; }, ModuleBitmapRules, BitmapProblem::Planes},
        {"24 bits in a module", [] { Dib d = EightBit(); Put16(d, 14, 24); return d; }, ModuleBitmapRules,
         BitmapProblem::Depth},
        {"24 bits in a window", [] { Dib d = EightBit(); Put16(d, 14, 24); return d; }, windowRules, {}},
        {"4 bits in a window", [] { Dib d = EightBit(); Put16(d, 14, 4); return d; }, windowRules, BitmapProblem::Depth},
        {"run-length compressed", [] { Dib d = EightBit(); Put32(d, 16, 1); return d; }, ModuleBitmapRules,
         BitmapProblem::RunLength},
        {"bit fields", [] { Dib d = EightBit(); Put32(d, 16, 3); return d; }, ModuleBitmapRules,
         BitmapProblem::Compression},
        {"no rows", [] { Dib d = EightBit(); Put32(d, 8, 0); return d; }, ModuleBitmapRules, BitmapProblem::NoPixels},
        {"a negative width", [] { Dib d = EightBit(); Put32(d, 4, uint32_t(-3)); return d; }, ModuleBitmapRules,
         BitmapProblem::NoPixels},
        {"a side past the limit", [] { Dib d = EightBit(); Put32(d, 4, MaxBitmapSide + 1); return d; }, windowRules,
         BitmapProblem::TooLarge},
        {"a palette of 257 entries", [] { Dib d = EightBit(); Put32(d, 32, 257); return d; }, ModuleBitmapRules,
         BitmapProblem::PaletteSize},
        {"a palette cut short", [] { Dib d = EightBit(); d.resize(40 + 100); return d; }, ModuleBitmapRules,
         BitmapProblem::PaletteCut},
        {"rows cut short", [] { Dib d = EightBit(); d.pop_back(); return d; }, ModuleBitmapRules,
         BitmapProblem::RowsCut},
        {"rows placed inside the palette", EightBit, windowRules, BitmapProblem::PaletteOverlap, 40 + 100},
        {"rows placed after the palette", EightBit, windowRules, {}, 40 + 256 * 4},
    };
    for (const Case& c : cases) {
        const Dib dib = c.make();
        const BitmapCheck check = CheckBitmapHeader(dib.data(), dib.size(), c.rules, c.rowsAt);
        if (!c.problem) {
            // The streamed text is evaluated only when the expectation fails, so front() is not
            // reached on an empty list.
            EXPECT_TRUE(check.problems.empty()) << c.name << ": problem " << int(check.problems.front());
        } else {
            // Leaves the test at once, because the next line takes the first problem of the list.
            ASSERT_FALSE(check.problems.empty()) << c.name << ": read";
            EXPECT_EQ(int(check.problems.front()), int(*c.problem)) << c.name;
        }
    }
}

// Height -2 means two rows stored top-down: rows() drops the sign, and the bytes needed come to 40
// + 1024 + 2 * 4 = 1072, the size of the whole DIB.
TEST(BitmapHeader, MeasuresRowsAndPalette) {
    const Dib top = [] { Dib d = EightBit(); Put32(d, 8, uint32_t(-2)); return d; }();
    const BitmapCheck check = CheckBitmapHeader(top.data(), top.size(), ModuleBitmapRules);
    ASSERT_TRUE(check.problems.empty());
    EXPECT_TRUE(check.header.topDown());
    EXPECT_EQ(check.header.rows(), 2u);
    EXPECT_EQ(check.header.stride, 4u);
    // The header's own count is 0 here; the measured one is already resolved to 256.
    EXPECT_EQ(check.header.colours, 256u);
    EXPECT_EQ(check.header.rowsAt, 40u + 256 * 4);
    EXPECT_EQ(check.header.need, top.size());
}

}  // namespace
