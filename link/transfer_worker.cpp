#include "link/transfer_worker.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

#include "link/reports.h"
#include "platform/posted_message.h"

namespace kamvio {

struct TransferWorker::Shared {
    std::shared_ptr<HidBus> bus;
    std::binary_semaphore wake{0};
    std::binary_semaphore ended{0};
    std::atomic<bool> quit{false};
    TransferPass pass;  // filled before `wake` is released, read after it is acquired

    std::mutex receiverMutex;
    QObject* receiver = nullptr;  // cleared once the worker may no longer post

    // Guards the hand-over between a Stop that gives up and a worker that finishes.
    std::mutex endMutex;
    bool finished = false;   // the worker has left its loop
    bool abandoned = false;  // Stop gave up waiting; the worker cleans up after itself
    HidHandle deviceToClose = kInvalidHidHandle;

    void Post(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam,
              MessagePayload payload = {}) {
        std::lock_guard lock(receiverMutex);
        if (receiver) PostMessage(receiver, message, wParam, lParam, std::move(payload));
    }
};

TransferWorker::TransferWorker(std::shared_ptr<HidBus> bus, QObject* receiver)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->bus = std::move(bus);
    m_shared->receiver = receiver;
    m_shared->pass.data.reserve(MAX_TRANSFER_BYTES);
    m_thread = std::thread(&TransferWorker::Run, m_shared);
}

TransferWorker::~TransferWorker() {
    Stop(std::chrono::milliseconds(5000));
}

void TransferWorker::Start(const TransferPass& pass) {
    m_shared->pass.mode = pass.mode;
    m_shared->pass.device = pass.device;
    m_shared->pass.regAddr = pass.regAddr;
    m_shared->pass.data.assign(pass.data.begin(), pass.data.end());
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
        std::lock_guard lock(m_shared->receiverMutex);
        m_shared->receiver = nullptr;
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
    auto release = [bus = std::move(shared->bus), device = shared->deviceToClose] {
        if (device != kInvalidHidHandle) bus->Close(device);
    };
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(release), Qt::QueuedConnection);
    } else {
        release();
    }
}

void TransferWorker::Run(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        shared->wake.acquire();
        if (shared->quit) break;
        const TransferPass& pass = shared->pass;
        shared->Post(WM_XFER_CAMERA_BUTTON, TransferStarted, 0);
        if (pass.mode == XFER_READ) {
            std::array<std::uint8_t, MAX_TRANSFER_BYTES> bytes{};
            const std::size_t count = pass.data.size();
            HidStatus status =
                count > bytes.size()
                    ? HidStatus::Failure("read: more than 32 bytes asked for")
                    : ReadTransfer(*shared->bus, pass.device, pass.regAddr, {bytes.data(), count});
            std::span<const std::uint8_t> out(bytes.data(), std::min(count, bytes.size()));
            MessagePayload result{pass.regAddr, {}};
            if (status) result.bytes.assign(out.begin(), out.end());
            shared->Post(WM_XFER_COMPLETE, status ? XFER_SUCCESS : XFER_FAILED, 1,
                         std::move(result));
        } else if (pass.mode == XFER_WRITE) {
            HidStatus status = WriteTransfer(*shared->bus, pass.device, pass.regAddr, pass.data);
            shared->Post(WM_XFER_COMPLETE, status ? XFER_SUCCESS : XFER_FAILED, 1);
        }
        shared->Post(WM_XFER_CAMERA_BUTTON, TransferEnded, 0);
    }
    Finish(shared);
}

}  // namespace kamvio
