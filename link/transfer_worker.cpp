#include "link/transfer_worker.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "link/reports.h"
#include "platform/worker_thread.h"

namespace kamvio {

namespace {

constexpr std::chrono::milliseconds kDestroyBound{5000};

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

struct TransferWorker::Report {
    enum Kind { Started, Complete, OpenFailed, Ended } kind;
    PendingWork work;
    TransferOutcome outcome = XFER_FAILED;
    RegisterBytes bytes;
    std::string reason;
    int error = 0;
};

// Everything the worker and the thread that made it share, guarded by `mutex`: the queue,
// the handle, the reports waiting, and the hand-over at the end. The worker holds a share of
// its own, so a worker that outlives Stop touches nothing of its owner.
struct TransferWorker::Shared : WorkerShare {
    std::shared_ptr<HidBus> bus;
    RequestQueue queue;
    bool held = false;                    // an open failed: nothing is taken until Resume
    std::multiset<std::string> inFlight;  // the cameras of items taken, their end not delivered
    HidHandle device = kInvalidHidHandle;

    // The passes' reports, for the worker's signals; closed once the worker may no longer
    // report, so that it is never used after Stop.
    ReportQueue<Report> reports;

    HidHandle deviceLeft = kInvalidHidHandle;  // for a Stop that waited

    // Called with the mutex held.
    void Post(Report report) { reports.Post(std::move(report)); }
    void PostLocked(Report report) {
        const std::lock_guard lock(mutex);
        Post(std::move(report));
    }
};

TransferWorker::TransferWorker(std::shared_ptr<HidBus> bus) : m_shared(std::make_shared<Shared>()) {
    m_shared->bus = std::move(bus);
    m_shared->reports.Open(this);
    Graveyard::Instance();  // made here, on the thread that makes workers
    StartWorker(m_shared, &TransferWorker::Run);
}

TransferWorker::~TransferWorker() {
    Stop(kDestroyBound);
}

RequestQueue::Added TransferWorker::Push(PendingWork work) {
    const std::lock_guard lock(m_shared->mutex);
    // Merged only behind a pass under way, or behind another request still waiting for the
    // worker to take it: a camera that keeps up gets every write as the panel sent it, and a
    // drag settles at once however late the worker wakes.
    const bool behind = !m_shared->inFlight.empty() || m_shared->queue.Size() > 1;
    const RequestQueue::Added added = m_shared->queue.Push(std::move(work), behind);
    m_shared->changed.notify_all();
    return added;
}

void TransferWorker::PushOpen(const std::string& camera) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->queue.PushOpen(camera);
    m_shared->changed.notify_all();
}

bool TransferWorker::PushAll(std::vector<PendingWork> works) {
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->queue.Fits(works.size())) return false;
    for (PendingWork& work : works) m_shared->queue.Push(std::move(work));
    m_shared->changed.notify_all();
    return true;
}

std::vector<PendingWork> TransferWorker::DropIf(
    const std::function<bool(const PendingWork&)>& drop) {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->queue.DropIf(drop);
}

std::vector<PendingWork> TransferWorker::DropCamera(const std::string& camera) {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->queue.DropCamera(camera);
}

void TransferWorker::Resume() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->held = false;
    m_shared->changed.notify_all();
}

std::size_t TransferWorker::Pending() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->queue.Size();
}

bool TransferWorker::PassRunning() const {
    const std::lock_guard lock(m_shared->mutex);
    return !m_shared->inFlight.empty();
}

bool TransferWorker::PassRunningFor(const std::string& camera) const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->inFlight.count(camera) > 0;
}

HidHandle TransferWorker::Device() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->device;
}

void TransferWorker::DeliverReports() {
    std::optional<Report> report;
    {
        const std::lock_guard lock(m_shared->mutex);
        report = m_shared->reports.Take();
        if (!report) return;
        if (report->kind == Report::Ended) {
            m_shared->inFlight.erase(m_shared->inFlight.find(report->work.camera));
        }
    }
    switch (report->kind) {
        case Report::Started:
            emit PassStarted(report->work);
            break;
        case Report::Complete:
            emit XferComplete(report->work, report->outcome, report->bytes, report->reason,
                              report->error);
            break;
        case Report::OpenFailed:
            emit OpenFailed(report->work, report->reason, report->error);
            break;
        case Report::Ended:
            emit PassEnded();
            break;
    }
}

