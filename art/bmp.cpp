// bmp.cpp - quantiser, BMP writer and BMP reader of bmp.h.
#include "art/bmp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "pictures/bitmap_header.h"

namespace art {

using panel::pictures::BitmapProblem;

namespace {

// Code and reader alike hold palettes to 256 entries, the number an 8-bit index can name.
constexpr int kPaletteSize = 256;
constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40;
// 14 + 40 + 4 * 256 = 1078, so the pixels of a written file start at byte 1078 whatever the image.
constexpr std::uint32_t kPixelOffset = kFileHeader + kInfoHeader + 4 * kPaletteSize;

// Red sits in the highest byte, so ordering keys as numbers orders colours by red, then green,
// then blue. The maps in quantise rely on this for a repeatable order.
std::uint32_t key(Rgb8 c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }
Rgb8 fromKey(std::uint32_t k) {
    return {static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)};
}
// ch 0, 1 and 2 shift by 16, 8 and 0 bits, giving red, green and blue.
int channel(std::uint32_t k, int ch) { return (k >> (16 - 8 * ch)) & 0xFF; }

struct Entry {
    std::uint32_t colour;
    std::uint64_t count;
};

// Median cut: repeatedly split the box with the widest channel range at its weighted median.
std::vector<Rgb8> medianCut(std::vector<Entry> entries, size_t boxes) {
    struct Span {
        size_t begin, end;  // into `entries`
    };
    // Returns the widest channel range of the box and stores that channel in *axis. Only a
    // strictly wider range replaces the best, so ties go to red before green before blue.
    auto widest = [&](const Span& s, int* axis) {
        int best = -1;
        for (int ch = 0; ch < 3; ++ch) {
            int lo = 255, hi = 0;
            for (size_t i = s.begin; i < s.end; ++i) {
                lo = std::min(lo, channel(entries[i].colour, ch));
                hi = std::max(hi, channel(entries[i].colour, ch));
            }
            if (hi - lo > best) {
                best = hi - lo;
                *axis = ch;
            }
        }
        return best;
    };
    std::vector<Span> spans{{0, entries.size()}};
    while (spans.size() < boxes) {
        size_t pick = spans.size();
        int pickAxis = 0, pickRange = 0;
        for (size_t s = 0; s < spans.size(); ++s) {
            if (spans[s].end - spans[s].begin < 2) continue;
            int axis = 0;
            const int range = widest(spans[s], &axis);
            // Strictly greater again, so among equally wide boxes the earliest is split. As
            // colours are distinct, a box of two or more has a range of at least 1 and can be
            // picked.
            if (range > pickRange) {
                pick = s;
                pickRange = range;
                pickAxis = axis;
            }
        }
        if (pick == spans.size()) break;  // every box is a single colour
        // A copy, because the box's slot is overwritten below and the insert may move the vector's
        // storage.
        Span s = spans[pick];
        std::sort(entries.begin() + s.begin, entries.begin() + s.end, [&](const Entry& a, const Entry& b) {
            const int ca = channel(a.colour, pickAxis), cb = channel(b.colour, pickAxis);
            // Falling back to the full key gives a total order, so the result does not hinge on
            // how std::sort places equal elements.
            return ca != cb ? ca < cb : a.colour < b.colour;
        });
        std::uint64_t total = 0, run = 0;
        for (size_t i = s.begin; i < s.end; ++i) total += entries[i].count;
        size_t cut = s.begin + 1;
        // Cuts after the first entry at which the running count reaches half the pixels. Stopping
        // before the last entry keeps the right half non-empty: counts 1, 1, 8 never reach half of
        // 10 within the first two, so the cut falls after them and the 8 stands alone.
        for (size_t i = s.begin; i < s.end - 1; ++i) {
            run += entries[i].count;
            cut = i + 1;
            if (2 * run >= total) break;
        }
        spans[pick] = {s.begin, cut};
        // The right half goes directly after the left, keeping boxes in index order, on which the
        // tie rule and the palette order depend.
        spans.insert(spans.begin() + pick + 1, Span{cut, s.end});
    }
    std::vector<Rgb8> out;
    for (const Span& s : spans) {
        double sum[3] = {0, 0, 0};
        double n = 0;
        for (size_t i = s.begin; i < s.end; ++i) {
            for (int ch = 0; ch < 3; ++ch) sum[ch] += channel(entries[i].colour, ch) * double(entries[i].count);
            n += double(entries[i].count);
        }
        // The mean is weighted by pixel count: a channel of 10 on three pixels and 13 on one gives
        // 43 / 4 = 10.75, stored as 11. No box is empty, so n is above zero.
        auto avg = [&](int ch) { return static_cast<std::uint8_t>(std::lround(sum[ch] / n)); };
        out.push_back({avg(0), avg(1), avg(2)});
    }
    return out;
}

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
std::uint32_t get16(const std::vector<std::uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t get32(const std::vector<std::uint8_t>& b, size_t at) { return get16(b, at) | (get16(b, at + 2) << 16); }

// Rounds up to a multiple of 4: width 5 gives 8, width 8 stays 8.
size_t rowStride(int width) { return (static_cast<size_t>(width) + 3) & ~size_t{3}; }

// Returns false so that a caller can report and leave in one statement; a null error just drops
// the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

}  // namespace

Rgb8 toRgb8(Rgb c) {
    // Clamping comes first so the cast stays in range: 300 becomes 255, and 255.5 floors to 255.
    auto q = [](double v) { return static_cast<std::uint8_t>(std::floor(std::clamp(v, 0.0, 255.0) + 0.5)); };
    return {q(c.r), q(c.g), q(c.b)};
}

IndexedImage quantise(const Canvas& canvas, const std::vector<Rgb8>& reserved) {
    IndexedImage img;
    img.width = canvas.width();
    img.height = canvas.height();
    std::vector<std::uint32_t> keys;
    keys.reserve(static_cast<size_t>(img.width) * img.height);
    std::map<std::uint32_t, std::uint64_t> histogram;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            keys.push_back(key(toRgb8(canvas.at(x, y))));
            ++histogram[keys.back()];
        }

