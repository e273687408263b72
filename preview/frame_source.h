// Where the preview's pictures come from: a camera's V4L2 node, or the simulated camera's
// drawn picture. A source lives on the preview's thread and is used by it alone.
#pragma once

#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/v4l2_capture.h"
#include "preview/snapshot.h"

namespace kamvio {

class SimulatedBus;

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // What it shows, for people: "/dev/video2", or "simulated picture" in their language.
    virtual std::string Name() const = 0;
    virtual VideoStatus Open() = 0;
    virtual std::vector<VideoFormat> Formats() = 0;
    virtual VideoStatus Start(const VideoFormat& format) = 0;
    virtual VideoFormat Current() const = 0;
    // Waits up to `timeout` for the next picture (ETIMEDOUT when none came), made no larger
    // than `fit` (FittedSize). A frame that does not convert is not a failure of the stream:
    // `picture` stays null and `why` says why.
    virtual VideoStatus NextPicture(std::chrono::milliseconds timeout, QSize fit, QImage& picture,
                                    QString& why) = 0;
    // How many frames the camera made up to the last picture since the one before: 1, more
    // where the driver dropped frames for want of a free buffer, 0 for a buffer that held no
    // frame (the driver flagged an error).
    virtual std::uint32_t FramesCame() const { return 1; }
    // Keeps the frame of the next picture that converts, at full size and as it came, for a
    // snapshot. Only then is a frame copied: the pictures in between cost nothing more.
    virtual void KeepNextFrame() {}
    // The frame kept since KeepNextFrame, once; no bytes while none came.
    virtual SnapshotFrame TakeKeptFrame() { return {}; }
};

// The frames a camera made from the frame numbered `previous` (none: the stream's first) to
// the one numbered `sequence`, by the driver's count, which goes on over dropped frames. A
// count that goes back or leaps (a restarted stream, a driver without one) counts as one.
std::uint32_t FramesBetween(std::optional<std::uint32_t> previous, std::uint32_t sequence);

// The source for a camera (its path on the HID bus), or null when it has no picture.
using FrameSourceFactory = std::function<std::unique_ptr<FrameSource>(const std::string& camera)>;

// A camera's video node through V4L2.
std::unique_ptr<FrameSource> MakeV4l2Source(const std::string& node);
// The simulated camera's picture, following its registers: three sizes, each at 30 or 15
// frames a second.
std::unique_ptr<FrameSource> MakeSimulatedSource(std::shared_ptr<SimulatedBus> bus, int k);

// The factories of the two buses: the video node of the camera's USB device, or the
// simulated picture of the simulated camera at that path.
FrameSourceFactory V4l2SourceFactory();
FrameSourceFactory SimulatedSourceFactory(std::shared_ptr<SimulatedBus> bus);

}  // namespace kamvio
