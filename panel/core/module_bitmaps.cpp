// module_bitmaps.cpp - palettised DIBs from a module's resources.
#include "core/module_bitmaps.h"

#include <algorithm>
#include <cstring>

#include "check/module_check.h"
#include "files/panel_error.h"
#include "pictures/bitmap_header.h"

namespace panel::core {

using files::PanelError;
using pictures::BitmapProblem;
using pictures::RgbImage;

namespace {

// Resource bytes carry no alignment promise for T, so the value is copied out rather than read
// through a cast pointer. The bytes are taken in the host's order, which is little-endian on
// Windows. The caller must know that sizeof(T) bytes are there.
template <typename T>
T ReadLe(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

// Each message thrown here is a phrase without its subject, such as "has 4 bits per pixel, not 8".
// LoadModuleBitmap puts "bitmap 7 " in front, so keep new messages in that form.
RgbImage DecodeDib(const uint8_t* bytes, size_t size) {
    // 1. The header and what it says must fit: the simulator reads 8 bits per pixel only.
    const pictures::BitmapCheck check = pictures::CheckBitmapHeader(bytes, size, check::ModuleBitmapRules);
    const pictures::BitmapHeader& h = check.header;
    if (!check.problems.empty()) {
        switch (check.problems.front()) {
        case BitmapProblem::HeaderCut:
            throw PanelError("is " + std::to_string(size) + " bytes, too short for a bitmap header");
        case BitmapProblem::HeaderSize: throw PanelError("has a header size of " + std::to_string(h.headerSize));
        case BitmapProblem::Depth: throw PanelError("has " + std::to_string(h.bits) + " bits per pixel, not 8");
        case BitmapProblem::Planes:
        case BitmapProblem::RunLength:
        case BitmapProblem::Compression: throw PanelError("is compressed or has more than one plane");
        case BitmapProblem::NoPixels:
        case BitmapProblem::TooLarge:
            throw PanelError("has a size of " + std::to_string(h.width) + " x " + std::to_string(h.height));
        case BitmapProblem::PaletteSize:
            throw PanelError("has a palette of " + std::to_string(h.colours) + " entries");
        case BitmapProblem::PaletteCut:
        case BitmapProblem::PaletteOverlap:
        case BitmapProblem::RowsCut:
            throw PanelError("is truncated: its palette and rows need " + std::to_string(h.need) + " bytes, it has " +
                             std::to_string(size));
        }
    }
    const uint32_t colours = h.colours;
    const bool topDown = h.topDown();
    const int width = h.width;
    const int64_t height = static_cast<int64_t>(h.rows());
    const size_t paletteAt = h.paletteAt;
    const size_t rowsAt = h.rowsAt;
    const size_t stride = h.stride;

    // 2. Each pixel through the palette; an index past the palette's end is a fault.
    RgbImage image(width, static_cast<int>(height));
    for (int y = 0; y < image.height; ++y) {
        // Rows are stride bytes apart, not width, because a DIB pads each row to a multiple of
        // four bytes. A bottom-up bitmap stores its last row first: with a height of 3, y = 0
        // reads stored row 2.
        const uint8_t* row = bytes + rowsAt + stride * static_cast<size_t>(topDown ? y : image.height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t index = row[x];
            // The header check cannot see pixel values. With a palette of 16 entries, index 20
            // would read its colour 80 bytes past the palette's start, beyond its 64 bytes.
            if (index >= colours)
                throw PanelError("uses colour " + std::to_string(index) + " at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + "), past its palette of " + std::to_string(colours));
            const uint8_t* entry = bytes + paletteAt + static_cast<size_t>(index) * 4;
            // A palette entry is stored blue, green, red, reserved, hence the reversed order.
            image.set(x, y, {entry[2], entry[1], entry[0]});
        }
    }
    return image;
}

RgbImage LoadModuleBitmap(const BitmapResources& bitmaps, int32_t id) {
    const auto found = bitmaps.find(id);
    const std::string name = "bitmap " + std::to_string(id);
    if (found == bitmaps.end()) throw PanelError(name + ": the module has no such bitmap resource");
    // Only a PanelError gains the bitmap's name; other exceptions, such as a failed allocation,
    // pass through unchanged.
    try {
        return DecodeDib(found->second.data(), found->second.size());
    } catch (const PanelError& error) {
        throw PanelError(name + " " + error.what());
    }
}

std::vector<BitmapSummary> ListModuleBitmaps(const BitmapResources& bitmaps) {
    std::vector<BitmapSummary> list;
    for (const auto& [id, bytes] : bitmaps) {
        BitmapSummary summary{id, 0, 0, 0, {}};
        // The depth is the 16-bit field at offset 14 of a BITMAPINFOHEADER. It is read before
        // decoding, so a bitmap refused for its depth still lists that depth; a shorter resource
        // lists 0.
        if (bytes.size() >= 16) summary.bitsPerPixel = ReadLe<uint16_t>(bytes.data() + 14);
        // A broken bitmap does not end the listing: it keeps width and height 0, and its problem
        // text comes without the id.
        try {
            const RgbImage image = DecodeDib(bytes.data(), bytes.size());
            summary.width = image.width;
            summary.height = image.height;
        } catch (const PanelError& error) {
            summary.problem = error.what();
        }
        list.push_back(summary);
    }
    return list;
}

}  // namespace panel::core
