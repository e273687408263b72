// The Linux backend: libudev for enumeration and hot-plug, hidraw ioctls for reports.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/hid_bus.h"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace kamvio {

struct HidIds {
    std::uint16_t vendorId;
    std::uint16_t productId;
};

// Parses the HID_ID property of a "hid" device, "BBBB:VVVVVVVV:PPPPPPPP" in hex
// (bus, vendor, product). Returns nothing for any malformed value.
std::optional<HidIds> ParseHidId(std::string_view value);

// The video node that shows the picture of the USB camera whose HID interface is at
// `hidSyspath` ("/dev/video0"): the first node of its USB device that captures pictures.
// Empty when the device has none (no USB parent, no video function, or not readable).
// Safe on any thread: it makes its own udev context.
std::string VideoCaptureNode(const std::string& hidSyspath);

class HidrawBus : public HidBus {
    Q_OBJECT
public:
    HidrawBus();
    ~HidrawBus() override;

    std::vector<HidInterfaceInfo> Enumerate() override;
    HidOpenResult Open(const std::string& path) override;
    void Close(HidHandle handle) override;
    HidStatus SendOutputReport(HidHandle handle, const std::uint8_t* buf, std::size_t len) override;
    HidStatus GetInputReport(HidHandle handle, std::uint8_t* buf, std::size_t len) override;
    // flock(LOCK_EX) on the opened node: advisory, and honoured by every program of ours. A
    // busy camera's reason names the program that holds it where /proc/locks tells it.
    HidStatus Lock(HidHandle handle, std::chrono::milliseconds bound) override;
    void Unlock(HidHandle handle) override;
    std::string VideoNodeOf(const std::string& path) override { return VideoCaptureNode(path); }

private:
    void OnMonitorReadable();

    // libudev lets a context, and all that is made from it, be used only by the thread that
    // made it. These two are the GUI thread's (construction, Enumerate, the monitor); Open,
    // which runs on the transfer worker, and VideoCaptureNode make a context of their own.
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace kamvio
