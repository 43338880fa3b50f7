// frame_budget.cpp - the frame size cap and the budget of pixels being drawn.
#include "view/frame_budget.h"

#include <algorithm>

#include "view/view_errors.h"

namespace panel::view {

// Refuses a frame whose enlarged pixel count passes the cap, and makes drawing threads queue for a
// shared pixel total. A caller of take gets a ticket, waits its turn and receives a Share, whose
// destructor calls giveBack and wakes the queue.
void CheckFrameSize(int width, int height, int scale, const std::string& what) {
    const uint64_t native = static_cast<uint64_t>(std::max(width, 1)) * static_cast<uint64_t>(std::max(height, 1));
    const uint64_t pixels = native * static_cast<uint64_t>(scale) * static_cast<uint64_t>(scale);
    if (pixels <= MaxFramePixels) return;
    // 800 x 420 is 336000 pixels: scale 14 gives 65856000, within 67108864, and 15 gives 75600000,
    // so fits ends at 14.
    int fits = 1;
    while (fits < scale && native * (fits + 1) * (fits + 1) <= MaxFramePixels) ++fits;
    throw BadRequest("scale=" + std::to_string(scale) + " makes " + what + " a frame of " +
                     std::to_string(static_cast<uint64_t>(width) * scale) + " x " +
                     std::to_string(static_cast<uint64_t>(height) * scale) + " pixels, past the " +
                     std::to_string(MaxFramePixels) + " (8192 x 8192) a frame may hold" +
                     (native <= MaxFramePixels ? "; scale " + std::to_string(fits) + " at most" : ""));
}

FrameBudget::Share FrameBudget::take(uint64_t pixels) {
    // Without this clamp a request above the total would wait forever and block every later
    // ticket.
    pixels = std::min(pixels, total_);
    std::unique_lock lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    // A small request still waits behind a larger one with an earlier ticket.
    changed_.wait(lock, [&] { return ticket == serving_ && taken_ + pixels <= total_; });
    taken_ += pixels;
    ++serving_;
    changed_.notify_all();  // the next in line may fit too
    return Share(*this, pixels);
}

void FrameBudget::giveBack(uint64_t pixels) {
    {
        std::lock_guard lock(mutex_);
        taken_ -= pixels;
    }
    changed_.notify_all();
}

}  // namespace panel::view
