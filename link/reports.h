// The two transfers built from the camera's register reports (link/report_layout.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "link/report_layout.h"
#include "platform/hid_bus.h"

namespace kamvio {

using ReportBuffer = std::array<std::uint8_t, kWriteReportSize>;

// How long a transfer waits for another client of the camera before it fails as busy.
inline constexpr std::chrono::milliseconds kTransferLockBound{2000};

// Fills the buffer with a write report. False, with the buffer untouched, for more
// than MAX_TRANSFER_BYTES data bytes: they cannot be carried.
bool BuildWriteReport(ReportBuffer& buf, std::uint16_t regAddr, std::span<const std::uint8_t> data);
// Fills the buffer with a read request for `count` bytes (offsets 4 to 35 zeroed).
void BuildReadRequest(ReportBuffer& buf, std::uint16_t regAddr, std::size_t count);

// Each transfer holds the camera's lock (HidBus::Lock) from its first report to its last.
HidStatus WriteTransfer(HidBus& bus, HidHandle device, std::uint16_t regAddr,
                        std::span<const std::uint8_t> data);
// Reads out.size() bytes (1 to 32) into `out`; on failure `out` is left as it was.
HidStatus ReadTransfer(HidBus& bus, HidHandle device, std::uint16_t regAddr,
                       std::span<std::uint8_t> out);

}  // namespace kamvio
