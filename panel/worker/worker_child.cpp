// worker_child.cpp - the worker's request loop, and its last words when the module kills it.
#include "worker/worker_child.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/panel_system.h"
#include "core/routine_in_flight.h"
#include "files/paths.h"
#include "worker/in_process_gauge.h"
#include "worker/worker_wire.h"

namespace panel::worker {

using core::RoutineInFlight;

namespace {

HANDLE replies = nullptr;
char* routineBlock = nullptr;
char moduleName[MAX_PATH] = "the module";

void NoteRoutine(const char* routine) {
    std::strncpy(routineBlock, routine, RoutineBlockSize - 1);
    routineBlock[RoutineBlockSize - 1] = 0;
}

// A Lost reply built without the heap, which a broken module may have damaged, then the end.
[[noreturn]] void SayLostAndExit(const char* text, UINT exitCode) {
    static unsigned char message[1024];
    const uint32_t textSize = static_cast<uint32_t>(std::strlen(text));
    const uint32_t bodySize = 1 + 4 + textSize;
    std::memcpy(message, &bodySize, 4);
    message[4] = static_cast<unsigned char>(WorkerReply::Lost);
    std::memcpy(message + 5, &textSize, 4);
    std::memcpy(message + 9, text, textSize);
    DWORD wrote = 0;
    WriteFile(replies, message, 4 + bodySize, &wrote, nullptr);
    FlushFileBuffers(replies);
    TerminateProcess(GetCurrentProcess(), exitCode);
    ExitProcess(exitCode);
}

const char* ExceptionName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return " (access violation)";
    case EXCEPTION_STACK_OVERFLOW: return " (stack overflow)";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return " (illegal instruction)";
    case EXCEPTION_PRIV_INSTRUCTION: return " (privileged instruction)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return " (integer division by zero)";
    case EXCEPTION_INT_OVERFLOW: return " (integer overflow)";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return " (misaligned data)";
    case EXCEPTION_IN_PAGE_ERROR: return " (page not readable)";
    case EXCEPTION_BREAKPOINT: return " (breakpoint)";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND: return " (floating-point exception)";
    default: return "";
    }
}

// The image (module or program) whose mapping holds `address`, or null outside any.
HMODULE ImageHolding(const void* address) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(address, &region, sizeof region) == 0 || region.Type != MEM_IMAGE) return nullptr;
    return static_cast<HMODULE>(region.AllocationBase);
}

// Names where a fault happened. In the module: its file and the offset. Nowhere (the stack, the
// heap, an unmapped page) or in other code reached from the module's own code outside any
// service: the module's code went there. Anywhere else it is in panelsim's own code (or a system
// library it called), which no module file should be able to cause; it is said so, so that it is
// never mistaken for the module's fault.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* fault) {
    const EXCEPTION_RECORD* record = fault->ExceptionRecord;
    const auto address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
    const HMODULE holder = ImageHolding(record->ExceptionAddress);
    char path[MAX_PATH] = "";
    if (holder) GetModuleFileNameA(holder, path, sizeof path);
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    const auto offset = static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(holder));
    const bool moduleRoutine = std::strcmp(RoutineInFlight(), "loading") != 0;
    const bool panelAtWork = core::PanelSystem::active() && core::PanelSystem::active()->serving();
    char where[MAX_PATH + 96];
    if (holder && lstrcmpiA(name, moduleName) == 0)
        std::snprintf(where, sizeof where, "in the code of %s at +0x%lx", name, offset);
    else if (!holder)
        std::snprintf(where, sizeof where, "at 0x%08lx, outside any code: the module's code jumped there",
                      static_cast<unsigned long>(address));
    else if (moduleRoutine && !panelAtWork)
        std::snprintf(where, sizeof where, "in %s at +0x%lx, where the module's code went outside any service", name,
                      offset);
    else
        std::snprintf(where, sizeof where, "in panelsim's own code (%s at +0x%lx)", name, offset);
    char text[MAX_PATH + 256];
    std::snprintf(text, sizeof text, "%s: the run stopped on exception 0x%08lx%s %s", RoutineInFlight(),
                  static_cast<unsigned long>(record->ExceptionCode), ExceptionName(record->ExceptionCode), where);
    SayLostAndExit(text, 1);
}

