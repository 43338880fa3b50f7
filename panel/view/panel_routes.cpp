// panel_routes.cpp - the live panel's answers.
#include "view/panel_routes.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "files/text.h"
#include "view/json_value.h"
#include "view/save_request.h"
#include "view/view_errors.h"
#include "view/windows_1252.h"

namespace {

// The page runs its own inline script and style and loads only from the viewer itself.
const char* const PagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Every message of the answers, whatever the request or the file brought into it, is one line:
// control characters shown as \xNN, as the single-gauge viewer shows them.
HttpResponse Text(int status, const std::string& line) {
    return {status, "text/plain; charset=utf-8", Windows1252ToUtf8(OneLine(line)) + "\n", {}};
}
HttpResponse JsonError(int status, const std::string& why) {
    return {status, "application/json", JsonBody({{"error", JsonText(OneLine(why))}}), {}};
}

HttpResponse NotAllowed(const HttpRequest& request, const char* allow) {
    HttpResponse response = Text(405, request.method + " is not served here; " + request.target.substr(0, request.target.find('?')) +
                                          " answers " + allow);
    response.headers.emplace_back("Allow", allow);
    return response;
}

}  // namespace

bool PanelRoutes::TakesBody(const HttpRequest& request) {
    return request.method == "POST" && request.target == "/save";
}

HttpResponse PanelRoutes::save(const HttpRequest& request) {
    // The guard let only this viewer's own Origin through, when there is one; a save needs one.
    const std::string page = "http://" + request.host.value_or("");
    const bool ownPage = (request.origin && Lower(*request.origin) == Lower(page)) ||
                         (!request.origin && request.fetchSite && *request.fetchSite == "same-origin");
    if (!ownPage || (request.fetchSite && *request.fetchSite != "same-origin"))
        return JsonError(403, "a save must come from the viewer's own page (" + page + "/)");
    const std::string type = Lower(request.contentType.value_or(""));
    if (type != "application/json" && type.rfind("application/json;", 0) != 0)
        return JsonError(415, "a save's body must be application/json");
    try {
        const SaveRequest asked = ReadSaveRequest(request.body);
        const PanelSaved saved = view_.save(asked.window, asked.moves);
        boost::json::array keys;
        for (const std::string& key : saved.keys) keys.push_back(JsonText(key));
        return {200, "application/json",
                JsonBody({{"path", JsonText(saved.path)},
                          {"backup", JsonTextOrNull(saved.backup)},
                          {"lines", std::move(keys)},
                          {"revision", saved.revision}}),
                {}};
    } catch (const BadRequest& error) {
        return JsonError(400, error.what());
    } catch (const EditConflict& conflict) {
        return JsonError(409, std::string("an edit made elsewhere is in the way: ") + conflict.what());
    } catch (const PanelError& error) {
        return JsonError(500, error.what());
    }
}

HttpResponse PanelRoutes::handle(const HttpRequest& request) {
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
    if (path == "/save") return request.method == "POST" ? save(request) : NotAllowed(request, "POST");
    if (request.method != "GET" && request.method != "HEAD") return NotAllowed(request, "GET, HEAD");
    try {
        if (path == "/") {
            if (!query.empty()) throw BadRequest("the page takes no parameters");
            HttpResponse page{200, "text/html; charset=utf-8", std::string(PanelPageHtml, PanelPageHtmlSize), {}};
            page.headers.emplace_back("Content-Security-Policy", PagePolicy);
            return page;
        }
        if (path == "/state.json") return {200, "application/json", view_.stateJson(ParsePanelQuery(query)), {}};
        if (path == "/frame.png") {
            const PanelRequest asked = ParsePanelQuery(query);
            if (request.method == "HEAD") return {200, "image/png", "", {}};  // draws nothing, changes nothing
            const PanelFrame frame = view_.frame(asked);
            HttpResponse png{200, "image/png", frame.png, {}};
            char timing[96];
            std::snprintf(timing, sizeof timing, "frame;dur=%.3f, draw;dur=%.3f, png;dur=%.3f", frame.milliseconds,
                          frame.drawMilliseconds, frame.milliseconds - frame.drawMilliseconds);
            png.headers.emplace_back("Server-Timing", timing);
            return png;
        }
    } catch (const BadRequest& error) {
        return path == "/state.json" ? JsonError(400, error.what()) : Text(400, error.what());
    } catch (const GaugeFault& error) {
        return Text(500, error.what());
    }
    return Text(404, "no such page: " + path + " (the live panel serves /, /frame.png, /state.json and POST /save)");
}
