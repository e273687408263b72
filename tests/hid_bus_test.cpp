#include <gtest/gtest.h>

#include <QCoreApplication>

#include <array>
#include <chrono>
#include <future>
#include <thread>

#include "link/reports.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// ---- The contract that both backends are held to -------------------------------------

struct BusUnderTest {
    std::shared_ptr<HidBus> bus;
    std::string cameraPath;  // empty: no camera, the run is skipped
    std::string skipReason;
};

BusUnderTest SimulatedCamera() {
    auto bus = std::make_shared<SimulatedBus>();
    bus->Plug(0x1234, 0x5678);  // something else on the bus
    const int k = bus->Plug(kVendor, kProduct);
    return {bus, bus->PathOf(k), {}};
}

BusUnderTest AttachedCamera() {
    auto bus = std::make_shared<HidrawBus>();
    for (const HidInterfaceInfo& info : bus->Enumerate()) {
        if (info.idsKnown && info.vendorId == kVendor) return {bus, info.path, {}};
    }
    return {bus, {}, "no hidraw interface of vendor 04b4 is attached to this machine"};
}

struct Backend {
    const char* name;
    BusUnderTest (*make)();
};

void PrintTo(const Backend& backend, std::ostream* os) {
    *os << backend.name;
}

class HidBusContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        subject = GetParam().make();
        if (subject.cameraPath.empty()) GTEST_SKIP() << subject.skipReason;
        HidOpenResult opened = subject.bus->Open(subject.cameraPath);
        ASSERT_NE(opened.handle, kInvalidHidHandle) << opened.reason;
        handle = opened.handle;
    }
    void TearDown() override {
        if (handle != kInvalidHidHandle) subject.bus->Close(handle);
    }

    // Reads `count` bytes of register `reg` through the request and reply reports.
    std::vector<std::uint8_t> ReadRegister(std::uint8_t reg, std::uint8_t count) {
        std::array<std::uint8_t, 4> request{0x0F, 0x00, reg, count};
        EXPECT_TRUE(subject.bus->SendOutputReport(handle, request.data(), request.size()));
        std::array<std::uint8_t, 33> reply{0x10};
        HidStatus got = subject.bus->GetInputReport(handle, reply.data(), reply.size());
        EXPECT_TRUE(got) << got.reason;
        EXPECT_EQ(reply[0], 0x10);
        return {reply.begin() + 1, reply.begin() + 1 + count};
    }

    void WriteRegister(std::uint8_t reg, std::uint8_t value) {
        std::array<std::uint8_t, 36> report{0x11, 0x00, reg, 0x01, value};
        HidStatus sent = subject.bus->SendOutputReport(handle, report.data(), report.size());
        EXPECT_TRUE(sent) << sent.reason;
    }

    BusUnderTest subject;
    HidHandle handle = kInvalidHidHandle;
};

TEST_P(HidBusContract, ListsTheCameraWithItsIds) {
    bool found = false;
    for (const HidInterfaceInfo& info : subject.bus->Enumerate()) {
        if (info.path != subject.cameraPath) continue;
        found = true;
        EXPECT_TRUE(info.idsKnown);
        EXPECT_EQ(info.vendorId, kVendor);
    }
    EXPECT_TRUE(found);
}

TEST_P(HidBusContract, WriteThenReadRoundTrip) {
    const std::uint8_t before = ReadRegister(0x06, 1).at(0);
    const std::uint8_t changed = before ^ 0x5A;
    WriteRegister(0x06, changed);
    EXPECT_EQ(ReadRegister(0x06, 1).at(0), changed);
    WriteRegister(0x06, before);  // leave a real camera as it was
    EXPECT_EQ(ReadRegister(0x06, 1).at(0), before);
}

TEST_P(HidBusContract, OpeningAPathThatIsNotThereFailsWithAReason) {
    HidOpenResult opened = subject.bus->Open("/sys/devices/no/such/hidraw99");
    EXPECT_EQ(opened.handle, kInvalidHidHandle);
    EXPECT_FALSE(opened.reason.empty());
}

TEST_P(HidBusContract, ReportsOnAClosedHandleFailWithAReason) {
    subject.bus->Close(handle);
    const HidHandle closed = handle;
    handle = kInvalidHidHandle;
    std::array<std::uint8_t, 36> report{0x11, 0x00, 0x06, 0x01, 0x00};
    HidStatus sent = subject.bus->SendOutputReport(closed, report.data(), report.size());
    EXPECT_FALSE(sent);
    EXPECT_FALSE(sent.reason.empty());
}

// Two clients of one camera (the window and kamvio-ctl, say), each reading its own register
// over and over: a read's request and reply are one transfer under the camera's lock, so
// neither ever gets the other's register.
TEST_P(HidBusContract, TwoClientsReadingAtOnceEachGetTheirOwnRegister) {
    const std::uint8_t red = ReadRegister(0x06, 1).at(0);
    const std::uint8_t blue = ReadRegister(0x07, 1).at(0);
    const std::uint8_t distinct = red == blue ? static_cast<std::uint8_t>(red ^ 0xFF) : blue;
    if (distinct != blue) WriteRegister(0x07, distinct);
    auto client = [&](std::uint8_t reg, std::uint8_t expected) {
        const HidOpenResult opened = subject.bus->Open(subject.cameraPath);
        int wrong = 0;
        for (int i = 0; i < 300 && opened.handle != kInvalidHidHandle; ++i) {
            std::array<std::uint8_t, 1> value{};
            const HidStatus read = ReadTransfer(*subject.bus, opened.handle, reg, value);
            if (!read || value[0] != expected) ++wrong;
        }
        subject.bus->Close(opened.handle);
        return opened.handle == kInvalidHidHandle ? -1 : wrong;
    };
    auto other = std::async(std::launch::async, client, 0x07, distinct);
    EXPECT_EQ(client(0x06, red), 0) << "wrong values read by the first client";
    EXPECT_EQ(other.get(), 0) << "wrong values read by the second client";
    if (distinct != blue) WriteRegister(0x07, blue);  // leave a real camera as it was
}

