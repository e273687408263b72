/*
 * Keeps waiting work in a deque, filled at the tail and emptied from the head, beside a count of
 * its reads and writes that must change whenever one enters or leaves. It does no locking:
 * TransferWorker calls it with its mutex held.
 */
#include "link/request_queue.h"

#include <utility>

namespace kamvio {

RequestQueue::Added RequestQueue::Push(PendingWork work, bool mayMerge) {
    // Only the tail is considered, so a merge never moves a write past other work. It comes before
    // the limit check, so a full queue can still merge.
    if (mayMerge && work.kind == PendingWork::Write && work.slider != 0 && !m_items.empty()) {
        PendingWork& tail = m_items.back();
        if (tail.kind == PendingWork::Write && tail.slider == work.slider &&
            tail.camera == work.camera) {
            // The register address and readBackAfter stay those of the waiting write.
            tail.bytes = std::move(work.bytes);
            tail.seq = work.seq;
            if (work.batch != 0) tail.batch = work.batch;
            return Added::Merged;
        }
    }
    if (m_requests >= kMaxRequests) return Added::Refused;
    m_items.push_back(std::move(work));
    ++m_requests;
    return Added::Queued;
}

void RequestQueue::PushOpen(const std::string& camera) {
    // An open followed by a read of the same camera does not absorb a later open.
    if (!m_items.empty() && m_items.back().kind == PendingWork::Open &&
        m_items.back().camera == camera) {
        return;
    }
    PendingWork open;
    open.camera = camera;
    m_items.push_back(std::move(open));
}

std::optional<PendingWork> RequestQueue::Take() {
    if (m_items.empty()) return std::nullopt;
    PendingWork work = std::move(m_items.front());
    m_items.pop_front();
    if (work.kind != PendingWork::Open) --m_requests;
    return work;
}

std::vector<PendingWork> RequestQueue::DropIf(const std::function<bool(const PendingWork&)>& drop) {
    std::vector<PendingWork> dropped;
    std::deque<PendingWork> kept;
    for (PendingWork& work : m_items) {
        if (drop(work)) {
            // Opens were never counted, so dropping one leaves the count alone.
            if (work.kind != PendingWork::Open) --m_requests;
            dropped.push_back(std::move(work));
        } else {
            kept.push_back(std::move(work));
        }
    }
    m_items = std::move(kept);
    return dropped;
}

std::vector<PendingWork> RequestQueue::DropCamera(const std::string& camera) {
    return DropIf([&](const PendingWork& work) { return work.camera == camera; });
}

}  // namespace kamvio
