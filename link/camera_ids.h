// What makes a HID interface one of our cameras: its vendor and product ids.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/hid_bus.h"

namespace kamvio {

inline constexpr std::uint16_t kCameraVendorId = 0x04B4;
inline constexpr std::uint16_t kCameraProductIds[] = {0x00D0, 0x01D0, 0x00D1, 0x01D1};

inline bool IsCamera(const HidInterfaceInfo& info) {
    return info.idsKnown && info.vendorId == kCameraVendorId &&
           std::find(std::begin(kCameraProductIds), std::end(kCameraProductIds), info.productId) !=
               std::end(kCameraProductIds);
}

// The camera's identity, "serial ABC123" or "port 1-2.3", or empty when it has neither.
inline std::string CameraIdentity(const HidInterfaceInfo& info) {
    if (!info.serial.empty()) return "serial " + info.serial;
    if (!info.port.empty()) return "port " + info.port;
    return {};
}

}  // namespace kamvio
