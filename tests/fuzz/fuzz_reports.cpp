// Fuzzes the write and read transfers against the simulated camera, with its fault
// switches (refused output, refused input, short reply) taken from the input: every byte
// sent is checked against the layout, a failed transfer must be reported as failed, and a
// failed read must leave the caller's bytes as they were.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "link/reports.h"
#include "platform/simulated_bus.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kamvio::fuzz::Check;

// The trace line of an output report, written out apart from the code under test.
std::string Expected(const std::vector<std::uint8_t>& report) {
    std::string line = "camera 1 set-output";
    for (std::uint8_t byte : report) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", byte);
        line += hex;
    }
    return line;
}

struct Rig {
    Rig() {
        static int argc = 1;
        static char name[] = "fuzz_reports";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        // No start registers: each input sets every register itself, and this fuzzer links
        // the link alone, without the model.
        bus = std::make_shared<kamvio::SimulatedBus>(kamvio::StartRegisters{});
        k = bus->Plug(0x04B4, 0x00D0);
        handle = bus->Open(bus->PathOf(k)).handle;
    }
    std::unique_ptr<QCoreApplication> app;
    std::shared_ptr<kamvio::SimulatedBus> bus;
    int k = 0;
    kamvio::HidHandle handle = kamvio::kInvalidHidHandle;
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    Rig& rig = TheRig();
    kamvio::SimulatedBus& bus = *rig.bus;
    const kamvio::SimFaults faults{.outputRefused = (data[0] & 1) != 0,
                                   .inputRefused = (data[0] & 2) != 0,
                                   .shortInputReply = (data[0] & 4) != 0};
    const auto reg = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
    const std::size_t count = data[3];
    const std::vector<std::uint8_t> rest(data + 4, data + size);
    bus.SetFaults(rig.k, faults);
    std::vector<std::uint8_t> registers(kamvio::SimulatedBus::kRegisterCount);
    for (std::size_t i = 0; i < registers.size(); ++i) {
        registers[i] = rest.empty() ? 0 : rest[(i * 7) % rest.size()];
        bus.SetRegister(rig.k, static_cast<std::uint8_t>(i), registers[i]);
    }
    auto camera = [&](std::size_t offset) {
        return bus.Register(rig.k, static_cast<std::uint8_t>((reg & 0xFF) + offset));
    };

    // A write of up to 255 bytes: more than 32 never reaches the camera.
    bus.ClearTrace();
    const std::vector<std::uint8_t> payload(rest.begin(),
                                            rest.begin() + std::min(count, rest.size()));
    const bool wrote = kamvio::WriteTransfer(bus, rig.handle, reg, payload).ok;
    const bool fits = payload.size() <= kamvio::MAX_TRANSFER_BYTES;
    Check(wrote == (fits && !faults.outputRefused), "write reported wrongly");
    if (wrote) {
        std::vector<std::uint8_t> report(kamvio::kWriteReportSize, 0);
        report[0] = 0x11;
        report[2] = static_cast<std::uint8_t>(reg);
        report[3] = static_cast<std::uint8_t>(payload.size());
        std::copy(payload.begin(), payload.end(), report.begin() + 4);
        Check(bus.Trace() == std::vector<std::string>{Expected(report)}, "write report bytes");
        for (std::size_t i = 0; i < payload.size(); ++i) {
            Check(camera(i) == payload[i], "the camera did not take the written bytes");
        }
    } else {
        Check(bus.Trace().empty(), "a failed write reached the camera");
    }

    // A read of `count` bytes: it succeeds only when every report gets through whole.
    for (std::size_t i = 0; i < registers.size(); ++i) {
        bus.SetRegister(rig.k, static_cast<std::uint8_t>(i), registers[i]);
    }
    bus.ClearTrace();
    std::vector<std::uint8_t> out(count, 0xA5);
    const bool read = kamvio::ReadTransfer(bus, rig.handle, reg, out).ok;
    const bool asked = count >= 1 && count <= kamvio::MAX_TRANSFER_BYTES;
    Check(
        read == (asked && !faults.outputRefused && !faults.inputRefused && !faults.shortInputReply),
        "read reported wrongly");
    if (read) {
        const std::vector<std::uint8_t> request{0x0F, 0x00, static_cast<std::uint8_t>(reg),
                                                static_cast<std::uint8_t>(count)};
        Check(bus.Trace().at(0) == Expected(request), "read request bytes");
        for (std::size_t i = 0; i < count; ++i) Check(out[i] == camera(i), "read bytes");
    } else {
        Check(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xA5; }),
              "a failed read handed bytes on");
    }
    return 0;
}
