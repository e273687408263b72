/*
 * Keeps a 256-byte register file and answers reports against it. An accepted output report either
 * writes registers at once or only notes an address and a count, which InputReport later uses to
 * build its reply, so the reply shows the registers as they are when it is fetched. A second copy
 * holds the start state.
 */
#include "platform/simulated_camera.h"

namespace kamvio {

namespace {

// The camera's "Default" command: register 0x9E, byte 0x00, returns it to its start state.
constexpr std::uint8_t kInitRegister = 0x9E;
constexpr std::uint8_t kInitDefault = 0x00;

// High byte first: 0x01 then 0x02 gives 258.
std::size_t CountOf(const std::uint8_t* buf) {
    return (static_cast<std::size_t>(buf[kCountHighOffset]) << 8) | buf[kCountLowOffset];
}

}  // namespace

SimulatedCamera::SimulatedCamera(const StartRegisters& start) {
    for (const auto& [address, value] : start) m_startRegisters[address] = value;
    m_registers = m_startRegisters;
}

bool SimulatedCamera::TakeOutputReport(const std::uint8_t* buf, std::size_t len) {
    if (len == kWriteReportSize && buf[0] == REPORT_ID_REGISTER_WRITE &&
        CountOf(buf) <= MAX_TRANSFER_BYTES) {
        const std::size_t count = CountOf(buf);
        for (std::size_t i = 0; i < count; ++i) {
            // The cast wraps the address: two bytes written at 0xFF land in 0xFF and 0x00.
            m_registers[static_cast<std::uint8_t>(buf[kRegisterOffset] + i)] = buf[kDataOffset + i];
        }
        if (count == 1 && buf[kRegisterOffset] == kInitRegister &&
            buf[kDataOffset] == kInitDefault) {
            // Comes after the loop, so the command's own byte is replaced by the start state too.
            m_registers = m_startRegisters;
        }
        return true;
    }
    if (len == kReadRequestSize && buf[0] == REPORT_ID_READ_REQUEST &&
        CountOf(buf) <= MAX_TRANSFER_BYTES) {
        m_readAddress = buf[kRegisterOffset];
        m_readCount = CountOf(buf);
        return true;
    }
    return false;
}

std::optional<SimulatedCamera::ReadReply> SimulatedCamera::InputReport(
    std::uint8_t reportId) const {
    if (reportId != REPORT_ID_READ_REPLY) return std::nullopt;
    ReadReply reply{};
    reply[0] = REPORT_ID_READ_REPLY;
    for (std::size_t i = 0; i < m_readCount; ++i) {
        reply[1 + i] = m_registers[static_cast<std::uint8_t>(m_readAddress + i)];
    }
    return reply;
}

void SimulatedCamera::SetStartRegister(std::uint8_t address, std::uint8_t value) {
    m_registers[address] = value;
    m_startRegisters[address] = value;
}

}  // namespace kamvio
