// gauge_worker.cpp - the GaugeWorker client.
#include "gauge_worker.h"

#include "gauge_run.h"

GaugeWorker::GaugeWorker(const std::string& path) : GaugeWorker(path, Options{}) {}

GaugeWorker::GaugeWorker(const std::string& path, const Options& options)
    : path_(path), options_(options), local_(std::make_unique<GaugeRun>(path)) {}

GaugeWorker::~GaugeWorker() = default;

void GaugeWorker::set(uint32_t variable, double value) { local_->set(variable, value); }
void GaugeWorker::fail(uint32_t code, bool active) { local_->fail(code, active); }
void GaugeWorker::install() { local_->install(); }
void GaugeWorker::update() { local_->update(); }
RgbImage GaugeWorker::draw() { return local_->draw(); }
void GaugeWorker::release() { local_->release(); }
GaugeOutline GaugeWorker::outline() { return local_->outline(); }
std::vector<ElementReading> GaugeWorker::readings() { return local_->readings(); }
std::vector<TracedCall> GaugeWorker::takeTrace() { return local_->takeTrace(); }
std::vector<std::string> GaugeWorker::takeWarnings() { return local_->takeWarnings(); }
ModuleListing GaugeWorker::describe() { return local_->describe(); }
