/*
 * Exercises the simulated camera bus through raw reports, and the parser of the HID_ID text with a
 * table of good and bad values. The fixture plugs one camera into a bus loaded with the control
 * table's start registers; its helpers open the camera and build the write, request and reply
 * reports by hand, so each test sees the bytes that cross the bus. Tests then compare returned
 * statuses, registers, the trace and the count of change notices. Notices are posted, so a test
 * has to run the event loop before it counts them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <future>
#include <thread>

#include "link/reports.h"
#include "model/control_tables.h"
#include "model/settings.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "startup/startup.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// ---- The simulated bus: trace, hot-plug and fault switches ---------------------------

class SimulatedBusTest : public ::testing::Test {
protected:
    // Plugging the fixture's own camera posts a notice too. The events are run and the counter
    // cleared here, so that a test counts from zero only what it causes itself.
    void SetUp() override {
        QObject::connect(&bus, &HidBus::DevicesChanged, [this] { ++notices; });
        k = bus.Plug(kVendor, kProduct);
        ProcessEvents();
        notices = 0;
    }
    // A refused open is recorded but does not stop the test, and the caller then gets the invalid
    // handle. The caller owns the handle; the fixture does not close it.
    HidHandle OpenCamera() {
        HidOpenResult opened = bus.Open(bus.PathOf(k));
        EXPECT_NE(opened.handle, kInvalidHidHandle) << opened.reason;
        return opened.handle;
    }
    // Sends a one-byte write: report id 0x11, a zero, the register, the count 1, then the value.
    // The rest of the 36 bytes stay zero.
    HidStatus Write(HidHandle h, std::uint8_t reg, std::uint8_t value) {
        std::array<std::uint8_t, 36> report{0x11, 0x00, reg, 0x01, value};
        return bus.SendOutputReport(h, report.data(), report.size());
    }
    // A read takes two reports: an output report naming the register and count, then an input
    // report that fetches the bytes. If the request is refused, its status is returned and the
    // reply is never asked for.
    HidStatus Read(HidHandle h, std::uint8_t reg, std::uint8_t count) {
        std::array<std::uint8_t, 4> request{0x0F, 0x00, reg, count};
        if (HidStatus sent = bus.SendOutputReport(h, request.data(), 4); !sent) return sent;
        // Assigning the whole array sets the report id and zeroes the other 32 bytes, so nothing
        // from an earlier read can pass for new data.
        reply = {0x10};
        return bus.GetInputReport(h, reply.data(), reply.size());
    }

    SimulatedBus bus{ControlTableStartRegisters()};
    int k = 0;
    // Notices of a changed device list since SetUp ended.
    int notices = 0;
    // The last reply: the report id at offset 0, register bytes from offset 1.
    std::array<std::uint8_t, 33> reply{};
};

TEST_F(SimulatedBusTest, TracesEveryReportInLowerCaseHex) {
    const HidHandle h = OpenCamera();
    ASSERT_TRUE(Write(h, 0x12, 0xAB));
    ASSERT_TRUE(Read(h, 0x12, 1));
    EXPECT_EQ(bus.Trace(),
              (std::vector<std::string>{WriteLine(k, 0x12, 0xab), ReadRequestLine(k, 0x12, 1),
                                        ReadReplyLine(k, {0xab})}));
}

TEST_F(SimulatedBusTest, AReadReturnsItsBytesFromOffsetOneAndZerosAfter) {
    const HidHandle h = OpenCamera();
    bus.SetRegister(k, 0x40, 0x01);
    bus.SetRegister(k, 0x41, 0xAB);
    bus.SetRegister(k, 0x42, 0x10);
    // The register just past the three asked for holds 0x77, so a reply that ran on beyond its
    // count would differ from the expected line.
    bus.SetRegister(k, 0x43, 0x77);
    ASSERT_TRUE(Read(h, 0x40, 3));
    EXPECT_EQ(bus.Trace().back(), ReadReplyLine(k, {0x01, 0xab, 0x10}));
}

TEST_F(SimulatedBusTest, StartsWithThePanelsStartPositions) {
    EXPECT_EQ(bus.Register(k, 0x06), 150);
    EXPECT_EQ(bus.Register(k, 0x25), 1);
}

// The start state the programs give their simulated cameras (ControlTableStartRegisters,
// which the fixture's bus is made with) is the control table's: each slider's start
// position, and the start modes, whose enabled states are the panel's at start.
TEST_F(SimulatedBusTest, StartStateIsTheControlTables) {
    // Each start position goes through the same name and value lookup as a setting would, which
    // gives the register to compare.
    for (const SliderRow& row : kSliderRows) {
        const SettingResult write = LookUpSetting(row.setting, std::to_string(row.start));
        ASSERT_TRUE(write.value) << row.setting;
        EXPECT_EQ(bus.Register(k, static_cast<std::uint8_t>(write.value->regAddr)),
                  static_cast<std::uint8_t>(row.start))
            << row.setting;
    }
    // Joins the enable changes of the start modes in table order. The comparison below is by
    // position, so both the order and the total must match kStartEnabled.
    std::vector<EnableChange> startEnabled;
    for (int mode : kStartModes) {
        const ControlRow* row = FindControl(mode);
        ASSERT_NE(row, nullptr);
        const SettingResult write = LookUpSetting(row->setting, row->value);
        EXPECT_EQ(bus.Register(k, static_cast<std::uint8_t>(write.value->regAddr)),
                  write.value->bytes.at(0))
            << row->setting;
        const auto& modeRow = row->As<ButtonDownRow>();
        // Only the first changeCount entries of a row's changes are in use.
        startEnabled.insert(startEnabled.end(), modeRow.changes.begin(),
                            modeRow.changes.begin() + static_cast<long>(modeRow.changeCount));
    }
    ASSERT_EQ(startEnabled.size(), std::size(kStartEnabled));
    for (std::size_t i = 0; i < startEnabled.size(); ++i) {
        EXPECT_EQ(startEnabled[i].controlId, kStartEnabled[i].controlId) << i;
        EXPECT_EQ(startEnabled[i].enabled, kStartEnabled[i].enabled) << i;
    }
}

// A camera starts from the registers its bus was made with and holds 0 in every other one;
// its "Default" command (register 0x9E, byte 0) returns it there, and a camera plugged after
// another was changed starts there too.
TEST(SimulatedCameraTest, StartsFromTheRegistersItsBusIsGiven) {
    struct Row {
        const char* name;
        StartRegisters start;
    };
    const Row rows[] = {
        {"none given", {}},
        {"the first and the last register", {{0x00, 0x01}, {0xFF, 0xFE}}},
        {"the register of Default itself", {{0x9E, 0x07}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Value-initialised, so an address the row does not list is expected to hold 0.
        SimulatedCamera::Registers expected{};
        for (const auto& [address, value] : row.start) expected[address] = value;
        SimulatedBus bus{row.start};
        const int k = bus.Plug(kVendor, kProduct);
        EXPECT_EQ(bus.Registers(k), expected) << "as plugged";

        const HidHandle h = bus.Open(bus.PathOf(k)).handle;
        auto write = [&](std::uint8_t reg, std::uint8_t value) {
            std::array<std::uint8_t, 36> report{0x11, 0x00, reg, 0x01, value};
            ASSERT_TRUE(bus.SendOutputReport(h, report.data(), report.size()));
        };
        for (const std::uint8_t reg : {0x00, 0x06, 0xFF}) write(reg, 0x55);
        EXPECT_EQ(bus.Register(k, 0x06), 0x55);
        // The second camera is plugged while the first still holds 0x55 in three registers, which
        // shows that the changes stay with one camera.
        EXPECT_EQ(bus.Registers(bus.Plug(kVendor, kProduct)), expected) << "plugged later";
        // In the third row register 0x9E starts at 0x07, so after this write it must read 0x07
        // again and not the 0 just sent.
        write(0x9E, 0x00);
        EXPECT_EQ(bus.Registers(k), expected) << "after Default";
    }
}

TEST_F(SimulatedBusTest, PlugAndUnplugNotifyOnTheGuiThread) {
    const int other = bus.Plug(kVendor, 0x01D0);
    EXPECT_EQ(notices, 0) << "a notice is posted, not sent";
    ProcessEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(bus.Enumerate().size(), 2u);
    bus.Unplug(other);
    ProcessEvents();
    EXPECT_EQ(notices, 2);
    ASSERT_EQ(bus.Enumerate().size(), 1u);
    EXPECT_EQ(bus.Enumerate()[0].path, bus.PathOf(k));
    bus.Unplug(other);  // already gone: no notice
    ProcessEvents();
    EXPECT_EQ(notices, 2);
}

// The handle was opened before the unplugging, so it is the write that has to notice the camera is
// gone.
TEST_F(SimulatedBusTest, AnUnpluggedCameraFailsItsOpenHandleAndNewOpens) {
    const HidHandle h = OpenCamera();
    bus.Unplug(k);
    EXPECT_FALSE(Write(h, 0x06, 1));
    EXPECT_EQ(bus.Open(bus.PathOf(k)).handle, kInvalidHidHandle);
}

// Two handles on the same camera count separately.
TEST_F(SimulatedBusTest, CountsOpenHandles) {
    const HidHandle a = OpenCamera();
    const HidHandle b = OpenCamera();
    EXPECT_EQ(bus.OpenHandleCount(), 2);
    bus.Close(a);
    bus.Close(b);
    EXPECT_EQ(bus.OpenHandleCount(), 0);
}

TEST_F(SimulatedBusTest, FaultSwitches) {
    struct Row {
        const char* name;
        SimFaults faults;
        bool openFails, writeFails, readFails;
        const char* reason;
    };
    // A refused output fails the read as well, because a read begins by sending its request. A
    // refused input or a short reply leaves the write working and fails only the read.
    const Row rows[] = {
        {"open refused", {.openRefused = true}, true, false, false, "Permission denied"},
        {"output refused", {.outputRefused = true}, false, true, true, "Broken pipe"},
        {"input refused", {.inputRefused = true}, false, false, true, "Broken pipe"},
        {"short reply", {.shortInputReply = true}, false, false, true, "short reply, 20 of 33"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The switches must replace those of the row before: after "open refused" the next row
        // expects its open to succeed.
        bus.SetFaults(k, row.faults);
        bus.ClearTrace();
        HidOpenResult opened = bus.Open(bus.PathOf(k));
        EXPECT_EQ(opened.handle == kInvalidHidHandle, row.openFails);
        if (row.openFails) {
            EXPECT_NE(opened.reason.find(row.reason), std::string::npos) << opened.reason;
            // There is no handle to write, read or close, so the other columns do not apply to
            // this row.
            continue;
        }
        HidStatus wrote = Write(opened.handle, 0x06, 0x42);
        EXPECT_EQ(!wrote, row.writeFails);
        HidStatus read = Read(opened.handle, 0x06, 1);
        EXPECT_EQ(!read, row.readFails);
        // The first failure gives the reason: the write's when output is refused, otherwise the
        // read's.
        const std::string reason = !wrote ? wrote.reason : read.reason;
        if (row.writeFails || row.readFails) {
            EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
        }
        // What the camera refused never shows in the trace.
        if (row.writeFails) {
            EXPECT_TRUE(bus.Trace().empty());
        }
        bus.Close(opened.handle);
    }
}

// The camera must still be listed when its ids cannot be read, only flagged.
TEST_F(SimulatedBusTest, UnreadableIdsAreMarked) {
    bus.SetFaults(k, {.idsUnreadable = true});
    const auto found = bus.Enumerate();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].idsKnown);
}

TEST_F(SimulatedBusTest, DelayHoldsEveryTransfer) {
    const HidHandle h = OpenCamera();
    bus.SetFaults(k, {.delay = std::chrono::milliseconds(20)});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Write(h, 0x06, 1));
    // Only a lower bound is checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(SimulatedBusTest, BlockedTransferWaitsUntilReleased) {
    const HidHandle h = OpenCamera();
    bus.SetFaults(k, {.blockTransfers = true});
    // The write runs on a second thread because it does not return until it is released, and this
    // thread has to do the releasing.
    auto done = std::async(std::launch::async, [&] { return Write(h, 0x06, 9).ok; });
    // Waits until the write is really held inside the bus; otherwise the timeout below could
    // merely mean that the thread had not started.
    ASSERT_TRUE(WaitUntil([&] { return bus.BlockedCount() == 1; }));
    EXPECT_EQ(done.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    bus.ReleaseBlocked();
    EXPECT_TRUE(done.get());
    EXPECT_EQ(bus.Register(k, 0x06), 9);
}

TEST_F(SimulatedBusTest, UnplugWhileATransferRuns) {
    const HidHandle h = OpenCamera();
    bus.SetFaults(k, {.unplugDuringTransfer = true});
    std::thread worker([&] { EXPECT_FALSE(Write(h, 0x06, 1)); });
    // Joining first means the write has ended before the bus state is examined. The notice is then
    // delivered by this thread's event loop.
    worker.join();
    EXPECT_FALSE(bus.IsPlugged(k));
    EXPECT_TRUE(bus.Trace().empty());
    ProcessEvents();
    EXPECT_EQ(notices, 1);
}

TEST_F(SimulatedBusTest, UnplugReleasesABlockedTransfer) {
    const HidHandle h = OpenCamera();
    bus.SetFaults(k, {.blockTransfers = true});
    auto done = std::async(std::launch::async, [&] { return Write(h, 0x06, 9).ok; });
    ASSERT_TRUE(WaitUntil([&] { return bus.BlockedCount() == 1; }));
    bus.Unplug(k);
    // Unlike a release, which lets the write finish, unplugging ends the wait with a failure.
    EXPECT_FALSE(done.get());
}

TEST_F(SimulatedBusTest, RefusesReportsThatAreNotTheCamerasOwn) {
    const HidHandle h = OpenCamera();
    // A 36-byte report has room for 32 data bytes after its 4-byte header, so a count of 0x21 is
    // one too many.
    std::array<std::uint8_t, 36> report{0x11, 0x00, 0x06, 0x21};  // 33 data bytes
    EXPECT_FALSE(bus.SendOutputReport(h, report.data(), report.size()));
    report[0] = 0x42;
    EXPECT_FALSE(bus.SendOutputReport(h, report.data(), report.size()));
    EXPECT_TRUE(bus.Trace().empty());
}

// ---- HID_ID, as udev gives it for the hidraw backend ---------------------------------

TEST(ParseHidIdTest, Table) {
    struct Row {
        const char* value;
        bool valid;
        std::uint16_t vendor, product;
    };
    // A valid value has three hex fields parted by colons, in either letter case and with or
    // without leading zeros. An id over 16 bits is refused, not cut: 000104B4 would otherwise turn
    // into 04B4 and pass for the camera's vendor.
    const Row rows[] = {
        {"0003:000004B4:000000D0", true, 0x04B4, 0x00D0},
        {"0003:000004b4:000001d1", true, 0x04B4, 0x01D1},
        {"0005:0000046D:0000B342", true, 0x046D, 0xB342},
        {"3:4B4:D0", true, 0x04B4, 0x00D0},
        {"", false, 0, 0},
        {"0003", false, 0, 0},
        {"0003:000004B4", false, 0, 0},
        {"0003:000004B4:", false, 0, 0},
        {"0003::000000D0", false, 0, 0},
        {"0003:000004G4:000000D0", false, 0, 0},
        {"0003:000004B4:000000D0:0001", false, 0, 0},
        {"0003:000104B4:000000D0", false, 0, 0},   // wider than a USB id
        {"0003:0000004B4:000000D0", false, 0, 0},  // more than 8 digits
        {"0003:-00004B4:000000D0", false, 0, 0},
        {" 0003:000004B4:000000D0", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const auto ids = ParseHidId(row.value);
        ASSERT_EQ(ids.has_value(), row.valid);
        // A refused value has no ids to compare; the zeros in its row are fillers.
        if (!ids) continue;
        EXPECT_EQ(ids->vendorId, row.vendor);
        EXPECT_EQ(ids->productId, row.product);
    }
}

}  // namespace
}  // namespace kamvio::test
