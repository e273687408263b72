// The names kamvio-ctl and profiles know a camera's standard video controls by, made from
// the names their driver gives them: "Brightness" is video.brightness, "White Balance,
// Automatic" is video.white-balance-automatic. Plain C++, no Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kamvio {

inline constexpr std::string_view kVideoKeyPrefix = "video.";

// The driver's name in lower case, every run of other characters than ASCII letters and
// digits one dash, none at either end: "Power Line Frequency" is power-line-frequency,
// "50 Hz" is 50-hz. Empty when nothing of the name is left.
std::string VideoWordKey(std::string_view driverName);

// The key of every control, in the order given: "video." and its word key. A name that gives
// no key is known by its number ("video.control-0098f901"); a key that an earlier control
// already has gets "-2", "-3"... so that every control can be named.
std::vector<std::string> VideoControlKeys(const std::vector<std::string>& driverNames,
                                          const std::vector<unsigned>& ids);

}  // namespace kamvio
