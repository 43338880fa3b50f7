// module_thread.h - a thread kept for one placed module of the live panel.
//
// A frame hands every module that must draw its round trip to its worker at once; starting a
// thread for each, each frame, costs under Wine about as much as a lamp's frame.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace panel::view {

class ModuleThread {
public:
    ModuleThread();
    ~ModuleThread();  // ends the thread once the job it runs, if any, has ended
    ModuleThread(const ModuleThread&) = delete;
    ModuleThread& operator=(const ModuleThread&) = delete;

    void start(std::function<void()> job);  // the previous job must have been waited for
    // Until the job started has ended; throws what it threw (no memory for a frame, say), which
    // would otherwise end the program on this thread.
    void wait();

private:
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void()> job_;
    std::exception_ptr failed_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace panel::view
