// http_exchange.h - a request and its answer as the viewer's handlers see them, free of the HTTP
// library that reads and writes them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method;               // "GET"
    std::string target;               // "/frame.png?152=45000"
    std::optional<std::string> host;  // the Host header, when there is one
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond type and length
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
