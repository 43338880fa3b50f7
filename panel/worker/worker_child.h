// worker_child.h - the child side, the worker process itself: panelsim.exe started by a
// GaugeWorker as
//   panelsim.exe --worker REQUESTS REPLIES ROUTINE
// (three inherited handles, in decimal: the pipe it reads requests from, the pipe it answers
// on, and a shared block where it keeps the name of the module routine it is running, and the
// lines of a trace batch).
// It serves one module's requests until told to quit or its request pipe closes.
//
// Whatever takes it down is told to the parent before it goes, when anything can still run:
// a fault (exception code, and the module and offset it happened at) from its exception
// handler, an unprovided service entry from the panel's handler. A death too sudden for that
// (a broken stack) leaves the routine's name in the shared block for the parent to report.
#pragma once

namespace panel::worker {

// True when panelsim.exe was started as a worker.
bool IsWorkerChildCommand(int argc, char** argv);
// Serves requests; returns the process's exit code.
int RunWorkerChild(int argc, char** argv);

// The name in the shared block: a routine's name, at most this long.
constexpr unsigned RoutineBlockSize = 64;
// After it in the block, room for a trace batch's lines: copied there they cost far less than
// through the pipe, whose bytes pass through Wine's server.
constexpr unsigned SharedTextOffset = RoutineBlockSize;
constexpr unsigned SharedTextRoom = 4u << 20;
// After that, room for a frame's pixels: a frame that fits is handed over there, not through
// the pipe (a 311 x 311 frame is 290 KB, most of a frame's round trip).
constexpr unsigned PixelBlockOffset = SharedTextOffset + SharedTextRoom;
constexpr unsigned PixelBlockSize = 8u << 20;
constexpr unsigned SharedBlockSize = PixelBlockOffset + PixelBlockSize;

}  // namespace panel::worker
