// json_value.h - JSON as the viewers write it and read it, through Boost.JSON.
//
// panelsim's text is bytes of the Windows code page of the period (Windows-1252): panel.cfg
// lines, titles, paths, the names a module gives. Every answer carries it as UTF-8, and text the
// page sends back is turned into those bytes again, so a line read, shown and saved is unchanged.
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "view/view_errors.h"

namespace panel::view {

// `text` as a JSON string: its Windows-1252 bytes as UTF-8.
boost::json::string JsonText(std::string_view text);
// JsonText, or null where there is no text.
boost::json::value JsonTextOrNull(std::string_view text);
// The text of an answer.
std::string JsonBody(const boost::json::value& value);
// An array of write(item) for each item of `list`.
template <typename List, typename Write>
boost::json::array JsonList(const List& list, Write write) {
    boost::json::array array;
    for (const auto& item : list) array.emplace_back(write(item));
    return array;
}

// What the page sends (a save's moves): strict JSON, at most 64 levels deep, no member of an
// object given twice, no number beyond a double's range, strings of UTF-8. Throws BadRequest
// with what is wrong and where.
boost::json::value ParseJson(std::string_view text);

// The parts of what ParseJson read, each throwing BadRequest naming the member that is missing
// or of another kind.
const boost::json::object& JsonObject(const boost::json::value& value, std::string_view what);
double JsonNumber(const boost::json::object& object, std::string_view name);
const boost::json::array& JsonArray(const boost::json::object& object, std::string_view name);
// A string member as the bytes of the file it was read from (Windows-1252).
std::string JsonBytes(const boost::json::object& object, std::string_view name);

}  // namespace panel::view
