// png_output.cpp - PNG through stb_image_write with zlib as its compressor, into memory first so
// that a file is written whole.
#include "png_output.h"

#include <zlib.h>

#include <cstdlib>

namespace {

// stb's own deflate is slow on large frames; zlib at its fastest level compresses these flat,
// repetitive pictures about as well in a fraction of the time.
unsigned char* ZlibCompress(unsigned char* data, int length, int* outLength, int) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STBIW_ZLIB_COMPRESS ZlibCompress
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "output_file.h"
#include "panel_error.h"

namespace {

void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

std::string EncodePng(const RgbImage& image, int scale) {
    const RgbImage big = Enlarge(image, scale);
    if (big.empty()) throw PanelError("cannot encode an empty frame as PNG");
    std::string bytes;
    if (!stbi_write_png_to_func(Append, &bytes, big.width, big.height, 3, big.pixels.data(), big.width * 3) ||
        bytes.empty())
        throw PanelError("the PNG encoder failed (out of memory?)");
    return bytes;
}

void WritePng(const std::string& path, const RgbImage& image, int scale) {
    WriteFileAtomically(path, EncodePng(image, scale));
}
