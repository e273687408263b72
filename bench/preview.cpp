// The preview's work per frame: converting a camera's frame (YUYV, or MJPEG decoded),
// scaling it to a 480x360 pane on the preview's thread, and drawing it there on the GUI
// thread. Frames are the simulated camera's picture, so the JPEG holds real detail.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdint>
#include <vector>

#include "bench/rig.h"
#include "preview/frame_convert.h"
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
}

}  // namespace kamvio
