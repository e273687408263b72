// The camera's picture, read from its V4L2 capture node by memory-mapped streaming.
// Plain system calls, no Qt: the preview's thread owns one of these and is the only one to
// touch it. Every V4L2 ioctl of the program lives in v4l2_capture.cpp and v4l2_controls.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hid_bus.h"

namespace kamvio {

// The same shape as a HID call's outcome: the call and its reason, and the error number
// (EBUSY when another program streams the camera, ENODEV when it is gone).
using VideoStatus = HidStatus;

// The pixel formats the preview can draw.
inline constexpr std::uint32_t kFourccYuyv = 0x56595559;   // 'YUYV'
inline constexpr std::uint32_t kFourccMjpeg = 0x47504A4D;  // 'MJPG'

struct VideoFormat {
    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

// One captured frame: valid only during the call that hands it over.
struct VideoFrame {
    VideoFormat format;
    int bytesPerLine = 0;  // YUYV only
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // bytes used
    std::uint32_t sequence = 0;
};

// Whether `node` is a V4L2 device that captures pictures (a UVC camera's metadata node
// does not). Opens the node for a moment.
bool IsVideoCaptureNode(const std::string& node);

class V4l2Capture {
public:
    V4l2Capture() = default;
    V4l2Capture(const V4l2Capture&) = delete;
    V4l2Capture& operator=(const V4l2Capture&) = delete;
    ~V4l2Capture();

    VideoStatus Open(const std::string& node);
    bool IsOpen() const { return m_fd >= 0; }
    // The formats and frame sizes the camera offers that the preview can draw (YUYV and
    // MJPEG; discrete sizes, or a few common sizes within a stepwise range), largest first.
    std::vector<VideoFormat> Formats();
    // Sets the format, maps the buffers and starts streaming. The driver may choose a size
    // near the one asked for: Current() tells.
    VideoStatus Start(const VideoFormat& format);
    VideoFormat Current() const { return m_current; }
    // Waits up to `timeout` for the next frame and hands it to `use`, then gives its buffer
    // back to the driver. A timeout is a failure with ETIMEDOUT.
    VideoStatus NextFrame(std::chrono::milliseconds timeout,
                          const std::function<void(const VideoFrame&)>& use);
    // Stops streaming and releases the buffers; the node stays open.
    void Stop();
    void Close();

private:
    struct Buffer {
        void* start = nullptr;
        std::size_t length = 0;
    };
    VideoStatus Failed(const char* call);

    int m_fd = -1;
    bool m_streaming = false;
    std::vector<Buffer> m_buffers;
    VideoFormat m_current;
    int m_bytesPerLine = 0;
};

}  // namespace kamvio
