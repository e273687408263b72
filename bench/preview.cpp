// The preview's work per frame: converting a camera's frame (YUYV, or MJPEG decoded),
// scaling it to a 480x360 pane on the preview's thread, and drawing it there on the GUI
// thread; the same into a 640x360 pane the way before (our own loop or a full decode, then
// Qt's scaling) and with the preview's FrameConverter; and the preview's thread's share of a
// core while it streams. Frames are the simulated camera's picture, so the JPEG holds real
// detail.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/rig.h"
#include "preview/frame_convert.h"
#include "preview/frame_source.h"
#include "preview/preview_worker.h"
#include "preview/simulated_picture.h"
#include "startup/startup.h"

namespace kamvio {
namespace {

// A camera's MJPEG frame: baseline JPEG with the standard Huffman tables and 4:2:0 chroma,
// which is what Qt's JPEG writer (libjpeg underneath, its defaults) makes. Empty when Qt's
// JPEG plugin is missing.
std::vector<std::uint8_t> JpegFrame(const QImage& picture) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(picture)) return {};
    const QByteArray& bytes = buffer.data();
    return {bytes.begin(), bytes.end()};
}

// A YUYV frame of the same size: a luma ramp on grey chroma.
std::vector<std::uint8_t> YuyvFrame(int width, int height) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height * 2);
    for (std::size_t i = 0; i < frame.size(); i += 2) {
        frame[i] = static_cast<std::uint8_t>(16 + (i / 2) % 220);  // luma
        frame[i + 1] = 128;                                        // chroma
    }
    return frame;
}

