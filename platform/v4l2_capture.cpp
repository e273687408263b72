// The picture's V4L2 ioctls live in this file, the controls' in v4l2_controls.cpp.
#include "platform/v4l2_capture.h"
#include "platform/v4l2_ioctl.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

namespace kamvio {

namespace {

// Only a request: the driver may grant another number, and Start sizes m_buffers by what it
// grants.
constexpr unsigned kBufferCount = 4;

// Sizes offered when a camera names a range instead of a list.
constexpr VideoFormat kCommonSizes[] = {
    {0, 1920, 1080}, {0, 1280, 720}, {0, 800, 600}, {0, 640, 480}, {0, 320, 240}, {0, 160, 120},
};

// Rates offered when a camera names a range of frame intervals instead of a list.
constexpr std::uint32_t kCommonRates[] = {60, 30, 25, 15, 10, 5};
// More rates than any camera lists for one size: a driver that never ends its list is cut.
constexpr std::uint32_t kMostIntervals = 64;

// Whether `a` is a shorter time between pictures than `b`; the driver's choice last.
bool Faster(FrameInterval a, FrameInterval b) {
    // A zero denominator stands for the driver's choice. It is never faster than a known interval,
    // and two of them count as equal, which keeps the sort order consistent.
    if (a.denominator == 0 || b.denominator == 0) return a.denominator != 0 && b.denominator == 0;
    // Cross-multiplied in 64 bits, so nothing is rounded or overflows: 1/60 against 1/30 compares
    // 30 < 60 and is faster.
    return std::uint64_t{a.numerator} * b.denominator < std::uint64_t{b.numerator} * a.denominator;
}

// A device can have several nodes. When the driver fills device_caps, those describe the node that
// was opened, while capabilities covers the device as a whole.
std::uint32_t CapsOf(const v4l2_capability& caps) {
    return (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
}

}  // namespace

// Reduces to lowest terms, so that equal intervals compare equal: 2/60 becomes 1/30. A zero on
// either side gives the empty interval, which the other functions read as "not known".
FrameInterval Interval(std::uint32_t numerator, std::uint32_t denominator) {
    if (numerator == 0 || denominator == 0) return {};
    const std::uint32_t common = std::gcd(numerator, denominator);
    return {numerator / common, denominator / common};
}

double FramesPerSecond(FrameInterval interval) {
    if (interval.numerator == 0) return 0;
    return static_cast<double>(interval.denominator) / interval.numerator;
}

// Gives the common rates inside a range, both ends included and fastest first. From 1/30 to 1/5,
// 60 fails the first test (60 <= 30) and the rest pass, giving 30, 25, 15, 10 and 5. An unknown
// end gives an empty list.
std::vector<FrameInterval> CommonIntervalsWithin(FrameInterval shortest, FrameInterval longest) {
    std::vector<FrameInterval> intervals;
    if (shortest.denominator == 0 || longest.denominator == 0) return intervals;
    for (const std::uint32_t rate : kCommonRates) {
        // shortest <= 1/rate <= longest
        if (std::uint64_t{shortest.numerator} * rate <= shortest.denominator &&
            std::uint64_t{longest.numerator} * rate >= longest.denominator) {
            intervals.push_back({1, rate});
        }
    }
    return intervals;
}

bool SameFrames(const VideoFormat& a, const VideoFormat& b) {
    return a.fourcc == b.fourcc && a.width == b.width && a.height == b.height;
}

// Opens the node just long enough to ask. A node that cannot be opened counts as no capture node,
// so a false answer can also mean missing permission.
bool IsVideoCaptureNode(const std::string& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    v4l2_capability caps{};
    const bool capture =
        Xioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 && (CapsOf(caps) & V4L2_CAP_VIDEO_CAPTURE);
    ::close(fd);
    return capture;
}

V4l2Capture::~V4l2Capture() {
    Close();
}

VideoStatus V4l2Capture::Failed(const char* call) {
    // Copied first, because building the text may itself change errno. For the same reason callers
    // make the status before they call Stop or Close.
    const int error = errno;
    return VideoStatus::Failure(std::string(call) + ": " + std::strerror(error), error);
}

// Closes whatever was open before, so one object can move from node to node. On failure it is left
// closed, with m_fd at -1.
VideoStatus V4l2Capture::Open(const std::string& node) {
    Close();
    // Non-blocking: NextFrame waits in poll, with a bound, never in the driver.
    m_fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return Failed("open");
    v4l2_capability caps{};
    if (Xioctl(m_fd, VIDIOC_QUERYCAP, &caps) < 0) {
        VideoStatus status = Failed("ioctl (VIDIOC_QUERYCAP)");
        Close();
        return status;
    }
    const std::uint32_t have = CapsOf(caps);
    // Streaming is required as well as capture, because Start relies on mapped buffers and has no
    // read() path.
    if (!(have & V4L2_CAP_VIDEO_CAPTURE) || !(have & V4L2_CAP_STREAMING)) {
        Close();
        return VideoStatus::Failure("the device does not stream pictures", ENODEV);
    }
    return VideoStatus::Success();
}

// Lists the known intervals for one format and size, without duplicates. An empty result means the
// driver named none that can be used, and Formats then offers the size with the rate left to the
// driver.
std::vector<FrameInterval> V4l2Capture::Intervals(std::uint32_t fourcc, int width, int height) {
    std::vector<FrameInterval> intervals;
    for (std::uint32_t i = 0; i < kMostIntervals; ++i) {
        v4l2_frmivalenum listed{};
        listed.index = i;
        listed.pixel_format = fourcc;
        listed.width = static_cast<std::uint32_t>(width);
        listed.height = static_cast<std::uint32_t>(height);
        // EINVAL ends the list; a driver that lists no rates answers so at once.
        if (Xioctl(m_fd, VIDIOC_ENUM_FRAMEINTERVALS, &listed) < 0) break;
        if (listed.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            const FrameInterval interval =
                Interval(listed.discrete.numerator, listed.discrete.denominator);
            if (interval.denominator != 0 &&
                std::find(intervals.begin(), intervals.end(), interval) == intervals.end()) {
                intervals.push_back(interval);
            }
            continue;
        }
        // A range (stepwise or continuous): the common rates within it.
        const v4l2_fract shortest = listed.stepwise.min;
        const v4l2_fract longest = listed.stepwise.max;
        // A range is described by a single entry, so there is nothing further to list.
        return CommonIntervalsWithin(Interval(shortest.numerator, shortest.denominator),
                                     Interval(longest.numerator, longest.denominator));
    }
    return intervals;
}

// Works in two passes: first the sizes of each format that can be shown, then the intervals of
// each size, giving one entry per combination. A closed device gives an empty list.
std::vector<VideoFormat> V4l2Capture::Formats() {
    std::vector<VideoFormat> sizes;
    if (m_fd < 0) return sizes;
    for (std::uint32_t i = 0;; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The driver ends the list by failing the call for the first index past its end; the size
        // loop below ends the same way.
        if (Xioctl(m_fd, VIDIOC_ENUM_FMT, &desc) < 0) break;
        if (desc.pixelformat != kFourccYuyv && desc.pixelformat != kFourccMjpeg) continue;
        for (std::uint32_t j = 0;; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (Xioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                sizes.push_back({desc.pixelformat, static_cast<int>(size.discrete.width),
                                 static_cast<int>(size.discrete.height)});
                continue;
            }
            const auto& range = size.stepwise;
            for (const VideoFormat& common : kCommonSizes) {
                const auto w = static_cast<std::uint32_t>(common.width);
                const auto h = static_cast<std::uint32_t>(common.height);
                // Keeps the common sizes that fit in both directions. A range from 160x120 to
                // 1280x720 leaves out 1920x1080 and offers the other five.
                if (w >= range.min_width && w <= range.max_width && h >= range.min_height &&
                    h <= range.max_height) {
                    sizes.push_back({desc.pixelformat, common.width, common.height});
                }
            }
            // A range is the whole answer for this format, so no further index is asked for.
            break;
        }
    }
    std::vector<VideoFormat> formats;
    for (const VideoFormat& size : sizes) {
        const std::vector<FrameInterval> intervals =
            Intervals(size.fourcc, size.width, size.height);
        // Kept once with no interval, so a camera that lists no rates can still be chosen.
        if (intervals.empty()) formats.push_back(size);
        for (const FrameInterval interval : intervals) {
            formats.push_back({size.fourcc, size.width, size.height, interval});
        }
    }
    // Largest first; at one size the uncompressed format first (no decoding), then the
    // fastest rate.
    std::stable_sort(formats.begin(), formats.end(), [](const auto& a, const auto& b) {
        const long areaA = static_cast<long>(a.width) * a.height;
        const long areaB = static_cast<long>(b.width) * b.height;
        if (areaA != areaB) return areaA > areaB;
        // Only two formats get past the filter above, so testing one side for YUYV settles the
        // order.
        if (a.fourcc != b.fourcc) return a.fourcc == kFourccYuyv;
        return Faster(a.interval, b.interval);
    });
    return formats;
}

// Sets the format, then the rate, then the buffers, because the buffers' size follows from the
// format and drivers may refuse to change it once they exist. The driver may alter what was asked,
// so everything after VIDIOC_S_FMT uses the values it wrote back, not `format`.
VideoStatus V4l2Capture::Start(const VideoFormat& format) {
    if (m_fd < 0) return VideoStatus::Failure("the device is not open", EBADF);
    // Ends an earlier stream and frees its buffers, which would otherwise make the driver refuse
    // the new format.
    Stop();
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<std::uint32_t>(format.width);
    fmt.fmt.pix.height = static_cast<std::uint32_t>(format.height);
    fmt.fmt.pix.pixelformat = format.fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    // EBUSY here: another program streams the camera.
    if (Xioctl(m_fd, VIDIOC_S_FMT, &fmt) < 0) return Failed("ioctl (VIDIOC_S_FMT)");
    // The driver can answer with another pixel format than the one asked for, so the answer is
    // checked, not the request.
    if (fmt.fmt.pix.pixelformat != kFourccYuyv && fmt.fmt.pix.pixelformat != kFourccMjpeg) {
        return VideoStatus::Failure("the camera offers no picture format that can be shown",
                                    EINVAL);
    }
    // A YUYV line holds two bytes a pixel; a driver's own figure must not be less.
    const std::uint32_t minLine = fmt.fmt.pix.width * 2;
    if (fmt.fmt.pix.pixelformat == kFourccYuyv && fmt.fmt.pix.bytesperline < minLine) {
        fmt.fmt.pix.bytesperline = minLine;
    }
    if (fmt.fmt.pix.width == 0 || fmt.fmt.pix.height == 0 || fmt.fmt.pix.width > 8192 ||
        fmt.fmt.pix.height > 8192) {
        return VideoStatus::Failure("the camera chose a picture size that cannot be shown", EINVAL);
    }
    // The interval is left empty here and filled by SetRate, so this must come first.
    m_current = {fmt.fmt.pix.pixelformat, static_cast<int>(fmt.fmt.pix.width),
                 static_cast<int>(fmt.fmt.pix.height)};
    m_bytesPerLine = static_cast<int>(fmt.fmt.pix.bytesperline);
    if (VideoStatus rate = SetRate(format.interval); !rate) return rate;

    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(m_fd, VIDIOC_REQBUFS, &request) < 0) return Failed("ioctl (VIDIOC_REQBUFS)");
    if (request.count == 0) return VideoStatus::Failure("the driver gave no buffers", ENOMEM);
    // Sized before the loop, so that a failure at any index leaves Stop a list that is not empty
    // and it gives the driver's buffers back. Entries not yet mapped have a null start, which Stop
    // passes over.
    m_buffers.resize(request.count);
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Xioctl(m_fd, VIDIOC_QUERYBUF, &buffer) < 0) {
            VideoStatus status = Failed("ioctl (VIDIOC_QUERYBUF)");
            Stop();
            return status;
        }
        void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd,
                             buffer.m.offset);
        if (start == MAP_FAILED) {
            VideoStatus status = Failed("mmap");
            Stop();
            return status;
        }
        // Recorded before the buffer is queued, so Stop unmaps it if queueing fails.
        m_buffers[i] = {start, buffer.length};
        // Every buffer is handed to the driver before streaming starts, as it can only fill those
        // in its queue.
        if (Xioctl(m_fd, VIDIOC_QBUF, &buffer) < 0) {
            VideoStatus status = Failed("ioctl (VIDIOC_QBUF)");
            Stop();
            return status;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_STREAMON, &type) < 0) {
        VideoStatus status = Failed("ioctl (VIDIOC_STREAMON)");
        Stop();
        return status;
    }
    m_streaming = true;
    return VideoStatus::Success();
}

