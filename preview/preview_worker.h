// The preview's own thread: it opens the chosen camera's picture source, streams from it,
// converts and scales each picture, and keeps only the newest one for the window. The
// window asks by calling Show, Retry and Hide (which return at once) and takes pictures
// when told that one waits; pictures that come faster than the window takes them are
// dropped, so the window never has more than one notice queued.
#pragma once

#include <QImage>
#include <QSize>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "preview/frame_source.h"

namespace kamvio {

enum class PreviewState {
    Off,        // hidden
    NoCamera,   // no camera is selected
    Starting,   // opening the camera's picture
    Streaming,  // pictures come
    NoVideo,    // the camera has no picture to show
    Busy,       // another program streams the camera (EBUSY)
    Gone,       // the camera went away
    Failed,     // anything else, with its reason
};

struct PreviewReport {
    PreviewState state = PreviewState::Off;
    std::string camera;  // the camera it is about
    std::string source;  // where the picture comes from ("/dev/video0")
    std::vector<VideoFormat> formats;
    VideoFormat current;
    std::string reason;  // Busy, Gone, Failed: the call that failed and why
    int error = 0;
};

class PreviewWorker {
public:
    // Both are called on the preview's thread: `report` for each change of state, `picture`
    // when a picture waits and none waited before. Neither is called once the worker is
    // destroyed.
    using ReportSink = std::function<void(PreviewReport)>;
    using PictureSink = std::function<void()>;

    PreviewWorker(FrameSourceFactory factory, ReportSink report, PictureSink picture);
    // Ends the thread; a source that hangs in the driver is left to end on its own after
    // a short wait, so that closing the window never waits for a camera.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Show `camera` (its HID path; empty for none) in `format`, or a format of its choice
    // when the camera does not offer that one.
    void Show(const std::string& camera, const VideoFormat& format = {});
    void Retry();
    void Hide();
    // Pictures are scaled to fit this size, keeping their aspect.
    void SetPictureSize(QSize size);
    // The newest picture, once; null when none came since the last time.
    QImage TakePicture();
    std::uint64_t PicturesDropped() const;
    std::uint64_t PicturesMade() const;

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> m_shared;
};

// The format the preview starts with: `wanted` when offered, else 640x480 or the largest
// below it, else the smallest.
VideoFormat ChooseFormat(const std::vector<VideoFormat>& offered, const VideoFormat& wanted);

}  // namespace kamvio
