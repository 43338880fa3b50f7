// http_server.cpp - the viewer's HTTP server, over Boost.Beast: asynchronous connections, each on
// a strand of its own, served by a small pool of threads that also run the handler.
#include "view/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <set>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "files/panel_error.h"
#include "values/arguments.h"

namespace panel::view {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Requests are small: a target with a few dozen parameters, a handful of headers.
constexpr std::uint32_t MaxHeaderBytes = 16 * 1024;
// A body the server will not read is drained this long after the answer, so that closing does
// not reset the connection before the client has read the answer.
constexpr std::chrono::seconds DrainTime{2};

class Connection;

}  // namespace

struct HttpServer::Listener {
    explicit Listener(HttpLimits given) : limits(given) {}
    const HttpLimits limits;
    asio::io_context context;
    tcp::acceptor acceptor{asio::make_strand(context)};
    asio::steady_timer retry{acceptor.get_executor()};  // after an accept the machine refused
    const HttpHandler* handler = nullptr;
    const BodyFilter* takesBody = nullptr;

    std::mutex mutex;
    bool stopping = false;      // no new request is read once set
    bool acceptPaused = false;  // every connection is answering: the next waits in the backlog
    // Each entry leaves the set in its destructor, under the mutex: an entry seen under the mutex
    // is alive, and is taken further only through weak_from_this(), outside it.
    std::set<Connection*> connections;
};

namespace {

using Listener = HttpServer::Listener;

void AcceptNext(const std::shared_ptr<Listener>& listener);

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::shared_ptr<Listener> listener)
        : stream_(std::move(socket)), listener_(std::move(listener)) {}

    ~Connection() {
        bool resume = false;
        {
            std::lock_guard lock(listener_->mutex);
            listener_->connections.erase(this);
            resume = listener_->acceptPaused && !listener_->stopping;
            if (resume) listener_->acceptPaused = false;
        }
        if (resume) asio::post(listener_->acceptor.get_executor(), [listener = listener_] { AcceptNext(listener); });
    }

    void start() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            self->stream_.socket().set_option(tcp::no_delay(true), ignored);
            self->readRequest();
        });
    }

    // Read under the listener's mutex: whether it waits for a request (or drains), and since when.
    bool waiting() const { return waiting_; }
    bool leaving = false;  // closed to make room, about to go; guarded by the listener's mutex
    Clock::time_point waitingSince() const { return waitingSince_; }

    // From any thread: closes the connection if it is waiting for a request, not answering one.
    void closeIfWaiting() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            {
                std::lock_guard lock(self->listener_->mutex);
                // Busy answering by now: it stays, and counts again towards the cap.
                if (!self->waiting_) return void(self->leaving = false);
            }
            self->stream_.close();
        });
    }

