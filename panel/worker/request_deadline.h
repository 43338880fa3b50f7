// request_deadline.h - a time limit on one request to a worker process: an action run once, when
// the limit passes before the request ends.
//
// One thread of this process keeps every limit. It is started with the first limit and is known
// to run before that limit is set, so that a program never ends while it is still starting: Wine
// does not survive a process ending then (a timer queue's thread, which Windows starts unseen,
// brought down about one short program in a hundred on a busy machine).
#pragma once

#include <chrono>
#include <functional>

namespace panel::worker {

class RequestDeadline {
public:
    // `passed` runs on the keeper's thread once `limit` has passed, unless this ends first.
    RequestDeadline(std::chrono::milliseconds limit, std::function<void()> passed);
    // Ends the limit; when its action is running, returns once it has returned.
    ~RequestDeadline();
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    struct Keeper;

private:
    std::chrono::steady_clock::time_point due_;
    std::function<void()> passed_;
    friend struct Keeper;
};

}  // namespace panel::worker
