// gauge_answers.h - what a gauge's requests give back, as plain data: the service calls traced,
// the elements' values, the gauge's outline, a frame's changes and result, a trace batch, the
// module's listing; and WorkerLost, the one answer that ends a worker. Plain data, never a
// pointer into the module, so that each passes between processes: the front door
// (gauge_worker.h), the wire (worker_wire.h), the trace's lines (trace_lines.h) and the gauge run
// in this process (in_process_gauge.h) all speak it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/panel_error.h"
#include "pictures/rgb_image.h"

namespace panel::worker {

// One service call, as `trace` prints it.
struct TracedCall {
    uint32_t entry = 0;
    std::string name;                 // empty for an entry the panel does not provide
    std::vector<uint32_t> args;       // 32-bit words as passed
    uint32_t result = 0;
    uint32_t depth = 0;               // 0 from a lifecycle routine, 1 from inside a service
    std::optional<uint32_t> variable; // the variable number, when args[0] is a variable record
};

// An element with a value routine, after the latest update.
struct ElementReading {
    std::string element;              // as DescribeElement names it: "needle element 0x... (bitmap 300)"
    uint32_t kind = 0;                // NeedleKind, ImageSetKind
    double value = 0.0;               // the value routine's latest result
    uint32_t failureAction = 0;       // in force at the latest update, 0 for none
};

// What a gauge is, as the panel knows it once installed.
struct GaugeOutline {
    std::string name;                       // the gauge record's name
    int width = 0, height = 0;              // its background bitmap's size: a frame's size
    std::vector<uint32_t> variables;        // every variable it reads, in first-use order: element
                                            // sources, then the module-level variables it prepares
    std::vector<uint32_t> failureCodes;     // every code its failure lists name, ascending
    bool hasNeedle = false;
};

// One frame's worth of changes, and what came of them (GaugeWorker::frame).
struct FrameChanges {
    std::vector<std::pair<uint32_t, double>> sets;     // variables to set, in order
    std::vector<std::pair<uint32_t, bool>> failures;   // failure codes to turn on or off, in order
};
struct FrameResult {
    std::string error;                     // the first PanelError met; empty when the frame was drawn
    pictures::RgbImage image;              // the frame, when drawn
    std::vector<ElementReading> readings;  // each element's value, when drawn
    std::vector<TracedCall> trace;         // the calls made since the previous take, always
    uint32_t updateCalls = 0;              // how many of them came before the draw (changes, update)
    std::vector<std::string> warnings;     // warnings since the previous take, always
};

// A run of `trace`'s updates, done in one request (GaugeWorker::traceUpdates): before each update
// its sets, then onUpdate, the element values and onDraw, each update's lines as trace prints them.
struct ScheduledSet {
    uint32_t update = 0, variable = 0;
    double value = 0.0;
};
struct TraceBatch {
    uint32_t first = 0, count = 0;    // updates first .. first + count - 1
    std::vector<ScheduledSet> sets;   // in update order
};
struct TraceBatchResult {
    std::string lines;                // of every update done, each line ending in \n
    uint32_t done = 0;                // updates done
    std::string error;                // the PanelError that stopped the batch; empty when none
};

// `info`'s listing, and the fault met installing the gauge for it (empty when none).
struct ModuleListing {
    std::string text;
    std::string fault;
};

// The module's code ended the process it ran in (gauge_worker.h says what then).
class WorkerLost : public files::PanelError {
public:
    explicit WorkerLost(const std::string& message, bool endedBefore = false)
        : files::PanelError(message, files::ErrorKind::WorkerLost), endedBeforeRequest(endedBefore) {}
    // The process had already ended when the request was sent (something outside ended it):
    // none of the module's code ran for the request, so a new worker may run it again.
    bool endedBeforeRequest;
};

}  // namespace panel::worker
