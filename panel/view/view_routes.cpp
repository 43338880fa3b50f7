// view_routes.cpp - the viewer's answers.
#include "view_routes.h"

#include <cctype>
#include <cstdio>

#include "state_json.h"

namespace {

// The page runs its own inline script and style and loads only from the viewer itself.
const char* const PagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

HttpResponse Text(int status, const std::string& line) { return {status, "text/plain; charset=utf-8", line + "\n", {}}; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool ViewRoutes::hostAllowed(const std::string& host) const {
    const std::string port = ":" + std::to_string(port_);
    const std::string given = Lower(host);
    // "localhost" is how the loopback address is listened on by name.
    const std::string loopback = Lower(host_) == "localhost" ? "127.0.0.1" : "localhost";
    for (const std::string name : {Lower(host_), std::string("localhost"), loopback})
        if (given == name + port || given == name) return true;
    return false;
}

HttpResponse ViewRoutes::handle(const HttpRequest& request) {
    if (!request.host || !hostAllowed(*request.host))
        return Text(403, "Host '" + request.host.value_or("") + "' is not this viewer's address; open http://" + host_ +
                             ":" + std::to_string(port_) + "/");
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse response = Text(405, request.method + " is not served here; the viewer answers GET and HEAD");
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    const std::string query = question == std::string::npos ? "" : request.target.substr(question + 1);
    try {
        if (path == "/") {
            if (!query.empty()) throw BadRequest("the page takes no parameters");
            HttpResponse page{200, "text/html; charset=utf-8", std::string(ViewPageHtml, ViewPageHtmlSize), {}};
            page.headers.emplace_back("Content-Security-Policy", PagePolicy);
            return page;
        }
        if (path == "/state.json") {
            if (!query.empty()) throw BadRequest("state.json takes no parameters");
            return {200, "application/json", StateJson(session_.state()), {}};
        }
        if (path == "/frame.png") {
            const DrawnFrame frame = session_.frame(ParseFrameQuery(query));
            HttpResponse png{200, "image/png", frame.png, {}};
            char timing[96];
            std::snprintf(timing, sizeof timing, "frame;dur=%.3f, draw;dur=%.3f, png;dur=%.3f", frame.milliseconds,
                          frame.drawMilliseconds, frame.milliseconds - frame.drawMilliseconds);
            png.headers.emplace_back("Server-Timing", timing);
            return png;
        }
    } catch (const BadRequest& error) {
        return Text(400, error.what());
    } catch (const GaugeFault& error) {
        return Text(500, error.what());
    }
    return Text(404, "no such page: " + path + " (the viewer serves /, /frame.png and /state.json)");
}