void ReportUnprovided(uint32_t entry) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%s: the module called PanelServiceTable entry %u, which this panel does not provide",
                  RoutineInFlight(), static_cast<unsigned>(entry));
    SayLostAndExit(text, 70);
}

HANDLE HandleArgument(const char* text) {
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoul(text, nullptr, 10)));
}

void RememberModuleName(const std::string& path) {
    std::snprintf(moduleName, sizeof moduleName, "%s", files::BaseName(path).c_str());
}

// One request served: its reply's fields go into `reply`. False when told to quit.
bool Serve(WireReader& request, std::unique_ptr<InProcessGauge>& run, WireWriter& reply) {
    const auto what = static_cast<WorkerRequest>(request.tag());
    if (what == WorkerRequest::Open) {
        const std::string path = request.text();
        RememberModuleName(path);
        run = std::make_unique<InProcessGauge>(path);
        return true;
    }
    if (what == WorkerRequest::Quit) {
        run.reset();
        return false;
    }
    if (!run) throw files::PanelError("the worker process was asked to run a module before opening one");
    switch (what) {
    case WorkerRequest::Set: {
        const uint32_t variable = request.u32();
        run->set(variable, request.f64());
        break;
    }
    case WorkerRequest::Fail: {
        const uint32_t code = request.u32();
        run->fail(code, request.u32() != 0);
        break;
    }
    case WorkerRequest::Install: run->install(); break;
    case WorkerRequest::Update: run->update(); break;
    case WorkerRequest::Draw: PutImage(reply, run->draw()); break;
    case WorkerRequest::Release: run->release(); break;
    case WorkerRequest::Outline: PutOutline(reply, run->outline()); break;
    case WorkerRequest::Readings: PutReadings(reply, run->readings()); break;
    case WorkerRequest::TakeTrace: PutTrace(reply, run->takeTrace()); break;
    case WorkerRequest::TakeWarnings: PutTexts(reply, run->takeWarnings()); break;
    case WorkerRequest::Frame:
        PutFrameResult(reply, run->frame(GetFrameChanges(request)), reinterpret_cast<uint8_t*>(routineBlock) + PixelBlockOffset,
                       PixelBlockSize);
        break;
    case WorkerRequest::TraceUpdates: {
        static TraceBatchResult result;  // its room kept from batch to batch
        run->traceUpdates(GetTraceBatch(request), result);
        PutTraceBatchResult(reply, result, routineBlock + SharedTextOffset, SharedTextRoom);
        break;
    }
    case WorkerRequest::Describe: {
        const ModuleListing listing = run->describe();
        reply.text(listing.text);
        reply.text(listing.fault);
        break;
    }
    default: throw files::PanelError("the worker process was sent an unknown request");
    }
    return true;
}

}  // namespace

bool IsWorkerChildCommand(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--worker") == 0; }

int RunWorkerChild(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "panelsim: --worker is started by panelsim itself, not by hand\n");
        return 2;
    }
    const HANDLE requests = HandleArgument(argv[2]);
    replies = HandleArgument(argv[3]);
    routineBlock = static_cast<char*>(MapViewOfFile(HandleArgument(argv[4]), FILE_MAP_WRITE, 0, 0, SharedBlockSize));
    if (!routineBlock) return 2;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(ReportFault);
    core::SetUnprovidedServiceHandler(ReportUnprovided);
    core::SetRoutineListener(NoteRoutine);
    // The first word: running, so the parent's time limit for the module's code starts now.
    if (!WriteMessage(replies, WireWriter(static_cast<uint8_t>(WorkerReply::Done)).bytes())) return 2;

    std::unique_ptr<InProcessGauge> run;
    std::vector<uint8_t> message;
    for (bool serving = true; serving;) {
        if (!ReadMessage(requests, message)) break;  // the parent has gone: nothing left to serve
        WireReader request(std::move(message));
        WireWriter reply(static_cast<uint8_t>(WorkerReply::Done));
        try {
            serving = Serve(request, run, reply);
        } catch (const std::exception& error) {
            reply = WireWriter(static_cast<uint8_t>(WorkerReply::Error));
            reply.text(error.what());
        }
        if (!WriteMessage(replies, reply.bytes())) break;
    }
    return 0;
}

}  // namespace panel::worker
