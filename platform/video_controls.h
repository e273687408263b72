// The standard controls a camera's video driver offers (brightness, contrast, power-line
// frequency, exposure, focus...), beside the camera's own registers. One interface, two
// backends: V4l2Controls on the camera's video node, and the simulated camera's small set.
// Plain C++, no Qt: the video controls' worker thread owns one open and is its only user,
// except for Interrupt, which any thread may call.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/v4l2_capture.h"

namespace kamvio {

// The kinds of control the program shows; the driver's other kinds (64-bit, bitmask,
// string, compound) are passed over when the controls are listed.
enum class VideoControlKind { Integer, Boolean, Menu, IntegerMenu, Button };

// A control's flags, as the kernel gives them (V4L2_CTRL_FLAG_*).
inline constexpr std::uint32_t kVideoFlagDisabled = 0x0001;
inline constexpr std::uint32_t kVideoFlagGrabbed = 0x0002;
inline constexpr std::uint32_t kVideoFlagReadOnly = 0x0004;
inline constexpr std::uint32_t kVideoFlagUpdate = 0x0008;
inline constexpr std::uint32_t kVideoFlagInactive = 0x0010;
inline constexpr std::uint32_t kVideoFlagWriteOnly = 0x0040;
inline constexpr std::uint32_t kVideoFlagVolatile = 0x0080;

// The class a control id belongs to (V4L2_CTRL_ID2WHICH): User, Camera...
inline constexpr std::uint32_t VideoClassOf(std::uint32_t id) {
    return id & 0x0fff0000U;
}
inline constexpr std::uint32_t kVideoClassUser = 0x00980000;
inline constexpr std::uint32_t kVideoClassCamera = 0x009a0000;
inline constexpr std::uint32_t kVideoClassCodec = 0x00990000;
inline constexpr std::uint32_t kVideoClassFlash = 0x009c0000;
inline constexpr std::uint32_t kVideoClassImageSource = 0x009e0000;
inline constexpr std::uint32_t kVideoClassImageProcessing = 0x009f0000;
inline constexpr std::uint32_t kVideoClassDetection = 0x00a30000;

// One choice of a menu: its index, and its name (a menu) or its number (an integer menu).
// Indexes the driver does not name are left out, so a menu may have gaps.
struct VideoMenuItem {
    std::int64_t index = 0;
    std::string name;  // shown as it is: made safe to show when it was read
    std::int64_t value = 0;
    friend bool operator==(const VideoMenuItem&, const VideoMenuItem&) = default;
};

struct VideoControlInfo {
    std::uint32_t id = 0;
    std::string name;  // the driver's name, made safe to show
    VideoControlKind kind = VideoControlKind::Integer;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t step = 1;
    std::int64_t defaultValue = 0;
    std::uint32_t flags = 0;
    std::vector<VideoMenuItem> menu;  // menus and integer menus

    std::uint32_t ClassId() const { return VideoClassOf(id); }
    bool Has(std::uint32_t flag) const { return (flags & flag) != 0; }
    friend bool operator==(const VideoControlInfo&, const VideoControlInfo&) = default;
};

// A class of controls and the name its driver gives it ("User Controls"), which is empty
// when the driver names none.
struct VideoControlClass {
    std::uint32_t id = 0;
    std::string name;
    friend bool operator==(const VideoControlClass&, const VideoControlClass&) = default;
};

struct VideoControlList {
    std::vector<VideoControlClass> classes;  // in the driver's order
    std::vector<VideoControlInfo> controls;  // in the driver's order, grouped by class
};

struct VideoControlValue {
    std::uint32_t id = 0;
    std::int64_t value = 0;
    friend bool operator==(const VideoControlValue&, const VideoControlValue&) = default;
};

// What changed in a control, as V4L2_EVENT_CTRL tells it.
inline constexpr std::uint32_t kVideoChangedValue = 0x1;
inline constexpr std::uint32_t kVideoChangedFlags = 0x2;
inline constexpr std::uint32_t kVideoChangedRange = 0x4;

// A control changed by the driver, by another program or by another open of ours. The
// event carries the control's whole state after the change.
struct VideoControlEvent {
    std::uint32_t id = 0;
    std::uint32_t changes = 0;
    std::int64_t value = 0;
    std::uint32_t flags = 0;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::int64_t step = 1;
    std::int64_t defaultValue = 0;
    friend bool operator==(const VideoControlEvent&, const VideoControlEvent&) = default;
};

// One open of a camera's controls. Every call may wait for the camera (a UVC control is a
// USB request): for the worker thread alone. A failure carries the call and its error
// number (EBUSY, EACCES, EINVAL, ERANGE, EIO...).
class VideoControls {
public:
    virtual ~VideoControls() = default;

    // What the node shows for people ("/dev/video2").
    virtual std::string Name() const = 0;
    virtual VideoStatus List(VideoControlList& list) = 0;
    // Reads the current value of each id in `values`; a control that cannot be read (a
    // write-only one, a button) is left out of the result.
    virtual VideoStatus Get(std::vector<VideoControlValue>& values) = 0;
    // One request for one control. The driver may take a value near the one asked for:
    // read it back to know.
    virtual VideoStatus Set(std::uint32_t id, std::int64_t value) = 0;
    // Asks for an event whenever one of `ids` changes (value, flags or range).
    virtual VideoStatus Subscribe(const std::vector<std::uint32_t>& ids) = 0;
    // Waits up to `timeout` for events and hands over every one waiting; returns early,
    // with none, once Interrupt was called (since the last return). A timeout is no failure.
    virtual VideoStatus WaitEvents(std::chrono::milliseconds timeout,
                                   std::vector<VideoControlEvent>& events) = 0;
    // Wakes a WaitEvents under way, or the next one. Any thread.
    virtual void Interrupt() = 0;
};

class HidBus;

// The controls of the video node `node` ("/dev/video2"), or why it cannot be opened.
std::unique_ptr<VideoControls> OpenV4l2Controls(const std::string& node, VideoStatus& status);
// The controls of the camera at `path` on `bus`: the simulated camera's own set, or those of
// the video node of the camera's USB device (ENODEV when it has none). May open video nodes
// and wait for them: not for the GUI thread.
std::unique_ptr<VideoControls> OpenCameraVideoControls(HidBus& bus, const std::string& path,
                                                       VideoStatus& status);

}  // namespace kamvio
