// progress.cpp - the progress line.
#include "progress.h"

#include <windows.h>

#include <algorithm>

namespace {

double Seconds() { return static_cast<double>(GetTickCount()) / 1000.0; }

}  // namespace

Progress::Progress(CommandContext& context, std::string unit, long total)
    : context_(context), unit_(std::move(unit)), total_(total) {}

Progress::~Progress() {
    if (width_ == 0) return;
    context_.err << "\r" << std::string(width_, ' ') << "\r" << std::flush;
}

void Progress::done(long count) {
    if (!context_.progress) return;
    const double now = Seconds();
    if (lastShown_ >= 0 && now - lastShown_ < 0.1 && count < total_) return;
    lastShown_ = now;
    const std::string line = "panelsim " + context_.name + ": " + unit_ + " " + std::to_string(count) + " of " +
                             std::to_string(total_);
    context_.err << "\r" << line;
    if (line.size() < width_) context_.err << std::string(width_ - line.size(), ' ');
    context_.err << std::flush;
    width_ = std::max(width_, line.size());
}