private:
    void setWaiting(bool waiting) {
        std::lock_guard lock(listener_->mutex);
        waiting_ = waiting;
        if (waiting) waitingSince_ = Clock::now();
    }

    bool stopping() {
        std::lock_guard lock(listener_->mutex);
        return listener_->stopping;
    }

    void readRequest() {
        if (stopping()) return finish(false);
        setWaiting(true);
        parser_.emplace();
        parser_->header_limit(MaxHeaderBytes);
        // Any declared length passes the header: whether the body is read, and how much of it,
        // is decided once the request is known (a route that takes none is answered unread).
        parser_->body_limit(boost::none);
        stream_.expires_after(listener_->limits.headerTime);
        http::async_read_header(stream_, buffer_, *parser_,
                                beast::bind_front_handler(&Connection::onHeader, shared_from_this()));
    }

    void onHeader(beast::error_code error, std::size_t) {
        setWaiting(false);
        if (error == http::error::end_of_stream || error == beast::error::timeout || error == asio::error::operation_aborted ||
            error == asio::error::connection_reset || error == asio::error::connection_aborted || error == asio::error::eof)
            return finish(false);
        if (error) return answer({400, "text/plain; charset=utf-8", "bad request: " + error.message() + "\n", {}}, 11, false, true);
        if (stopping()) return finish(false);

        const auto& request = parser_->get();
        const auto header = [&](http::field field) -> std::optional<std::string> {
            const auto it = request.find(field);
            if (it == request.end()) return std::nullopt;
            return std::string(it->value());
        };
        HttpRequest plain{std::string(request.method_string()), std::string(request.target()), header(http::field::host),
                          header(http::field::origin), std::nullopt, !parser_->is_done(), header(http::field::content_type)};
        if (const auto site = request.find("Sec-Fetch-Site"); site != request.end()) plain.fetchSite = std::string(site->value());
        const bool keepAlive = request.keep_alive();
        const unsigned version = request.version();
        // The headers a request is judged by stand once: with two, which one a check read would
        // be the server's choice, not the client's word.
        std::string twice;
        for (const char* name : {"Host", "Origin", "Sec-Fetch-Site"})
            if (twice.empty() && request.count(name) > 1) twice = name;
        if (plain.hasBody && twice.empty() && *listener_->takesBody && (*listener_->takesBody)(plain)) {
            // A declared length past the limit is refused before a byte of the body is read (a
            // chunked body, whose length nobody declares, as it is read).
            if (const auto length = parser_->content_length(); length && *length > listener_->limits.bodyBytes)
                return answer(tooLarge(), version, false, true);
            const auto expect = request.find(http::field::expect);
            const bool waits = version >= 11 && expect != request.end() && beast::iequals(expect->value(), "100-continue");
            return readBody(std::move(plain), version, keepAlive, waits);
        }
        respond(plain, version, keepAlive, twice);
    }

    HttpResponse tooLarge() const {
        return {413, "text/plain; charset=utf-8",
                "the body is larger than " + std::to_string(listener_->limits.bodyBytes) + " bytes\n", {}};
    }

    // The body the handler takes, then its answer. A client that waits to be told to send it
    // (Expect: 100-continue) is told first.
    void readBody(HttpRequest plain, unsigned version, bool keepAlive, bool waits) {
        bodyParser_.emplace(std::move(*parser_));
        bodyParser_->body_limit(listener_->limits.bodyBytes);
        stream_.expires_after(listener_->limits.headerTime);
        auto read = [self = shared_from_this(), plain = std::move(plain), version, keepAlive]() mutable {
            http::async_read(self->stream_, self->buffer_, *self->bodyParser_,
                             [self, plain = std::move(plain), version, keepAlive](beast::error_code error,
                                                                                  std::size_t) mutable {
                                 if (error == http::error::body_limit) return self->answer(self->tooLarge(), version, false, true);
                                 if (error) return self->finish(false);
                                 plain.body = std::move(self->bodyParser_->get().body());
                                 plain.hasBody = false;
                                 self->bodyParser_.reset();
                                 self->respond(plain, version, keepAlive, "");
                             });
        };
        if (!waits) return read();
        proceed_ = {http::status::continue_, version};
        http::async_write(stream_, proceed_, [self = shared_from_this(), read = std::move(read)](beast::error_code error,
                                                                                                std::size_t) mutable {
            if (error) return self->finish(false);
            read();
        });
    }

    // `twice`: the name of a header the request gives twice, or empty.
    void respond(const HttpRequest& plain, unsigned version, bool keepAlive, const std::string& twice) {
        const bool head = plain.method == "HEAD";
        HttpResponse response;
        if (!twice.empty()) {
            response = {400, "text/plain; charset=utf-8", "bad request: " + twice + " is given twice\n", {}};
        } else if (version >= 11 && !plain.host) {
            response = {400, "text/plain; charset=utf-8", "bad request: an HTTP/1.1 request must name its Host\n", {}};
        } else {
            try {
                response = (*listener_->handler)(plain);
            } catch (const std::bad_alloc&) {
                // This answer only: what was allocated for it is freed, and the next may fit.
                response = {503, "text/plain; charset=utf-8",
                            "the viewer has not the memory for this answer now; it serves on\n", {{"Retry-After", "1"}}};
            } catch (const std::exception& failure) {
                response = {500, "text/plain; charset=utf-8", std::string("the server failed: ") + failure.what() + "\n", {}};
            }
        }
        // A body is not read: the answer ends the connection, which is drained, not reset.
        answer(std::move(response), version, keepAlive && !plain.hasBody && !stopping(), plain.hasBody, head);
    }

    // The response's body is moved into the answer, not copied: a frame may be large.
    void answer(HttpResponse response, unsigned version, bool keepAlive, bool drain, bool head = false) {
        answer_ = {};
        answer_.version(version);
        answer_.result(static_cast<http::status>(response.status));
        answer_.set(http::field::server, "panelsim");
        answer_.set(http::field::content_type, response.contentType);
        answer_.set(http::field::cache_control, "no-store");
        answer_.set("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : response.headers) answer_.set(name, value);
        answer_.keep_alive(keepAlive);
        answer_.body() = std::move(response.body);
        answer_.prepare_payload();
        keepAlive_ = keepAlive;
        drain_ = drain;
        stream_.expires_after(listener_->limits.answerTime);
        if (head) {
            // GET's headers, its length among them when the handler gave the body.
            if (answer_.body().empty()) answer_.erase(http::field::content_length);
            answer_.body().clear();
            serializer_.emplace(answer_);
            http::async_write_header(stream_, *serializer_,
                                     beast::bind_front_handler(&Connection::onWritten, shared_from_this()));
        } else {
            http::async_write(stream_, answer_, beast::bind_front_handler(&Connection::onWritten, shared_from_this()));
        }
    }

    void onWritten(beast::error_code error, std::size_t) {
        serializer_.reset();
        answer_ = {};
        if (error) return finish(false);
        if (!keepAlive_) return finish(drain_);
        readRequest();
    }

    void finish(bool drain) {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        if (!drain) {
            stream_.close();
            return;
        }
        setWaiting(true);
        stream_.expires_after(DrainTime);
        drainSome();
    }

    void drainSome() {
        stream_.async_read_some(asio::buffer(scrap_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->stream_.close();
            self->drainSome();
        });
    }

    beast::tcp_stream stream_;
    std::shared_ptr<Listener> listener_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::request_parser<http::string_body>> bodyParser_;
    http::response<http::string_body> answer_;
    http::response<http::empty_body> proceed_;  // 100 Continue
    std::optional<http::response_serializer<http::string_body>> serializer_;
    bool keepAlive_ = false, drain_ = false;
    bool waiting_ = true;   // guarded by the listener's mutex, as is waitingSince_
    Clock::time_point waitingSince_ = Clock::now();
    std::array<char, 4096> scrap_{};
};

