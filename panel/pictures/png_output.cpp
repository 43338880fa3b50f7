// png_output.cpp - PNG encoding through zlib, into memory first so that a file is written whole.
//
// Large pictures (a frame enlarged 16 times, a contact sheet of 400 frames) are up to 200 MB of
// pixels, so:
//   1. every row uses PNG's "up" filter: an enlarged or flat picture's rows repeat, and "up"
//      makes them zeros; on our frames and sheets it gives files as small as choosing a filter
//      per row does;
//   2. the filtered rows are made a piece at a time, straight from the picture and its scale:
//      neither the enlarged picture nor the whole filtered stream is ever held;
//   3. each piece is deflated by zlib on its own thread, primed with the 32 KiB before it
//      (what one deflate stream would have seen) and ended on a byte boundary (a sync flush),
//      so the pieces join into one stream; their Adler-32 sums are combined. Pieces are cut by
//      the stream's size alone, so the bytes written are the same on every machine.
// At level 9 the file comes out within 1 % of one zlib stream at level 9, in a fraction of its
// time on several cores.
#include "pictures/png_output.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "files/output_file.h"
#include "files/panel_error.h"

namespace panel::pictures {

namespace {

constexpr size_t Window = 32 * 1024;  // deflate's reach back

// How each piece is compressed, and how large the pieces are. Kept files: level 9, pieces of
// 1/32 of the stream from 128 KiB to 4 MiB, enough to share out, each large enough that its
// block headers and flush cost nothing. A viewer's frame: level 1 finding runs only (zlib's
// RLE, a quarter faster than its plain level 1 on our frames, for files a sixth larger), and no
// thread for less than 1 MiB: starting one costs more, under Wine, than encoding a frame.
struct Effort {
    int level, strategy;
    size_t pieceBytes;
};

Effort EffortFor(PngCompression compression, size_t total) {
    if (compression == PngCompression::Fast)
        return {1, Z_RLE, std::clamp<size_t>((total + 7) / 8, 1024 * 1024, 4 * 1024 * 1024)};
    return {9, Z_DEFAULT_STRATEGY, std::clamp<size_t>((total + 31) / 32, 128 * 1024, 4 * 1024 * 1024)};
}

// The filtered stream of the picture as enlarged: each row its filter byte (2, "up") and the
// row less the one above it; the first row stands as it is.
class FilteredRows {
public:
    FilteredRows(const RgbImage& image, int scale)
        : image_(image), scale_(static_cast<size_t>(scale)),
          rowBytes_(static_cast<size_t>(image.width) * scale_ * 3 + 1) {}

    size_t size() const { return rowBytes_ * static_cast<size_t>(image_.height) * scale_; }

    // Bytes [from, from + count) of the stream, into `out`.
    void copy(size_t from, size_t count, uint8_t* out) {
        while (count > 0) {
            const size_t y = from / rowBytes_, offset = from % rowBytes_;
            if (y != made_) make(y);
            const size_t n = std::min(count, rowBytes_ - offset);
            std::memcpy(out, row_.data() + offset, n);
            out += n, from += n, count -= n;
        }
    }

private:
    void make(size_t y) {
        row_.resize(rowBytes_);
        row_[0] = 2;
        made_ = y;
        uint8_t* out = row_.data() + 1;
        if (y % scale_ != 0) {  // a copy of the row above
            std::memset(out, 0, rowBytes_ - 1);
            return;
        }
        const int source = static_cast<int>(y / scale_);
        const uint8_t* line = image_.at(0, source);
        const uint8_t* above = source > 0 ? image_.at(0, source - 1) : nullptr;
        for (int x = 0; x < image_.width; ++x, line += 3) {
            uint8_t pixel[3] = {line[0], line[1], line[2]};
            if (above) {
                for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>(pixel[i] - above[i]);
                above += 3;
            }
            for (size_t i = 0; i < scale_; ++i, out += 3) std::memcpy(out, pixel, 3);
        }
    }

