// worker_parent.cpp - starting, asking and burying a worker process.
#include "worker/worker_parent.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/panel_error.h"
#include "worker/request_deadline.h"
#include "worker/worker_child.h"

namespace panel::worker {

using files::PanelError;

namespace {

// Handles are made inheritable only while a worker is being started, one worker at a time, so
// that no worker holds another's pipe ends (which would keep a dead worker's pipe open) where
// the system cannot be told which handles to pass.
std::mutex startingWorker;

// Vista and later let a new process inherit only the handles named in a list; Windows XP has no
// such list (nor the routines, so they are looked up), and its workers inherit every handle
// that is inheritable while they start.
struct HandleListRoutines {
    using Initialize = BOOL(WINAPI*)(PPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
    using Update = BOOL(WINAPI*)(PPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T, PVOID, PSIZE_T);
    using Delete = void(WINAPI*)(PPROC_THREAD_ATTRIBUTE_LIST);
    Initialize initialize = nullptr;
    Update update = nullptr;
    Delete remove = nullptr;
};
constexpr DWORD_PTR HandleListAttribute = 0x20002;     // PROC_THREAD_ATTRIBUTE_HANDLE_LIST
constexpr DWORD ExtendedStartupInfoPresent = 0x80000;  // EXTENDED_STARTUPINFO_PRESENT
struct StartupInfoEx {                                 // STARTUPINFOEXA
    STARTUPINFOA StartupInfo;
    PPROC_THREAD_ATTRIBUTE_LIST lpAttributeList;
};

const HandleListRoutines& HandleLists() {
    static const HandleListRoutines routines = [] {
        HandleListRoutines found;
        const HMODULE kernel = GetModuleHandleA("kernel32.dll");
        const auto look = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(kernel, name)); };
        found.initialize = reinterpret_cast<HandleListRoutines::Initialize>(look("InitializeProcThreadAttributeList"));
        found.update = reinterpret_cast<HandleListRoutines::Update>(look("UpdateProcThreadAttribute"));
        found.remove = reinterpret_cast<HandleListRoutines::Delete>(look("DeleteProcThreadAttributeList"));
        if (!found.initialize || !found.update || !found.remove) found = {};
        return found;
    }();
    return routines;
}

std::string HandleWord(HANDLE handle) {
    return std::to_string(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)));
}

// The job every worker of this process joins: closed when this process ends, however it ends,
// it ends them too, so that no worker outlives panelsim (one spinning in a hung routine, say).
HANDLE WorkerJob() {
    static const HANDLE job = [] {
        HANDLE made = CreateJobObjectA(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made) SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return made;
    }();
    return job;
}

std::string RequestRoutine(WorkerRequest request) {
    switch (request) {
    case WorkerRequest::Open: return "loading";
    case WorkerRequest::Install: return "onInstall";
    case WorkerRequest::Update:
    case WorkerRequest::TraceUpdates: return "onUpdate";
    case WorkerRequest::Draw: return "onDraw";
    case WorkerRequest::Release: return "onRelease";
    case WorkerRequest::Quit: return "moduleStop";
    default: return "the panel";
    }
}

}  // namespace

unsigned DefaultWorkerTimeoutMs() {
    char text[16];
    const DWORD length = GetEnvironmentVariableA("PANELSIM_TIMEOUT_MS", text, sizeof text);
    if (length == 0 || length >= sizeof text) return 10000;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(text, &end, 10);
    return *end == 0 && ms > 0 && ms <= 3600000 ? static_cast<unsigned>(ms) : 10000;
}

namespace {
bool servesAsOwnWorker = false;
}  // namespace

void ServeAsOwnGaugeWorker() { servesAsOwnWorker = true; }

std::string DefaultWorkerProgram() {
    char buffer[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableA("PANELSIM_EXE", buffer, sizeof buffer);
    if (length > 0 && length < sizeof buffer) return buffer;
    // Any other program started as a worker would not serve but run itself again, and so on.
    if (!servesAsOwnWorker) return {};
    const DWORD own = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, own < sizeof buffer ? own : 0);
}

WorkerParent::WorkerParent(const std::string& path, const std::string& program, unsigned timeoutMs)
    : path_(path), timeoutMs_(timeoutMs) {
    HANDLE childRequests = nullptr, childReplies = nullptr, requests = nullptr, replies = nullptr;
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SharedBlockSize, nullptr);
    if (!map || !CreatePipe(&childRequests, &requests, nullptr, 0) || !CreatePipe(&replies, &childReplies, nullptr, 0))
        throw PanelError(path + ": cannot make the pipes to a worker process (error " +
                         std::to_string(GetLastError()) + ")");
    requests_ = requests;
    replies_ = replies;
    routineMap_ = map;
    routineBlock_ = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, SharedBlockSize));

    std::string command = "\"" + program + "\" --worker " + HandleWord(childRequests) + " " +
                          HandleWord(childReplies) + " " + HandleWord(map);
    // The worker inherits its three handles and nothing else (not this process's standard
    // handles, which it would otherwise hold open until it ends). No standard handles: it speaks
    // only on its pipes. DETACHED_PROCESS: no console, whose making costs Wine another process.
    HANDLE inherited[3] = {childRequests, childReplies, map};
    const HandleListRoutines& lists = HandleLists();
    SIZE_T listSize = 0;
    if (lists.initialize) lists.initialize(nullptr, 1, 0, &listSize);
    std::vector<char> listBytes(listSize);
    auto* list = reinterpret_cast<PPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
    const bool listed = listSize > 0 && lists.initialize(list, 1, 0, &listSize) &&
                        lists.update(list, 0, HandleListAttribute, inherited, sizeof inherited, nullptr, nullptr);
    StartupInfoEx startup{};
    startup.StartupInfo.cb = listed ? sizeof startup : sizeof startup.StartupInfo;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.lpAttributeList = listed ? list : nullptr;
    PROCESS_INFORMATION process{};
    BOOL started;
    DWORD error;
    {
        std::lock_guard<std::mutex> lock(startingWorker);
        for (HANDLE h : inherited) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                                 DETACHED_PROCESS | CREATE_SUSPENDED | (listed ? ExtendedStartupInfoPresent : 0),
                                 nullptr, nullptr,
                                 &startup.StartupInfo, &process);
        error = GetLastError();
        if (listed) lists.remove(list);
        SetHandleInformation(map, HANDLE_FLAG_INHERIT, 0);
        CloseHandle(childRequests);
        CloseHandle(childReplies);
    }
    if (!started) {
        end(0);
        throw PanelError(path + ": cannot start the worker process " + program + " (error " + std::to_string(error) +
                         ")");
    }
    // Best effort: where this process's own job allows no nested one, the worker still ends
    // when its request pipe closes.
    if (HANDLE job = WorkerJob()) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    process_ = process.hProcess;

    WireWriter open(static_cast<uint8_t>(WorkerRequest::Open));
    open.text(path);
    try {
        awaitStart();
        call(open);
    } catch (...) {
        end(timeoutMs_);
        throw;
    }
}

