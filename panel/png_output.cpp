// png_output.cpp - PNG through stb_image_write with zlib as its compressor, into memory first so
// that a file is written whole.
//
// Large pictures (a frame enlarged 16 times, a contact sheet of 400 frames) are 50 to 130 MB of
// pixels, and compression is where their time goes. So:
//   1. every row uses PNG's "up" filter: an enlarged or flat picture's rows repeat, and "up"
//      makes them zeros; trying all five filters per row (stb's default) costs more than it saves;
//   2. the filtered bytes are cut into 1 MiB pieces, each deflated on its own thread at zlib's
//      fastest level and ended on a byte boundary (Z_FULL_FLUSH), so the pieces join into one
//      deflate stream; their Adler-32 sums are combined. The pieces do not depend on the number
//      of threads, so the bytes written are the same on every machine.
#include "png_output.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t PieceBytes = 1 << 20;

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

// stb's compressor hook: a zlib stream of `data`, allocated with malloc as stb frees it.
unsigned char* ZlibCompress(unsigned char* data, int length, int* outLength, int) {
    const size_t size = static_cast<size_t>(length);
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
        if (!pieces[i].ok) return nullptr;
        total += pieces[i].deflated.size();
        const size_t from = i * PieceBytes;
        adler = i == 0 ? pieces[i].adler
                       : adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(std::min(PieceBytes, size - from)));
    }
    auto* out = static_cast<unsigned char*>(std::malloc(total));
    if (!out) return nullptr;
    unsigned char* o = out;
    *o++ = 0x78;  // deflate, 32 KiB window
    *o++ = 0x01;  // fastest compression; header check bits make 0x7801 a multiple of 31
    for (const Piece& piece : pieces) {
        std::memcpy(o, piece.deflated.data(), piece.deflated.size());
        o += piece.deflated.size();
    }
    for (int shift = 24; shift >= 0; shift -= 8) *o++ = static_cast<unsigned char>(adler >> shift);
    *outLength = static_cast<int>(total);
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

std::string EncodePng(const RgbImage& image, int scale) {
    const RgbImage enlarged = scale > 1 ? Enlarge(image, scale) : RgbImage();
    const RgbImage& big = scale > 1 ? enlarged : image;
    if (big.empty()) throw PanelError("cannot encode an empty frame as PNG");
    stbi_write_force_png_filter = 2;  // "up"
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(big.pixels.data(), big.width * 3, big.width, big.height, 3, &length);
    if (!png) throw PanelError("the PNG encoder ran out of memory");
    std::string bytes(reinterpret_cast<const char*>(png), static_cast<size_t>(length));
    std::free(png);
    return bytes;
}

void WritePng(const std::string& path, const RgbImage& image, int scale) {
    WriteFileAtomically(path, EncodePng(image, scale));
}