bool TransferWorker::Stop(std::chrono::milliseconds bound) {
    AskStop();
    return WaitStopped(std::chrono::steady_clock::now() + bound);
}

void TransferWorker::AskStop() {
    if (std::exchange(m_stopAsked, true)) return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->reports.Close();
    }
    AskToStop(*m_shared);
}

bool TransferWorker::WaitStopped(Deadline deadline) {
    if (m_stopped) return true;
    if (!kamvio::WaitStopped(*m_shared, deadline)) return false;
    m_stopped = true;
    // The worker is done with the bus and its handle: both are let go here, on this thread.
    std::shared_ptr<HidBus> bus;
    HidHandle left = kInvalidHidHandle;
    {
        const std::lock_guard lock(m_shared->mutex);
        left = std::exchange(m_shared->deviceLeft, kInvalidHidHandle);
        m_shared->device = kInvalidHidHandle;
        bus = std::move(m_shared->bus);
    }
    if (left != kInvalidHidHandle) bus->Close(left);
    return true;
}

void TransferWorker::Finish(const std::shared_ptr<Shared>& shared, HidHandle device) {
    std::unique_lock lock(shared->mutex);
    shared->deviceLeft = device;
    if (!Finished(*shared, lock)) return;
    // Nobody waits any more. The bus and the handle belong to the application's thread,
    // which may still use the bus: close and release them there.
    shared->deviceLeft = kInvalidHidHandle;
    std::shared_ptr<HidBus> bus = std::move(shared->bus);
    lock.unlock();
    Graveyard::Instance().Leave(std::move(bus), device);
}

void TransferWorker::Run(const std::shared_ptr<Shared>& shared) {
    HidHandle device = kInvalidHidHandle;
    for (;;) {
        PendingWork work;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(
                lock, [&] { return shared->quit || (!shared->held && shared->queue.Size() > 0); });
            if (shared->quit) break;
            work = *shared->queue.Take();
            shared->inFlight.insert(work.camera);
        }
        RunPass(*shared, work, device);
        shared->PostLocked({Report::Ended, std::move(work), XFER_FAILED, {}, {}, 0});
    }
    Finish(shared, device);
}

void TransferWorker::RunPass(Shared& shared, const PendingWork& work, HidHandle& device) {
    // Every pass opens its camera afresh, as the program always has: a camera that was
    // replugged or reset since the last pass is reached through a handle of its own.
    if (device != kInvalidHidHandle) shared.bus->Close(device);
    HidOpenResult opened = shared.bus->Open(work.camera);
    device = opened.handle;
    {
        const std::lock_guard lock(shared.mutex);
        shared.device = device;
        if (!opened) {
            shared.held = true;
            shared.Post({Report::OpenFailed, work, XFER_FAILED, {}, opened.reason, opened.error});
            return;
        }
        if (work.kind == PendingWork::Open) return;
        shared.Post({Report::Started, work, XFER_FAILED, {}, {}, 0});
    }
    HidStatus status;
    RegisterBytes read;
    if (work.kind == PendingWork::Read) {
        // A count outside 1..32 fails in ReadTransfer without reaching the camera.
        std::array<std::uint8_t, MAX_TRANSFER_BYTES + 1> bytes{};
        const auto count = static_cast<std::size_t>(
            std::clamp(work.count, 0, static_cast<int>(MAX_TRANSFER_BYTES) + 1));
        status = ReadTransfer(*shared.bus, device, work.regAddr, {bytes.data(), count});
        if (status) read.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        status = WriteTransfer(*shared.bus, device, work.regAddr, work.bytes);
    }
    const std::lock_guard lock(shared.mutex);
    // Another program holds the camera: what waits for it would wait as long and fail the
    // same way, so nothing more is taken until the failure has been dealt with.
    if (status.error == EWOULDBLOCK) shared.held = true;
    shared.Post({Report::Complete, work, status ? XFER_SUCCESS : XFER_FAILED, std::move(read),
                 status.reason, status.error});
}

}  // namespace kamvio

#include "transfer_worker.moc"
