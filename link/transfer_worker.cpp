#include "link/transfer_worker.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "link/reports.h"

namespace kamvio {

namespace {

// Where a worker that outlived its Stop leaves the bus and the camera handle, to be closed
// and released on the application's thread. The hand-over is a plain mutex (which thread
// checkers follow) and a call posted by name (built inside Qt, none of it by the worker).
class Graveyard : public QObject {
    Q_OBJECT
public:
    // Made by the first worker, on the application's thread, and kept to the end.
    static Graveyard& Instance() {
        static Graveyard* const instance = new Graveyard;
        return *instance;
    }

    void Leave(std::shared_ptr<HidBus> bus, HidHandle device) {
        const std::lock_guard lock(m_mutex);
        m_left.push_back({std::move(bus), device});
        QMetaObject::invokeMethod(this, "Release", Qt::QueuedConnection);
    }

    Q_INVOKABLE void Release() {
        std::vector<std::pair<std::shared_ptr<HidBus>, HidHandle>> left;
        {
            const std::lock_guard lock(m_mutex);
            left.swap(m_left);
        }
        for (auto& [bus, device] : left) {
            if (device != kInvalidHidHandle) bus->Close(device);
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::shared_ptr<HidBus>, HidHandle>> m_left;
};

}  // namespace

struct TransferWorker::Shared {
    std::shared_ptr<HidBus> bus;
    std::binary_semaphore wake{0};
    std::binary_semaphore ended{0};
    std::atomic<bool> quit{false};
    // The next pass: filled before `wake` is released and copied out after it is acquired,
    // both under `passMutex` so that thread checkers see the hand-over as well.
    std::mutex passMutex;
    TransferPass pass;

    // The object whose signals report the passes; cleared once the worker may no longer
    // report, so that it is never used after Stop. Reports wait in `reports` until the
    // reporter's thread takes them: the hand-over is a plain mutex, which thread checkers
    // can follow (Qt's event queue, under its own futex, they cannot).
    std::mutex reporterMutex;
    TransferWorker* reporter = nullptr;
    std::deque<Report> reports;

    // Guards the hand-over between a Stop that gives up and a worker that finishes.
    std::mutex endMutex;
    bool finished = false;   // the worker has left its loop
    bool abandoned = false;  // Stop gave up waiting; the worker cleans up after itself
    HidHandle deviceToClose = kInvalidHidHandle;

    void Post(Report report) {
        std::lock_guard lock(reporterMutex);
        if (!reporter) return;
        reports.push_back(std::move(report));
        // One posted delivery per report, so that reports keep their place among the other
        // events of the thread (a device change posted during a transfer comes before the
        // transfer's end). By name: the queued call is then built inside Qt, none of it by
        // this thread's code.
        QMetaObject::invokeMethod(reporter, "DeliverReports", Qt::QueuedConnection);
    }

    std::optional<Report> Take() {
        std::lock_guard lock(reporterMutex);
        if (reports.empty()) return std::nullopt;
        Report report = std::move(reports.front());
        reports.pop_front();
        return report;
    }
};

void TransferWorker::DeliverReports() {
    // The oldest report waiting: one per posted delivery, in the order they were made.
    if (std::optional<Report> report = m_shared->Take()) {
        switch (report->kind) {
            case Report::Started:
                emit TransferStarted();
                break;
            case Report::Complete:
                emit XferComplete(report->outcome, report->regAddr, std::move(report->bytes),
                                  std::move(report->reason), report->error);
                break;
            case Report::Ended:
                emit TransferEnded();
                break;
        }
    }
}

TransferWorker::TransferWorker(std::shared_ptr<HidBus> bus) : m_shared(std::make_shared<Shared>()) {
    m_shared->bus = std::move(bus);
    m_shared->reporter = this;
    m_shared->pass.data.reserve(MAX_TRANSFER_BYTES);
    Graveyard::Instance();  // made here, on the thread that makes workers
    m_thread = std::thread(&TransferWorker::Run, m_shared);
}

TransferWorker::~TransferWorker() {
    Stop(std::chrono::milliseconds(5000));
}

void TransferWorker::Start(const TransferPass& pass) {
    {
        const std::lock_guard lock(m_shared->passMutex);
        m_shared->pass.mode = pass.mode;
        m_shared->pass.device = pass.device;
        m_shared->pass.regAddr = pass.regAddr;
        m_shared->pass.data.assign(pass.data.begin(), pass.data.end());
    }
    m_shared->wake.release();
}

bool TransferWorker::Stop(std::chrono::milliseconds bound, HidHandle device) {
    if (!m_thread.joinable()) return true;
    m_shared->quit = true;
    // Only this thread releases `wake`; taking back a release the worker has not yet
    // consumed keeps the semaphore's count at most 1.
    (void)m_shared->wake.try_acquire();
    m_shared->wake.release();
    bool ended = m_shared->ended.try_acquire_for(bound);
    {
        std::lock_guard lock(m_shared->reporterMutex);
        m_shared->reporter = nullptr;
    }
    {
        std::lock_guard lock(m_shared->endMutex);
        ended = ended || m_shared->finished;
        if (!ended) {
            m_shared->abandoned = true;
            m_shared->deviceToClose = device;
        }
    }
    if (ended) {
        m_thread.join();
    } else {
        m_thread.detach();
    }
    return ended;
}

void TransferWorker::Finish(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->endMutex);
    shared->finished = true;
    if (!shared->abandoned) {
        lock.unlock();
        shared->ended.release();
        return;
    }
    // Nobody waits any more. The bus and the handle belong to the application's thread,
    // which may still use the bus: close and release them there.
    Graveyard::Instance().Leave(std::move(shared->bus), shared->deviceToClose);
}

void TransferWorker::Run(const std::shared_ptr<Shared>& shared) {
    TransferPass pass;  // the worker's own copy of the pass it runs
    pass.data.reserve(MAX_TRANSFER_BYTES);
    for (;;) {
        shared->wake.acquire();
        if (shared->quit) break;
        {
            const std::lock_guard lock(shared->passMutex);
            pass.mode = shared->pass.mode;
            pass.device = shared->pass.device;
            pass.regAddr = shared->pass.regAddr;
            pass.data.assign(shared->pass.data.begin(), shared->pass.data.end());
        }
        shared->Post({Report::Started, XFER_FAILED, 0, {}, {}});
        if (pass.mode == XFER_READ) {
            std::array<std::uint8_t, MAX_TRANSFER_BYTES> bytes{};
            const std::size_t count = pass.data.size();
            HidStatus status =
                count > bytes.size()
                    ? HidStatus::Failure("read: more than 32 bytes asked for", EINVAL)
                    : ReadTransfer(*shared->bus, pass.device, pass.regAddr, {bytes.data(), count});
            RegisterBytes read;
            if (status) read.assign(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
            shared->Post({Report::Complete, status ? XFER_SUCCESS : XFER_FAILED, pass.regAddr,
                          std::move(read), status.reason, status.error});
        } else if (pass.mode == XFER_WRITE) {
            HidStatus status = WriteTransfer(*shared->bus, pass.device, pass.regAddr, pass.data);
            shared->Post({Report::Complete,
                          status ? XFER_SUCCESS : XFER_FAILED,
                          pass.regAddr,
                          {},
                          status.reason,
                          status.error});
        }
        shared->Post({Report::Ended, XFER_FAILED, 0, {}, {}});
    }
    Finish(shared);
}

}  // namespace kamvio

#include "transfer_worker.moc"