    img.palette = reserved;
    std::vector<Entry> rest;
    // Reserved colours are left out here because they already have entries and must not use up the
    // remaining room.
    for (const auto& [colour, count] : histogram)
        if (std::none_of(reserved.begin(), reserved.end(), [&](Rgb8 r) { return key(r) == colour; }))
            rest.push_back({colour, count});
    // Relies on at most 256 reserved colours, as the subtraction is unsigned. Four reserved
    // colours leave room for 252.
    const size_t room = kPaletteSize - reserved.size();
    if (rest.size() <= room) {
        for (const Entry& e : rest) img.palette.push_back(fromKey(e.colour));
    } else {
        for (Rgb8 c : medianCut(rest, room)) img.palette.push_back(c);
    }
    img.palette.resize(kPaletteSize, Rgb8{});

    // The search runs once per distinct colour, not per pixel; the pixels then look up the answer.
    std::map<std::uint32_t, std::uint8_t> nearest;
    for (const auto& [colour, count] : histogram) {
        const Rgb8 c = fromKey(colour);
        int best = 0;
        // -1 marks that no entry has been tried yet. The largest distance is 3 * 255 * 255 =
        // 195075, well within a long.
        long bestD = -1;
        for (int i = 0; i < kPaletteSize; ++i) {
            const long dr = c.r - img.palette[i].r, dg = c.g - img.palette[i].g, db = c.b - img.palette[i].b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = i;
            }
        }
        nearest[colour] = static_cast<std::uint8_t>(best);
    }
    img.index.reserve(keys.size());
    // keys was filled row by row from the top, so the indices come out in the order IndexedImage
    // requires. Each key is in the histogram and so in nearest.
    for (std::uint32_t k : keys) img.index.push_back(nearest[k]);
    return img;
}

std::vector<std::uint8_t> encodeBmp(const IndexedImage& image) {
    const size_t stride = rowStride(image.width);
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(stride * image.height);
    const std::uint32_t fileBytes = kPixelOffset + imageBytes;
    std::vector<std::uint8_t> b;
    b.reserve(fileBytes);
    b.push_back('B');
    b.push_back('M');
    put32(b, fileBytes);
    put32(b, 0);  // bfReserved1, bfReserved2
    put32(b, kPixelOffset);
    put32(b, kInfoHeader);
    put32(b, static_cast<std::uint32_t>(image.width));
    put32(b, static_cast<std::uint32_t>(image.height));  // positive: bottom-up
    put16(b, 1);                                         // biPlanes
    put16(b, 8);                                         // biBitCount
    put32(b, 0);                                         // BI_RGB
    put32(b, imageBytes);
    put32(b, 2835);  // 72 dpi, both axes
    put32(b, 2835);
    put32(b, kPaletteSize);  // biClrUsed
    put32(b, 0);             // biClrImportant: all
    // Always writes 256 entries, filling a shorter palette with black, because the pixel offset in
    // the header counts on the full table.
    for (int i = 0; i < kPaletteSize; ++i) {
        const Rgb8 c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Rgb8{};
        b.push_back(c.b);
        b.push_back(c.g);
        b.push_back(c.r);
        b.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        const auto row = image.index.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        // Needs width * height indices in the image.
        b.insert(b.end(), row, row + image.width);
        // Pads the row to the stride: width 5 gets 3 zero bytes.
        b.resize(b.size() + stride - image.width, 0);
    }
    // An empty vector is the failure signal that writeBmp tests for. The sizes differ when the
    // true total does not fit the 32-bit header fields.
    return b.size() == fileBytes ? b : std::vector<std::uint8_t>{};
}

