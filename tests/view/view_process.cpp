// view_process.cpp - a child viewer and a bare HTTP client.
#include "view_process.h"

#include <ws2tcpip.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "files/text.h"

namespace {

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
        const long left = static_cast<long>(deadline - now);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(s, &readable);
        timeval wait{left > 0 ? left / 1000 : 0, left > 0 ? (left % 1000) * 1000 : 0};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return false;
        char buffer[4096];
        if (recv(s, buffer, sizeof buffer, 0) <= 0) return true;
    }
}

HttpAnswer SendRequest(unsigned port, const std::string& head, const std::string& body) {
    HttpAnswer answer;
    const SOCKET s = Connect(port);
    if (s == INVALID_SOCKET) return answer;
    const std::string request = head + "\r\nConnection: close\r\n\r\n" + body;
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string bytes;
    char buffer[65536];
    int n;
    while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    const bool stalled = n < 0 && WSAGetLastError() == WSAETIMEDOUT;
    closesocket(s);
    if (stalled) {
        answer.body = "the viewer sent nothing more for " + std::to_string(StallMs / 1000) + " s, the connection open\n";
        return answer;
    }
    return Answer(bytes);
}

HttpAnswer Answer(const std::string& bytes) {
    HttpAnswer answer;
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos || bytes.compare(0, 7, "HTTP/1.") != 0) return answer;
    answer.status = std::stoi(bytes.substr(9, 3));
    for (size_t line = bytes.find("\r\n") + 2; line < end;) {
        const size_t next = bytes.find("\r\n", line);
        const std::string header = bytes.substr(line, next - line);
        const size_t colon = header.find(':');
        if (colon != std::string::npos)
            answer.headers[Lower(header.substr(0, colon))] = header.substr(header.find_first_not_of(' ', colon + 1));
        line = next + 2;
    }
    answer.body = bytes.substr(end + 4);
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
    const auto readUntil = [&](auto done) {
        while (!done() && (n = recv(s, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    };
    readUntil([&] { return bytes.find("\r\n\r\n") != std::string::npos; });
    if (bytes.compare(0, 12, "HTTP/1.1 100") == 0) {
        continued = true;
        bytes.erase(0, bytes.find("\r\n\r\n") + 4);
        send(s, body.data(), static_cast<int>(body.size()), 0);
    }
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
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                        CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED, nullptr, nullptr, &startup, &process_);
    CloseHandle(outWrite);
    CloseHandle(err);
    if (!started) throw std::runtime_error("cannot start " + command);
    AssignProcessToJobObject(job_, process_.hProcess);
    ResumeThread(process_.hThread);

    // The first line; a reader thread would do no better, since the line is what the test waits on.
    const DWORD deadline = GetTickCount() + 60000;
    while (GetTickCount() < deadline) {
        DWORD available = 0;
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
    if (const size_t colon = firstLine_.rfind(':'); colon != std::string::npos && firstLine_.back() == '/')
        port_ = static_cast<unsigned>(std::strtoul(firstLine_.c_str() + colon + 1, nullptr, 10));
}

ViewProcess::~ViewProcess() {
    if (wait(0) == STILL_ACTIVE) {
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    CloseHandle(job_);
    CloseHandle(out_);
    DeleteFileA(errPath_.c_str());
}

DWORD ViewProcess::wait(DWORD milliseconds) {
    WaitForSingleObject(process_.hProcess, milliseconds);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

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
