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

// The time between two pictures as a fraction of a second, kept in lowest terms so that equal
// rates compare equal (1/30: thirty a second). 0/0 leaves the rate to the driver.
struct FrameInterval {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    friend bool operator==(const FrameInterval&, const FrameInterval&) = default;
};

// `numerator`/`denominator` in lowest terms; 0/0 when either is 0.
FrameInterval Interval(std::uint32_t numerator, std::uint32_t denominator);
// Pictures a second, 0 for the driver's choice.
double FramesPerSecond(FrameInterval interval);
// What is offered when a camera names a range of intervals instead of a list: the common
// rates (60, 30, 25, 15, 10, 5 a second) whose interval lies from `shortest` to `longest`.
std::vector<FrameInterval> CommonIntervalsWithin(FrameInterval shortest, FrameInterval longest);

struct VideoFormat {
    // Spelled {fourcc, width, height} where the rate is the driver's.
    constexpr VideoFormat(std::uint32_t fourcc_ = 0, int width_ = 0, int height_ = 0,
                          FrameInterval interval_ = {})
        : fourcc(fourcc_), width(width_), height(height_), interval(interval_) {}

    std::uint32_t fourcc = 0;
    int width = 0;
    int height = 0;
    FrameInterval interval;
    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

// The same pixel format and size, whatever the rate.
bool SameFrames(const VideoFormat& a, const VideoFormat& b);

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
    // The formats, frame sizes and rates the camera offers that the preview can draw (YUYV
    // and MJPEG; discrete sizes and rates, or a few common ones within a stepwise range),
    // largest first, at one size the fastest first. A size whose rates the driver does not
    // list is offered once, at the driver's rate.
    std::vector<VideoFormat> Formats();
    // Sets the format and, where the driver lets the rate be set, the rate; maps the buffers
    // and starts streaming. The driver may choose a size or rate near the one asked for:
    // Current() tells what it took (its rate 0/0 when the driver does not say).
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
    std::vector<FrameInterval> Intervals(std::uint32_t fourcc, int width, int height);
    VideoStatus SetRate(FrameInterval wanted);

    int m_fd = -1;
    bool m_streaming = false;
    std::vector<Buffer> m_buffers;
    VideoFormat m_current;
    int m_bytesPerLine = 0;
};

}  // namespace kamvio
