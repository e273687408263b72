// The contract both HID backends are held to: the simulated bus always, hidraw when a camera
// of vendor 04b4 is attached (a real one, or the virtual USB camera of the booted-kernel
// test, which runs this suite inside the guest).
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "link/camera_ids.h"
#include "link/reports.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "startup/startup.h"

namespace kamvio::test {
namespace {

constexpr std::uint16_t kContractVendor = kCameraVendorId;
constexpr std::uint16_t kContractProduct = kCameraProductIds[0];

struct BusUnderTest {
    std::shared_ptr<HidBus> bus;
    std::string cameraPath;  // empty: no camera, the run is skipped
    std::string skipReason;
};

BusUnderTest SimulatedCamera() {
    auto bus = MakeSimulatedBus();
    bus->Plug(0x1234, 0x5678);  // something else on the bus
    const int k = bus->Plug(kContractVendor, kContractProduct);
    return {bus, bus->PathOf(k), {}};
}

BusUnderTest AttachedCamera() {
    auto bus = std::make_shared<HidrawBus>();
    for (const HidInterfaceInfo& info : bus->Enumerate()) {
        if (info.idsKnown && info.vendorId == kContractVendor) return {bus, info.path, {}};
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
        EXPECT_TRUE(opened.ok && opened.reason.empty() && opened.error == 0);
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
        EXPECT_EQ(info.vendorId, kContractVendor);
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
    EXPECT_FALSE(opened.ok);
    EXPECT_FALSE(opened.reason.empty());
    // ENOENT or ENODEV (libudev says the latter): what callers test with DeviceGone.
    EXPECT_TRUE(DeviceGone(opened.error)) << opened.error << " " << opened.reason;
}

TEST_P(HidBusContract, ReportsOnAClosedHandleFailWithAReason) {
    subject.bus->Close(handle);
    const HidHandle closed = handle;
    handle = kInvalidHidHandle;
    std::array<std::uint8_t, 36> report{0x11, 0x00, 0x06, 0x01, 0x00};
    HidStatus sent = subject.bus->SendOutputReport(closed, report.data(), report.size());
    EXPECT_FALSE(sent);
    EXPECT_FALSE(sent.reason.empty());
    EXPECT_EQ(sent.error, EBADF) << sent.reason;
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
    EXPECT_EQ(busy.error, EWOULDBLOCK);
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

}  // namespace
}  // namespace kamvio::test
