// panel_query.cpp - the live panel's query read: the window, the moves, the frame's settings.
#include "view/panel_query.h"

#include "files/text.h"
#include "values/arguments.h"

namespace panel::view {

using files::OneLine;
using panelcfg::GaugeMove;

namespace {

// "X,Y" or "X,Y,W,H", whole numbers.
GaugeMove ReadMove(const std::string& key, const std::string& value) {
    std::vector<std::string> fields;
    // The text after the last comma is pushed before the loop ends, so "5,7" gives two fields,
    // "5," gives "5" and an empty one, and an empty value gives a single empty field.
    for (size_t start = 0;;) {
        const size_t comma = value.find(',', start);
        fields.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A message carries the request's text escaped: it stays one line, and a NUL in it would end
    // the message where the exception's text is read.
    if (fields.size() != 2 && fields.size() != 4)
        throw BadRequest(key + "=" + OneLine(value) + ": want X,Y or X,Y,W,H in the window's units");
    std::vector<double> numbers;
    for (const std::string& field : fields) {
        // The sign is taken off first because ReadWhole is given the range 0 to 1000000: "-40" is
        // read as 40 and negated, so a field may run from -1000000 to 1000000.
        const bool negative = !field.empty() && field[0] == '-';
        try {
            const long n = values::ReadWhole(negative ? field.substr(1) : field, 0, 1000000);
            numbers.push_back(negative ? -n : n);
        } catch (const values::ValueProblem& problem) {
            // Rethrown as BadRequest so that the message names the parameter and the field at
            // fault.
            throw BadRequest(key + "=" + OneLine(value) + ": '" + OneLine(field) + "': " + problem.what());
        }
    }
    GaugeMove move;
    move.key = key;
    move.x = numbers[0];
    move.y = numbers[1];
    // With two fields the move's width and height keep their defaults.
    if (numbers.size() == 4) move.width = numbers[2], move.height = numbers[3];
    return move;
}

}  // namespace

PanelRequest ParsePanelQuery(const std::string& query) {
    PanelRequest request;
    std::string rest;  // what the single-gauge viewer's query reads
    bool windowGiven = false;
    for (const std::string& pair : QueryParameters(query)) {
        // Split at the first '=' before decoding, so a percent-coded '=' in the name or value does
        // not count as the separator.
        const size_t equals = pair.find('=');
        const std::string name = files::Lower(DecodeQueryComponent(pair.substr(0, equals)));
        if (name == "window" && equals != std::string::npos) {
            if (windowGiven) throw BadRequest("window is given twice");
            windowGiven = true;
            request.window = DecodeQueryComponent(pair.substr(equals + 1));
            if (request.window.empty()) throw BadRequest("window= names no window");
        } else if (name == "since" && equals != std::string::npos) {
            if (!request.since.empty()) throw BadRequest("since is given twice");
            // Not checked here: text that is not of this run and window reads as stamp 0 in
            // SinceStamp, and layers are then sent with their pixels.
            request.since = DecodeQueryComponent(pair.substr(equals + 1));
        } else if (files::IsGaugeKey(name) && equals != std::string::npos) {
            // Both keys are in lower case by now, so GAUGE00 and gauge00 count as the same gauge.
            for (const GaugeMove& move : request.moves)
                if (move.key == name) throw BadRequest(name + " is given twice");
            request.moves.push_back(ReadMove(name, DecodeQueryComponent(pair.substr(equals + 1))));
        } else {
            // Passed on still encoded, so a coded '&' cannot split the pair anew. From
            // "window=2&152=45000" this leaves "152=45000"; a bare "window" without '=' lands here
            // too.
            rest += (rest.empty() ? "" : "&") + pair;
        }
    }
    request.settings = ParseFrameQuery(rest);
    return request;
}

}  // namespace panel::view
