// window_bitmap.cpp - BMP reading: the header checked (bitmap_header.h), the pixels decoded by
// stb_image.
#include "panelcfg/window_bitmap.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "files/file_reading.h"
#include "files/panel_error.h"
#include "pictures/bitmap_header.h"

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace panel::panelcfg {

using files::PanelError;
using pictures::BitmapProblem;
using pictures::RgbImage;

// Refusals come in a fixed order: the "BM" signature, the 14-byte file header, then whatever
// CheckBitmapHeader reports about the rest. stb_image sees the bytes only after all of that has
// passed. `*bitsPerPixel` is written last, so a throw leaves the caller's variable as it was.
RgbImage DecodeWindowBitmap(const std::string& path, const std::string& bytes, unsigned* bitsPerPixel) {
    // The size test stands first because the two index reads depend on it. A file holding just
    // "BM" passes here and is reported as cut short below.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw PanelError(path + ": not a BMP file");
    const auto cutShort = [&](const std::string& what) {
        return PanelError(path + ": cut short (" + what + "); a panel bitmap must be whole");
    };
    // BITMAPFILEHEADER (14 bytes: the rows' offset at 10), then the DIB's own header.
    constexpr size_t FileHeader = 14;
    if (bytes.size() < FileHeader) throw cutShort(std::to_string(bytes.size()) + " bytes, fewer than its headers take");
    const auto* file = reinterpret_cast<const uint8_t*>(bytes.data());
    // The offset is stored low byte first: 36 04 00 00 gives 0x36 + (0x04 << 8) = 54 + 1024 =
    // 1078. The top byte is widened to unsigned before its shift, since a value of 128 or more
    // would run into the sign bit of an int.
    const uint32_t offset = file[10] | file[11] << 8 | file[12] << 16 | static_cast<uint32_t>(file[13]) << 24;
    // The checker is handed the bytes after the file header, so the offset is moved to the same
    // origin: 1078 becomes 1064. An offset below 14 becomes 0 instead of wrapping round to a huge
    // size_t.
    const pictures::BitmapCheck check =
        pictures::CheckBitmapHeader(file + FileHeader, bytes.size() - FileHeader, WindowBitmapRules,
                                    offset >= FileHeader ? offset - FileHeader : 0);
    const pictures::BitmapHeader& h = check.header;
    // Only the first problem is reported. Each case throws and there is no default, so a new
    // BitmapProblem needs a case here, or its bitmap would go on to the decoder.
    if (!check.problems.empty()) {
        switch (check.problems.front()) {
        case BitmapProblem::HeaderCut: throw cutShort(std::to_string(bytes.size()) + " bytes, fewer than its headers take");
        case BitmapProblem::HeaderSize:
            throw PanelError(path + ": not a BMP file (an info header of " + std::to_string(h.headerSize) + " bytes)");
        case BitmapProblem::Planes:
            throw PanelError(path + ": a BMP of " + std::to_string(h.planes) + " planes; a panel bitmap has one");
        case BitmapProblem::Depth:
            throw PanelError(path + ": a " + std::to_string(h.bits) + "-bit BMP; a panel bitmap has 8 or 24 bits per pixel");
        case BitmapProblem::RunLength:
            throw PanelError(path + ": a run-length compressed BMP; panelsim reads uncompressed ones");
        case BitmapProblem::Compression:
            throw PanelError(path + ": a BMP of compression " + std::to_string(h.compression) +
                             "; panelsim reads uncompressed ones");
        case BitmapProblem::NoPixels:
            throw PanelError(path + ": a BMP of " + std::to_string(h.width) + " x " + std::to_string(h.rows()) +
                             " pixels; a panel bitmap has at least one");
        case BitmapProblem::TooLarge:
            throw PanelError(path + ": a BMP of " + std::to_string(h.width) + " x " + std::to_string(h.rows()) +
                             " pixels; panelsim reads at most " + std::to_string(pictures::MaxBitmapSide) +
                             " on a side");
        case BitmapProblem::PaletteSize:
            throw PanelError(path + ": a BMP with a palette of " + std::to_string(h.colours) + " colours; 256 at most");
        case BitmapProblem::PaletteCut: throw cutShort("its palette runs past the end of the file");
        case BitmapProblem::PaletteOverlap:
            throw PanelError(path + ": a BMP whose pixel rows start inside its headers or palette");
        case BitmapProblem::RowsCut: throw cutShort("its pixel rows run past the end of the file");
        }
    }
    const unsigned bits = h.bits;
    // stb_image decodes what the check let through; it would fill a cut-off file with black.
    int width = 0, height = 0, channels = 0;
    // The final 3 asks for RGB whatever the file holds, so palette indices arrive already turned
    // into colours. The deleter frees stb_image's buffer on the throw below as well as on return.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                              &height, &channels, 3),
        stbi_image_free);
    if (!pixels) throw PanelError(path + ": cannot be decoded as a BMP (" + stbi_failure_reason() + ")");
    RgbImage image(width, height);
    // The count is the destination's size, so RgbImage must hold exactly width x height x 3 bytes
    // without row padding, which is how stb_image lays them out.
    std::memcpy(image.pixels.data(), pixels.get(), image.pixels.size());
    if (bitsPerPixel) *bitsPerPixel = bits;
    return image;
}

RgbImage ReadWindowBitmap(const std::string& path, unsigned* bitsPerPixel) {
    return DecodeWindowBitmap(path, files::ReadWholeFile(path), bitsPerPixel);
}

}  // namespace panel::panelcfg
