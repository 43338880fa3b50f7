// windows_1252.cpp - Windows-1252 to UTF-8 and back.
#include "view/windows_1252.h"

namespace panel::view {

namespace {

// The characters of 0x80 to 0x9F; from 0xA0 up the byte is its own code point.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const unsigned code = byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : byte;
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || at + length > text.size()) return std::nullopt;
        unsigned code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : lead & 0x0Fu;
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = code << 6 | (next & 0x3Fu);
        }
        if (code < (length == 1 ? 0u : length == 2 ? 0x80u : 0x800u)) return std::nullopt;  // an overlong form
        at += length;
        if (code < 0x80 || code >= 0xA0) {
            if (code > 0xFF) {
                // One of the 27 characters the code page puts at 0x80 to 0x9F, or none.
                unsigned byte = 0x80;
                while (byte < 0xA0 && High[byte - 0x80] != code) ++byte;
                if (byte == 0xA0) return std::nullopt;
                code = byte;
            }
        } else if (High[code - 0x80] != code) {
            return std::nullopt;  // U+0080 to U+009F stand only for the five undefined bytes
        }
        bytes += static_cast<char>(code);
    }
    return bytes;
}

}  // namespace panel::view
