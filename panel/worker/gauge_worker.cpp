// gauge_worker.cpp - the GaugeWorker client: each request served by the worker process, or by an
// InProcessGauge of this process's own when the options ask for no isolation.
#include "worker/gauge_worker.h"

#include "worker/in_process_gauge.h"
#include "worker/worker_child.h"
#include "worker/worker_parent.h"

namespace panel::worker {

namespace {

// Forwards each GaugeWorker request to one of two places: the gauge held in this process, or a
// worker process reached through remote_. The constructor fills exactly one of local_ and remote_,
// and the methods choose by testing local_. On the remote path a request starts with its
// WorkerRequest code, its arguments follow in a fixed order, and call() gives back a reply that is
// decoded into the same type the local path returns.
WireWriter Request(WorkerRequest what) { return WireWriter(static_cast<uint8_t>(what)); }

}  // namespace

GaugeWorker::GaugeWorker(const std::string& path) : GaugeWorker(path, Options{}) {}

// Without isolation the program and timeout options are not looked at. With it, a worker program
// must be found before WorkerParent is made, or construction ends in a PanelError.
GaugeWorker::GaugeWorker(const std::string& path, const Options& options) : path_(path), options_(options) {
    if (!options.isolated) {
        local_ = std::make_unique<InProcessGauge>(path);
        return;
    }
    const std::string program = options.workerProgram.empty() ? DefaultWorkerProgram() : options.workerProgram;
    if (program.empty())
        throw files::PanelError(path + ": no program to run the gauge in: this program is not panelsim.exe; set "
                         "PANELSIM_EXE to panelsim.exe's path");
    remote_ = std::make_unique<WorkerParent>(path, program, options.timeoutMs);
}

// Defined here because the header only declares InProcessGauge and WorkerParent, and unique_ptr
// needs the complete types to delete them.
GaugeWorker::~GaugeWorker() = default;

void GaugeWorker::set(uint32_t variable, double value) {
    if (local_) return local_->set(variable, value);
    WireWriter request = Request(WorkerRequest::Set);
    // The variable goes before the value; the serving side has to read the fields in this same
    // order, as the bytes are written one after the other.
    request.u32(variable);
    request.f64(value);
    remote_->call(request);
}

void GaugeWorker::fail(uint32_t code, bool active) {
    if (local_) return local_->fail(code, active);
    WireWriter request = Request(WorkerRequest::Fail);
    request.u32(code);
    // The bool is widened and travels as 1 or 0.
    request.u32(active);
    remote_->call(request);
}

void GaugeWorker::install() {
    if (local_) return local_->install();
    remote_->call(Request(WorkerRequest::Install));
}

void GaugeWorker::update() {
    if (local_) return local_->update();
    remote_->call(Request(WorkerRequest::Update));
}

pictures::RgbImage GaugeWorker::draw() {
    if (local_) return local_->draw();
    WireReader reply = remote_->call(Request(WorkerRequest::Draw));
    return GetImage(reply);
}

void GaugeWorker::release() {
    if (local_) return local_->release();
    remote_->call(Request(WorkerRequest::Release));
}

GaugeOutline GaugeWorker::outline() {
    if (local_) return local_->outline();
    WireReader reply = remote_->call(Request(WorkerRequest::Outline));
    return GetOutline(reply);
}

std::vector<ElementReading> GaugeWorker::readings() {
    if (local_) return local_->readings();
    WireReader reply = remote_->call(Request(WorkerRequest::Readings));
    return GetReadings(reply);
}

std::vector<TracedCall> GaugeWorker::takeTrace() {
    if (local_) return local_->takeTrace();
    WireReader reply = remote_->call(Request(WorkerRequest::TakeTrace));
    return GetTrace(reply);
}

std::vector<std::string> GaugeWorker::takeWarnings() {
    if (local_) return local_->takeWarnings();
    WireReader reply = remote_->call(Request(WorkerRequest::TakeWarnings));
    return GetTexts(reply);
}

ModuleListing GaugeWorker::describe() {
    if (local_) return local_->describe();
    WireReader reply = remote_->call(Request(WorkerRequest::Describe));
    ModuleListing listing;
    // Both texts are read from one reply, so the order of these two statements matters: the
    // listing comes first and the fault second.
    listing.text = reply.text();
    listing.fault = reply.text();
    return listing;
}

FrameResult GaugeWorker::frame(const FrameChanges& changes) {
    if (local_) return local_->frame(changes);
    WireWriter request = Request(WorkerRequest::Frame);
    PutFrameChanges(request, changes);
    WireReader reply = remote_->call(request);
    // Besides the reply, the decoder gets the worker's shared pixel area and its room, so remote_
    // must still be alive while the result is built.
    return GetFrameResult(reply, remote_->sharedPixels(), remote_->sharedRoom());
}

void GaugeWorker::traceUpdates(const TraceBatch& batch, TraceBatchResult& into) {
    if (local_) return local_->traceUpdates(batch, into);
    WireWriter request = Request(WorkerRequest::TraceUpdates);
    PutTraceBatch(request, batch);
    WireReader reply = remote_->call(request);
    // The result is decoded straight into the caller's object, which lets its storage serve the
    // next batch as well.
    GetTraceBatchResult(reply, remote_->sharedText(), SharedTextRoom, into);
}

}  // namespace panel::worker
