// bitmap_header.h - the one check of a device-independent bitmap's header against the bytes it
// has, for every reader of bitmaps: a module's bitmap resources (as loaded and as checked
// statically), a panel window's BMP file, and the artwork's BMP files read back.
//
// The rules are one: a BITMAPINFOHEADER or a later one (40 bytes or more), or where the caller
// allows it an OS/2 BITMAPCOREHEADER (12 bytes); one plane; a depth among those the caller
// allows; no compression; at least one pixel and at most MaxBitmapSide on a side; a palette of at
// most 256 entries for 8 bits or fewer; the palette and the rows within the bytes. Each reader
// states which depths it takes and words the problems for its users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace panel::pictures {

constexpr int64_t MaxBitmapSide = 8192;

struct BitmapRules {
    std::vector<unsigned> depths;  // bits per pixel allowed
    bool coreHeader = false;       // the 12-byte BITMAPCOREHEADER too
};

enum class BitmapProblem {
    HeaderCut,      // fewer bytes than the header takes
    HeaderSize,     // a header size that is no known header's
    Planes,         // planes other than 1
    Depth,          // a depth not allowed
    RunLength,      // compression 1 or 2 (RLE8, RLE4)
    Compression,    // any other compression (bit fields, JPEG, PNG)
    NoPixels,       // a width or height of 0, or a negative width
    TooLarge,       // a side longer than MaxBitmapSide
    PaletteSize,    // more than 256 palette entries
    PaletteCut,     // the palette runs past the bytes
    PaletteOverlap, // the palette runs into the rows
    RowsCut,        // the rows run past the bytes
};

struct BitmapHeader {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;            // as stored: negative for rows stored top-down
    unsigned planes = 0;
    unsigned bits = 0;
    uint32_t compression = 0;
    uint32_t colours = 0;          // palette entries in use: biClrUsed, 0 read as 256; 0 above 8 bits
    uint64_t paletteAt = 0;        // offsets from the header's first byte
    uint64_t paletteEntryBytes = 4;  // 3 after a BITMAPCOREHEADER
    uint64_t rowsAt = 0;
    uint64_t stride = 0;           // bytes a row takes, padded to 4
    uint64_t need = 0;             // bytes the header, palette and rows take from the header on

    bool topDown() const { return height < 0; }
    uint64_t rows() const { return height < 0 ? -static_cast<int64_t>(height) : height; }
};

struct BitmapCheck {
    BitmapHeader header;                 // every field read, as far as the bytes go
    std::vector<BitmapProblem> problems; // in the order above, empty when the bitmap can be read
};

// Checks the header at `dib`, of which `size` bytes are at hand. `rowsAt`, counted from `dib`,
// is where the rows start in a file (its bfOffBits less the file header); without it the rows
// follow the palette, as in a packed DIB (a bitmap resource). A problem of the header's own
// fields (size, planes, depth, compression, pixels, palette entries) ends the check before the
// palette and rows are measured against the bytes.
BitmapCheck CheckBitmapHeader(const uint8_t* dib, size_t size, const BitmapRules& rules,
                              std::optional<uint64_t> rowsAt = std::nullopt);

}  // namespace panel::pictures
