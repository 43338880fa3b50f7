// module_bitmaps.cpp - palettised DIBs from a module's resources.
#include "module_bitmaps.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "panel_error.h"

namespace {

// Largest width or height accepted. At 8192 a side the rows take at most 67,108,864 bytes, so
// stride times height fits even a 32-bit size_t.
constexpr int MaxSide = 8192;

// Copies through memcpy because a header field may sit at an address not aligned for T. The bytes
// are taken in host order, which is little-endian on x86. The caller must already know that
// sizeof(T) bytes are there.
template <typename T>
T ReadLe(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// A view into the module's own memory, not a copy: it holds while the module stays loaded, and
// nobody frees it. Null data with size 0 means the resource was not found or is empty.
struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

ResourceBytes FindBitmap(HMODULE module, int32_t id) {
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    if (!loaded || size == 0) return {};
    return {static_cast<const uint8_t*>(LockResource(loaded)), size};
}

// Called by EnumResourceNamesA once per bitmap resource, with `ids` carrying the caller's vector.
// A resource named by a string has no number and is skipped; returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<int32_t>*>(ids)->push_back(static_cast<int32_t>(reinterpret_cast<uintptr_t>(name)));
    return TRUE;
}

}  // namespace

// Works in three steps: check the header, check that palette and rows fit in `size`, then copy
// pixels without further range checks on `bytes`. The messages start with a verb and no subject,
// because LoadModuleBitmap puts the bitmap's name in front.
RgbImage DecodeDib(const uint8_t* bytes, size_t size) {
    // 1. The info header: 40 bytes at least; 8 bits per pixel, one plane, uncompressed.
    if (size < 40) throw PanelError("is " + std::to_string(size) + " bytes, too short for a bitmap header");
    const uint32_t headerSize = ReadLe<uint32_t>(bytes);
    // A header may be longer than 40 bytes, and the palette starts after all of it. Bounding it by
    // `size` here also keeps the sums below small.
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
    // Widened before negating, since the most negative int32_t has no positive counterpart in 32
    // bits.
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        throw PanelError("has a size of " + std::to_string(width) + " x " + std::to_string(rawHeight));
    // In a DIB header a colour count of 0 stands for the full palette, 256 entries at 8 bits per
    // pixel.
    if (colours == 0) colours = 256;
    if (colours > 256) throw PanelError("has a palette of " + std::to_string(colours) + " entries");

    // 2. The palette (4 bytes an entry, B G R 0) and the rows (each padded to 4 bytes) must fit.
    const size_t paletteAt = headerSize;
    const size_t rowsAt = paletteAt + static_cast<size_t>(colours) * 4;
    // Rounds the width up to a multiple of 4: a width of 5 gives (5 + 3) & ~3 = 8, a width of 8
    // stays 8.
    const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
    // With a 40-byte header, 256 colours and 5 x 2 pixels: 40 + 1024 + 8 * 2 = 1080 bytes. Extra
    // bytes after the rows are accepted.
    const size_t need = rowsAt + stride * static_cast<size_t>(height);
    if (need > size)
        throw PanelError("is truncated: its palette and rows need " + std::to_string(need) + " bytes, it has " +
                         std::to_string(size));

    // 3. Each pixel through the palette; an index past the palette's end is a fault.
    RgbImage image(width, static_cast<int>(height));
    for (int y = 0; y < image.height; ++y) {
        // A positive height means the bottom row is stored first, so image row 0 of a 10-row
        // bitmap is read from stored row 9. A negative height means the rows are already top down.
        const uint8_t* row = bytes + rowsAt + stride * static_cast<size_t>(topDown ? y : image.height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t index = row[x];
            // A palette may be shorter than 256, so with 16 colours index 16 would read pixel
            // bytes, or bytes past the end, as a colour.
            if (index >= colours)
                throw PanelError("uses colour " + std::to_string(index) + " at (" + std::to_string(x) + ", " +
                                 std::to_string(y) + "), past its palette of " + std::to_string(colours));
            const uint8_t* entry = bytes + paletteAt + static_cast<size_t>(index) * 4;
            image.set(x, y, {entry[2], entry[1], entry[0]});
        }
    }
    return image;
}

// Rethrows DecodeDib's message with the name in front, giving for example "bitmap 12 has 4 bits
// per pixel, not 8".
RgbImage LoadModuleBitmap(void* module, int32_t id) {
    const ResourceBytes bytes = FindBitmap(static_cast<HMODULE>(module), id);
    const std::string name = "bitmap " + std::to_string(id);
    if (!bytes.data) throw PanelError(name + ": the module has no such bitmap resource");
    try {
        return DecodeDib(bytes.data, bytes.size);
    } catch (const PanelError& error) {
        throw PanelError(name + " " + error.what());
    }
}

// Decodes each bitmap in full, so a bitmap that cannot be loaded still gets an entry, with its
// problem filled in and its size left at 0 x 0.
std::vector<BitmapSummary> ListModuleBitmaps(void* module) {
    std::vector<int32_t> ids;
    EnumResourceNamesA(static_cast<HMODULE>(module), MAKEINTRESOURCEA(2), CollectId, reinterpret_cast<LONG_PTR>(&ids));
    std::sort(ids.begin(), ids.end());
    std::vector<BitmapSummary> list;
    for (int32_t id : ids) {
        BitmapSummary summary{id, 0, 0, 0, {}};
        const ResourceBytes bytes = FindBitmap(static_cast<HMODULE>(module), id);
        // The bit depth occupies bytes 14 and 15, hence 16 bytes at least. It is read ahead of
        // decoding so that a bitmap refused for its depth still reports it.
        if (bytes.size >= 16) summary.bitsPerPixel = ReadLe<uint16_t>(bytes.data + 14);
        try {
            // A resource that yielded no bytes arrives here as null with size 0; DecodeDib's
            // length check throws before touching the pointer.
            const RgbImage image = DecodeDib(bytes.data, bytes.size);
            summary.width = image.width;
            summary.height = image.height;
        } catch (const PanelError& error) {
            summary.problem = error.what();
        }
        list.push_back(summary);
    }
    return list;
}
