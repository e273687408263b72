// The camera's three register reports and the two transfers built from them.
//
//   write        0x11, N high, register low byte, N low, 32 data bytes   (36, output)
//   read request 0x0F, N high, register low byte, N low                  (4, output)
//   read reply   0x10, 32 reply bytes, the N bytes read first            (33, input)
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/hid_bus.h"

namespace kamvio {

inline constexpr std::uint8_t REPORT_ID_REGISTER_WRITE = 0x11;
inline constexpr std::uint8_t REPORT_ID_READ_REQUEST = 0x0F;
inline constexpr std::uint8_t REPORT_ID_READ_REPLY = 0x10;
inline constexpr std::size_t MAX_TRANSFER_BYTES = 32;
inline constexpr std::size_t kWriteReportSize = 36;
inline constexpr std::size_t kReadRequestSize = 4;
inline constexpr std::size_t kReadReplySize = 33;

using ReportBuffer = std::array<std::uint8_t, kWriteReportSize>;

// Fills the buffer with a write report. False, with the buffer untouched, for more
// than MAX_TRANSFER_BYTES data bytes: they cannot be carried.
bool BuildWriteReport(ReportBuffer& buf, std::uint16_t regAddr, std::span<const std::uint8_t> data);
// Fills the buffer with a read request for `count` bytes (offsets 4 to 35 zeroed).
void BuildReadRequest(ReportBuffer& buf, std::uint16_t regAddr, std::size_t count);

HidStatus WriteTransfer(HidBus& bus, HidHandle device, std::uint16_t regAddr,
                        std::span<const std::uint8_t> data);
// Reads out.size() bytes (1 to 32) into `out`; on failure `out` is left as it was.
HidStatus ReadTransfer(HidBus& bus, HidHandle device, std::uint16_t regAddr,
                       std::span<std::uint8_t> out);

}  // namespace kamvio
