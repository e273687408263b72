// The one way this program runs a background thread (the transfer worker, the preview): the
// thread holds a share of its state, guarded by one mutex, woken by one condition variable;
// its owner asks it to end and waits at most a bound. A thread still inside a device call
// after the bound is left to finish on its own: it touches only its share, and Finished
// tells it whether anybody still waits for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace kamvio {

// The part of a thread's share that this idiom needs; a worker's share derives from it and
// adds what the thread and its owner hand over, under the same mutex.
struct WorkerShare {
    mutable std::mutex mutex;
    std::condition_variable changed;  // wakes the thread: new work, or the end
    bool quit = false;                // the owner asks the thread to end

    std::condition_variable ended;
    bool finished = false;   // the thread has left its loop
    bool abandoned = false;  // the owner stopped waiting for it
};

// Runs `run(share)` on a thread of its own, which holds `share` until it returns.
template <typename Share, typename Run>
void StartWorker(std::shared_ptr<Share> share, Run run) {
    std::thread([share = std::move(share), run = std::move(run)]() mutable {
        run(share);
    }).detach();
}

// Asks the thread to end and waits at most `bound` for it to call Finished. True when it
// did; otherwise the share is marked abandoned, and the thread cleans up after itself.
inline bool StopWorker(WorkerShare& share, std::chrono::milliseconds bound) {
    std::unique_lock lock(share.mutex);
    share.quit = true;
    share.changed.notify_all();
    if (share.ended.wait_for(lock, bound, [&] { return share.finished; })) return true;
    share.abandoned = true;
    return false;
}

// The thread's last step, called with `lock` held on the share's mutex: tells a waiting
// owner, and returns whether the owner gave up waiting (then the thread cleans up alone).
inline bool Finished(WorkerShare& share, const std::unique_lock<std::mutex>& lock) {
    (void)lock;
    share.finished = true;
    share.ended.notify_all();
    return share.abandoned;
}

}  // namespace kamvio
