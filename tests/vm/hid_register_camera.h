// The HID side of the virtual cameras of the booted-kernel tests: the report descriptor the
// program's reports are built for, and a camera that answers them on endpoint 0 the way
// both gadget APIs (FunctionFS and GadgetFS) let a program answer: a write replies to an IN
// request, a read takes an OUT request's data, and the wrong direction stalls.
#pragma once

#include <linux/usb/ch9.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kamvio::vm {

using Bytes = std::vector<std::uint8_t>;

// Output reports 0x11 (35 data bytes) and 0x0F (3), input report 0x10 (32), vendor page:
// the layout the program's reports are built for.
inline constexpr std::uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
    0x08, 0x85, 0x11, 0x95, 0x23, 0x09, 0x02, 0x91, 0x02, 0x85, 0x0F, 0x95, 0x03,
    0x09, 0x03, 0x91, 0x02, 0x85, 0x10, 0x95, 0x20, 0x09, 0x04, 0x81, 0x02, 0xC0,
};

inline void Le16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Le32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A reply of at most `length` bytes (the host's wLength) to an IN request.
inline void Reply(int ep0, Bytes bytes, unsigned length) {
    bytes.resize(std::min<std::size_t>(bytes.size(), length));
    (void)!write(ep0, bytes.data(), bytes.size());
}

class HidRegisterCamera {
public:
    explicit HidRegisterCamera(FILE* log) : m_log(log) {}

    // The registers the camera comes up with (zero unless set), from register 0 on.
    void SetRegisters(const Bytes& values) {
        std::copy_n(values.begin(), std::min<std::size_t>(values.size(), 256), m_registers);
    }

    // One control request of the host on endpoint 0.
    void Setup(int ep0, const usb_ctrlrequest& request) {
        const unsigned length = request.wLength;
        const bool in = request.bRequestType & USB_DIR_IN;
        const unsigned type = request.bRequestType & USB_TYPE_MASK;
        if (in && type == USB_TYPE_STANDARD && request.bRequest == USB_REQ_GET_DESCRIPTOR &&
            (request.wValue >> 8) == 0x22) {
            Reply(ep0, Bytes(std::begin(kReportDescriptor), std::end(kReportDescriptor)), length);
        } else if (in && type == USB_TYPE_CLASS && request.bRequest == 0x01) {  // GET_REPORT
            Bytes reply(33, 0);
            reply[0] = 0x10;
            for (std::size_t i = 0; i < m_readCount; ++i) {
                reply[1 + i] = m_registers[static_cast<std::uint8_t>(m_readAddress + i)];
            }
            Reply(ep0, reply, length);
        } else if (!in && type == USB_TYPE_CLASS) {  // SET_REPORT, SET_IDLE and the like
            Bytes data(length);
            const ssize_t got = read(ep0, data.data(), data.size());
            if (request.bRequest == 0x09 && got > 0) {
                data.resize(static_cast<std::size_t>(got));
                Take(data);
            }
        } else if (in) {
            (void)!read(ep0, nullptr, 0);  // anything else is stalled
        } else {
            (void)!write(ep0, nullptr, 0);
        }
    }

private:
    void Take(const Bytes& data) {
        std::fputs("set-report", m_log);
        for (std::uint8_t byte : data) std::fprintf(m_log, " %02x", byte);
        std::fputc('\n', m_log);
        std::fflush(m_log);
        if (data.size() >= 4 && data[0] == 0x11) {
            for (std::size_t i = 0; i < data[3] && 4 + i < data.size(); ++i) {
                m_registers[static_cast<std::uint8_t>(data[2] + i)] = data[4 + i];
            }
        } else if (data.size() >= 4 && data[0] == 0x0F) {
            m_readAddress = data[2];
            m_readCount = std::min<std::size_t>(data[3], 32);
        }
    }

    FILE* m_log;
    std::uint8_t m_registers[256] = {};
    std::uint8_t m_readAddress = 0;
    std::size_t m_readCount = 0;
};

}  // namespace kamvio::vm
