/*
 * Gives the preview its pictures one call at a time, from a V4L2 capture or from drawn pictures
 * paced by a clock. A factory turns a camera's path into a source, or into null when it has none.
 * The source is then opened, started in a format and asked for pictures in a loop. Each picture
 * passes through the source's own FrameConverter, which shrinks it to the pane. A snapshot is a
 * wish set beforehand: the next picture that meets it leaves a full-size copy, which is collected
 * afterwards.
 */
#include "preview/frame_source.h"

#include <QCoreApplication>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "preview/frame_convert.h"
#include "preview/simulated_picture.h"

namespace kamvio {

namespace {

// More dropped frames than this between two pictures is no count a camera makes: two seconds
// of frames at the fastest rate a camera offers.
constexpr std::uint32_t kMostFramesBetween = 2 * 240;

// The work happens in the callback given to NextFrame, while the driver's buffer is still on loan.
// The returned status speaks for the stream alone; a frame that does not convert shows only in
// `picture` and `why`.
class V4l2Source : public FrameSource {
public:
    explicit V4l2Source(std::string node) : m_node(std::move(node)) {}

    std::string Name() const override { return m_node; }
    VideoStatus Open() override { return m_capture.Open(m_node); }
    std::vector<VideoFormat> Formats() override { return m_capture.Formats(); }
    VideoStatus Start(const VideoFormat& format) override {
        // A new stream numbers its frames afresh, so a difference to the old stream's last number
        // would mean nothing. With no number held, the first frame counts as 1.
        m_sequence.reset();
        return m_capture.Start(format);
    }
    VideoFormat Current() const override { return m_capture.Current(); }
    std::uint32_t FramesCame() const override { return m_came; }

    VideoStatus NextPicture(std::chrono::milliseconds timeout, QSize fit, QImage& picture,
                            QString& why) override {
        // Cleared before the wait, so a call that brings no frame leaves 0 and not the count of
        // the picture before.
        m_came = 0;
        return m_capture.NextFrame(timeout, [&](const VideoFrame& frame) {
            // Counted before m_sequence is overwritten below: after frame 10, frame 13 gives 3,
            // two of them dropped.
            m_came = FramesBetween(m_sequence, frame.sequence);
            m_sequence = frame.sequence;
            ConvertedFrame converted = m_converter.Convert(frame, fit);
            picture = std::move(converted.image);
            why = std::move(converted.error);
            // The driver takes its buffer back after this call: the frame is copied now.
            if (m_keep && !picture.isNull()) {
                m_kept = CopyFrame(frame);
                // Cleared only once a frame has converted, so a damaged frame leaves the wish
                // standing for the next one.
                m_keep = false;
            }
        });
    }
    void KeepNextFrame() override { m_keep = true; }
    // The exchange leaves an empty frame behind, so a second call does not hand out the same
    // snapshot again.
    SnapshotFrame TakeKeptFrame() override { return std::exchange(m_kept, {}); }

private:
    std::string m_node;
    V4l2Capture m_capture;
    FrameConverter m_converter;
    bool m_keep = false;
    SnapshotFrame m_kept;
    std::optional<std::uint32_t> m_sequence;  // the driver's number of the last frame
    std::uint32_t m_came = 0;
};

// Keeps a stream's pace with m_next, the time the next picture is due. FramesCame stays the base
// class's 1, as periods skipped by a busy thread are not made up.
class SimulatedSource : public FrameSource {
public:
    SimulatedSource(std::shared_ptr<SimulatedBus> bus, int k) : m_bus(std::move(bus)), m_k(k) {}

    std::string Name() const override {
        return QCoreApplication::translate("PreviewPane", "simulated picture").toStdString();
    }
    VideoStatus Open() override { return Present(); }
    std::vector<VideoFormat> Formats() override {
        std::vector<VideoFormat> formats;
        for (const QSize size : {QSize(1280, 720), QSize(640, 480), QSize(320, 240)}) {
            for (const FrameInterval interval : kIntervals) {
                formats.push_back({kFourccYuyv, size.width(), size.height(), interval});
            }
        }
        return formats;
    }
    VideoStatus Start(const VideoFormat& format) override {
        // As a camera does: the rate of its choice when none is asked for.
        m_current = format;
        // An interval must be set before the next line, which divides by the rate.
        if (m_current.interval == FrameInterval{}) m_current.interval = kIntervals[0];
        // At 30 frames a second this is about 33.3 ms, in the clock's own ticks.
        m_frameTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / FramesPerSecond(m_current.interval)));
        m_next = std::chrono::steady_clock::now();
        return Present();
    }
    VideoFormat Current() const override { return m_current; }