// Takes the next connection. At the cap, the connection waiting longest for a request makes room;
// when none waits, accepting pauses until one ends, the next clients waiting in the backlog.
void AcceptNext(const std::shared_ptr<Listener>& listener) {
    {
        std::lock_guard lock(listener->mutex);
        if (listener->stopping) return;
        if (listener->connections.size() >= listener->limits.connections &&
            std::none_of(listener->connections.begin(), listener->connections.end(),
                         [](const Connection* connection) { return connection->waiting() && !connection->leaving; })) {
            listener->acceptPaused = true;
            return;
        }
    }
    listener->acceptor.async_accept(asio::make_strand(listener->context), [listener](beast::error_code error, tcp::socket socket) {
        if (error) {
            {
                std::lock_guard lock(listener->mutex);
                if (listener->stopping) return;
            }
            // A client gone before it was taken is passed over at once; a machine short of
            // sockets or memory is given a moment.
            if (error == asio::error::connection_aborted || error == asio::error::connection_reset)
                return AcceptNext(listener);
            listener->retry.expires_after(std::chrono::milliseconds(100));
            listener->retry.async_wait([listener](beast::error_code) { AcceptNext(listener); });
            return;
        }
        auto connection = std::make_shared<Connection>(std::move(socket), listener);
        std::vector<std::weak_ptr<Connection>> room;
        {
            std::lock_guard lock(listener->mutex);
            if (listener->stopping) return;
            listener->connections.insert(connection.get());
            size_t staying = 0;
            for (const Connection* other : listener->connections) staying += other->leaving ? 0 : 1;
            while (staying > listener->limits.connections) {
                Connection* longest = nullptr;
                for (Connection* other : listener->connections)
                    if (other != connection.get() && !other->leaving && other->waiting() &&
                        (!longest || other->waitingSince() < longest->waitingSince()))
                        longest = other;
                if (!longest) break;
                longest->leaving = true;
                room.push_back(longest->weak_from_this());
                --staying;
            }
        }
        for (const auto& weak : room)
            if (const auto other = weak.lock()) other->closeIfWaiting();
        connection->start();
        AcceptNext(listener);
    });
}

