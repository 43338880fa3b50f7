// module_bitmaps.cpp - palettised DIBs from a module's resources.
#include "core/module_bitmaps.h"

#include <algorithm>
#include <cstring>

#include "files/panel_error.h"

namespace {

constexpr int MaxSide = 8192;

template <typename T>
T ReadLe(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

RgbImage DecodeDib(const uint8_t* bytes, size_t size) {
    // 1. The info header: 40 bytes at least; 8 bits per pixel, one plane, uncompressed.
    if (size < 40) throw PanelError("is " + std::to_string(size) + " bytes, too short for a bitmap header");
    const uint32_t headerSize = ReadLe<uint32_t>(bytes);
    if (headerSize < 40 || headerSize > size) throw PanelError("has a header size of " + std::to_string(headerSize));
    const int32_t width = ReadLe<int32_t>(bytes + 4);
    const int32_t rawHeight = ReadLe<int32_t>(bytes + 8);
    const uint16_t planes = ReadLe<uint16_t>(bytes + 12);
    const uint16_t bits = ReadLe<uint16_t>(bytes + 14);
    const uint32_t compression = ReadLe<uint32_t>(bytes + 16);
    uint32_t colours = ReadLe<uint32_t>(bytes + 32);
    if (bits != 8) throw PanelError("has " + std::to_string(bits) + " bits per pixel, not 8");
    if (planes != 1 || compression != 0) throw PanelError("is compressed or has more than one plane");
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        throw PanelError("has a size of " + std::to_string(width) + " x " + std::to_string(rawHeight));
    if (colours == 0) colours = 256;
    if (colours > 256) throw PanelError("has a palette of " + std::to_string(colours) + " entries");

    // 2. The palette (4 bytes an entry, B G R 0) and the rows (each padded to 4 bytes) must fit.
    const size_t paletteAt = headerSize;
    const size_t rowsAt = paletteAt + static_cast<size_t>(colours) * 4;
    const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
    const size_t need = rowsAt + stride * static_cast<size_t>(height);
    if (need > size)
        throw PanelError("is truncated: its palette and rows need " + std::to_string(need) + " bytes, it has " +
                         std::to_string(size));

    // 3. Each pixel through the palette; an index past the palette's end is a fault.
    RgbImage image(width, static_cast<int>(height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = bytes + rowsAt + stride * static_cast<size_t>(topDown ? y : image.height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t index = row[x];
            if (index >= colours)
                throw PanelError("uses colour " + std::to_string(index) + " at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + "), past its palette of " + std::to_string(colours));
            const uint8_t* entry = bytes + paletteAt + static_cast<size_t>(index) * 4;
            image.set(x, y, {entry[2], entry[1], entry[0]});
        }
    }
    return image;
}

RgbImage LoadModuleBitmap(const BitmapResources& bitmaps, int32_t id) {
    const auto found = bitmaps.find(id);
    const std::string name = "bitmap " + std::to_string(id);
    if (found == bitmaps.end()) throw PanelError(name + ": the module has no such bitmap resource");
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
        if (bytes.size() >= 16) summary.bitsPerPixel = ReadLe<uint16_t>(bytes.data() + 14);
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
