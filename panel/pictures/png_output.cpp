// png_output.cpp - PNG encoding, into memory first so that a file is written whole.
//
// A viewer frame must be encoded in about a millisecond, and large pictures (a frame enlarged 16
// times, a contact sheet of 400 frames) are 50 to 130 MB of pixels. So:
//   1. every row uses PNG's "up" filter: an enlarged or flat picture's rows repeat, and "up"
//      makes them zeros; trying all five filters per row, as general encoders do, costs more than
//      it saves;
//   2. deflate is our own, of one kind: repeats of the pixel before (runs of zeros among them)
//      as matches at distance 3, everything else as literals, in deflate's fixed Huffman codes.
//      No search and no code tables to build: several times faster than zlib's fastest level,
//      for files somewhat larger;
//   3. the filtered bytes are cut into 1 MiB pieces, large pictures' each encoded on its own
//      thread and ended on a byte boundary (an empty stored block), so the pieces join into one
//      deflate stream; their Adler-32 sums (zlib's) are combined. The pieces do not depend on the
//      number of threads, so the bytes written are the same on every machine.
#include "pictures/png_output.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "files/panel_error.h"

namespace {

constexpr size_t PieceBytes = 1 << 20;
constexpr size_t Distance = 3;  // one RGB pixel back

struct Piece {
    std::string deflated;
    uLong adler = 1;
};

// Deflate's fixed Huffman codes, as they go into the stream (least significant bit first), with
// their bit counts: literals and lengths by symbol, and for each match length 3 to 258 its
// length code, extra bits and the distance code of `Distance`, together.
struct Code {
    uint32_t bits = 0;
    uint32_t count = 0;
};

uint32_t Reversed(uint32_t code, uint32_t count) {
    uint32_t reversed = 0;
    for (uint32_t i = 0; i < count; ++i) reversed |= ((code >> i) & 1) << (count - 1 - i);
    return reversed;
}

struct FixedCodes {
    std::array<Code, 288> symbol;
    std::array<Code, 259> match;  // by length; 0 to 2 unused

    FixedCodes() {
        for (uint32_t s = 0; s < 288; ++s) {
            const Code code = s < 144   ? Code{0x30 + s, 8}
                              : s < 256 ? Code{0x190 + (s - 144), 9}
                              : s < 280 ? Code{s - 256, 7}
                                        : Code{0xc0 + (s - 280), 8};
            symbol[s] = {Reversed(code.bits, code.count), code.count};
        }
        // Length codes 257-284: four lengths for each count of extra bits 0 to 5; 285 is 258.
        static const uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        const Code distance{Reversed(Distance - 1, 5), 5};  // distance codes 0-3 have no extra bits
        for (uint32_t length = 3; length <= 258; ++length) {
            int c = 28;
            while (base[c] > length) --c;
            const Code& lengthCode = symbol[257 + c];
            const uint32_t extraBits = extra[c];
            Code joined{lengthCode.bits, lengthCode.count};
            joined.bits |= (length - base[c]) << joined.count;
            joined.count += extraBits;
            joined.bits |= distance.bits << joined.count;
            joined.count += distance.count;
            match[length] = joined;
        }
    }
};

const FixedCodes& Codes() {
    static const FixedCodes codes;
    return codes;
}

// Bits into a buffer sized beforehand for the worst case, four bytes at a time.
class BitWriter {
public:
    BitWriter(std::string& out, size_t most) : out_(out) { out_.resize(most + 8); }
    void put(uint32_t bits, uint32_t count) {  // count up to 32
        pending_ |= static_cast<uint64_t>(bits) << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const auto word = static_cast<uint32_t>(pending_);
            std::memcpy(out_.data() + at_, &word, 4);  // x86: little-endian, as deflate's bits go
            at_ += 4;
            pending_ >>= 32;
            filled_ -= 32;
        }
    }
    void align() {  // to a byte boundary, and every pending byte out
        if (filled_ % 8) put(0, 8 - filled_ % 8);
        for (; filled_ > 0; filled_ -= 8, pending_ >>= 8) out_[at_++] = static_cast<char>(pending_ & 0xff);
    }
    void finish() {  // aligned, and the buffer cut to what was written
        align();
        out_.resize(at_);
    }

private:
    std::string& out_;
    size_t at_ = 0;
    uint64_t pending_ = 0;
    uint32_t filled_ = 0;
};