    const RgbImage& image_;
    const size_t scale_;
    const size_t rowBytes_;
    std::vector<uint8_t> row_;
    size_t made_ = SIZE_MAX;
};

struct Piece {
    std::string deflated;
    uLong adler = 1;
    size_t length = 0;
    std::string error;  // zlib's complaint, if it had one
};

// Piece `index` of the stream, deflated raw (no zlib header), the last one finished.
void DeflatePiece(FilteredRows& rows, size_t index, const Effort& effort, size_t total, Piece& piece,
                  std::vector<uint8_t>& buffer) {
    const size_t pieceBytes = effort.pieceBytes;
    const size_t from = index * pieceBytes;
    const size_t before = std::min(Window, from);
    piece.length = std::min(pieceBytes, total - from);
    const bool last = from + piece.length == total;
    buffer.resize(before + piece.length);
    rows.copy(from - before, before + piece.length, buffer.data());
    const uint8_t* data = buffer.data() + before;
    piece.adler = adler32(1, data, static_cast<uInt>(piece.length));

    z_stream stream{};
    if (deflateInit2(&stream, effort.level, Z_DEFLATED, -15, 9, effort.strategy) != Z_OK) {
        piece.error = "zlib cannot start compressing";
        return;
    }
    if (before > 0) deflateSetDictionary(&stream, buffer.data(), static_cast<uInt>(before));
    piece.deflated.resize(deflateBound(&stream, static_cast<uLong>(piece.length)) + 16);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(piece.length);
    stream.next_out = reinterpret_cast<Bytef*>(piece.deflated.data());
    stream.avail_out = static_cast<uInt>(piece.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (result != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0)
        piece.error = "zlib could not compress a piece of the picture";
    piece.deflated.resize(stream.total_out);
    deflateEnd(&stream);
}

// PNG's chunk: length, type, data, and the CRC-32 of type and data.
void PutWord(std::string& out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(word >> shift));
}

void PutChunkHead(std::string& out, const char* type, size_t length) {
    PutWord(out, static_cast<uint32_t>(length));
    out.append(type, 4);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutChunkHead(out, type, data.size());
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + out.size() - data.size() - 4);
    PutWord(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(4 + data.size()))));
}

}  // namespace

std::string EncodePng(const RgbImage& image, int scale, PngCompression compression) {
    if (image.empty()) throw files::PanelError("cannot encode an empty frame as PNG");
    scale = std::max(scale, 1);
    const FilteredRows shape(image, scale);
    const size_t total = shape.size();
    const Effort effort = EffortFor(compression, total);
    const size_t count = (total + effort.pieceBytes - 1) / effort.pieceBytes;

    std::vector<Piece> pieces(count);
    std::atomic<size_t> next{0};
    // What a helper throws (no memory for its piece, say) is thrown here once all have ended: on
    // the helper's own thread it would end the program.
    std::mutex failing;
    std::exception_ptr failed;
    auto work = [&] {
        try {
            FilteredRows rows(image, scale);
            std::vector<uint8_t> buffer;
            for (size_t i; (i = next++) < count;) DeflatePiece(rows, i, effort, total, pieces[i], buffer);
        } catch (...) {
            next = count;
            std::lock_guard lock(failing);
            if (!failed) failed = std::current_exception();
        }
    };
    const size_t threads = std::min<size_t>(count, std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    std::vector<std::thread> helpers;
    try {
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: the helpers started, and this one, do the work.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failed) std::rethrow_exception(failed);

    size_t deflated = 0;
    uLong adler = 1;
    for (size_t i = 0; i < count; ++i) {
        if (!pieces[i].error.empty()) throw files::PanelError("cannot encode the frame as PNG: " + pieces[i].error);
        deflated += pieces[i].deflated.size();
        adler = i == 0 ? pieces[i].adler : adler32_combine(adler, pieces[i].adler, static_cast<z_off_t>(pieces[i].length));
    }

    std::string header;
    PutWord(header, static_cast<uint32_t>(image.width * scale));
    PutWord(header, static_cast<uint32_t>(image.height * scale));
    header += std::string{8, 2, 0, 0, 0};  // 8 bits a sample, RGB, deflate, adaptive filters, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    const size_t idatLength = 2 + deflated + 4;
    png.reserve(8 + 25 + 12 + idatLength + 12);
    PutChunk(png, "IHDR", header);

    // One IDAT: the zlib header (deflate, 32 KiB window, the level named; a multiple of 31),
    // the pieces in order, each freed once copied, and the Adler-32 sum.
    PutChunkHead(png, "IDAT", idatLength);
    const size_t idatType = png.size() - 4;
    const unsigned flags = (effort.level == 9 ? 3u : 0u) << 6;
    png.push_back(0x78);
    png.push_back(static_cast<char>(flags + (31 - (0x78u * 256 + flags) % 31) % 31));
    for (Piece& piece : pieces) {
        png += piece.deflated;
        std::string().swap(piece.deflated);
    }
    PutWord(png, static_cast<uint32_t>(adler));
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + idatType);
    PutWord(png, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(png.size() - idatType))));
    PutChunk(png, "IEND", {});
    return png;
}

void WritePng(const std::string& path, const RgbImage& image, int scale) {
    files::WriteFileAtomically(path, EncodePng(image, scale));
}

}  // namespace panel::pictures
