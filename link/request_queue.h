// The window's requests waiting for the worker, in arrival order. Each is for the camera
// (its device path) that was selected when it was made, and goes to that camera only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/messages.h"

namespace kamvio {

struct PendingWork {
    enum Kind { Open, Read, Write };
    Kind kind = Open;
    std::string camera;  // the device path it is for; empty when no camera was selected
    std::uint16_t regAddr = 0;
    RegisterBytes bytes;         // a write's bytes
    int count = 0;               // a read's byte count
    int slider = 0;              // the slider that made a write, or 0
    bool readBackAfter = false;  // once it succeeded, the camera's settings are read again
    int readBack = 0;            // the read-back this read belongs to, or 0
    std::uint64_t seq = 0;       // its number in the camera's state (a setting's write or read)
    int batch = 0;               // the profile being applied that made this write, or 0
};

class RequestQueue {
public:
    // Reads and writes waiting at most; a camera open does not count.
    static constexpr std::size_t kMaxRequests = 1024;

    enum class Added { Queued, Merged, Refused };
    // Adds a read or write at the tail. With `mayMerge` (a transfer is under way, so the camera
    // is slower than the user), a slider's write takes the place of that slider's write for the
    // same camera waiting at the tail (Merged), so a drag on a slow camera settles at once, and
    // carries the newer write's batch; nothing else moves. Refused when kMaxRequests wait
    // already.
    Added Push(PendingWork work, bool mayMerge = true);
    // Adds a camera open at the tail; back-to-back opens of the same camera are one.
    void PushOpen(const std::string& camera);
    // Whether `count` more requests fit.
    bool Fits(std::size_t count) const { return m_requests + count <= kMaxRequests; }

    std::optional<PendingWork> Take();
    // Takes out every waiting item that `drop` selects, in order.
    std::vector<PendingWork> DropIf(const std::function<bool(const PendingWork&)>& drop);
    // Every item waiting for `camera`, opens included.
    std::vector<PendingWork> DropCamera(const std::string& camera);

    std::size_t Size() const { return m_items.size(); }

private:
    std::deque<PendingWork> m_items;
    std::size_t m_requests = 0;  // the items that are no open
};

}  // namespace kamvio
