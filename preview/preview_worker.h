// The preview's own thread: it opens the chosen camera's picture source, streams from it,
// converts and scales each picture, and keeps only the newest one for the window. The
// window asks by calling Show, Retry and Hide (which return at once). What the thread has
// for it (changes of state, the newest picture) waits under a mutex until the window takes
// it; the window is told by a notice that carries nothing, at most one queued at a time, so
// pictures that come faster than the window takes them are dropped, never queued.
#pragma once

#include <QImage>
#include <QSize>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/worker_thread.h"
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

// What waits for the window: the changes of state in their order, and the newest picture
// (null when none came since the last take).
struct PreviewNews {
    std::vector<PreviewReport> reports;
    QImage picture;
    SnapshotFrame snapshot;  // the frame TakeSnapshot asked for; no bytes when none
};

// Pictures a second from the times they came, over about the last second: the arrivals of
// the last second and the one before them, so that a slow rate still spans a second.
// An arrival may stand for more than one frame: those the driver dropped before it, for want
// of a free buffer, were still made by the camera.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;
    void Add(Clock::time_point arrived, std::uint32_t frames = 1);
    void Clear() { m_arrivals.clear(); }
    // 0 until two pictures came, and once none came for two seconds before `now`.
    double PerSecond(Clock::time_point now) const;

private:
    struct Arrival {
        Clock::time_point at;
        std::uint32_t frames;
    };
    std::deque<Arrival> m_arrivals;
};

class PreviewWorker : public StoppableWorker {
public:
    // Called on the preview's thread when news waits and no notice is outstanding since the
    // last TakeNews; never once the worker is destroyed.
    using Notice = std::function<void()>;

    PreviewWorker(FrameSourceFactory factory, Notice notice);
    // Ends the thread; a source that hangs in the driver is left to end on its own after
    // a short wait, so that closing the window never waits for a camera.
    ~PreviewWorker();
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Show `camera` (its HID path; empty for none) in `format`, or a format of its choice
    // when the camera does not offer that one.
    void Show(const std::string& camera, const VideoFormat& format = {});
    void Retry();
    void Hide();
    // Pictures are scaled to fit this size, keeping their aspect.
    void SetPictureSize(QSize size);
    // The next picture's full-size frame, as it came, comes with the news. Asked for while
    // the picture streams; a change of camera, size or state drops the wish.
    void TakeSnapshot();
    // Everything that waits, once; the next news is noticed again.
    PreviewNews TakeNews();
    std::uint64_t PicturesDropped() const;
    std::uint64_t PicturesMade() const;
    // Pictures a second that the camera delivers now, measured on the preview's thread as
    // they arrive (whether or not the window draws them); 0 while none come.
    double MeasuredRate() const;

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> m_shared;
};

// The format the preview starts with: `wanted` when offered (at the fastest rate offered when
// `wanted` leaves the rate to the driver), else 640x480 or the largest below it, else the
// smallest, each at its fastest rate.
VideoFormat ChooseFormat(const std::vector<VideoFormat>& offered, const VideoFormat& wanted);

}  // namespace kamvio