// Asks for `wanted` if it is known and the driver can set rates, then records the interval the
// driver reports. Where the driver has no such setting the call still succeeds and m_current keeps
// an empty interval.
VideoStatus V4l2Capture::SetRate(FrameInterval wanted) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(m_fd, VIDIOC_G_PARM, &parameters) < 0) {
        // A driver without stream parameters streams at a rate of its own, and does not say.
        if (errno == ENOTTY || errno == EINVAL) return VideoStatus::Success();
        return Failed("ioctl (VIDIOC_G_PARM)");
    }
    if (!(parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        return VideoStatus::Success();
    }
    if (wanted.denominator != 0) {
        // Changes only the interval in the parameters just read, so the driver's other settings go
        // back as they were.
        parameters.parm.capture.timeperframe = {wanted.numerator, wanted.denominator};
        if (Xioctl(m_fd, VIDIOC_S_PARM, &parameters) < 0) return Failed("ioctl (VIDIOC_S_PARM)");
        // The driver may take a rate near the one asked for: what it streams at, asked again.
        parameters = {};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Xioctl(m_fd, VIDIOC_G_PARM, &parameters) < 0) return Failed("ioctl (VIDIOC_G_PARM)");
    }
    const v4l2_fract taken = parameters.parm.capture.timeperframe;
    m_current.interval = Interval(taken.numerator, taken.denominator);
    return VideoStatus::Success();
}

