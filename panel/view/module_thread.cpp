// module_thread.cpp - one job at a time on a thread of its own.
#include "view/module_thread.h"

#include <utility>

namespace panel::view {

// Runs jobs one at a time on a single kept thread. job_ stays set from start() until serve() has
// finished it, which is what wait() blocks on. thread_ is declared last, so the state serve() uses
// exists before it runs.
ModuleThread::ModuleThread() : thread_([this] { serve(); }) {}

ModuleThread::~ModuleThread() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ModuleThread::start(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
    }
    wake_.notify_all();
}

void ModuleThread::wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return !job_; });
    // Emptying failed_ here keeps a second wait() from throwing the same failure again.
    if (std::exception_ptr failed = std::exchange(failed_, nullptr)) std::rethrow_exception(failed);
}

void ModuleThread::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || job_; });
        // Tested before job_, so a job not yet begun is dropped on quitting.
        if (quit_) return;
        const std::function<void()> job = job_;
        lock.unlock();
        std::exception_ptr failed;
        try {
            job();
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        failed_ = failed;
        job_ = nullptr;
        done_.notify_all();
    }
}

}  // namespace panel::view
