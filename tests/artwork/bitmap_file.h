// bitmap_file.h - loading the built artwork for the tests, and the header fields that the
// panel system relies on, read straight from the file bytes rather than through the reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art/bmp.h"

namespace artwork_test {

inline std::string artworkPath(const std::string& name) { return std::string(ARTWORK_DIR) + "/" + name; }

inline std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
    }
    return bytes;
}

inline std::uint32_t le32(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
inline std::uint32_t le16(const std::vector<std::uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// Checks the layout that the resource compiler and the panel expect: 8-bit, uncompressed,
// bottom-up, 256-entry palette whose entry 0 is black, rows padded to 4 bytes.
inline void expectPalettisedBmp(const std::string& name, int width, int height) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> b = fileBytes(artworkPath(name));
    ASSERT_GE(b.size(), 54u + 1024u) << "missing or truncated";
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), 54u + 1024u);  // pixels right after the palette
    EXPECT_EQ(le32(b, 14), 40u);           // BITMAPINFOHEADER
    EXPECT_EQ(static_cast<std::int32_t>(le32(b, 18)), width);
    EXPECT_EQ(static_cast<std::int32_t>(le32(b, 22)), height);  // positive: bottom-up
    EXPECT_EQ(le16(b, 26), 1u);
    EXPECT_EQ(le16(b, 28), 8u);
    EXPECT_EQ(le32(b, 30), 0u);  // BI_RGB
    EXPECT_EQ(le32(b, 46), 256u);
    EXPECT_EQ(b.size(), 54u + 1024u + stride * height);
    EXPECT_EQ(le32(b, 54), 0u) << "palette entry 0 is not black";
}

inline art::IndexedImage loadArtwork(const std::string& name) {
    art::IndexedImage img;
    std::string error;
    EXPECT_TRUE(art::readBmp(artworkPath(name), &img, &error)) << error;
    return img;
}

inline bool isBlack(art::Rgb8 c) { return c.r == 0 && c.g == 0 && c.b == 0; }

}  // namespace artwork_test
