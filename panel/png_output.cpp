// png_output.cpp - PNG through stb_image_write, into memory first so that a file is written whole.
#include "png_output.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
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
        throw PanelError("the PNG encoder failed");
    return bytes;
}

void WritePng(const std::string& path, const RgbImage& image, int scale) {
    WriteFileAtomically(path, EncodePng(image, scale));
}
