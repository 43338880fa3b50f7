// http_server.cpp - the viewer's HTTP server, over Boost.Beast.
#include "http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "arguments.h"
#include "panel_error.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct HttpServer::Listener {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    // Connections being served, so that stopping can end them and wait until none runs.
    std::mutex mutex;
    std::condition_variable idle;
    std::set<tcp::socket::native_handle_type> open;
};

namespace {

// Requests are small: a target with a few dozen parameters, a handful of headers.
constexpr std::uint32_t MaxHeaderBytes = 16 * 1024;

http::response<http::string_body> Answer(const HttpResponse& response, unsigned version, bool keepAlive) {
    http::response<http::string_body> answer{static_cast<http::status>(response.status), version};
    answer.set(http::field::server, "panelsim");
    answer.set(http::field::content_type, response.contentType);
    answer.set(http::field::cache_control, "no-store");
    answer.set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : response.headers) answer.set(name, value);
    answer.keep_alive(keepAlive);
    answer.body() = response.body;
    answer.prepare_payload();
    return answer;
}

void Serve(tcp::socket socket, const HttpHandler& handler) {
    boost::beast::flat_buffer buffer;
    boost::beast::error_code error;
    socket.set_option(tcp::no_delay(true), error);
    for (;;) {
        http::request_parser<http::empty_body> parser;
        parser.header_limit(MaxHeaderBytes);
        http::read(socket, buffer, parser, error);
        if (error == http::error::end_of_stream || error) {
            if (error && error != http::error::end_of_stream && error != asio::error::connection_reset &&
                error != asio::error::eof) {
                // Not HTTP, or too large: say so once and close.
                const HttpResponse bad{400, "text/plain; charset=utf-8", "bad request: " + error.message() + "\n", {}};
                http::write(socket, Answer(bad, 11, false), error);
            }
            break;
        }
        const auto& request = parser.get();
        HttpRequest plain{std::string(request.method_string()), std::string(request.target()), std::nullopt};
        if (const auto host = request.find(http::field::host); host != request.end())
            plain.host = std::string(host->value());
        HttpResponse response = handler(plain);
        auto answer = Answer(response, request.version(), request.keep_alive());
        if (request.method() == http::verb::head) {
            http::response_serializer<http::string_body> head{answer};
            http::write_header(socket, head, error);
        } else {
            http::write(socket, answer, error);
        }
        if (error || !answer.keep_alive()) break;
    }
    socket.shutdown(tcp::socket::shutdown_send, error);
}

}  // namespace

HttpServer::HttpServer(const std::string& host, unsigned port) : listener_(std::make_unique<Listener>()) {
    const std::string where = host + " port " + std::to_string(port);
    boost::system::error_code error;
    const asio::ip::address address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
    if (error) throw UsageError("panelsim view: --host " + host + " is not an IP address (want e.g. 127.0.0.1)");
    const tcp::endpoint endpoint{address, static_cast<unsigned short>(port)};
    tcp::acceptor& acceptor = listener_->acceptor;
    // No SO_REUSEADDR: on Windows it would let the viewer share a port another program holds.
    if (acceptor.open(endpoint.protocol(), error) || acceptor.bind(endpoint, error))
        throw PanelError("panelsim view: cannot listen on " + where + ": " +
                         (error == asio::error::address_in_use ? std::string("the port is in use") : error.message()));
    if (acceptor.listen(asio::socket_base::max_listen_connections, error))
        throw PanelError("panelsim view: cannot listen on " + where + ": " + error.message());
}

HttpServer::~HttpServer() = default;

unsigned HttpServer::port() const { return listener_->acceptor.local_endpoint().port(); }

void HttpServer::run(const HttpHandler& handler) {
    Listener& listener = *listener_;
    std::function<void()> acceptNext = [&] {
        listener.acceptor.async_accept([&](boost::system::error_code error, tcp::socket socket) {
            if (error) return;  // the acceptor was closed: the server is stopping
            const auto handle = socket.native_handle();
            std::lock_guard lock(listener.mutex);
            listener.open.insert(handle);
            std::thread([&listener, &handler, handle](tcp::socket connection) {
                Serve(std::move(connection), handler);
                std::lock_guard done(listener.mutex);
                listener.open.erase(handle);
                listener.idle.notify_all();
            }, std::move(socket)).detach();
            acceptNext();
        });
    };
    acceptNext();
    listener.context.run();
    // Ends each connection's wait for its next request, and lets a request being answered finish.
    std::unique_lock lock(listener.mutex);
    for (const auto handle : listener.open) ::shutdown(handle, SD_BOTH);
    listener.idle.wait(lock, [&] { return listener.open.empty(); });
}

void HttpServer::stop() {
    asio::post(listener_->context, [this] {
        boost::system::error_code ignored;
        listener_->acceptor.close(ignored);
    });
    listener_->context.stop();
}
