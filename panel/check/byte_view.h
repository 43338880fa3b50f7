// byte_view.h - a read-only window on bytes whose every read is bounds-checked.
//
// The module checker reads files that may be damaged or hostile, so no offset from a file is
// trusted: each read says whether the bytes are there, and a window cut out of another one
// shrinks to nothing when it would reach past its parent. Offsets and lengths are checked
// without forming `offset + length`, which could wrap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace panel::check {

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* data() const { return data_; }

    bool has(size_t offset, size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    std::optional<uint8_t> u8(size_t offset) const {
        if (!has(offset, 1)) return std::nullopt;
        return data_[offset];
    }
    std::optional<uint16_t> u16(size_t offset) const {
        if (!has(offset, 2)) return std::nullopt;
        return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::optional<uint32_t> u32(size_t offset) const {
        if (!has(offset, 4)) return std::nullopt;
        return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
               static_cast<uint32_t>(data_[offset + 2]) << 16 |
               static_cast<uint32_t>(data_[offset + 3]) << 24;
    }
    std::optional<double> f64(size_t offset) const {
        if (!has(offset, 8)) return std::nullopt;
        double value;
        std::memcpy(&value, data_ + offset, sizeof value);  // little-endian host, as the file
        return value;
    }
    // True when `length` bytes from `offset` are there and all zero.
    bool zero(size_t offset, size_t length) const {
        if (!has(offset, length)) return false;
        for (size_t i = 0; i < length; ++i)
            if (data_[offset + i] != 0) return false;
        return true;
    }

    // The bytes from `offset` on, at most `length` of them; empty past the end.
    ByteView sub(size_t offset, size_t length = SIZE_MAX) const {
        if (offset > size_) return {};
        const size_t rest = size_ - offset;
        return {data_ + offset, length < rest ? length : rest};
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace panel::check
