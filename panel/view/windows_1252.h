// windows_1252.h - text of an aircraft's files, as the page is given it.
//
// panel.cfg and the files beside it come from an era of code pages: their bytes from 0x80 up are
// read as Windows-1252, as Windows of the period read them, so that a title or path reaches the
// page as the pilot typed it and every answer is valid UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace panel::view {

// `bytes` read as Windows-1252, written as UTF-8. Every byte has a character: the five that the
// code page leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) stand for U+0081 and so on, as Windows'
// own converter has them, so that no byte is lost and the text converts back unchanged.
std::string Windows1252ToUtf8(std::string_view bytes);

// The way back, for text the page returns: UTF-8 to the bytes it was read from. Nothing when the
// text is not UTF-8 or holds a character that the code page lacks (no line of the file holds one).
std::optional<std::string> Utf8ToWindows1252(std::string_view text);

}  // namespace panel::view
