// window_bitmap_fuzz.cpp - a panel window's bitmap file decoded as `panelsim panel` decodes it
// (stb_image behind the depth and size checks).
//
// Beyond no memory error: an error names the file; a decoded bitmap is one of the depths a panel
// bitmap has, at the width and height its header gives, with a pixel for each, all of whose rows
// the file holds.
#include <cstdlib>

#include "files/panel_error.h"
#include "fuzz_support.h"
#include "panelcfg/window_bitmap.h"

using namespace panel::files;
using namespace panel::pictures;
using namespace panel::panelcfg;

namespace {

int32_t Word(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = InputText(data, size);
    RgbImage image;
    try {
        image = DecodeWindowBitmap("panel.bmp", bytes);
    } catch (const PanelError& error) {
        REQUIRE(std::string(error.what()).rfind("panel.bmp: ", 0) == 0, error.what());
        return 0;
    }
    REQUIRE(bytes.size() >= 30, std::to_string(bytes.size()) + " bytes");
    const unsigned bits = static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
    REQUIRE(bits == 8 || bits == 24, std::to_string(bits) + " bits");
    REQUIRE(image.width == Word(bytes, 18) && image.height == std::abs(int64_t{Word(bytes, 22)}),
            std::to_string(image.width) + " x " + std::to_string(image.height));
    REQUIRE(image.pixels.size() == size_t(image.width) * image.height * 3, "pixels");
    // Every row was in the file: no short file stands for a large picture.
    REQUIRE(uint64_t(image.width) * image.height * bits / 8 <= bytes.size(),
            std::to_string(image.width) + " x " + std::to_string(image.height) + " from " + std::to_string(bytes.size()) + " bytes");
    return 0;
}
