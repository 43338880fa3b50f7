// http_server.h - a small HTTP/1.1 server on one address and port: each connection is served on
// a thread of its own, every request handed to one handler. The only file that knows the HTTP
// library (Boost.Beast), which is heavy to compile.
#pragma once

#include <memory>
#include <string>

#include "http_exchange.h"

class HttpServer {
public:
    // Listens on `host` (an IP address, or "localhost") at `port` (0: a free one). Throws
    // PanelError naming the address and port when it cannot, as when the port is in use.
    HttpServer(const std::string& host, unsigned port);
    ~HttpServer();

    unsigned port() const;                 // the port listened on
    void run(const HttpHandler& handler);  // serves until stop()
    void stop();                           // from any thread; run() returns soon after

    struct Listener;  // the listening socket and the connections being served

private:
    std::shared_ptr<Listener> listener_;
};
