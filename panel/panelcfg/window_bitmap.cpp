// window_bitmap.cpp - BMP reading through stb_image, limited to the depths panels use.
#include "window_bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "file_reading.h"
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
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    // The 12-byte header of OS/2 bitmaps holds its fields elsewhere; no panel bitmap has one.
    if (u32(14) < 40) throw PanelError(path + ": an OS/2 BMP; a panel bitmap has a Windows BMP header");
    const unsigned bits = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
    if (bits != 8 && bits != 24)
        throw PanelError(path + ": a " + std::to_string(bits) + "-bit BMP; a panel bitmap has 8 or 24 bits per pixel");
    if (bytes.size() < 54) throw PanelError(path + ": damaged BMP (its header is cut short)");
    const uint32_t compression = u32(30);
    if (compression == 1 || compression == 2)
        throw PanelError(path + ": a run-length compressed BMP; panelsim reads uncompressed ones");
    if (compression != 0)
        throw PanelError(path + ": a BMP of compression " + std::to_string(compression) + "; panelsim reads uncompressed ones");
    const int64_t columns = static_cast<int32_t>(u32(18)), rows = std::abs(int64_t{static_cast<int32_t>(u32(22))});
    if (columns <= 0 || rows == 0)
        throw PanelError(path + ": a BMP of " + std::to_string(columns) + " x " + std::to_string(rows) +
                         " pixels; a panel bitmap has at least one");
    // stb_image fills rows missing from a cut-off file with black rather than fail. Rows are whole
    // pixels padded to 4 bytes.
    const int64_t row = (columns * bits / 8 + 3) / 4 * 4;
    if (int64_t{u32(10)} + row * rows > static_cast<int64_t>(bytes.size()))
        throw PanelError(path + ": damaged BMP (its pixel rows run past the end of the file)");
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                              &height, &channels, 3),
        stbi_image_free);
    if (!pixels) throw PanelError(path + ": cannot be decoded as a BMP (" + stbi_failure_reason() + ")");
    RgbImage image(width, height);
    std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
    return image;
}

RgbImage ReadWindowBitmap(const std::string& path) { return DecodeWindowBitmap(path, ReadWholeFile(path)); }