void BM_PreviewFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool mjpeg = state.range(2) != 0;
    SimulatedBus bus{ControlTableStartRegisters()};
    const QImage picture =
        SimulatedPicture(bus.Registers(bus.Plug(0x04B4, 0x00D0)), width, height, 0);
    const std::vector<std::uint8_t> frame = mjpeg ? JpegFrame(picture) : YuyvFrame(width, height);
    if (frame.empty()) {
        state.SkipWithError("Qt's JPEG image plugin is missing");
        return;
    }
    const QSize pane(480, 360);
    QImage target(pane, QImage::Format_RGB32);
    Clock::duration convert{}, scale{}, draw{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const ConvertedFrame converted =
            mjpeg ? MjpegToImage(frame.data(), frame.size(), width, height)
                  : YuyvToImage(frame.data(), frame.size(), width, height, width * 2);
        const auto convertedAt = Clock::now();
        const QImage scaled =
            converted.image.scaled(pane, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const auto scaledAt = Clock::now();
        {
            QPainter painter(&target);
            painter.fillRect(target.rect(), Qt::black);
            painter.drawImage(QPoint(0, 0), scaled);
        }
        const auto drawnAt = Clock::now();
        convert += convertedAt - start;
        scale += scaledAt - convertedAt;
        draw += drawnAt - scaledAt;
        benchmark::DoNotOptimize(target.constBits());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["convert_ms"] = Milliseconds(convert) / n;
    state.counters["scale_ms"] = Milliseconds(scale) / n;
    state.counters["gui_draw_ms"] = Milliseconds(draw) / n;
}

double CpuSeconds(int who) {
    rusage usage{};
    if (getrusage(who, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time of the calling thread, and of the whole process.
double ThreadCpuSeconds() {
    return CpuSeconds(RUSAGE_THREAD);
}
double ProcessCpuSeconds() {
    return CpuSeconds(RUSAGE_SELF);
}

// One frame on the preview's thread, converted and scaled to a 640x360 pane: the way before
// (our own YUYV loop or a full JPEG decode, then Qt's smooth scaling) against the preview's
// FrameConverter (libyuv, JPEG decoded at a reduced scale), in the same run.
void BM_PreviewToPane(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool mjpeg = state.range(2) != 0;
    const bool converter = state.range(3) != 0;
    SimulatedBus bus{ControlTableStartRegisters()};
    const QImage picture =
        SimulatedPicture(bus.Registers(bus.Plug(0x04B4, 0x00D0)), width, height, 0);
    const std::vector<std::uint8_t> frame = mjpeg ? JpegFrame(picture) : YuyvFrame(width, height);
    if (frame.empty()) {
        state.SkipWithError("Qt's JPEG image plugin is missing");
        return;
    }
    const QSize pane(640, 360);
    const VideoFrame video{{mjpeg ? kFourccMjpeg : kFourccYuyv, width, height},
                           width * 2,
                           frame.data(),
                           frame.size(),
                           0};
    FrameConverter fast;
    // Qt's smooth scaling hands parts of a large picture to a thread pool: the process's CPU
    // time counts that work too, the thread's time ("CPU") does not.
    const double processBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        QImage shown;
        if (converter) {
            shown = fast.Convert(video, pane).image;
        } else {
            shown = ConvertFrame(video).image.scaled(
                FittedSize({width, height}, pane), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (shown.isNull()) {
            state.SkipWithError("the frame gave no picture");
            return;
        }
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.counters["process_cpu_ms"] =
        1000.0 * (ProcessCpuSeconds() - processBefore) / static_cast<double>(state.iterations());
}

// What a paced source saw of the thread it runs on (the preview's).
struct ThreadUse {
    std::mutex mutex;
    int frames = 0;
    double firstCpu = 0, lastCpu = 0;
    Clock::time_point firstAt, lastAt;
};

// A camera streaming YUYV at 30 frames a second, each frame converted the way before or by
// the preview's converter, as the V4L2 source does on the preview's thread.
class PacedYuyvSource : public FrameSource {
public:
    PacedYuyvSource(VideoFormat format, bool converter, std::shared_ptr<ThreadUse> use)
        : m_format(format),
          m_frame(YuyvFrame(format.width, format.height)),
          m_converter(converter),
          m_use(std::move(use)) {}
    std::string Name() const override { return "paced"; }
    VideoStatus Open() override { return VideoStatus::Success(); }
    std::vector<VideoFormat> Formats() override { return {m_format}; }
    VideoStatus Start(const VideoFormat&) override {
        m_next = Clock::now();
        return VideoStatus::Success();
    }
    VideoFormat Current() const override { return m_format; }
    VideoStatus NextPicture(std::chrono::milliseconds, QSize fit, QImage& picture,
                            QString&) override {
        std::this_thread::sleep_until(m_next);
        m_next += std::chrono::microseconds(33333);
        const VideoFrame video{m_format, m_format.width * 2, m_frame.data(), m_frame.size(), 0};
        if (m_converter) {
            picture = m_fast.Convert(video, fit).image;
        } else {
            picture =
                ConvertFrame(video).image.scaled(FittedSize({m_format.width, m_format.height}, fit),
                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        const double cpu = ThreadCpuSeconds();
        std::lock_guard lock(m_use->mutex);
        if (m_use->frames++ == 0) {
            m_use->firstCpu = cpu;
            m_use->firstAt = Clock::now();
        }
        m_use->lastCpu = cpu;
        m_use->lastAt = Clock::now();
        return VideoStatus::Success();
    }

private:
    VideoFormat m_format;
    std::vector<std::uint8_t> m_frame;
    bool m_converter;
    std::shared_ptr<ThreadUse> m_use;
    FrameConverter m_fast;
    Clock::time_point m_next;
};

// The preview's thread streaming 1280x720 YUYV at 30 frames a second into a 640x360 pane
// for 10 s: its share of one core, the way before and with the converter.
void BM_PreviewThreadCpu(benchmark::State& state) {
    const bool converter = state.range(0) != 0;
    const auto span = Smoke() ? std::chrono::milliseconds(200) : std::chrono::seconds(10);
    auto use = std::make_shared<ThreadUse>();
    const double processBefore = ProcessCpuSeconds();
    const auto startedAt = Clock::now();
    for (auto _ : state) {
        PreviewWorker worker(
            [&](const std::string&) {
                return std::make_unique<PacedYuyvSource>(VideoFormat{kFourccYuyv, 1280, 720},
                                                         converter, use);
            },
            {});
        worker.SetPictureSize(QSize(640, 360));
        worker.Show("camera");
        std::this_thread::sleep_for(span);
        worker.Hide();
    }
    // With the work Qt's scaling hands to its thread pool, and the start and end of streaming.
    state.counters["process_core_percent"] =
        100.0 * (ProcessCpuSeconds() - processBefore) / Seconds(Clock::now() - startedAt);
    std::lock_guard lock(use->mutex);
    const double wall = Seconds(use->lastAt - use->firstAt);
    state.counters["core_percent"] = wall > 0 ? 100.0 * (use->lastCpu - use->firstCpu) / wall : 0;
    state.counters["frames_per_s"] = wall > 0 ? (use->frames - 1) / wall : 0;
}

}  // namespace

void RegisterPreviewBenchmarks(bool smoke) {
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
        for (int mjpeg : {0, 1}) {
            benchmark::RegisterBenchmark(mjpeg ? "PreviewFrame/mjpeg" : "PreviewFrame/yuyv",
                                         BM_PreviewFrame)
                ->Args({width, height, mjpeg})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(smoke ? 0.001 : 1.0);
        }
    }
    const std::pair<int, int> toPane[] = {{640, 480}, {1920, 1080}};
    for (const auto& [width, height] : toPane) {
        for (int mjpeg : {0, 1}) {
            for (int converter : {0, 1}) {
                const std::string name = std::string("PreviewToPane640x360/") +
                                         (mjpeg ? "mjpeg/" : "yuyv/") +
                                         (converter ? "converter" : "reference");
                benchmark::RegisterBenchmark(name.c_str(), BM_PreviewToPane)
                    ->Args({width, height, mjpeg, converter})
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(smoke ? 0.001 : 1.0);
            }
        }
    }
    for (int converter : {0, 1}) {
        benchmark::RegisterBenchmark(converter ? "PreviewThreadCpu/1280x720/30fps/converter"
                                               : "PreviewThreadCpu/1280x720/30fps/reference",
                                     BM_PreviewThreadCpu)
            ->Arg(converter)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace kamvio