std::string InWords(const beast::error_code& error) {
    if (error == asio::error::address_in_use) return "the port is in use";
    if (error == boost::system::errc::address_not_available || error.value() == WSAEADDRNOTAVAIL) return "that address is not this machine's";
    if (error == asio::error::access_denied) return "this user may not listen there (a reserved port, or one another program holds)";
    if (error == asio::error::address_family_not_supported || error.value() == WSAEAFNOSUPPORT) return "this machine does not serve that kind of address";
    return error.message();
}

}  // namespace

HttpServer::HttpServer(const std::string& host, unsigned port, HttpLimits limits)
    : listener_(std::make_shared<Listener>(limits)) {
    const std::string where = host + " port " + std::to_string(port);
    beast::error_code error;
    const asio::ip::address address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
    if (error) throw files::UsageError("panelsim view: --host " + host + " is not an IP address (want e.g. 127.0.0.1)");
    const tcp::endpoint endpoint{address, static_cast<unsigned short>(port)};
    tcp::acceptor& acceptor = listener_->acceptor;
    // No SO_REUSEADDR: on Windows it would let the viewer share a port another program holds.
    if (acceptor.open(endpoint.protocol(), error) || acceptor.bind(endpoint, error) ||
        acceptor.listen(asio::socket_base::max_listen_connections, error))
        throw files::PanelError("panelsim view: cannot listen on " + where + ": " + InWords(error));
}

HttpServer::~HttpServer() = default;

unsigned HttpServer::port() const { return listener_->acceptor.local_endpoint().port(); }

unsigned HttpServer::threads() const {
    return listener_->limits.threads ? listener_->limits.threads : std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

void HttpServer::run(const HttpHandler& handler, const BodyFilter& takesBody) {
    Listener& listener = *listener_;
    listener.handler = &handler;
    listener.takesBody = &takesBody;
    asio::post(listener.acceptor.get_executor(), [shared = listener_] { AcceptNext(shared); });
    const unsigned threads = this->threads();
    // A handler's failure ends its own connection only: the thread serves on.
    const auto serve = [&] {
        for (;;) {
            try {
                listener.context.run();
                return;
            } catch (const std::exception&) {
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(serve);
    serve();
    for (std::thread& thread : pool) thread.join();
}

void HttpServer::stop() {
    std::vector<std::weak_ptr<Connection>> open;
    {
        std::lock_guard lock(listener_->mutex);
        if (listener_->stopping) return;
        listener_->stopping = true;
        for (Connection* connection : listener_->connections) open.push_back(connection->weak_from_this());
    }
    asio::post(listener_->acceptor.get_executor(), [listener = listener_] {
        beast::error_code ignored;
        listener->acceptor.close(ignored);
        listener->retry.cancel();
    });
    // Those answering see `stopping` once their answer is written, and close.
    for (const auto& weak : open)
        if (const auto connection = weak.lock()) connection->closeIfWaiting();
}

}  // namespace panel::view