    VideoStatus NextPicture(std::chrono::milliseconds timeout, QSize fit, QImage& picture,
                            QString&) override {
        const auto now = std::chrono::steady_clock::now();
        // m_next stays as it is on a timeout, so the wait goes on in the next call. With a picture
        // due in 60 ms and a timeout of 20 ms, two calls time out and the third delivers.
        if (m_next > now + timeout) {
            std::this_thread::sleep_for(timeout);
            return VideoStatus::Failure("no picture came in time", ETIMEDOUT);
        }
        std::this_thread::sleep_until(m_next);
        // At the stream's rate, without catching up on frames missed while the thread was busy.
        m_next = std::max(m_next + m_frameTime, std::chrono::steady_clock::now());
        // Asked after the sleep, so a camera unplugged during the wait is noticed before a picture
        // is drawn.
        if (VideoStatus present = Present(); !present) return present;
        VideoAdjust video;
        if (const auto controls = m_bus->VideoDevice(m_k)) {
            video = {static_cast<int>(controls->Value(kSimBrightness)),
                     static_cast<int>(controls->Value(kSimContrast))};
        }
        const QImage full = SimulatedPicture(m_bus->Registers(m_k), m_current.width,
                                             m_current.height, m_frame++, video);
        // Copied from the full picture before Fit shrinks it, and labelled with the layout of the
        // drawn pixels, not the YUYV that Formats offers.
        if (m_keep) {
            const auto* bits = full.constBits();
            m_kept = {{kFourccXrgb, full.width(), full.height()},
                      static_cast<int>(full.bytesPerLine()),
                      {bits, bits + full.sizeInBytes()}};
            m_keep = false;
        }
        picture = m_converter.Fit(full, fit);
        return VideoStatus::Success();
    }
    void KeepNextFrame() override { m_keep = true; }
    SnapshotFrame TakeKeptFrame() override { return std::exchange(m_kept, {}); }

private:
    static constexpr FrameInterval kIntervals[] = {{1, 30}, {1, 15}};

    VideoStatus Present() const {
        if (m_bus->IsPlugged(m_k)) return VideoStatus::Success();
        return VideoStatus::Failure("the camera is gone", ENODEV);
    }

    std::shared_ptr<SimulatedBus> m_bus;
    int m_k;
    VideoFormat m_current;
    std::uint32_t m_frame = 0;
    std::chrono::steady_clock::duration m_frameTime{};
    std::chrono::steady_clock::time_point m_next;
    FrameConverter m_converter;
    bool m_keep = false;
    SnapshotFrame m_kept;
};

}  // namespace

std::uint32_t FramesBetween(std::optional<std::uint32_t> previous, std::uint32_t sequence) {
    if (!previous) return 1;
    const std::uint32_t frames = sequence - *previous;  // modulo 2^32: a count that wrapped
    // The limit itself still counts: 480 gives 480, 481 gives 1. A step back from 10 to 9 wraps to
    // 4294967295 and so gives 1, as does a repeated number.
    return frames == 0 || frames > kMostFramesBetween ? 1 : frames;
}

std::unique_ptr<FrameSource> MakeV4l2Source(const std::string& node) {
    return std::make_unique<V4l2Source>(node);
}

std::unique_ptr<FrameSource> MakeSimulatedSource(std::shared_ptr<SimulatedBus> bus, int k) {
    return std::make_unique<SimulatedSource>(std::move(bus), k);
}

// The node is looked up at each call, not when the factory is made, so a later call can find
// another node for the same camera.
FrameSourceFactory V4l2SourceFactory() {
    return [](const std::string& camera) -> std::unique_ptr<FrameSource> {
        const std::string node = VideoCaptureNode(camera);
        if (node.empty()) return nullptr;
        return MakeV4l2Source(node);
    };
}

// The factory holds a share of the bus and gives each source its own, so the bus outlives them
// all. Number 0 means that no simulated camera has that path.
FrameSourceFactory SimulatedSourceFactory(std::shared_ptr<SimulatedBus> bus) {
    return [bus = std::move(bus)](const std::string& camera) -> std::unique_ptr<FrameSource> {
        const int k = bus->NumberOf(camera);
        if (k == 0) return nullptr;
        return MakeSimulatedSource(bus, k);
    };
}

}  // namespace kamvio
