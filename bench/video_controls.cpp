// The standard video controls below the window: what listing and reading 40 controls adds to
// choosing a camera (the thread opens, lists, reads and subscribes; the GUI thread takes the
// list), and how long a change by another program takes to reach the camera layer's signal.
#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "bench/rig.h"
#include "cameras/camera_video_controls.h"
#include "platform/simulated_video_controls.h"

namespace kamvio {
namespace {

// 40 controls as a webcam has them: integers with a range and a step, in two classes.
std::shared_ptr<SimulatedVideoDevice> FortyControls() {
    std::vector<SimulatedVideoControl> rows;
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint32_t id = (i < 20 ? kVideoClassUser : kVideoClassCamera) | (0x900 + i);
        rows.push_back(
            {{id, "Control " + std::to_string(i), VideoControlKind::Integer, 0, 255, 1, 128, 0, {}},
             0,
             0});
    }
    return std::make_shared<SimulatedVideoDevice>(std::move(rows));
}

CameraVideoControls::Opener OpenerOf(std::shared_ptr<SimulatedVideoDevice> device) {
    return [device](const std::string&, VideoStatus& status) {
        status = VideoStatus::Success();
        return device->Open("bench");
    };
}

void WaitFor(const bool& done) {
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_VideoControlsListed(benchmark::State& state) {
    CameraVideoControls layer(OpenerOf(FortyControls()));
    bool listed = false;
    QObject::connect(&layer, &CameraVideoControls::ControlsListed,
                     [&](const VideoControlSet&, const VideoStatus&) { listed = true; });
    for (auto _ : state) {
        listed = false;
        layer.Follow("camera");
        WaitFor(listed);
    }
    state.counters["controls"] = static_cast<double>(layer.Controls().controls.size());
}

void BM_VideoControlEvent(benchmark::State& state) {
    auto device = FortyControls();
    CameraVideoControls layer(OpenerOf(device));
    bool listed = false;
    bool heard = false;
    QObject::connect(&layer, &CameraVideoControls::ControlsListed,
                     [&](const VideoControlSet&, const VideoStatus&) { listed = true; });
    QObject::connect(&layer, &CameraVideoControls::ControlChanged,
                     [&](const VideoControl&, std::uint32_t) { heard = true; });
    layer.Follow("camera");
    WaitFor(listed);
    auto other = device->Open("another program");
    std::int64_t value = 0;
    for (auto _ : state) {
        heard = false;
        other->Set(kVideoClassUser | 0x900, ++value % 256);
        WaitFor(heard);
    }
}

}  // namespace

void RegisterVideoControlBenchmarks(bool smoke) {
    benchmark::RegisterBenchmark("VideoControls/list_and_read_40", BM_VideoControlsListed)
        ->Iterations(smoke ? 2 : 200)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VideoControls/event_to_signal", BM_VideoControlEvent)
        ->Iterations(smoke ? 2 : 2000)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace kamvio
