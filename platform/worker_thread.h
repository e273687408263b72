// The one way this program runs a background thread (the transfer worker, the video controls,
// the preview, the snapshot saver, the kept-settings writer): the thread holds a share of its
// state, guarded by one mutex, woken by one condition variable, and hands its results back
// through a ReportQueue; its owner asks it to end and waits at most until a deadline. A
// thread still inside a device call after it is left to finish on its own: it touches only
// its share, and Finished tells it whether anybody still waits for it.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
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

using Deadline = std::chrono::steady_clock::time_point;

// Asks the thread to end, without waiting.
inline void AskToStop(WorkerShare& share) {
    const std::lock_guard lock(share.mutex);
    share.quit = true;
    share.changed.notify_all();
}

// Waits until `deadline` at most for the thread to call Finished. True when it did; otherwise
// the share is marked abandoned, and the thread cleans up after itself (a second wait then
// gives up at once).
inline bool WaitStopped(WorkerShare& share, Deadline deadline) {
    std::unique_lock lock(share.mutex);
    if (share.abandoned) return false;
    if (share.ended.wait_until(lock, deadline, [&] { return share.finished; })) return true;
    share.abandoned = true;
    return false;
}

// Asks the thread to end and waits at most `bound` for it.
inline bool StopWorker(WorkerShare& share, std::chrono::milliseconds bound) {
    AskToStop(share);
    return WaitStopped(share, std::chrono::steady_clock::now() + bound);
}

// An owner of a thread, as the program's end sees it: every thread is asked to stop at once,
// then all are waited for against one deadline, so that threads that hang cost the bound
// once, not once each.
class StoppableWorker {
public:
    virtual void AskStop() = 0;
    virtual bool WaitStopped(Deadline deadline) = 0;

protected:
    ~StoppableWorker() = default;
};

// True when every one ended within `bound`.
inline bool StopAll(std::initializer_list<StoppableWorker*> workers,
                    std::chrono::milliseconds bound) {
    const Deadline deadline = std::chrono::steady_clock::now() + bound;
    for (StoppableWorker* worker : workers) {
        if (worker) worker->AskStop();
    }
    bool all = true;
    for (StoppableWorker* worker : workers) {
        if (worker) all = worker->WaitStopped(deadline) && all;
    }
    return all;
}

// The reports of a thread on their way to the object that owns it, kept in the thread's share
// (so used with its mutex held). Each is posted as one delivery by name ("DeliverReports" on
// the owner), so that reports keep their place among the owner's other events (a device
// change posted during a transfer comes before the transfer's end) and the hand-over is a
// plain mutex, which thread checkers follow (Qt's event queue, under its own futex, they
// cannot). Once closed, when the owner may no longer hear of it, nothing more is posted.
template <typename Report>
class ReportQueue {
public:
    explicit ReportQueue(QObject* owner = nullptr) : m_owner(owner) {}
    void Open(QObject* owner) { m_owner = owner; }
    void Close() {
        m_owner = nullptr;
        m_reports.clear();
    }
    void Post(Report report) {
        if (!m_owner) return;
        m_reports.push_back(std::move(report));
        QMetaObject::invokeMethod(m_owner, "DeliverReports", Qt::QueuedConnection);
    }
    std::optional<Report> Take() {
        if (m_reports.empty()) return std::nullopt;
        std::optional<Report> report(std::move(m_reports.front()));
        m_reports.pop_front();
        return report;
    }
    bool Empty() const { return m_reports.empty(); }
    bool IsOpen() const { return m_owner != nullptr; }

private:
    QObject* m_owner;
    std::deque<Report> m_reports;
};

// The thread's last step, called with `lock` held on the share's mutex: tells a waiting
// owner, and returns whether the owner gave up waiting (then the thread cleans up alone).
inline bool Finished(WorkerShare& share, const std::unique_lock<std::mutex>& lock) {
    (void)lock;
    share.finished = true;
    share.ended.notify_all();
    return share.abandoned;
}

}  // namespace kamvio
