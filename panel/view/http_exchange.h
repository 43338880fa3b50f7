// http_exchange.h - a request and its answer as the viewer's handlers see them, free of the HTTP
// library that reads and writes them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panel::view {

struct HttpRequest {
    std::string method;                      // "GET"
    std::string target;                      // "/frame.png?152=45000"
    std::optional<std::string> host;         // the Host header, when there is one
    std::optional<std::string> origin;       // the Origin header a browser adds to some requests
    std::optional<std::string> fetchSite;    // Sec-Fetch-Site: a browser's word on who asks
    bool hasBody = false;                    // a body the server did not read: it answers and closes
    std::optional<std::string> contentType;  // of the body
    std::string body;                        // read only where the server was told to take one
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;  // for HEAD too: its length is told, its bytes are not sent (none: no length)
    std::vector<std::pair<std::string, std::string>> headers;  // beyond type and length
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

}  // namespace panel::view
