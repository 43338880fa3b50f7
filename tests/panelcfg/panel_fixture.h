// panel_fixture.h - small simulator folders for the panel tests: a temporary tree with
// Gauges/ and Aircraft/PLANE/Panel/, panel bitmaps of one colour, and files written whole.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pictures/rgb_image.h"

namespace panel_fixture {

// A fresh folder unique to the running test, removed when the fixture ends.
class TempTree {
public:
    // The folder's name comes from the running test, so a tree can be made only inside one. Two
    // trees alive in the same test would share a folder, and making the second would empty the
    // first; loops therefore let one end before the next begins.
    TempTree() {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("panelcfg_") + test->test_suite_name() + "_" + test->name() + "_" +
                           std::to_string(GetCurrentProcessId());
        // Names of parameterized tests contain '/', which would otherwise split the folder name
        // into nested folders.
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = std::filesystem::path(dir) / name;
        // Clears what a run that ended early may have left under the same process id.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~TempTree() {
        std::error_code ignored;
        // The error_code form does not throw on a file still in use; an exception leaving a
        // destructor would end the whole test program.
        std::filesystem::remove_all(root_, ignored);
    }
    // `relative` under the tree, with '/' between folders, its folders made.
    std::string path(const std::string& relative) const {
        // Only the parent folders are made, so path("Mine/x") yields an empty Mine, and path("")
        // gives the root itself.
        const std::filesystem::path full = root_ / relative;
        std::filesystem::create_directories(full.parent_path());
        return full.string();
    }
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string full = path(relative);
        // The unnamed stream closes at the end of the statement, so the bytes are on disk before
        // the path is returned. Binary mode keeps '\n' from becoming two bytes, and an existing
        // file is replaced.
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }
    std::string copy(const std::string& from, const std::string& relative) const {
        const std::string full = path(relative);
        std::filesystem::copy_file(from, full, std::filesystem::copy_options::overwrite_existing);
        return full;
    }

private:
    std::filesystem::path root_;
};

// Lowest byte first: 1078 over 4 bytes becomes 36 04 00 00 in hex. The bytes must already exist,
// and count is at most 4, the width of the value.
inline void PutLittleEndian(std::string& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// An uncompressed BMP of one colour, `bits` 8 (a one-entry palette) or 24.
inline std::string SolidBmp(int width, int height, panel::pictures::Rgb colour, int bits = 24) {
    const uint32_t palette = bits == 8 ? 256 * 4 : 0;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits give (15 + 3) / 4 * 4 = 16.
    // The 54 is a 14-byte file header plus a 40-byte info header.
    const uint32_t row = (width * (bits / 8) + 3) / 4 * 4, offset = 54 + palette;
    // Filling with zeros also sets the compression field to none, the row padding, and each 8-bit
    // pixel to palette entry 0.
    std::string bytes(offset + row * height, '\0');
    bytes[0] = 'B', bytes[1] = 'M';
    PutLittleEndian(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    PutLittleEndian(bytes, 10, offset, 4);
    PutLittleEndian(bytes, 14, 40, 4);
    PutLittleEndian(bytes, 18, width, 4);
    // A positive height means the rows are stored bottom first.
    PutLittleEndian(bytes, 22, height, 4);
    PutLittleEndian(bytes, 26, 1, 2);
    PutLittleEndian(bytes, 28, bits, 2);
    PutLittleEndian(bytes, 34, row * height, 4);
    if (bits == 8) {
        PutLittleEndian(bytes, 46, 256, 4);
        // BMP stores colours as blue, green, red.
        bytes[54] = static_cast<char>(colour.b), bytes[55] = static_cast<char>(colour.g), bytes[56] = static_cast<char>(colour.r);
        return bytes;  // every pixel is index 0
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = offset + y * row + x * 3;
            bytes[at] = static_cast<char>(colour.b), bytes[at + 1] = static_cast<char>(colour.g),
            bytes[at + 2] = static_cast<char>(colour.r);
        }
    return bytes;
}

// `image` as an uncompressed 8-bit BMP, its palette the image's colours (256 at most).
inline std::string PaletteBmp(const panel::pictures::RgbImage& image) {
    std::vector<panel::pictures::Rgb> palette;
    std::vector<uint8_t> indexes;
    // Reading in the file's row order means that the indexes can be copied below without flipping.
    for (int y = image.height - 1; y >= 0; --y)  // bottom row first
        for (int x = 0; x < image.width; ++x) {
            const panel::pictures::Rgb c = image.get(x, y);
            size_t i = 0;
            while (i < palette.size() && !(palette[i] == c)) ++i;
            if (i == palette.size()) palette.push_back(c);
            // An index is one byte, which is why more than 256 colours cannot be held.
            indexes.push_back(static_cast<uint8_t>(i));
        }
    // Supplies the headers and a full 1024-byte palette; entries the image does not need stay
    // black.
    std::string bytes = SolidBmp(image.width, image.height, {0, 0, 0}, 8);
    const uint32_t row = (image.width + 3) / 4 * 4;
    for (size_t i = 0; i < palette.size(); ++i) {
        bytes[54 + 4 * i] = static_cast<char>(palette[i].b);
        bytes[55 + 4 * i] = static_cast<char>(palette[i].g);
        bytes[56 + 4 * i] = static_cast<char>(palette[i].r);
    }
    // Here y counts rows of the file, so y = 0 is the image's bottom row. Pixels start at 54 +
    // 1024, and each row begins at a padded multiple while the indexes are packed without padding.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) bytes[54 + 1024 + y * row + x] = static_cast<char>(indexes[y * image.width + x]);
    return bytes;
}

}  // namespace panel_fixture
