// Getting to a camera: reading its settings back until the panel shows them, discovering
// cameras among many HID interfaces, and building the window until it is shown.
#include <QComboBox>
#include <QCoreApplication>

#include <cstdint>

#include "bench/rig.h"
#include "link/reports.h"
#include "model/readback.h"
#include "startup/startup.h"

namespace kamvio {
namespace {

// Choosing a camera until the panel shows its state (every setting read back), on a
// camera taking 1 ms per transfer, next to the same reads made straight on the camera.
void BM_ReadBack(benchmark::State& state) {
    Rig rig(std::chrono::milliseconds(1));
    CameraManager& cameras = rig.dlg->Cameras();
    Clock::duration path{}, direct{};
    for (auto _ : state) {
        App()->longest = {};
        const auto start = Clock::now();
        cameras.ReadBack();
        while (cameras.IsPassRunning() || cameras.PendingCount() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const auto spent = Clock::now() - start;
        path += spent;
        state.SetIterationTime(Seconds(spent));
        state.counters["longest_gui_event_ms"] = Milliseconds(App()->longest);
        const HidHandle h = rig.bus->Open(rig.bus->PathOf(rig.k)).handle;
        const auto directStart = Clock::now();
        for (const SettingRegister& setting : SettingRegisters()) {
            std::uint8_t byte = 0;
            ReadTransfer(*rig.bus, h, setting.regAddr, {&byte, 1});
        }
        direct += Clock::now() - directStart;
        rig.bus->Close(h);
        rig.WaitIdle();
    }
    state.counters["ratio_to_camera_time"] = Seconds(path) / Seconds(direct);
    state.counters["settings"] = static_cast<double>(SettingRegisters().size());
}

// RefreshCameras over 200 HID interfaces of which 4 are cameras: an unchanged list, and one
// camera replugged before each refresh.
void BM_Discovery(benchmark::State& state) {
    const bool changed = state.range(0) != 0;
    auto bus = MakeSimulatedBus();
    for (int i = 0; i < 200; ++i) {
        const bool camera = i % 50 == 0;
        bus->Plug(camera ? 0x04B4 : 0x1000 + i, camera ? 0x00D0 : 0x0001);
    }
    NoBoxes boxes;
    const auto window = MakeMainWindow(bus, SimulatedSourceFactory(bus), boxes);
    CKamvioDlg& dlg = *window;
    const CameraManager& cameras = dlg.Cameras();
    QCoreApplication::processEvents();
    int selectionChanges = 0;  // a rebuild empties the list and selects again: two
    QObject::connect(dlg.CameraList(), &QComboBox::currentIndexChanged,
                     [&] { ++selectionChanges; });
    int extra = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            if (extra) bus->Unplug(extra);
            extra = bus->Plug(0x04B4, 0x01D0);
            state.ResumeTiming();
        }
        dlg.RefreshCameras();
        state.PauseTiming();
        while (cameras.IsPassRunning() || cameras.PendingCount() > 0) {
            QCoreApplication::processEvents();
        }
        state.ResumeTiming();
    }
    state.counters["interfaces"] = 200;
    state.counters["selection_changes_per_refresh"] =
        static_cast<double>(selectionChanges) / static_cast<double>(state.iterations());
}

// Building the main window and panel with one camera until the window is shown.
void BM_StartUp(benchmark::State& state) {
    auto bus = MakeSimulatedBus();
    bus->Plug(0x04B4, 0x00D0);
    NoBoxes boxes;
    for (auto _ : state) {
        const auto window = MakeMainWindow(bus, SimulatedSourceFactory(bus), boxes);
        CKamvioDlg& dlg = *window;
        dlg.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        dlg.hide();
        state.ResumeTiming();
    }
}

}  // namespace

void RegisterStartupBenchmarks(bool smoke) {
    benchmark::RegisterBenchmark("ReadBack", BM_ReadBack)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 20);
    benchmark::RegisterBenchmark("Discovery/unchanged", BM_Discovery)
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(smoke ? 0.001 : 1.0);
    // A replug per iteration is paused out of the timing, and the pauses around every
    // iteration made a minimum time run for minutes on a busy machine: a fixed count.
    benchmark::RegisterBenchmark("Discovery/changed", BM_Discovery)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(smoke ? 1 : 2000);
    benchmark::RegisterBenchmark("StartUp", BM_StartUp)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(smoke ? 0.001 : 1.0);
}

}  // namespace kamvio