bool writeBmp(const std::string& path, const IndexedImage& image, std::string* error) {
    const std::vector<std::uint8_t> bytes = encodeBmp(image);
    if (bytes.empty()) return fail(error, path + ": encoded size does not match the header");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(error, path + ": cannot open for writing");
    // The result is kept rather than acted on at once, so that the file is closed on failure too.
    // fclose flushes buffered data, so its own failure also counts as a failed write.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) return fail(error, path + ": write failed");
    return true;
}

bool decodeBmp(const std::vector<std::uint8_t>& b, IndexedImage* out, std::string* error) {
    // Guarantees that the signature and the offset field at byte 10 can be read.
    if (b.size() < kFileHeader + kInfoHeader) return fail(error, "shorter than the two headers");
    if (b[0] != 'B' || b[1] != 'M') return fail(error, "no BM signature");
    const std::uint32_t offBits = get32(b, 10);
    // The checker is handed the bytes from the info header on, so the pixel offset is reduced by
    // 14 to match.
    const panel::pictures::BitmapCheck check = panel::pictures::CheckBitmapHeader(
        b.data() + kFileHeader, b.size() - kFileHeader, panel::pictures::BitmapRules{{8}, false},
        offBits >= kFileHeader ? offBits - kFileHeader : 0);
    if (!check.problems.empty()) {
        // Only the first problem found is reported.
        switch (check.problems.front()) {
        case BitmapProblem::HeaderCut:
        case BitmapProblem::HeaderSize: return fail(error, "info header smaller than 40 bytes");
        case BitmapProblem::Planes:
        case BitmapProblem::Depth: return fail(error, "not 1 plane of 8 bits per pixel");
        case BitmapProblem::RunLength:
        case BitmapProblem::Compression: return fail(error, "compressed (not BI_RGB)");
        case BitmapProblem::NoPixels:
        case BitmapProblem::TooLarge: return fail(error, "implausible dimensions");
        case BitmapProblem::PaletteSize: return fail(error, "more than 256 palette entries");
        case BitmapProblem::PaletteCut: return fail(error, "palette runs past the end of the file");
        case BitmapProblem::PaletteOverlap: return fail(error, "palette overlaps the pixels");
        case BitmapProblem::RowsCut: return fail(error, "pixel rows run past the end of the file");
        }
    }
    const panel::pictures::BitmapHeader& h = check.header;
    const int width = h.width, rawHeight = h.height, height = static_cast<int>(h.rows());
    const std::uint32_t colours = h.colours;
    // The checker's palette position counts from the info header; adding 14 turns it back into a
    // file position.
    const size_t paletteAt = kFileHeader + h.paletteAt;
    const size_t stride = h.stride;

    // The failures above leave *out untouched; from here on it is overwritten.
    out->width = width;
    out->height = height;
    // Entries the file does not define stay black, keeping the palette at 256 entries.
    out->palette.assign(kPaletteSize, Rgb8{});
    for (std::uint32_t i = 0; i < colours; ++i)
        out->palette[i] = {b[paletteAt + 4 * i + 2], b[paletteAt + 4 * i + 1], b[paletteAt + 4 * i]};
    out->index.assign(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row) {
        // A positive height means the bottom row is stored first: with 3 rows, stored row 0 lands
        // in y = 2. Otherwise stored order is already top first.
        const int y = rawHeight > 0 ? height - 1 - row : row;
        // Steps by stride but copies only width bytes, which drops the padding.
        std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(offBits + stride * row), width,
                    out->index.begin() + static_cast<std::ptrdiff_t>(y) * width);
    }
    // A file may define fewer than 256 colours; without this test such an index would pass as
    // filler black. *out is already filled when this fails, so go by the return value.
    for (std::uint8_t i : out->index)
        if (i >= colours) return fail(error, "pixel index beyond the palette");
    return true;
}

bool readBmp(const std::string& path, IndexedImage* out, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fail(error, path + ": cannot open");
    // The whole file is gathered before decoding, since decodeBmp checks its positions against the
    // total size.
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // Collected locally so that the path can be put in front of the decoder's message.
    std::string why;
    if (!decodeBmp(bytes, out, &why)) return fail(error, path + ": " + why);
    return true;
}

}  // namespace art
