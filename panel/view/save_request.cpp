// save_request.cpp - a save's JSON body read into moves.
#include "view/save_request.h"

#include <cmath>

#include "files/text.h"
#include "view/json_value.h"
#include "view/view_errors.h"
#include "worker/trace_lines.h"

namespace panel::view {

namespace {

// As far as the reader takes a coordinate.
constexpr double MaxCoordinate = 1000000;

// A move's number as the file will hold it: rounded to a whole number of units, within the span a
// panel can have, and for a width or height at least 1. The refusal names the number as sent.
double MoveNumber(const boost::json::object& item, const char* name, const std::string& key, bool size) {
    const double value = JsonNumber(item, name);
    const double rounded = std::round(value);
    const std::string what = "the JSON body: " + key + ": " + name + " " + worker::FormatValue(value);
    if (!(std::fabs(rounded) <= MaxCoordinate)) throw BadRequest(what + " lies beyond the 1000000 units a panel can span");
    if (size && rounded < 1) throw BadRequest(what + " is no size; a gauge is at least 1 unit");
    return value;
}

}  // namespace

SaveRequest ReadSaveRequest(std::string_view body) {
    const boost::json::value parsed = ParseJson(body);
    const boost::json::object& request = JsonObject(parsed, "the request");
    const double number = JsonNumber(request, "window");
    if (!(number >= 0 && number <= 9999) || number != std::floor(number))  // in range before any cast
        throw BadRequest("the JSON body: 'window' is no window number");
    SaveRequest save;
    save.window = static_cast<int>(number);
    for (const boost::json::value& value : JsonArray(request, "moves")) {
        const boost::json::object& item = JsonObject(value, "a move");
        panelcfg::GaugeMove move;
        move.window = save.window;
        move.key = JsonBytes(item, "key");
        if (files::OneLine(move.key) != move.key)
            throw BadRequest("the JSON body: key '" + files::OneLine(move.key) + "' holds a control character");
        move.readText = JsonBytes(item, "readText");
        move.x = MoveNumber(item, "x", move.key, false);
        move.y = MoveNumber(item, "y", move.key, false);
        if (item.contains("w") || item.contains("h")) {
            move.width = MoveNumber(item, "w", move.key, true);
            move.height = MoveNumber(item, "h", move.key, true);
        }
        save.moves.push_back(std::move(move));
    }
    return save;
}

}  // namespace panel::view
