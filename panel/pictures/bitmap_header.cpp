// bitmap_header.cpp - a DIB header read field by field, each read within the bytes at hand.
#include "pictures/bitmap_header.h"

#include <algorithm>

namespace panel::pictures {

namespace {

// Puts the low byte first and reads bytewise, so `p` needs no alignment; the caller must have
// checked that the bytes are there.
uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

}  // namespace

BitmapCheck CheckBitmapHeader(const uint8_t* dib, size_t size, const BitmapRules& rules,
                              std::optional<uint64_t> rowsAt) {
    BitmapCheck check;
    BitmapHeader& h = check.header;
    auto& problems = check.problems;
    if (size < 4) {
        problems.push_back(BitmapProblem::HeaderCut);
        return check;
    }
    h.headerSize = U32(dib);
    const bool core = h.headerSize == 12;
    // A 12-byte header the rules don't allow is refused here too, being under 40.
    if (!(core && rules.coreHeader) && h.headerSize < 40) {
        problems.push_back(BitmapProblem::HeaderSize);
        return check;
    }
    // Past this check the fixed offsets read below, up to byte 35 of a long header, lie within the
    // bytes.
    if (size < h.headerSize) {
        problems.push_back(BitmapProblem::HeaderCut);
        return check;
    }
    if (core) {
        // These 16-bit fields are unsigned, so a core header's height is never negative.
        h.width = static_cast<int32_t>(U16(dib + 4));
        h.height = static_cast<int32_t>(U16(dib + 6));
        h.planes = U16(dib + 8);
        h.bits = U16(dib + 10);
        h.paletteEntryBytes = 3;
    } else {
        h.width = static_cast<int32_t>(U32(dib + 4));
        h.height = static_cast<int32_t>(U32(dib + 8));
        h.planes = U16(dib + 12);
        h.bits = U16(dib + 14);
        h.compression = U32(dib + 16);
        h.colours = U32(dib + 32);
    }
    if (h.planes != 1) problems.push_back(BitmapProblem::Planes);
    const bool depthAllowed = std::find(rules.depths.begin(), rules.depths.end(), h.bits) != rules.depths.end();
    if (!depthAllowed) problems.push_back(BitmapProblem::Depth);
    if (h.compression == 1 || h.compression == 2) problems.push_back(BitmapProblem::RunLength);
    else if (h.compression != 0) problems.push_back(BitmapProblem::Compression);
    // rows() negates in 64 bits, so even a height of -2147483648 gives a positive count and lands
    // in TooLarge.
    if (h.width <= 0 || h.height == 0) problems.push_back(BitmapProblem::NoPixels);
    else if (h.width > MaxBitmapSide || static_cast<int64_t>(h.rows()) > MaxBitmapSide)
        problems.push_back(BitmapProblem::TooLarge);
    if (h.bits <= 8) {
        if (h.colours == 0 || core) h.colours = 256;
        if (h.colours > 256) problems.push_back(BitmapProblem::PaletteSize);
    } else {
        h.colours = 0;
    }
    // From here on both sides are 1 to 8192, which keeps the 64-bit stride and its product with
    // the rows small.
    if (!problems.empty()) return check;

    h.paletteAt = h.headerSize;
    const uint64_t paletteEnd = h.paletteAt + uint64_t{h.colours} * h.paletteEntryBytes;
    h.rowsAt = rowsAt ? *rowsAt : paletteEnd;
    // Rounds the row's bits up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, 16 bytes.
    h.stride = (static_cast<uint64_t>(h.width) * h.bits + 31) / 32 * 4;
    h.need = h.rowsAt + h.stride * h.rows();
    // At most one of these is reported; without a given `rowsAt` the rows start at paletteEnd, so
    // PaletteOverlap cannot arise.
    if (paletteEnd > size) problems.push_back(BitmapProblem::PaletteCut);
    else if (paletteEnd > h.rowsAt) problems.push_back(BitmapProblem::PaletteOverlap);
    else if (h.need > size) problems.push_back(BitmapProblem::RowsCut);
    return check;
}

}  // namespace panel::pictures
