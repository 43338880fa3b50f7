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

// Shared with each connection's thread, which may outlive the server: a connection waiting for
// its next request is left to the end of the process, since nothing wakes a blocked read under
// every Windows (Wine's shutdown() does not), but one being answered is waited for.
struct HttpServer::Listener {
    asio::io_context context;
    tcp::acceptor acceptor{context};
    std::mutex mutex;
    std::condition_variable idle;
    bool stopping = false;  // no request is handed on once set
    int answering = 0;      // requests being handled or written
    std::set<tcp::socket::native_handle_type> open;
};

namespace {

// Requests are small: a target with a few dozen parameters, a handful of headers.
constexpr std::uint32_t MaxHeaderBytes = 16 * 1024;
// A save's moves: a few hundred bytes a gauge.
constexpr std::uint64_t MaxBodyBytes = 256 * 1024;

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

// Reads requests from one connection and answers each, until the client closes it or the server
// stops; `handler` is called only while the server runs.
void Serve(tcp::socket socket, const HttpHandler& handler, HttpServer::Listener& listener) {
    boost::beast::flat_buffer buffer;
    boost::beast::error_code error;
    socket.set_option(tcp::no_delay(true), error);
    for (;;) {
        http::request_parser<http::empty_body> header;
        header.header_limit(MaxHeaderBytes);
        http::read_header(socket, buffer, header, error);
        std::optional<http::request_parser<http::string_body>> parserSlot;
        if (!error) {
            parserSlot.emplace(std::move(header));
            parserSlot->body_limit(MaxBodyBytes);
            if (!parserSlot->is_done()) http::read(socket, buffer, *parserSlot, error);
        }
        if (error) {
            if (error != http::error::end_of_stream && error != asio::error::connection_reset && error != asio::error::eof) {
                // Not HTTP, or too large: say so once and close.
                const HttpResponse bad{400, "text/plain; charset=utf-8", "bad request: " + error.message() + "\n", {}};
                http::write(socket, Answer(bad, 11, false), error);
            }
            break;
        }
        {
            std::lock_guard lock(listener.mutex);
            if (listener.stopping) break;
            ++listener.answering;
        }
        const auto& request = parserSlot->get();
        HttpRequest plain;
        plain.method = std::string(request.method_string());
        plain.target = std::string(request.target());
        const auto header_ = [&](auto field) -> std::optional<std::string> {
            const auto found = request.find(field);
            return found == request.end() ? std::nullopt : std::optional<std::string>(std::string(found->value()));
        };
        plain.host = header_(http::field::host);
        plain.origin = header_(http::field::origin);
        plain.fetchSite = header_("Sec-Fetch-Site");
        plain.contentType = header_(http::field::content_type);
        plain.body = request.body();
        auto answer = Answer(handler(plain), request.version(), request.keep_alive());
        if (request.method() == http::verb::head) {
            http::response_serializer<http::string_body> head{answer};
            http::write_header(socket, head, error);
        } else {
            http::write(socket, answer, error);
        }
        {
            std::lock_guard lock(listener.mutex);
            --listener.answering;
        }
        listener.idle.notify_all();
        if (error || !answer.keep_alive()) break;
    }
    socket.shutdown(tcp::socket::shutdown_send, error);
}

}  // namespace

HttpServer::HttpServer(const std::string& host, unsigned port) : listener_(std::make_shared<Listener>()) {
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
            {
                std::lock_guard lock(listener.mutex);
                listener.open.insert(handle);
            }
            std::thread([shared = listener_, &handler, handle](tcp::socket connection) {
                Serve(std::move(connection), handler, *shared);
                std::lock_guard lock(shared->mutex);
                shared->open.erase(handle);
            }, std::move(socket)).detach();
            acceptNext();
        });
    };
    acceptNext();
    listener.context.run();
    std::unique_lock lock(listener.mutex);
    listener.stopping = true;
    for (const auto handle : listener.open) ::shutdown(handle, SD_BOTH);  // where that wakes a read, it ends
    listener.idle.wait(lock, [&] { return listener.answering == 0; });
}

void HttpServer::stop() {
    asio::post(listener_->context, [this] {
        boost::system::error_code ignored;
        listener_->acceptor.close(ignored);
    });
    listener_->context.stop();
}
