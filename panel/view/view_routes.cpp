// view_routes.cpp - the viewer's answers.
#include "view/view_routes.h"

#include <cctype>
#include <cstdio>

#include "files/text.h"
#include "values/arguments.h"
#include "view/state_json.h"
#include "view/windows_1252.h"

namespace panel::view {

namespace {

// The page runs its own inline script and style and loads only from the viewer itself.
const char* const PagePolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src 'self' data: blob:; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// One line, whatever the request put in it: control characters stand as \xNN; panelsim's text
// (Windows-1252) goes out as UTF-8.
HttpResponse Text(int status, const std::string& line) {
    // The newline is added after OneLine has run, since it would otherwise be treated as part of
    // the request's text.
    return {status, "text/plain; charset=utf-8", Windows1252ToUtf8(files::OneLine(line)) + "\n", {}};
}

// Every byte but letters, digits and -._~ as %XX: any text fits in a header, and a page's
// decodeURIComponent reads it back.
std::string PercentEncoded(const std::string& text) {
    std::string encoded;
    for (const char c : text) {
        // A plain char may be negative, which std::isalnum does not accept and which would print
        // as more than two hex digits. As unsigned, byte 0xE9 gives %E9.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            // Room for the percent sign, two digits and the closing zero.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            encoded += escape;
        }
    }
    return encoded;
}

HttpResponse Json(std::string body) { return {200, "application/json", std::move(body), {}}; }

}  // namespace

// A matching path returns or throws inside the try block. BadRequest becomes 400 and GaugeFault
// 500; any other exception passes on to the caller.
HttpResponse ViewRoutes::handle(const HttpRequest& request) {
    // Only /frame.png treats HEAD apart. The other routes build the same response for both
    // methods, body included.
    const bool head = request.method == "HEAD";
    if (request.method != "GET" && !head) {
        HttpResponse response = Text(405, request.method + " is not served here; the viewer answers GET and HEAD");
        // HTTP requires a 405 to list the methods that are allowed.
        response.headers.emplace_back("Allow", "GET, HEAD");
        return response;
    }
    // "/frame.json?update=12" splits into "/frame.json" and "update=12". Without a question mark
    // substr takes the whole target as the path.
    const size_t question = request.target.find('?');
    const std::string path = request.target.substr(0, question);
    // The test is needed because npos + 1 wraps to 0, which would make the whole target the query.
    // A bare "?" at the end counts as no query.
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
            return Json(StateJson(view_.state()));
        }
        if (path == "/frame.json") {
            const std::string prefix = "update=";
            // Only the start is compared, so all that follows "update=" is taken as the number, a
            // second parameter included.
            if (query.rfind(prefix, 0) != 0) throw BadRequest("frame.json takes update=N, the X-Update of a frame");
            const std::string number = DecodeQueryComponent(query.substr(prefix.size()));
            uint64_t update = 0;
            // The handlers at the end do not catch a UsageError as such, so it is turned into a
            // BadRequest here to be answered with 400.
            try {
                update = static_cast<uint64_t>(values::ParseWhole(number, 0, 2147483647, "update"));
            } catch (const files::UsageError& error) {
                throw BadRequest(error.what());
            }
            const auto record = view_.frameRecord(update);
            // The query was well formed, so this is a 404 and not a 400: the number may be that of
            // a frame whose record has since been dropped.
            if (!record) return Text(404, "update " + number + " is not kept: only the latest frames' are");
            return Json(FrameRecordJson(*record));
        }
        if (path == "/frame.png") {
            // Parsing and checking come before the HEAD answer, so a bad query is refused for HEAD
            // just as for GET.
            const FrameSettings settings = ParseFrameQuery(query);
            view_.check(settings);
            // Drawing runs an update of the gauge, so HEAD has to return before view_.frame is
            // called.
            if (head) return {200, "image/png", "", {}};
            const DrawnFrame frame = view_.frame(settings);
            HttpResponse png{200, "image/png", frame.png, {}};
            char timing[128];
            // The png figure is what remains of the total after waiting and drawing: 12 ms in all
            // with 2 waiting and 7 drawing leaves 3.
            std::snprintf(timing, sizeof timing, "frame;dur=%.3f, wait;dur=%.3f, draw;dur=%.3f, png;dur=%.3f",
                          frame.milliseconds, frame.waitMilliseconds, frame.drawMilliseconds,
                          frame.milliseconds - frame.waitMilliseconds - frame.drawMilliseconds);
            png.headers.emplace_back("Server-Timing", timing);
            // The number a page passes back as update=N to /frame.json.
            png.headers.emplace_back("X-Update", std::to_string(frame.record.update));
            // The same as /frame.json gives, with the frame: a page needs no second round trip.
            png.headers.emplace_back("X-Frame-Record", PercentEncoded(FrameRecordJson(frame.record)));
            return png;
        }
    } catch (const BadRequest& error) {
        return Text(400, error.what());
    } catch (const GaugeFault& error) {
        HttpResponse fault = Text(500, error.what());
        // The test is whether a number is present, not whether it is nonzero, so a fault in update
        // 0 still carries its header.
        if (error.update) fault.headers.emplace_back("X-Update", std::to_string(*error.update));
        return fault;
    }
    // Reached only when no path above matched. The path comes from the request, and Text escapes
    // its control characters.
    return Text(404, "no such page: " + path + " (the viewer serves /, /frame.png, /frame.json and /state.json)");
}

}  // namespace panel::view
