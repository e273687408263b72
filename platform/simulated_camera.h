// One simulated camera: its 256 registers and how it answers the three register reports
// (link/report_layout.h). It starts from the registers it is given: the panel's start state
// comes from whoever makes the bus, so the camera needs none of the control tables.
// It takes no lock of its own; SimulatedBus calls it with the bus locked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

#include "link/report_layout.h"

namespace kamvio {

// What a camera holds when it is plugged, by register; every register not named holds 0.
using StartRegisters = std::map<std::uint8_t, std::uint8_t>;

class SimulatedCamera {
public:
    static constexpr std::size_t kRegisterCount = 256;
    using Registers = std::array<std::uint8_t, kRegisterCount>;
    using ReadReply = std::array<std::uint8_t, kReadReplySize>;

    explicit SimulatedCamera(const StartRegisters& start);

    // Takes a register write or a read request; false for anything else (another id, length
    // or a count past MAX_TRANSFER_BYTES), which changes nothing.
    bool TakeOutputReport(const std::uint8_t* buf, std::size_t len);
    // The read reply to the last read request: its id, the bytes asked for, then zeros.
    // None when `reportId` is not the read reply's.
    std::optional<ReadReply> InputReport(std::uint8_t reportId) const;

    const Registers& AllRegisters() const { return m_registers; }
    void SetRegister(std::uint8_t address, std::uint8_t value) { m_registers[address] = value; }
    // Sets a register now and in the state that the "Default" command returns to.
    void SetStartRegister(std::uint8_t address, std::uint8_t value);

private:
    Registers m_registers{};
    Registers m_startRegisters{};
    std::uint8_t m_readAddress = 0;
    std::size_t m_readCount = 0;
};

}  // namespace kamvio