WorkerParent::~WorkerParent() {
    if (lostReport_.empty()) {
        try {
            call(WireWriter(static_cast<uint8_t>(WorkerRequest::Quit)));
        } catch (const std::exception&) {
            // A module that faults on its way out has nothing left to spoil.
        }
    }
    end(timeoutMs_);
}

void WorkerParent::end(unsigned waitMs) {
    if (requests_) CloseHandle(requests_);
    if (replies_) CloseHandle(replies_);
    requests_ = replies_ = nullptr;
    if (process_) {
        if (WaitForSingleObject(process_, waitMs) != WAIT_OBJECT_0) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, INFINITE);
        }
        CloseHandle(process_);
        process_ = nullptr;
    }
    if (routineBlock_) UnmapViewOfFile(routineBlock_);
    if (routineMap_) CloseHandle(routineMap_);
    routineBlock_ = nullptr;
    routineMap_ = nullptr;
}

// The time limit is the module's: it starts with the first request, once the worker says it
// runs, however long a loaded machine takes to start a process. No module code runs before.
void WorkerParent::awaitStart() {
    std::vector<uint8_t> started;
    if (ReadMessage(replies_, started)) return;
    DWORD code = 0;
    WaitForSingleObject(process_, timeoutMs_);
    GetExitCodeProcess(process_, &code);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(code));
    lost(std::string("loading: the worker process ended (exit code ") + hex + ") before it started serving", true);
}

void WorkerParent::timeUp() {
    InterlockedExchange(&timedOut_, 1);
    TerminateProcess(process_, 1);
}

const uint8_t* WorkerParent::sharedPixels() const {
    return routineBlock_ ? reinterpret_cast<const uint8_t*>(routineBlock_) + PixelBlockOffset : nullptr;
}

size_t WorkerParent::sharedRoom() const { return routineBlock_ ? PixelBlockSize : 0; }

const char* WorkerParent::sharedText() const { return routineBlock_ ? routineBlock_ + SharedTextOffset : nullptr; }

std::string WorkerParent::routineInFlight() const {
    if (!routineBlock_) return "loading";
    char name[RoutineBlockSize];
    std::memcpy(name, routineBlock_, RoutineBlockSize);
    name[RoutineBlockSize - 1] = 0;
    return name[0] ? name : "loading";
}

void WorkerParent::lost(const std::string& report, bool endedBefore) {
    lostReport_ = path_ + ": " + report;
    // The worker is gone, or going: collect its exit, so that nothing of it outlives the report.
    if (process_ && WaitForSingleObject(process_, timeoutMs_) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    throw WorkerLost(lostReport_, endedBefore);
}

WireReader WorkerParent::call(const WireWriter& request) {
    if (!lostReport_.empty()) throw WorkerLost(lostReport_);
    const auto what = static_cast<WorkerRequest>(request.bytes()[0]);

    std::vector<uint8_t> message;
    bool sent = false, answered = false;
    {
        const RequestDeadline deadline(std::chrono::milliseconds(timeoutMs_), [this] { timeUp(); });
        sent = WriteMessage(requests_, request.bytes());
        answered = sent && ReadMessage(replies_, message);
    }

    const std::string routine = routineInFlight();
    if (timedOut_)
        lost(routine + ": the module's code did not return within " + std::to_string(timeoutMs_) +
             " ms; its worker process was stopped");
    if (!answered) {
        DWORD code = 0;
        WaitForSingleObject(process_, timeoutMs_);
        GetExitCodeProcess(process_, &code);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(code));
        // Gone before the request reached it: no code of the module was running.
        if (!sent)
            lost(RequestRoutine(what) + ": the worker process running the module had ended (exit code " + hex +
                     ") before the request: something outside panelsim ended it",
                 true);
        lost(routine + ": the worker process running the module ended (exit code " + hex +
             ") before it could report why; the module's code may have broken its stack");
    }
    WireReader reply(std::move(message));
    switch (static_cast<WorkerReply>(reply.tag())) {
    case WorkerReply::Done: return reply;
    case WorkerReply::Error: throw PanelError(reply.text());
    case WorkerReply::Lost: lost(reply.text());
    }
    lost(RequestRoutine(what) + ": the worker process sent a reply panelsim does not know");
}

}  // namespace panel::worker
