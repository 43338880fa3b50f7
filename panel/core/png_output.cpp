// png_output.cpp - PNG encoding with zlib, into memory first so that a file is written whole.
//
// Large pictures (a frame enlarged 16 times, a contact sheet of 400 frames) are 50 to 130 MB of
// pixels, and compression is where their time goes. So:
//   1. every row uses PNG's "up" filter: an enlarged or flat picture's rows repeat, and "up"
//      makes them zeros; trying all five filters per row, as general encoders do, costs more than
//      it saves;
//   2. the filtered bytes are cut into 128 KiB pieces, each deflated on its own thread at zlib's
//      fastest level and ended on a byte boundary (Z_FULL_FLUSH), so the pieces join into one
//      deflate stream; their Adler-32 sums are combined. The pieces do not depend on the number
//      of threads, so the bytes written are the same on every machine.
#include "png_output.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t PieceBytes = 1 << 17;

struct Piece {
    std::string deflated;
    uLong adler = 1;
    bool ok = false;
};

void DeflatePiece(const unsigned char* data, size_t length, bool last, Piece& piece) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    piece.deflated.resize(deflateBound(&stream, static_cast<uLong>(length)) + 16);
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = reinterpret_cast<unsigned char*>(piece.deflated.data());
    stream.avail_out = static_cast<uInt>(piece.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    piece.ok = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    piece.deflated.resize(piece.deflated.size() - stream.avail_out);
    deflateEnd(&stream);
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
// Empty when zlib fails (it can only run out of memory).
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
        if (!pieces[i].ok) return {};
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

#include "output_file.h"
#include "panel_error.h"

std::string EncodePng(const RgbImage& image, int scale) {
    const RgbImage enlarged = scale > 1 ? Enlarge(image, scale) : RgbImage();
    const RgbImage& big = scale > 1 ? enlarged : image;
    if (big.empty()) throw PanelError("cannot encode an empty frame as PNG");
    const std::string filtered = UpFiltered(big);
    const std::string zlib = ZlibCompress(reinterpret_cast<const unsigned char*>(filtered.data()), filtered.size());
    if (zlib.empty()) throw PanelError("the PNG encoder ran out of memory");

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
