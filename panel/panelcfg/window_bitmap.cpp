// window_bitmap.cpp - BMP reading through stb_image, limited to the depths panels use.
#include "panelcfg/window_bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/file_reading.h"
#include "files/panel_error.h"

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

RgbImage DecodeWindowBitmap(const std::string& path, const std::string& bytes, unsigned* bitsPerPixel) {
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw PanelError(path + ": not a BMP file");
    const auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const auto cutShort = [&](const std::string& what) {
        return PanelError(path + ": cut short (" + what + "); a panel bitmap must be whole");
    };
    // BITMAPFILEHEADER (14 bytes), then the info header: BITMAPCOREHEADER (12 bytes, bit count at
    // 14 + 10) or BITMAPINFOHEADER and its successors (40 bytes or more, bit count at 14 + 14).
    if (bytes.size() < 18) throw cutShort(std::to_string(bytes.size()) + " bytes, fewer than its headers take");
    const uint32_t infoSize = u32(14);
    const bool core = infoSize == 12;
    if (!core && infoSize < 40) throw PanelError(path + ": not a BMP file (an info header of " + std::to_string(infoSize) + " bytes)");
    const size_t headers = core ? 26 : 54;
    if (bytes.size() < headers) throw cutShort(std::to_string(bytes.size()) + " bytes, fewer than its headers take");
    const unsigned bits = u16(core ? 24 : 28);
    if (bits != 8 && bits != 24)
        throw PanelError(path + ": a " + std::to_string(bits) + "-bit BMP; a panel bitmap has 8 or 24 bits per pixel");
    const uint32_t compression = core ? 0 : u32(30);
    if (compression == 1 || compression == 2)
        throw PanelError(path + ": a run-length compressed BMP; panelsim reads uncompressed ones");
    // The other compressions are bit fields of 16 and 32-bit bitmaps, JPEG and PNG; checking their
    // rows against the file as below would not hold.
    if (compression != 0)
        throw PanelError(path + ": a BMP of compression " + std::to_string(compression) + "; panelsim reads uncompressed ones");
    // stb_image fills what is missing from a cut-off file with black rather than fail.
    if (bits == 8) {
        const uint64_t colours = core || u32(46) == 0 ? 256 : u32(46);
        if (14 + uint64_t(infoSize) + colours * (core ? 3 : 4) > bytes.size()) throw cutShort("its palette runs past the end of the file");
    }
    // Rows of whole pixels padded to 4 bytes; a negative height stores them top-down. stb_image
    // takes no rows or no columns for a picture of no pixels.
    const uint64_t columns = core ? u16(18) : u32(18);
    const uint64_t rows = core ? u16(20) : std::abs(static_cast<int64_t>(static_cast<int32_t>(u32(22))));
    if (columns == 0 || rows == 0)
        throw PanelError(path + ": a BMP of " + std::to_string(columns) + " x " + std::to_string(rows) +
                         " pixels; a panel bitmap has at least one");
    const uint64_t row = (columns * bits / 8 + 3) / 4 * 4, offset = u32(10);
    if (offset > bytes.size() || rows > (bytes.size() - offset) / row) throw cutShort("its pixel rows run past the end of the file");
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                              &height, &channels, 3),
        stbi_image_free);
    if (!pixels) throw PanelError(path + ": cannot be decoded as a BMP (" + stbi_failure_reason() + ")");
    RgbImage image(width, height);
    std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
    if (bitsPerPixel) *bitsPerPixel = bits;
    return image;
}

RgbImage ReadWindowBitmap(const std::string& path, unsigned* bitsPerPixel) {
    return DecodeWindowBitmap(path, ReadWholeFile(path), bitsPerPixel);
}
