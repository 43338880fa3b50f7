// frame_budget.h - how large a frame a viewer answers, and how much of it it draws at once.
//
// A frame is the picture at its scale: at scale 16 a window of 800 x 420 is 12800 x 6720 pixels,
// some 700 MB for a moment while it is enlarged, filtered and deflated, and a few of them at once
// take a 32-bit process past its memory. So a frame may hold as many pixels as a contact sheet of
// `sweep` (8192 x 8192), and no more; and the frames a viewer draws and encodes at once hold as
// many together: a frame waits its turn (first come, first served) until its pixels fit. What the
// machine still has no memory for is answered 503 by the server, which serves on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace panel::view {

constexpr uint64_t MaxFramePixels = 8192ull * 8192;

// Throws BadRequest when `width` x `height` enlarged `scale` times holds more than
// MaxFramePixels: the reason names the frame's size, the cap, and the largest scale that fits.
void CheckFrameSize(int width, int height, int scale, const std::string& what);

class FrameBudget {
public:
    explicit FrameBudget(uint64_t pixels = MaxFramePixels) : total_(pixels) {}

    // Pixels taken from the budget, given back when it ends.
    class Share {
    public:
        Share(FrameBudget& budget, uint64_t pixels) : budget_(&budget), pixels_(pixels) {}
        Share(Share&& other) noexcept : budget_(other.budget_), pixels_(other.pixels_) { other.budget_ = nullptr; }
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        Share& operator=(Share&&) = delete;
        ~Share() {
            if (budget_) budget_->giveBack(pixels_);
        }

    private:
        FrameBudget* budget_;
        uint64_t pixels_;
    };

    // Waits until `pixels` (at most the whole budget) fit beside those taken, after every frame
    // that asked before.
    Share take(uint64_t pixels);

private:
    void giveBack(uint64_t pixels);

    const uint64_t total_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t taken_ = 0;
    uint64_t nextTicket_ = 0, serving_ = 0;
};

}  // namespace panel::view
