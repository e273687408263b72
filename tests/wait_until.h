// Waiting in a test for work on other threads: events are handled until a condition holds,
// and the wait gives up only when the work's progress (a count that grows while it goes on)
// did not move for `quiet`, so that it holds on a loaded machine however long the work takes.
// Qt Core only: the tests without a window use it as the window's tests do.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kamvio::test {

// Returns whether `done` holds. Without `progress`, it gives up `quiet` after it began.
bool WaitUntil(const std::function<bool()>& done, const std::function<std::uint64_t()>& progress,
               std::chrono::milliseconds quiet = std::chrono::seconds(30));

}  // namespace kamvio::test
