/*
 * Carries one register write or read to the camera as HID reports. Both transfers check the byte
 * count and build their report before taking the camera's lock, so a bad count fails without
 * waiting for another client. A read then uses the same buffer twice, for the request and for the
 * reply. A failed lock or bus call ends the transfer, and its status goes back to the caller
 * unchanged.
 */
#include "link/reports.h"

#include <algorithm>
#include <string>

namespace kamvio {

namespace {

void FillHeader(ReportBuffer& buf, std::uint8_t reportId, std::uint16_t regAddr,
                std::size_t count) {
    // Clears everything after the header, so a write of 3 bytes leaves offsets 7 to 35 zero.
    std::fill(buf.begin() + kDataOffset, buf.end(), 0);
    buf[0] = reportId;
    buf[kCountHighOffset] = static_cast<std::uint8_t>(count >> 8);
    // Only the low byte travels: register 0x0123 goes out as 0x23.
    buf[kRegisterOffset] = static_cast<std::uint8_t>(regAddr);
    buf[kCountLowOffset] = static_cast<std::uint8_t>(count);
}

// Holds the camera for one transfer; released on every way out.
class TransferLock {
public:
    TransferLock(HidBus& bus, HidHandle device)
        : m_bus(bus), m_device(device), m_status(bus.Lock(device, kTransferLockBound)) {}
    ~TransferLock() {
        // A lock that was not obtained must not be released here.
        if (m_status) m_bus.Unlock(m_device);
    }
    TransferLock(const TransferLock&) = delete;
    TransferLock& operator=(const TransferLock&) = delete;
    const HidStatus& Status() const { return m_status; }

private:
    HidBus& m_bus;
    HidHandle m_device;
    HidStatus m_status;
};

}  // namespace

bool BuildWriteReport(ReportBuffer& buf, std::uint16_t regAddr,
                      std::span<const std::uint8_t> data) {
    // Checked before the buffer is touched; an empty span passes and gives a report with N = 0.
    if (data.size() > MAX_TRANSFER_BYTES) return false;
    FillHeader(buf, REPORT_ID_REGISTER_WRITE, regAddr, data.size());
    std::copy(data.begin(), data.end(), buf.begin() + kDataOffset);
    return true;
}

void BuildReadRequest(ReportBuffer& buf, std::uint16_t regAddr, std::size_t count) {
    FillHeader(buf, REPORT_ID_READ_REQUEST, regAddr, count);
}

HidStatus WriteTransfer(HidBus& bus, HidHandle device, std::uint16_t regAddr,
                        std::span<const std::uint8_t> data) {
    ReportBuffer buf{};
    if (!BuildWriteReport(buf, regAddr, data)) {
        return HidStatus::Failure("write: " + std::to_string(data.size()) +
                                  " data bytes, at most 32 fit in one report");
    }
    const TransferLock held(bus, device);
    if (!held.Status()) return held.Status();
    return bus.SendOutputReport(device, buf.data(), kWriteReportSize);
}

HidStatus ReadTransfer(HidBus& bus, HidHandle device, std::uint16_t regAddr,
                       std::span<std::uint8_t> out) {
    if (out.empty() || out.size() > MAX_TRANSFER_BYTES) {
        return HidStatus::Failure("read: " + std::to_string(out.size()) +
                                  " bytes asked for, 1 to 32 fit in one reply");
    }
    ReportBuffer buf{};
    BuildReadRequest(buf, regAddr, out.size());
    // The request and its reply together: no other client's request may come between.
    const TransferLock held(bus, device);
    if (!held.Status()) return held.Status();
    if (HidStatus sent = bus.SendOutputReport(device, buf.data(), kReadRequestSize); !sent) {
        return sent;
    }
    // The first byte tells the bus which report to fetch, and it still holds the request's id.
    buf[0] = REPORT_ID_READ_REPLY;
    if (HidStatus got = bus.GetInputReport(device, buf.data(), kReadReplySize); !got) return got;
    // Skips the report id. With at most 32 bytes asked for, the copy stays inside the 33-byte
    // reply.
    std::copy_n(buf.begin() + 1, out.size(), out.begin());
    return HidStatus::Success();
}

}  // namespace kamvio
