// progress.cpp - the progress line.
#include "panelsim/progress.h"

#include <windows.h>

#include <algorithm>

namespace panel::panelsim {

namespace {

// GetTickCount counts milliseconds, and callers use only the difference between two readings.
double Seconds() { return static_cast<double>(GetTickCount()) / 1000.0; }

}  // namespace

Progress::Progress(CommandContext& context, std::string unit, long total)
    : context_(context), unit_(std::move(unit)), total_(total) {}

// One write for the whole line: a console under Wine wraps every write in escape codes.
void Progress::show(const std::string& text) {
    context_.err.write(text.data(), static_cast<std::streamsize>(text.size()));
    context_.err.flush();
}

Progress::~Progress() {
    // The width stays 0 until done() first writes, so work that showed nothing leaves the stream
    // untouched here.
    if (width_ == 0) return;
    show("\r" + std::string(width_, ' ') + "\r");
}

void Progress::done(long count) {
    if (!context_.progress) return;
    const double now = Seconds();
    // A negative lastShown_ lets the first call through, and the final count skips the
    // tenth-of-a-second wait so that the line can reach "400 of 400".
    if (lastShown_ >= 0 && now - lastShown_ < 0.1 && count < total_) return;
    lastShown_ = now;
    const std::string line = "panelsim " + context_.name + ": " + unit_ + " " + std::to_string(count) + " of " +
                             std::to_string(total_);
    // Spaces cover what a longer earlier line left behind: after 36 characters, a line of 34 gets
    // two.
    show("\r" + line + std::string(line.size() < width_ ? width_ - line.size() : 0, ' '));
    width_ = std::max(width_, line.size());
}

}  // namespace panel::panelsim
