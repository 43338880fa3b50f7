// window_bitmap.cpp - BMP reading through stb_image, limited to the depths panels use.
#include "window_bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "file_bytes.h"
#include "panel_error.h"

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

RgbImage DecodeWindowBitmap(const std::string& path, const std::string& bytes) {
    // BITMAPFILEHEADER (14 bytes), then the info header, whose bit count is at offset 14 + 14.
    if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M') throw PanelError(path + ": not a BMP file");
    const unsigned bits = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
    if (bits != 8 && bits != 24)
        throw PanelError(path + ": a " + std::to_string(bits) + "-bit BMP; a panel bitmap has 8 or 24 bits per pixel");
    // stb_image fills rows missing from a cut-off file with black rather than fail.
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    if (bytes.size() >= 54 && (u32(30) == 1 || u32(30) == 2))
        throw PanelError(path + ": a run-length compressed BMP; panelsim reads uncompressed ones");
    if (bytes.size() >= 54 && u32(30) == 0) {  // BI_RGB: rows of whole pixels padded to 4 bytes
        const uint64_t rows = std::abs(static_cast<int64_t>(static_cast<int32_t>(u32(22))));
        const uint64_t row = (uint64_t(u32(18)) * bits / 8 + 3) / 4 * 4;
        if (uint64_t(u32(10)) + row * rows > bytes.size())
            throw PanelError(path + ": damaged BMP (its pixel rows run past the end of the file)");
    }
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                              &height, &channels, 3),
        stbi_image_free);
    if (!pixels) throw PanelError(path + ": cannot be decoded as a BMP (" + stbi_failure_reason() + ")");
    // stb_image takes a header of no rows or no columns for an image of no pixels.
    if (width <= 0 || height <= 0)
        throw PanelError(path + ": a BMP of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels; a panel bitmap has at least one");
    RgbImage image(width, height);
    std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
    return image;
}

RgbImage ReadWindowBitmap(const std::string& path) { return DecodeWindowBitmap(path, ReadFileBytes(path)); }
