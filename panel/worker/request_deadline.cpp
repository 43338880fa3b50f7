// request_deadline.cpp - the one thread that keeps every request's time limit.
#include "worker/request_deadline.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace panel::worker {

using Clock = std::chrono::steady_clock;

struct RequestDeadline::Keeper {
    std::mutex mutex;
    std::condition_variable changed;  // a limit set or ended, an action run, the thread running
    std::set<RequestDeadline*> limits;
    RequestDeadline* running = nullptr;  // the limit whose action runs now
    bool started = false;

    // Never destroyed: its thread waits on it until the process ends.
    static Keeper& get() {
        static Keeper& keeper = *new Keeper;
        static const bool running = [] {
            std::thread([] { keeper.serve(); }).detach();
            std::unique_lock lock(keeper.mutex);
            keeper.changed.wait(lock, [] { return keeper.started; });
            return true;
        }();
        (void)running;
        return keeper;
    }

    void serve() {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        for (;;) {
            if (limits.empty()) {
                changed.wait(lock);
                continue;
            }
            RequestDeadline* first = *limits.begin();
            for (RequestDeadline* limit : limits)
                if (limit->due_ < first->due_) first = limit;
            if (Clock::now() < first->due_) {
                changed.wait_until(lock, first->due_);
                continue;
            }
            limits.erase(first);
            running = first;
            lock.unlock();
            first->passed_();
            lock.lock();
            running = nullptr;
            changed.notify_all();
        }
    }
};

RequestDeadline::RequestDeadline(std::chrono::milliseconds limit, std::function<void()> passed)
    : passed_(std::move(passed)) {
    Keeper& keeper = Keeper::get();
    std::lock_guard lock(keeper.mutex);
    due_ = Clock::now() + limit;  // from now: the keeper's start does not count against it
    keeper.limits.insert(this);
    keeper.changed.notify_all();
}

RequestDeadline::~RequestDeadline() {
    Keeper& keeper = Keeper::get();
    std::unique_lock lock(keeper.mutex);
    keeper.limits.erase(this);
    keeper.changed.notify_all();
    keeper.changed.wait(lock, [&] { return keeper.running != this; });
}

}  // namespace panel::worker
