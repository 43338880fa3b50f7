// save_request.cpp - a save's JSON body read into moves.
#include "view/save_request.h"

#include "view/json_value.h"
#include "view/view_errors.h"

SaveRequest ReadSaveRequest(std::string_view body) {
    const boost::json::value parsed = ParseJson(body);
    const boost::json::object& request = JsonObject(parsed, "the request");
    const double number = JsonNumber(request, "window");
    if (number != static_cast<int>(number) || number < 0 || number > 9999)
        throw BadRequest("the JSON body: 'window' is no window number");
    SaveRequest save;
    save.window = static_cast<int>(number);
    for (const boost::json::value& value : JsonArray(request, "moves")) {
        const boost::json::object& item = JsonObject(value, "a move");
        GaugeMove move;
        move.window = save.window;
        move.key = JsonBytes(item, "key");
        move.readText = JsonBytes(item, "readText");
        move.x = JsonNumber(item, "x");
        move.y = JsonNumber(item, "y");
        if (item.contains("w") || item.contains("h")) {
            move.width = JsonNumber(item, "w");
            move.height = JsonNumber(item, "h");
        }
        save.moves.push_back(std::move(move));
    }
    return save;
}
