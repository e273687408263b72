// The camera's three register reports, byte by byte. The link builds them and the
// simulated camera answers them, both from this one description.
//
//   write        0x11, N high, register low byte, N low, 32 data bytes   (36, output)
//   read request 0x0F, N high, register low byte, N low                  (4, output)
//   read reply   0x10, 32 reply bytes, the N bytes read first            (33, input)
#pragma once

#include <cstddef>
#include <cstdint>

namespace kamvio {

inline constexpr std::uint8_t REPORT_ID_REGISTER_WRITE = 0x11;
inline constexpr std::uint8_t REPORT_ID_READ_REQUEST = 0x0F;
inline constexpr std::uint8_t REPORT_ID_READ_REPLY = 0x10;
inline constexpr std::size_t MAX_TRANSFER_BYTES = 32;
inline constexpr std::size_t kWriteReportSize = 36;
inline constexpr std::size_t kReadRequestSize = 4;
inline constexpr std::size_t kReadReplySize = 33;

// Where the fields sit: the two bytes of N are not adjacent.
inline constexpr std::size_t kCountHighOffset = 1;
inline constexpr std::size_t kRegisterOffset = 2;
inline constexpr std::size_t kCountLowOffset = 3;
inline constexpr std::size_t kDataOffset = 4;

}  // namespace kamvio
