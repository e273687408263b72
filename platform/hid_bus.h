// One interface for everything the program asks of the system's HID services:
// enumeration, open and close, output and input reports, and hot-plug notices.
// HidrawBus talks to the kernel; SimulatedBus stands in for cameras in tests and demos.
#pragma once

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kamvio {

using HidHandle = int;
inline constexpr HidHandle kInvalidHidHandle = -1;

struct HidInterfaceInfo {
    std::string path;  // stable while the device stays plugged; a re-plug gives a new one
    bool idsKnown = false;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // What tells this camera from another of the same model across replugs and reboots:
    // its USB serial number where it has one, else the USB port it is plugged into.
    std::string serial;
    std::string port;
    // What the device calls itself (maker and product, as the system gives them), or empty.
    std::string product;
    // The device node ("/dev/hidraw3") and its device number, where the system has them.
    std::string node;
    std::uint64_t devnum = 0;
};

// Outcome of a HID call: success, or failure with the call and the reason. `error` is the
// system's error number where there is one (0 otherwise), for callers that act on the kind
// of failure: the text is for people and may be translated.
struct HidStatus {
    bool ok = false;
    std::string reason;
    int error = 0;

    static HidStatus Success() { return {true, {}, 0}; }
    static HidStatus Failure(std::string why, int error = 0) {
        return {false, std::move(why), error};
    }
    explicit operator bool() const { return ok; }
};

// An open's outcome: the status every call of the bus gives (its reason and the system's
// error number when it failed), and the handle when it did not.
struct HidOpenResult : HidStatus {
    HidHandle handle = kInvalidHidHandle;

    static HidOpenResult Opened(HidHandle handle) { return {Success(), handle}; }
    static HidOpenResult Failed(std::string why, int error) {
        return {Failure(std::move(why), error), kInvalidHidHandle};
    }
};

// Why a transfer failed when another client kept the camera for longer than the bound.
inline constexpr char kCameraBusy[] = "the camera is busy with another program";
// That reason naming the holder where the system tells it ("obs, process 4242"), and the
// holder named in such a reason (empty when it names none): one format, kept here.
std::string CameraBusyReason(const std::string& holder);
std::string BusyHolderOf(const std::string& reason);

// Whether an open failed because the device is no longer there (ENOENT, ENODEV).
bool DeviceGone(int error);

// What a user can do when the system refused access to a camera (error EACCES or EPERM):
// the same advice in the window and on the command line. Empty for other errors.
std::string AccessHint(int error);

// Enumeration and DevicesChanged belong to the thread that made the bus (the GUI thread).
// Open, Close, the report calls and the lock run on the transfer worker, at the same time as
// enumeration; the report calls may block for as long as the device takes. A handle the
// worker leaves behind at its end is closed on the GUI thread. kamvio-ctl, which has no
// worker, makes every call on its one thread.
class HidBus : public QObject {
    Q_OBJECT
public:
    ~HidBus() override = default;

    // The HID interfaces present, in the system's order.
    virtual std::vector<HidInterfaceInfo> Enumerate() = 0;
    virtual HidOpenResult Open(const std::string& path) = 0;
    virtual void Close(HidHandle handle) = 0;
    // Hands len bytes of buf to the device as one output report; buf[0] is the report id.
    virtual HidStatus SendOutputReport(HidHandle handle, const std::uint8_t* buf,
                                       std::size_t len) = 0;
    // Fetches the input report whose id is in buf[0] into len bytes of buf.
    // A reply shorter than len is a failure.
    virtual HidStatus GetInputReport(HidHandle handle, std::uint8_t* buf, std::size_t len) = 0;

    // A camera serves one client at a time: a read is a request and a reply, and another
    // client's request must not land between them. Lock waits at most `bound` for the other
    // clients of the camera (other handles, other programs) to finish their transfer; it
    // fails with kCameraBusy when they do not. Unlock lets the next one in. Worker only.
    virtual HidStatus Lock(HidHandle handle, std::chrono::milliseconds bound) = 0;
    virtual void Unlock(HidHandle handle) = 0;

    // The video node that shows the picture of the camera at `path` ("/dev/video0"), or
    // empty when it has none. May open video nodes for a moment: not for the GUI thread. It
    // runs on the video controls' thread, at the same time as enumeration.
    virtual std::string VideoNodeOf(const std::string& /*path*/) { return {}; }

signals:
    // Something was plugged or unplugged; always delivered on the GUI thread.
    void DevicesChanged();
};

}  // namespace kamvio
