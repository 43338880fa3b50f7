// What keeps a viewer serving when frames are large: the cap on a frame's pixels, the budget of
// pixels drawn at once, a module thread's failure handed to the frame that waits for it, and the
// server answering 503 for an answer it has no memory for, then serving on.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <new>
#include <thread>

#include "view/frame_budget.h"
#include "view/http_server.h"
#include "view/module_thread.h"
#include "view/view_errors.h"
#include "view_process.h"

using namespace panel::view;

namespace {

TEST(FrameSize, PastTheSheetCapIsRefusedNamingTheLargestScaleThatFits) {
    const struct {
        int width, height, scale;
        const char* refusal;  // none when the frame is drawn
    } cases[] = {
        {311, 311, 16, nullptr},
        {800, 420, 14, nullptr},
        {8192, 8192, 1, nullptr},
        {800, 420, 16, "scale=16 makes Window00 a frame of 12800 x 6720 pixels, past the 67108864 (8192 x 8192) a frame may hold; scale 14 at most"},
        {8192, 8192, 2, "a frame of 16384 x 16384 pixels, past the 67108864 (8192 x 8192) a frame may hold; scale 1 at most"},
        {9000, 9000, 1, "a frame of 9000 x 9000 pixels, past the 67108864 (8192 x 8192) a frame may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.scale));
        try {
            CheckFrameSize(c.width, c.height, c.scale, "Window00");
            EXPECT_EQ(c.refusal, nullptr) << "drawn";
        } catch (const BadRequest& refused) {
            ASSERT_NE(c.refusal, nullptr) << refused.what();
            EXPECT_NE(std::string(refused.what()).find(c.refusal), std::string::npos) << refused.what();
            if (c.width == 9000) EXPECT_EQ(std::string(refused.what()).find("at most"), std::string::npos) << refused.what();
        }
    }
}

// A frame waits while the pixels of those being drawn leave no room for it, and goes on once
// they are given back.
TEST(FrameBudget, AFrameWaitsUntilItsPixelsFit) {
    FrameBudget budget(100);
    std::atomic<bool> granted{false};
    std::thread second;
    {
        const FrameBudget::Share first = budget.take(70);
        second = std::thread([&] {
            const FrameBudget::Share share = budget.take(40);
            granted = true;
        });
        Sleep(200);
        EXPECT_FALSE(granted) << "40 pixels taken beside 70 of 100";
    }
    second.join();
    EXPECT_TRUE(granted);
    // A frame larger than the whole budget takes all of it, and does not wait for ever.
    const FrameBudget::Share all = budget.take(1000);
}

TEST(ModuleThread, WhatAJobThrowsGoesToTheOneWaitingAndTheThreadServesOn) {
    ModuleThread thread;
    thread.start([] { throw std::bad_alloc(); });
    EXPECT_THROW(thread.wait(), std::bad_alloc);
    bool ran = false;
    thread.start([&] { ran = true; });
    thread.wait();
    EXPECT_TRUE(ran);
}

// No memory for one answer: that request gets 503, and the server answers the next.
TEST(HttpServerMemory, AnAnswerWithoutMemoryIs503AndTheServerServesOn) {
    HttpServer server("127.0.0.1", 0);
    const HttpHandler handler = [](const HttpRequest& request) -> HttpResponse {
        if (request.target == "/large") throw std::bad_alloc();
        return {200, "text/plain; charset=utf-8", "fine\n", {}};
    };
    std::thread serving([&] { server.run(handler); });
    const unsigned port = server.port();
    const HttpAnswer large = Get(port, "/large");
    EXPECT_EQ(large.status, 503);
    EXPECT_NE(large.body.find("not the memory for this answer"), std::string::npos) << large.body;
    EXPECT_EQ(Get(port, "/small").status, 200);
    server.stop();
    serving.join();
}

}  // namespace
