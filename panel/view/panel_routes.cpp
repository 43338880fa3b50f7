// panel_routes.cpp - the live panel's answers.
#include "view/panel_routes.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "files/text.h"
#include "view/frame_query.h"
#include "view/json_value.h"
#include "view/save_request.h"
#include "view/view_errors.h"
#include "view/windows_1252.h"

namespace panel::view {

using files::Lower;

namespace {

// The page runs its own inline script and style and loads only from the viewer itself.
const char* const PanelPagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Every message of the answers, whatever the request or the file brought into it, is one line:
// control characters shown as \xNN, as the single-gauge viewer shows them.
HttpResponse PlainText(int status, const std::string& line) {
    // OneLine runs before the newline is added, since the closing line break would otherwise be
    // escaped as a control character too.
    return {status, "text/plain; charset=utf-8", Windows1252ToUtf8(files::OneLine(line)) + "\n", {}};
}
HttpResponse JsonError(int status, const std::string& why) {
    return {status, "application/json", JsonBody({{"error", JsonText(files::OneLine(why))}}), {}};
}

HttpResponse NotAllowed(const HttpRequest& request, const char* allow) {
    // Without a '?', find gives npos and substr keeps the whole target; with one, the query is
    // left out of the message.
    HttpResponse response = PlainText(405, request.method + " is not served here; " + request.target.substr(0, request.target.find('?')) +
                                          " answers " + allow);
    response.headers.emplace_back("Allow", allow);
    return response;
}

// The page's own parameters, read by its script: window=N, the window to show first, and
// outlines=0, no outlines, labels or handles over the window.
void CheckPageQuery(const std::string& query) {
    // Nothing read here is kept: the loop only refuses what the page's script could not use, so a
    // misspelt parameter gets a 400 instead of being ignored.
    for (const std::string& pair : QueryParameters(query)) {
        // The pair is split before decoding, so an encoded '=' inside a name or value is not taken
        // for the separator. A bare "outlines" gets an empty value and is refused below.
        const size_t equals = pair.find('=');
        const std::string name = DecodeQueryComponent(pair.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : DecodeQueryComponent(pair.substr(equals + 1));
        if (name == "outlines" && value != "0" && value != "1") throw BadRequest("outlines=" + value + ": want 0 or 1");
        if (name != "window" && name != "outlines")
            throw BadRequest(name + ": the page takes window=N and outlines=0 only");
    }
}

}  // namespace

bool PanelRoutes::TakesBody(const HttpRequest& request) {
    return request.method == "POST" && request.target == "/save";
}

// The sender and the content type are checked before the body is parsed, so a refused request
// never reaches view_.save or the file.
HttpResponse PanelRoutes::save(const HttpRequest& request) {
    // The guard let only this viewer's own Origin through, when there is one; a save needs one.
    const std::string page = "http://" + request.host.value_or("");
    // Origin is compared with the Host this request came to, ignoring case. With neither an Origin
    // nor a fetchSite the save is refused, and a matching Origin does not outweigh a fetchSite
    // other than same-origin.
    const bool ownPage = (request.origin && Lower(*request.origin) == Lower(page)) ||
                         (!request.origin && request.fetchSite && *request.fetchSite == "same-origin");
    if (!ownPage || (request.fetchSite && *request.fetchSite != "same-origin"))
        return JsonError(403, "a save must come from the viewer's own page (" + page + "/)");
    const std::string type = Lower(request.contentType.value_or(""));
    // rfind from position 0 is a prefix test: "application/json; charset=utf-8" passes,
    // "application/jsonp" does not, and a missing type is an empty string and gets 415.
    if (type != "application/json" && type.rfind("application/json;", 0) != 0)
        return JsonError(415, "a save's body must be application/json");
    try {
        const SaveRequest asked = ReadSaveRequest(request.body);
        const PanelSaved saved = view_.save(asked.window, asked.moves);
        boost::json::array keys;
        for (const std::string& key : saved.keys) keys.push_back(JsonText(key));
        // The revision is the one counted after the save, the same counter /state.json reports.
        return {200, "application/json",
                JsonBody({{"path", JsonText(saved.path)},
                          {"backup", JsonTextOrNull(saved.backup)},
                          {"lines", std::move(keys)},
                          {"revision", saved.revision}}),
                {}};
    } catch (const BadRequest& error) {
        // A save without moves ends here too: view_.save throws BadRequest before it touches the
        // file.
        return JsonError(400, error.what());
    } catch (const panelcfg::EditConflict& conflict) {
        return JsonError(409, std::string("an edit made elsewhere is in the way: ") + conflict.what());
    } catch (const files::PanelError& error) {
        return JsonError(500, error.what());
    }
}

HttpResponse PanelRoutes::handle(const HttpRequest& request) {
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
    // /save is settled ahead of the general method check, which would refuse its POST. For other
    // paths that check comes before the path is looked at, so a POST to an unknown path gets 405,
    // not 404.
    if (path == "/save") return request.method == "POST" ? save(request) : NotAllowed(request, "POST");
    if (request.method != "GET" && request.method != "HEAD") return NotAllowed(request, "GET, HEAD");
    try {
        if (path == "/") {
            CheckPageQuery(query);
            // Built from pointer and size, so the page's length does not depend on a terminating
            // zero.
            HttpResponse page{200, "text/html; charset=utf-8", std::string(PanelPageHtml, PanelPageHtmlSize), {}};
            page.headers.emplace_back("Content-Security-Policy", PanelPagePolicy);
            return page;
        }
        // Only the window and moves of the query shape this answer. Its variable values and
        // failures are those the view already holds, which drawing a frame updates.
        if (path == "/state.json") return {200, "application/json", view_.stateJson(ParsePanelQuery(query)), {}};
        if (path == "/layers") {
            const PanelRequest asked = ParsePanelQuery(query);
            // The query has been parsed by now, so a malformed one still gets 400, but no window
            // is laid out and no gauge runs.
            if (request.method == "HEAD") return {200, "application/octet-stream", "", {}};
            const PanelLayers layers = view_.layers(asked);
            HttpResponse answer{200, "application/octet-stream", layers.message, {}};
            // snprintf cuts the text to the buffer if it is too long. Durations are milliseconds
            // to three decimals: 12.3456 is written as 12.346.
            char timing[96];
            std::snprintf(timing, sizeof timing, "layers;dur=%.3f, draw;dur=%.3f", layers.milliseconds,
                          layers.drawMilliseconds);
            answer.headers.emplace_back("Server-Timing", timing);
            answer.headers.emplace_back("X-Layers-Sent", std::to_string(layers.sent));
            return answer;
        }
        if (path == "/frame.png") {
            const PanelRequest asked = ParsePanelQuery(query);
            if (request.method == "HEAD") return {200, "image/png", "", {}};  // draws nothing, changes nothing
            const PanelFrame frame = view_.frame(asked);
            HttpResponse png{200, "image/png", frame.png, {}};
            char timing[96];
            // The encoding time is the total less the drawing: 42.5 and 30.25 give png;dur=12.250.
            // Both are counted from after the frame's memory share was granted, so waiting for
            // that share is not included.
            std::snprintf(timing, sizeof timing, "frame;dur=%.3f, draw;dur=%.3f, png;dur=%.3f", frame.milliseconds,
                          frame.drawMilliseconds, frame.milliseconds - frame.drawMilliseconds);
            png.headers.emplace_back("Server-Timing", timing);
            return png;
        }
    } catch (const BadRequest& error) {
        // A bad query is answered in the form the route's reader expects: JSON for /state.json,
        // one line of text for the rest.
        return path == "/state.json" ? JsonError(400, error.what()) : PlainText(400, error.what());
    } catch (const GaugeFault& error) {
        // An unreadable window bitmap makes frame throw and ends here, while stateJson reports the
        // same trouble in the "fault" field of a 200 answer.
        return PlainText(500, error.what());
    }
    return PlainText(404, "no such page: " + path + " (the live panel serves /, /layers, /frame.png, /state.json and POST /save)");
}

}  // namespace panel::view
