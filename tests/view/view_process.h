// view_process.h - `panelsim view` run as a user runs it, for tests: a child panelsim.exe whose
// first stdout line gives the port, and a plain HTTP/1.1 client that sends exactly the request
// a test writes (its own Host header, or none).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct HttpAnswer {
    int status = 0;                               // 0 when nothing came back
    std::map<std::string, std::string> headers;   // names in lower case
    std::string body;

    std::string header(const std::string& lowerName) const {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? "" : it->second;
    }
};

// Sends `head` (request line and headers, without the blank line that ends them) and `body` to
// 127.0.0.1:port and reads the answer until the server closes. A server that stalls with the
// connection open gives status 0, and a body saying so.
HttpAnswer SendRequest(unsigned port, const std::string& head, const std::string& body = "");

// As SendRequest, for a client that asks to be told to send its body (Expect: 100-continue):
// the body goes only after a 100 Continue, and `continued` says whether one came. The answer is
// the one after it, or the server's only one.
HttpAnswer SendWhenContinued(unsigned port, const std::string& head, const std::string& body, bool& continued);
// An answer's status, headers and body as read from the connection (`head`: the answer to a HEAD
// request); status 0 when it is no well-formed HTTP answer, its body then saying why.
HttpAnswer Answer(const std::string& bytes, bool head = false);

// A connection to 127.0.0.1:port, or INVALID_SOCKET.
SOCKET Connect(unsigned port);
// Whether the server has closed `s` within `milliseconds` (what it sent meanwhile is dropped).
bool ClosedByServer(SOCKET s, DWORD milliseconds);

// GET `target` with a Host header naming 127.0.0.1 and the port.
HttpAnswer Get(unsigned port, const std::string& target);

class ViewProcess {
public:
    // Starts `panelsim.exe view ARGUMENTS` and waits (up to 60 s) for its first stdout line.
    explicit ViewProcess(const std::string& arguments);
    ~ViewProcess();  // ends the process if it still runs

    const std::string& firstLine() const { return firstLine_; }
    unsigned port() const { return port_; }   // from the first line; 0 when it named none
    DWORD id() const { return process_.dwProcessId; }
    DWORD wait(DWORD milliseconds);           // the exit code, or STILL_ACTIVE
    std::string stdoutRest();                 // what it printed after the first line, once it has ended
    std::string stderrText();                 // once it has ended

private:
    PROCESS_INFORMATION process_{};
    HANDLE job_ = nullptr;  // ends the viewer, and its worker, should the test itself be ended
    HANDLE out_ = nullptr;
    std::string errPath_;
    std::string firstLine_, pending_;
    unsigned port_ = 0;
};
