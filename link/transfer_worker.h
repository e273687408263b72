// The transfer worker: one background thread that owns the camera handle and the queue of
// requests. It takes the next request itself, closes and re-opens that request's camera,
// runs the one transfer and reports; the thread that made it only queues requests and
// handles the reports, so the camera never waits for that thread between passes.
//
// Reports are signals emitted on the thread that made the worker, each from a posted
// delivery handled in its turn among that thread's other events.
#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/messages.h"
#include "link/request_queue.h"
#include "platform/hid_bus.h"
#include "platform/worker_thread.h"

namespace kamvio {

class TransferWorker : public QObject, public StoppableWorker {
    Q_OBJECT
public:
    explicit TransferWorker(std::shared_ptr<HidBus> bus);
    // Stops with the usual bound (see Stop).
    ~TransferWorker() override;

    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // The queue (see RequestQueue; a slider's write merges only while a pass is under way);
    // each call wakes the worker when there is work.
    RequestQueue::Added Push(PendingWork work);
    void PushOpen(const std::string& camera);
    // Adds every item, in order, or none of them when they do not all fit.
    bool PushAll(std::vector<PendingWork> works);
    std::vector<PendingWork> DropIf(const std::function<bool(const PendingWork&)>& drop);
    std::vector<PendingWork> DropCamera(const std::string& camera);

    // After an open failed, or a transfer found the camera busy with another program, the
    // worker takes nothing more until Resume, so that whatever was queued for that camera
    // meanwhile can be dropped as part of the same failure.
    void Resume();

    // Items waiting, opens included.
    std::size_t Pending() const;
    // Whether an item was taken (for `camera`) whose PassEnded has not been delivered yet.
    bool PassRunning() const;
    bool PassRunningFor(const std::string& camera) const;
    // The handle the worker holds open now (the camera of its last pass), or none.
    HidHandle Device() const;

    // Asks the worker to end and waits at most `bound` for it; returns whether it ended in
    // time. A worker stuck in a transfer is left to finish on its own and reports nothing
    // more; it then leaves its handle and its share of the bus to be closed and released on
    // the application's thread.
    bool Stop(std::chrono::milliseconds bound);
    // The same in two steps, so that the program's end asks every thread at once and waits
    // for all against one deadline (StopAll).
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;

signals:
    // A read or write of `work` goes out now (after its camera was opened).
    void PassStarted(const kamvio::PendingWork& work);
    // How it went: `bytes` are what a successful read brought back, else empty; `reason` says
    // why a transfer failed (the call and the system's words), else empty, and `error` is the
    // system's error number of the failure (0 where there is none).
    void XferComplete(const kamvio::PendingWork& work, kamvio::TransferOutcome outcome,
                      const kamvio::RegisterBytes& bytes, const std::string& reason, int error);
    // The camera of `work` could not be opened; nothing is taken until Resume.
    void OpenFailed(const kamvio::PendingWork& work, const std::string& reason, int error);
    // The end of every item taken, opens included.
    void PassEnded();

private:
    struct Report;
    struct Shared;
    // Emits the oldest report waiting.
    Q_INVOKABLE void DeliverReports();
    static void Run(const std::shared_ptr<Shared>& shared);
    // One item: its camera opened afresh, then its transfer.
    static void RunPass(Shared& shared, const PendingWork& work, HidHandle& device);
    // The worker's last step: hands its handle to a waiting Stop, or to the application's
    // thread when Stop gave up (see worker_thread.h).
    static void Finish(const std::shared_ptr<Shared>& shared, HidHandle device);

    std::shared_ptr<Shared> m_shared;
    bool m_stopAsked = false;
    bool m_stopped = false;
};

}  // namespace kamvio
