// The PNG encoder against zlib's own inflate: every picture decodes, checksums and all, to its
// pixels, whatever its runs, its size against the encoder's pieces, its enlargement and its
// compression; and a kept file is as small as one zlib stream at level 9 makes it, near enough.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "pictures/png_output.h"

using namespace panel::pictures;

namespace {

// PNG stores numbers with the high byte first: 00 00 01 37 gives 311. Each char goes through
// uint8_t because a signed 0xFF would otherwise widen to 0xFFFFFFFF and spoil the bytes above it.
uint32_t Word(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// The pixels a PNG of 8-bit RGB holds, its chunks' CRCs checked; empty with a failure otherwise.
RgbImage Decode(const std::string& png) {
    RgbImage image;
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    std::string idat;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so each step is 12 bytes
    // more than the length.
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = Word(png, at);
        const std::string type = png.substr(at + 4, 4);
        const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        // The CRC covers the type and the data but not the length field.
        EXPECT_EQ(crc32(0, typed, 4 + length), Word(png, at + 8 + length)) << type << " chunk's CRC";
        if (type == "IHDR") image = RgbImage(int(Word(png, at + 8)), int(Word(png, at + 12)));
        // The data of all IDAT chunks form one zlib stream, wherever the encoder cut it, so they
        // are joined before inflating.
        if (type == "IDAT") idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    const size_t row = size_t(image.width) * 3;
    // Each row is preceded by one byte naming its filter. Sizing the buffer exactly makes a stream
    // that holds more fail to inflate, and the size check below catches one that holds less.
    std::string filtered((row + 1) * image.height, '\0');
    uLongf size = uLongf(filtered.size());
    // Also verifies the Adler-32 checksum at the end of the stream.
    const int result = uncompress(reinterpret_cast<Bytef*>(filtered.data()), &size,
                                  reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size()));
    EXPECT_EQ(result, Z_OK) << "zlib cannot inflate the picture";
    EXPECT_EQ(size, filtered.size());
    if (result != Z_OK) return {};
    for (int y = 0; y < image.height; ++y) {
        const auto* line = reinterpret_cast<const uint8_t*>(filtered.data() + y * (row + 1));
        // Filter 2 stores each byte as its difference from the byte above, modulo 256, with zeros
        // above the first row. With 250 above and 10 stored, the byte is 260 - 256 = 4. Rows must
        // be undone from the top, as each needs the finished one before it.
        EXPECT_EQ(line[0], 2) << "row " << y << "'s filter";
        for (size_t i = 0; i < row; ++i)
            image.pixels[y * row + i] = uint8_t(line[1 + i] + (y ? image.pixels[(y - 1) * row + i] : 0));
    }
    return image;
}

// The pixels depend only on the arguments, so a failure repeats exactly. The ring is a filled
// disc: at width 311 it takes squared distances from the centre below 96721 / 5 = 19344, a radius
// of about 139. Outside it, 3 of the 256 noise values turn a pixel white.
RgbImage Picture(int width, int height, uint32_t seed, bool noisy) {
    RgbImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A linear congruential step that relies on unsigned wrap-around; the noise is taken
            // from bits 16 to 23, as the lowest bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            const uint8_t noise = uint8_t(seed >> 16);
            // A dial: flat areas, a ring, a few lone pixels; or noise that no run shortens.
            const bool ring = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) < width * width / 5;
            image.set(x, y, noisy ? Rgb{noise, uint8_t(noise * 7), uint8_t(noise ^ 0x5a)}
                                  : ring ? Rgb{40, 40, 40} : (noise < 3 ? Rgb{255, 255, 255} : Rgb{0, 0, 90}));
        }
    return image;
}

TEST(PngOutput, DecodesToItsPixels) {
    // The flat picture has rows of 933 bytes, while a deflate match covers at most 258, so its
    // runs need several matches.
    const struct {
        const char* what;
        RgbImage image;
        int scale;
    } cases[] = {
        {"one pixel", RgbImage(1, 1, Rgb{1, 2, 3}), 1},
        {"two pixels, a run shorter than a match", RgbImage(2, 1, Rgb{7, 7, 7}), 1},
        {"flat, runs longer than one match and across rows", RgbImage(311, 311, Rgb{0, 0, 0}), 1},
        {"a dial", Picture(311, 311, 1, false), 1},
        {"noise", Picture(97, 61, 2, true), 1},
        {"a dial over pieces", Picture(700, 600, 3, false), 1},
        {"noise over pieces (three when fast)", Picture(1000, 700, 4, true), 1},
        {"enlarged 16 times, over pieces", Picture(40, 30, 5, true), 16},
    };
    for (const auto& c : cases)
        for (const PngCompression compression : {PngCompression::Smallest, PngCompression::Fast}) {
            const std::string png = EncodePng(c.image, c.scale, compression);
            SCOPED_TRACE(compression == PngCompression::Fast ? "fast" : "smallest");
            const RgbImage decoded = Decode(png);
            RgbImage expected = c.image;
            if (c.scale > 1) {
                expected = RgbImage(c.image.width * c.scale, c.image.height * c.scale);
                // Each source pixel becomes a square: at scale 16, columns 0 to 15 all come from
                // source column 0.
                for (int y = 0; y < expected.height; ++y)
                    for (int x = 0; x < expected.width; ++x) expected.set(x, y, c.image.get(x / c.scale, y / c.scale));
            }
            EXPECT_EQ(decoded.width, expected.width) << c.what;
            EXPECT_EQ(decoded.height, expected.height) << c.what;
            // Compared as a truth value, so a failure does not print the pixel arrays.
            EXPECT_TRUE(decoded.pixels == expected.pixels) << c.what << ": the pixels decoded differ";
        }
}

// The same filtered rows as one zlib stream at level 9: the reference a kept file is held to.
size_t OneStreamAtLevel9(const RgbImage& image) {
    // Has to filter exactly as the encoder does, with the byte 2 and then differences from the row
    // above, or the sizes would not be comparable.
    const size_t row = size_t(image.width) * 3;
    std::string filtered;
    for (int y = 0; y < image.height; ++y) {
        filtered += '\x02';
        for (size_t i = 0; i < row; ++i)
            filtered += char(image.pixels[y * row + i] - (y ? image.pixels[(y - 1) * row + i] : 0));
    }
    // The worst case for this input length, so compress2 cannot run out of room; it then lowers
    // size to the bytes really used.
    uLongf size = compressBound(uLong(filtered.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(filtered.data()),
                        uLong(filtered.size()), 9), Z_OK);
    return size;
}

TEST(PngOutput, AKeptFileIsWithinFivePercentOfZlibsLevel9) {
    const struct {
        const char* what;
        RgbImage image;
    } cases[] = {
        {"a dial in one piece", Picture(311, 311, 6, false)},
        {"a dial over many pieces", Picture(1300, 1300, 7, false)},
        {"noise over many pieces", Picture(1000, 700, 8, true)},
    };
    for (const auto& c : cases) {
        const std::string png = EncodePng(c.image);
        // The signature is 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, so the next chunk's
        // length is at 33. The comparison counts this chunk alone, and therefore needs the whole
        // picture in a single IDAT directly after IHDR.
        const size_t idat = Word(png, 33);  // after the signature and IHDR
        const size_t reference = OneStreamAtLevel9(c.image);
        // Against a reference of 100000 bytes, up to 105000 pass.
        EXPECT_LE(double(idat), 1.05 * double(reference)) << c.what << ": " << idat << " bytes against " << reference;
    }
}

}  // namespace
