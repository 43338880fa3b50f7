// view_process.cpp - a child viewer and a bare HTTP client: requests written byte for byte as a
// test gives them (malformed ones too), answers read by Boost.Beast's parser, which holds the
// server to HTTP's framing.
#include "view_process.h"

#include <ws2tcpip.h>

#include <atomic>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "files/text.h"

using namespace panel::files;

namespace {

// Runs a viewer as a child process and talks to it over raw loopback sockets. The namespace-scope
// object starts Winsock before main, so any test can open a socket without setup. ViewProcess
// launches the child and takes its port from the first line printed; that port goes to the request
// functions, which open one connection per call, gather bytes until the server closes, and leave
// the parsing to Answer. Connection, stall and parse failures come back as status 0, while a child
// that cannot be started throws.
struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
} winsock;

}  // namespace

// How long a request's sending, or its answer's next bytes, is waited for: a viewer that hangs
// fails its test naming the request, rather than holding the test until ctest ends it.
constexpr DWORD StallMs = 60000;

SOCKET Connect(unsigned port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Winsock takes these timeouts as a DWORD of milliseconds. They bound each single call, not
    // the whole exchange, and a recv that runs out fails with WSAETIMEDOUT, which the callers tell
    // apart from a close.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&StallMs), sizeof StallMs);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&StallMs), sizeof StallMs);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

bool ClosedByServer(SOCKET s, DWORD milliseconds) {
    const DWORD deadline = GetTickCount() + milliseconds;
    for (;;) {
        const DWORD now = GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: a deadline of 5 seen from
        // 0xFFFFFFFB leaves 10 ms. Once the deadline has passed the result is negative, and the
        // wait below becomes a plain poll.
        const long left = static_cast<long>(deadline - now);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        // 2500 ms left becomes 2 s and 500000 microseconds.
        timeval wait{left > 0 ? left / 1000 : 0, left > 0 ? (left % 1000) * 1000 : 0};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return false;
        char buffer[4096];
        // Zero is an orderly close and a negative result a broken connection; both count as
        // closed. Data only sends the loop round again with the time that remains.
        if (recv(s, buffer, sizeof buffer, 0) <= 0) return true;
    }
}

HttpAnswer SendRequest(unsigned port, const std::string& head, const std::string& body) {
    HttpAnswer answer;
    const SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return answer;
    // The first CRLF ends the last line of `head`, which therefore must not end in one itself.
    // Connection: close matters because the loop below reads until the server hangs up.
    const std::string request = head + "\r\nConnection: close\r\n\r\n" + body;
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string bytes;
    char buffer[65536];
    int n;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    // Read the error before closesocket, which may overwrite it. Any other receive failure still
    // passes on the bytes gathered so far.
    const bool stalled = n < 0 && WSAGetLastError() == WSAETIMEDOUT;
    closesocket(s);
    if (stalled) {
        answer.body = "the viewer sent nothing more for " + std::to_string(StallMs / 1000) + " s, the connection open\n";
        return answer;
    }
    return Answer(bytes, head.rfind("HEAD ", 0) == 0);
}

HttpAnswer Answer(const std::string& bytes, bool head) {
    namespace http = boost::beast::http;
    http::response_parser<http::string_body> parser;
    // Eager parsing lets one put carry on from the headers into the body.
    parser.eager(true);
    parser.skip(head);  // an answer to HEAD has GET's headers and no body
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    boost::beast::error_code error;
    // put may take fewer bytes than it is offered, so the rest is offered again from `used`. Bytes
    // after a complete message are not looked at.
    for (size_t used = 0; !error && !parser.is_done() && used < bytes.size();)
        used += parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
    // Without a length or chunking, the close is what completes the body. With Content-Length: 10
    // and only 4 bytes received, put_eof reports an error instead, and the answer gets status 0.
    if (!error && !parser.is_done()) parser.put_eof(error);  // a body that ends with the connection
    HttpAnswer answer;
    if (error || !parser.is_done()) {
        if (!bytes.empty()) answer.body = "not an HTTP answer (" + error.message() + "): " + OneLine(bytes.substr(0, 200)) + "\n";
        return answer;
    }
    const auto& message = parser.get();
    answer.status = static_cast<int>(message.result_int());
    // A header sent more than once keeps its last value only.
    for (const auto& field : message) answer.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
    answer.body = message.body();
    return answer;
}

HttpAnswer SendWhenContinued(unsigned port, const std::string& head, const std::string& body, bool& continued) {
    continued = false;
    const SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return {};
    const std::string request = head + "\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string bytes;
    char buffer[65536];
    int n = 0;
    // The condition is tested before each recv, so bytes already held never cause a needless wait.
    // `n` keeps the last result for the stall check.
    const auto readUntil = [&](auto done) {
        while (!done() && (n = recv(s, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    };
    readUntil([&] { return bytes.find("\r\n\r\n") != std::string::npos; });
    if (bytes.compare(0, 12, "HTTP/1.1 100") == 0) {
        continued = true;
        // Only the interim answer is removed; bytes received behind it already belong to the final
        // one.
        bytes.erase(0, bytes.find("\r\n\r\n") + 4);
        send(s, body.data(), static_cast<int>(body.size()), 0);
    }
    // Reads to the close. If the server answered without a 100, this collects the remainder of
    // that answer and the body is never sent.
    readUntil([] { return false; });
    const bool stalled = n < 0 && WSAGetLastError() == WSAETIMEDOUT;
    closesocket(s);
    if (stalled) {
        HttpAnswer none;
        none.body = "the viewer sent nothing more for " + std::to_string(StallMs / 1000) + " s, the connection open\n";
        return none;
    }
    return Answer(bytes);
}

HttpAnswer Get(unsigned port, const std::string& target) {
    return SendRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port));
}

ViewProcess::ViewProcess(const std::string& arguments) {
    // The counter separates viewers within one test process, the process id those of tests running
    // in parallel.
    static std::atomic<int> count{0};
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    errPath_ = std::string(dir) + "panelsim_view_" + std::to_string(GetCurrentProcessId()) + "_" +
               std::to_string(count++) + ".txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = CreateFileA(errPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE outWrite = nullptr;
    CreatePipe(&out_, &outWrite, &inherit, 0);
    // CreatePipe made both ends inheritable, but the child should get only the write end.
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = err;
    std::string command = "\"" PANELSIM_EXE "\" view " + arguments;
    job_ = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    // Started suspended so that it is in the job before it runs; a process it spawns then lands in
    // the job too.
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process_);
    // While this process held a write end, the pipe would never report its end, and stdoutRest
    // would block for good.
    CloseHandle(outWrite);
    CloseHandle(err);
    if (!started) throw std::runtime_error("cannot start " + command);
    AssignProcessToJobObject(job_, process_.hProcess);
    ResumeThread(process_.hThread);

    // The first line; a reader thread would do no better, since the line is what the test waits on.
    const DWORD deadline = GetTickCount() + 60000;
    while (GetTickCount() < deadline) {
        DWORD available = 0;
        // Peeking first keeps ReadFile from blocking past the deadline.
        if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr)) break;  // ended
        if (available == 0) {
            Sleep(10);
            continue;
        }
        char buffer[512];
        DWORD got = 0;
        ReadFile(out_, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr);
        pending_.append(buffer, got);
        if (const size_t newline = pending_.find('\n'); newline != std::string::npos) {
            firstLine_ = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            break;
        }
    }
    // A line ending in ":8080/" gives 8080, as strtoul stops at the slash. The slash must come
    // last: even a carriage return after it leaves the port 0.
    if (const size_t colon = firstLine_.rfind(':'); colon != std::string::npos && firstLine_.back() == '/')
        port_ = static_cast<unsigned>(std::strtoul(firstLine_.c_str() + colon + 1, nullptr, 10));
}

ViewProcess::~ViewProcess() {
    if (wait(0) == STILL_ACTIVE) {
        TerminateProcess(process_.hProcess, 9);
        // TerminateProcess returns before the process is gone.
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    CloseHandle(job_);
    CloseHandle(out_);
    DeleteFileA(errPath_.c_str());
}

// On a timeout the code stays STILL_ACTIVE (259), so a process that exits with 259 looks as if it
// still runs.
DWORD ViewProcess::wait(DWORD milliseconds) {
    WaitForSingleObject(process_.hProcess, milliseconds);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

// Blocks until every write end of the pipe is closed. The text accumulates in `pending_`, starting
// with what arrived behind the first line, so a second call returns it all again.
std::string ViewProcess::stdoutRest() {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(out_, buffer, sizeof buffer, &got, nullptr) && got) pending_.append(buffer, got);
    return pending_;
}

std::string ViewProcess::stderrText() {
    std::ifstream in(errPath_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