// One piece as a fixed-code block; a piece not the last ends with an empty stored block, which
// brings the stream to a byte boundary for the next piece to start on.
void DeflatePiece(const unsigned char* data, size_t length, bool last, Piece& piece) {
    const FixedCodes& codes = Codes();
    BitWriter out(piece.deflated, length * 9 / 8 + 16);  // at most 9 bits a byte, and a few
    out.put(last ? 1 : 0, 1);
    out.put(1, 2);  // fixed Huffman codes
    for (size_t i = 0; i < length;) {
        size_t run = 0;
        if (i >= Distance)
            while (run < 258 && i + run < length && data[i + run] == data[i + run - Distance]) ++run;
        if (run >= 3) {
            out.put(codes.match[run].bits, codes.match[run].count);
            i += run;
        } else {
            out.put(codes.symbol[data[i]].bits, codes.symbol[data[i]].count);
            ++i;
        }
    }
    out.put(codes.symbol[256].bits, codes.symbol[256].count);  // end of block
    if (!last) {
        out.put(0, 3);  // a stored block, not the last
        out.align();
        out.put(0xffff0000u, 32);
    }
    out.finish();
    piece.adler = adler32(1, data, static_cast<uInt>(length));
}
// PNG's chunk: length, type, data, and the CRC-32 of type and data.
void PutWord(std::string& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(word >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutWord(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    PutWord(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(4 + data.size()))));
}

// The zlib stream of `data`: its pieces deflated in parallel, joined, the Adler-32 sum after.
std::string ZlibCompress(const unsigned char* data, size_t size) {
    const size_t count = std::max<size_t>(1, (size + PieceBytes - 1) / PieceBytes);
    std::vector<Piece> pieces(count);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < count;) {
            const size_t from = i * PieceBytes;
            DeflatePiece(data + from, std::min(PieceBytes, size - from), i + 1 == count, pieces[i]);
        }
    };
    const size_t threads = std::min<size_t>(count, std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();

    size_t total = 2 + 4;
    uLong adler = 1;
    for (size_t i = 0; i < count; ++i) {
        total += pieces[i].deflated.size();
        const size_t from = i * PieceBytes;
        adler = i == 0 ? pieces[i].adler
                       : adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(std::min(PieceBytes, size - from)));
    }
    std::string out;
    out.reserve(total);
    out.push_back(0x78);  // deflate, 32 KiB window
    out.push_back(0x01);  // fastest compression; header check bits make 0x7801 a multiple of 31
    for (const Piece& piece : pieces) out += piece.deflated;
    PutWord(out, static_cast<uint32_t>(adler));
    return out;
}

// Each row behind its filter byte, "up" (2): the row less the one above; the first row, whose
// "above" is zeros, stays as it is.
std::string UpFiltered(const RgbImage& image) {
    const size_t row = static_cast<size_t>(image.width) * 3;
    std::string filtered(static_cast<size_t>(image.height) * (row + 1), '\0');
    const uint8_t* pixels = image.pixels.data();
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
        auto* out = reinterpret_cast<uint8_t*>(filtered.data() + y * (row + 1));
        *out++ = 2;
        const uint8_t* line = pixels + y * row;
        if (y == 0) {
            std::memcpy(out, line, row);
        } else {
            const uint8_t* above = line - row;
            for (size_t i = 0; i < row; ++i) out[i] = static_cast<uint8_t>(line[i] - above[i]);
        }
    }
    return filtered;
}

}  // namespace

std::string EncodePng(const RgbImage& image, int scale) {
    const RgbImage enlarged = scale > 1 ? Enlarge(image, scale) : RgbImage();
    const RgbImage& big = scale > 1 ? enlarged : image;
    if (big.empty()) throw PanelError("cannot encode an empty frame as PNG");
    const std::string filtered = UpFiltered(big);
    const std::string zlib = ZlibCompress(reinterpret_cast<const unsigned char*>(filtered.data()), filtered.size());

    std::string header;
    PutWord(header, static_cast<uint32_t>(big.width));
    PutWord(header, static_cast<uint32_t>(big.height));
    header += std::string{8, 2, 0, 0, 0};  // 8 bits a sample, RGB, deflate, adaptive filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    png.reserve(8 + 25 + 12 + zlib.size() + 12);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", zlib);
    PutChunk(png, "IEND", {});
    return png;
}

void WritePng(const std::string& path, const RgbImage& image, int scale) {
    WriteFileAtomically(path, EncodePng(image, scale));
}