// Waits for one picture and lends it to `use`, which runs before this call returns. The data lies
// in the driver's mapped buffer, which is queued again right after, so `use` must copy whatever it
// wants to keep.
VideoStatus V4l2Capture::NextFrame(std::chrono::milliseconds timeout,
                                   const std::function<void(const VideoFrame&)>& use) {
    if (!m_streaming) return VideoStatus::Failure("the camera is not streaming", EINVAL);
    pollfd wait{m_fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(timeout.count()));
    if (ready < 0) return Failed("poll");
    if (ready == 0) return VideoStatus::Failure("no picture came in time", ETIMEDOUT);
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    // An unplugged camera wakes poll with POLLERR; the dequeue then says ENODEV.
    if (Xioctl(m_fd, VIDIOC_DQBUF, &buffer) < 0) {
        // Poll can report ready with no buffer to take; callers see this as the same timeout as
        // above.
        if (errno == EAGAIN) return VideoStatus::Failure("no picture came in time", ETIMEDOUT);
        return Failed("ioctl (VIDIOC_DQBUF)");
    }
    // A picture the driver marks as damaged is not passed on, yet its buffer is queued again and
    // the call succeeds. Success therefore does not prove that `use` ran.
    if (buffer.index < m_buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
        const Buffer& mapped = m_buffers[buffer.index];
        VideoFrame frame;
        frame.format = m_current;
        frame.bytesPerLine = m_bytesPerLine;
        frame.data = static_cast<const std::uint8_t*>(mapped.start);
        // Limited to the mapped length, so a driver's figure cannot lead a reader past the
        // mapping.
        frame.size = std::min<std::size_t>(buffer.bytesused, mapped.length);
        frame.sequence = buffer.sequence;
        use(frame);
    }
    // Without this the driver would run out of buffers after a few pictures and the stream would
    // stall.
    if (Xioctl(m_fd, VIDIOC_QBUF, &buffer) < 0) return Failed("ioctl (VIDIOC_QBUF)");
    return VideoStatus::Success();
}

// Also cleans up after a Start that failed halfway, so it handles buffers without a running
// stream. Calling it again does nothing.
void V4l2Capture::Stop() {
    if (m_fd < 0) return;
    if (m_streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        m_streaming = false;
    }
    // The order matters: streaming stops first, so the driver no longer fills the buffers, and
    // they are unmapped before they are released, as a driver may refuse to free buffers still
    // mapped.
    for (const Buffer& buffer : m_buffers) {
        if (buffer.start) ::munmap(buffer.start, buffer.length);
    }
    if (!m_buffers.empty()) {
        m_buffers.clear();
        v4l2_requestbuffers release{};
        // A count of zero asks the driver to free its buffers, which lets the format be set again
        // on the same open device.
        release.count = 0;
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Xioctl(m_fd, VIDIOC_REQBUFS, &release);
    }
}

void V4l2Capture::Close() {
    // Must run while the descriptor is still open, since Stop needs it to end the stream and
    // release the buffers.
    Stop();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_current = {};
}

}  // namespace kamvio
