// The standard video controls below the window: what listing and reading 40 controls adds to
// choosing a camera (the thread opens, lists, reads and subscribes; the GUI thread takes the
// list), what the window's part adds to show them, and how long a change by another program
// takes to reach the camera layer's signal.
#include <QCoreApplication>
#include <QSlider>

#include <memory>
#include <string>
#include <vector>

#include "app/video_controls_pane.h"
#include "bench/rig.h"
#include "cameras/camera_video_controls.h"
#include "platform/simulated_video_controls.h"

namespace kamvio {
namespace {

// 40 controls as a webcam has them: integers with a range and a step, in two classes, their
// ids from `first` on.
std::shared_ptr<SimulatedVideoDevice> FortyControls(std::uint32_t first = 0x900) {
    std::vector<SimulatedVideoControl> rows;
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint32_t id = (i < 20 ? kVideoClassUser : kVideoClassCamera) | (first + i);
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

// Choosing one of two cameras with 40 controls each (other ids, so that every choice builds
// the part's rows anew) until the shown part has the chosen camera's rows, laid out.
void BM_VideoControlsShown(benchmark::State& state) {
    const std::shared_ptr<SimulatedVideoDevice> devices[] = {FortyControls(0x900),
                                                             FortyControls(0x940)};
    CameraVideoControls layer([devices](const std::string& camera, VideoStatus& status) {
        status = VideoStatus::Success();
        return devices[camera == "b" ? 1 : 0]->Open("bench");
    });
    VideoControlsPane pane(layer);
    pane.resize(400, 600);
    pane.show();
    int choice = 0;
    for (auto _ : state) {
        const bool second = ++choice % 2 == 0;
        layer.Follow(second ? "b" : "a");
        pane.FollowSelection();
        const std::uint32_t last = kVideoClassCamera | ((second ? 0x940 : 0x900) + 39);
        while (!pane.Editor<QSlider>(last)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QCoreApplication::sendPostedEvents();  // the layout requests of the new rows
    }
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
    benchmark::RegisterBenchmark("VideoControls/part_shows_40", BM_VideoControlsShown)
        ->Iterations(smoke ? 2 : 100)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("VideoControls/event_to_signal", BM_VideoControlEvent)
        ->Iterations(smoke ? 2 : 2000)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace kamvio
