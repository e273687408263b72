// The transfer worker: one background thread that runs the blocking HID calls, one pass
// per wake-up. It reports by signals emitted on the thread that made it, each a posted
// event handled in its turn.
#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "link/messages.h"
#include "platform/hid_bus.h"

namespace kamvio {

// Everything one pass needs; the worker reads it only while the pass runs.
struct TransferPass {
    TransferMode mode = XFER_OPEN_ONLY;
    HidHandle device = kInvalidHidHandle;
    std::uint16_t regAddr = 0;
    std::vector<std::uint8_t> data;  // a write's bytes; for a read, its size is the count
};

class TransferWorker : public QObject {
    Q_OBJECT
public:
    explicit TransferWorker(std::shared_ptr<HidBus> bus);
    ~TransferWorker() override;

    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    // Wakes the sleeping worker for one pass. Only between passes: the caller waits for
    // TransferEnded before it starts the next one.
    void Start(const TransferPass& pass);

    // Asks the worker to end and waits at most `bound` for it; returns whether it ended in
    // time. A worker stuck in a transfer is left to finish on its own and posts nothing
    // more; it takes over `device`, the handle its transfer may be using, so that the
    // handle is closed only once the transfer has returned. The handle's close and the
    // release of the bus then happen on the application's thread.
    bool Stop(std::chrono::milliseconds bound, HidHandle device = kInvalidHidHandle);

signals:
    // Around every pass.
    void TransferStarted();
    void TransferEnded();
    // After a read or write; `bytes` are what a successful read brought back, else empty;
    // `reason` says why a transfer failed (the call and the system's words), else empty, and
    // `error` is the system's error number of the failure (0 where there is none).
    void XferComplete(kamvio::TransferOutcome outcome, std::uint16_t regAddr,
                      kamvio::RegisterBytes bytes, std::string reason, int error);

private:
    // What the worker reports, waiting for the thread that made the worker.
    struct Report {
        enum Kind { Started, Complete, Ended } kind;
        TransferOutcome outcome = XFER_FAILED;
        std::uint16_t regAddr = 0;
        RegisterBytes bytes;
        std::string reason;
        int error = 0;
    };
    struct Shared;
    // Emits the oldest report waiting.
    Q_INVOKABLE void DeliverReports();
    static void Run(const std::shared_ptr<Shared>& shared);
    // The worker's last step: tells a waiting Stop, or cleans up after one that gave up.
    static void Finish(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

}  // namespace kamvio
