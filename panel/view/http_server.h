// http_server.h - a small HTTP/1.1 server on one address and port, generic: every request is
// handed to one handler, whatever it serves. The only file that knows the HTTP library
// (Boost.Beast), which is heavy to compile.
//
// No client can stop it or tie it up: connections are served asynchronously by a few threads,
// at most `connections` at once (past that, the one waiting longest for its next request is
// closed to make room); a request's header must arrive within `headerTime` of the connection
// starting to wait for it, so idle keep-alive connections and slow senders are closed; a failed
// accept is passed over. The HTTP rules it keeps itself: 400 for a malformed request, for
// HTTP/1.1 without Host and for two Host, Origin or Sec-Fetch-Site headers; HEAD answered with
// GET's headers and no body; a request with a body answered, then the connection closed, the body
// unread, unless `takesBody` says that request takes one: then up to `bodyBytes` of it are read
// for the handler, after a 100 Continue when the client waits for one; 413 past that, before any
// of it is read when its length is declared.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "view/http_exchange.h"

namespace panel::view {

struct HttpLimits {
    unsigned connections = 64;                           // served at once
    std::chrono::milliseconds headerTime{5000};          // for a request's line and headers
    std::chrono::milliseconds answerTime{60000};         // for a client to take its answer
    unsigned threads = 0;                                // answering at once; 0: by the machine
    size_t bodyBytes = 256 * 1024;                       // the largest body read for a handler
};

// Whether a request, its header read, takes its body: its method and target decide.
using BodyFilter = std::function<bool(const HttpRequest&)>;

class HttpServer {
public:
    // Listens on `host` (an IP address, or "localhost") at `port` (0: a free one). Throws
    // PanelError saying in words why it cannot ("the port is in use", "that address is not this
    // machine's"), or UsageError when `host` is no address.
    HttpServer(const std::string& host, unsigned port, HttpLimits limits = {});
    ~HttpServer();

    unsigned port() const;                 // the port listened on
    unsigned threads() const;              // answering at once: a handler that waits holds one
    // Serves until stop(); returns once every request being answered has been answered.
    void run(const HttpHandler& handler, const BodyFilter& takesBody = {});
    void stop();                           // from any thread, a console handler's too; idempotent

    struct Listener;  // the listening socket and the connections being served

private:
    std::shared_ptr<Listener> listener_;
};

}  // namespace panel::view
