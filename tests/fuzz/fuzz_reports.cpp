// Fuzzes the building of the write and read request reports and the parsing of the read
// reply: every byte is checked against the layout, and nothing may be touched past a buffer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/reports.h"

namespace {

class ScriptedBus : public kamvio::HidBus {
public:
    std::vector<kamvio::HidInterfaceInfo> Enumerate() override { return {}; }
    kamvio::HidOpenResult Open(const std::string&) override { return {1, {}}; }
    void Close(kamvio::HidHandle) override {}
    kamvio::HidStatus SendOutputReport(kamvio::HidHandle, const std::uint8_t* buf,
                                       std::size_t len) override {
        sent.assign(buf, buf + len);
        return refuse ? kamvio::HidStatus::Failure("refused") : kamvio::HidStatus::Success();
    }
    kamvio::HidStatus GetInputReport(kamvio::HidHandle, std::uint8_t* buf,
                                     std::size_t len) override {
        if (buf[0] != kamvio::REPORT_ID_READ_REPLY || len != kamvio::kReadReplySize) std::abort();
        std::copy_n(reply.begin(), len, buf);
        return kamvio::HidStatus::Success();
    }
    std::vector<std::uint8_t> sent;
    std::vector<std::uint8_t> reply = std::vector<std::uint8_t>(kamvio::kReadReplySize);
    bool refuse = false;
};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto reg = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
    const std::size_t count = data[2];
    const std::vector<std::uint8_t> rest(data + 3, data + size);
    ScriptedBus bus;

    // A write of up to 255 bytes: more than 32 never reaches the bus.
    const std::vector<std::uint8_t> payload(rest.begin(),
                                            rest.begin() + std::min(count, rest.size()));
    const bool wrote = kamvio::WriteTransfer(bus, 1, reg, payload).ok;
    Check(wrote == (payload.size() <= kamvio::MAX_TRANSFER_BYTES), "write accepted wrongly");
    if (wrote) {
        Check(bus.sent.size() == kamvio::kWriteReportSize, "write report size");
        Check(bus.sent[0] == 0x11 && bus.sent[1] == 0 && bus.sent[2] == (reg & 0xFF) &&
                  bus.sent[3] == payload.size(),
              "write report header");
        for (std::size_t i = 0; i < 32; ++i) {
            Check(bus.sent[4 + i] == (i < payload.size() ? payload[i] : 0), "write report data");
        }
    }

    // A read of `count` bytes whose reply comes from the input.
    std::copy_n(rest.begin(), std::min(rest.size(), bus.reply.size()), bus.reply.begin());
    std::vector<std::uint8_t> out(count, 0xA5);
    const bool read = kamvio::ReadTransfer(bus, 1, reg, out).ok;
    Check(read == (count >= 1 && count <= 32), "read accepted wrongly");
    if (read) {
        Check(bus.sent == std::vector<std::uint8_t>{0x0F, 0x00, static_cast<std::uint8_t>(reg),
                                                    static_cast<std::uint8_t>(count)},
              "read request");
        Check(std::equal(out.begin(), out.end(), bus.reply.begin() + 1), "read bytes");
    } else {
        Check(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xA5; }),
              "a failed read touched the bytes");
    }
    return 0;
}
