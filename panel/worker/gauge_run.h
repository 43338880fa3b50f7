// gauge_run.h - a gauge driven in this process: a GaugeSession and the plain-data answers of
// GaugeWorker. The worker process serves its requests with one of these; an in-process
// GaugeWorker holds one itself.
#pragma once

#include <map>
#include <string>

#include "gauge_session.h"
#include "gauge_worker.h"

class GaugeRun {
public:
    explicit GaugeRun(const std::string& path) : session_(path) {}

    void set(uint32_t variable, double value) { session_.panel().variables().set(variable, value); }
    void fail(uint32_t code, bool active);
    void install() { session_.install(); }
    void update() { session_.update(); }
    RgbImage draw();
    void release() { session_.release(); }

    GaugeOutline outline();
    std::vector<ElementReading> readings();
    std::vector<TracedCall> takeTrace();
    std::vector<std::string> takeWarnings();
    ModuleListing describe();
    FrameResult frame(const FrameChanges& changes);
    void traceUpdates(const TraceBatch& batch, TraceBatchResult& into);

    GaugeSession& session() { return session_; }

private:
    void appendTrace(std::string& lines, const std::string& phase);  // the calls since the last take
    const std::string& nameOf(const ElementBase* element);            // DescribeElement, kept
    void forgetTakenTrace();  // drops the calls taken, keeping the variables prepared among them

    GaugeSession session_;
    std::map<const ElementBase*, std::string> names_;
    std::vector<uint32_t> prepared_;  // variables of PrepareVariable calls forgotten
    size_t traced_ = 0;
    size_t warned_ = 0;
};
