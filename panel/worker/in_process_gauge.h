// in_process_gauge.h - a gauge driven in this process: a GaugeLife and the plain-data answers of
// GaugeWorker. The worker process serves its requests with one of these; an in-process
// GaugeWorker holds one itself.
#pragma once

#include <map>
#include <string>

#include "core/gauge_life.h"
#include "worker/gauge_answers.h"

namespace panel::worker {

class InProcessGauge {
public:
    explicit InProcessGauge(const std::string& path) : life_(path) {}

    void set(uint32_t variable, double value) { life_.panel().variables().set(variable, value); }
    void fail(uint32_t code, bool active);
    void install() { life_.install(); }
    void update() { life_.update(); }
    pictures::RgbImage draw();
    void release() { life_.release(); }

    GaugeOutline outline();
    std::vector<ElementReading> readings();
    std::vector<TracedCall> takeTrace();
    std::vector<std::string> takeWarnings();
    ModuleListing describe();
    FrameResult frame(const FrameChanges& changes);
    void traceUpdates(const TraceBatch& batch, TraceBatchResult& into);

    core::GaugeLife& life() { return life_; }

private:
    void appendTrace(std::string& lines, const std::string& phase);  // the calls since the last take
    const std::string& nameOf(const ElementBase* element);            // DescribeElement, kept
    void forgetTakenTrace();  // drops the calls taken, keeping the variables prepared among them

    core::GaugeLife life_;
    std::map<const ElementBase*, std::string> names_;
    std::vector<uint32_t> prepared_;  // variables of PrepareVariable calls forgotten
    size_t traced_ = 0;
    size_t warned_ = 0;
};

}  // namespace panel::worker