TEST_P(HidBusContract, AHeldCameraMakesOthersWaitThenFailAsBusy) {
    const HidOpenResult other = subject.bus->Open(subject.cameraPath);
    ASSERT_NE(other.handle, kInvalidHidHandle) << other.reason;
    constexpr std::chrono::milliseconds kShort{50};
    ASSERT_TRUE(subject.bus->Lock(handle, kShort));
    const HidStatus busy = subject.bus->Lock(other.handle, kShort);
    EXPECT_FALSE(busy);
    EXPECT_EQ(busy.reason, kCameraBusy);
    // Let go within the bound: the waiting client gets in.
    auto waiting = std::async(std::launch::async, [&] {
        return subject.bus->Lock(other.handle, std::chrono::seconds(5));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    subject.bus->Unlock(handle);
    EXPECT_TRUE(waiting.get());
    subject.bus->Unlock(other.handle);
    // A client that closes its handle while holding the camera lets go of it too.
    ASSERT_TRUE(subject.bus->Lock(other.handle, kShort));
    subject.bus->Close(other.handle);
    EXPECT_TRUE(subject.bus->Lock(handle, kShort));
    subject.bus->Unlock(handle);
}

INSTANTIATE_TEST_SUITE_P(Backends, HidBusContract,
                         ::testing::Values(Backend{"Simulated", &SimulatedCamera},
                                           Backend{"Hidraw", &AttachedCamera}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The simulated bus: trace, hot-plug and fault switches ---------------------------

class SimulatedBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&bus, &HidBus::DevicesChanged, [this] { ++notices; });
        k = bus.Plug(kVendor, kProduct);
        ProcessEvents();
        notices = 0;
    }
    HidHandle OpenCamera() {
        HidOpenResult opened = bus.Open(bus.PathOf(k));
        EXPECT_NE(opened.handle, kInvalidHidHandle) << opened.reason;
        return opened.handle;
    }
    HidStatus Write(HidHandle h, std::uint8_t reg, std::uint8_t value) {
        std::array<std::uint8_t, 36> report{0x11, 0x00, reg, 0x01, value};
        return bus.SendOutputReport(h, report.data(), report.size());
    }
    HidStatus Read(HidHandle h, std::uint8_t reg, std::uint8_t count) {
        std::array<std::uint8_t, 4> request{0x0F, 0x00, reg, count};
        if (HidStatus sent = bus.SendOutputReport(h, request.data(), 4); !sent) return sent;
        reply = {0x10};
        return bus.GetInputReport(h, reply.data(), reply.size());
    }

    SimulatedBus bus;
    int k = 0;
    int notices = 0;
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
    bus.SetRegister(k, 0x43, 0x77);
    ASSERT_TRUE(Read(h, 0x40, 3));
    EXPECT_EQ(bus.Trace().back(), ReadReplyLine(k, {0x01, 0xab, 0x10}));
}

TEST_F(SimulatedBusTest, StartsWithThePanelsStartPositions) {
    EXPECT_EQ(bus.Register(k, 0x06), 150);
    EXPECT_EQ(bus.Register(k, 0x25), 1);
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

TEST_F(SimulatedBusTest, AnUnpluggedCameraFailsItsOpenHandleAndNewOpens) {
    const HidHandle h = OpenCamera();
    bus.Unplug(k);
    EXPECT_FALSE(Write(h, 0x06, 1));
    EXPECT_EQ(bus.Open(bus.PathOf(k)).handle, kInvalidHidHandle);
}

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
    const Row rows[] = {
        {"open refused", {.openRefused = true}, true, false, false, "Permission denied"},
        {"output refused", {.outputRefused = true}, false, true, true, "Broken pipe"},
        {"input refused", {.inputRefused = true}, false, false, true, "Broken pipe"},
        {"short reply", {.shortInputReply = true}, false, false, true, "short reply, 20 of 33"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bus.SetFaults(k, row.faults);
        bus.ClearTrace();
        HidOpenResult opened = bus.Open(bus.PathOf(k));
        EXPECT_EQ(opened.handle == kInvalidHidHandle, row.openFails);
        if (row.openFails) {
            EXPECT_NE(opened.reason.find(row.reason), std::string::npos) << opened.reason;
            continue;
        }
        HidStatus wrote = Write(opened.handle, 0x06, 0x42);
        EXPECT_EQ(!wrote, row.writeFails);
        HidStatus read = Read(opened.handle, 0x06, 1);
        EXPECT_EQ(!read, row.readFails);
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
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(SimulatedBusTest, BlockedTransferWaitsUntilReleased) {
    const HidHandle h = OpenCamera();
    bus.SetFaults(k, {.blockTransfers = true});
    auto done = std::async(std::launch::async, [&] { return Write(h, 0x06, 9).ok; });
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
    EXPECT_FALSE(done.get());
}

TEST_F(SimulatedBusTest, RefusesReportsThatAreNotTheCamerasOwn) {
    const HidHandle h = OpenCamera();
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
        if (!ids) continue;
        EXPECT_EQ(ids->vendorId, row.vendor);
        EXPECT_EQ(ids->productId, row.product);
    }
}

}  // namespace
}  // namespace kamvio::test
