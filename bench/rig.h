// What every benchmark shares: the main window (or the camera layer alone) on a simulated
// bus with one camera, the clock and the GUI thread's longest event, resident memory, and
// how small a smoke run makes each case. Each topic's file registers its own cases.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "app/kamvio_app.h"
#include "app/kamvio_dlg.h"
#include "cameras/camera_manager.h"
#include "panel/message_box.h"
#include "platform/simulated_bus.h"
#include "startup/startup.h"

namespace kamvio {

class CDlgCamControl;

using Clock = std::chrono::steady_clock;

// KAMVIO_BENCH_SMOKE=1 shrinks every case so that the test suite can run them all in
// seconds, only to keep them building and working.
bool Smoke();

double Seconds(Clock::duration d);
double Milliseconds(Clock::duration d);
long ResidentKilobytes();

// Times every event the GUI thread handles, to find the longest one.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override;
    Clock::duration longest{};
};

TimingApplication* App();

class NoBoxes : public MessageBoxService {
public:
    void Show(QWidget*, int, BoxIcon, const QString&) override {}
};

// The same write reports the path sends (register 0x76, as WriteRegister makes them),
// straight to camera `k` from this thread.
Clock::duration SendDirect(SimulatedBus& bus, int k, int n);

// The main window and its panel on a simulated bus with one camera taking `delay` per
// transfer, its first read-back done.
struct Rig {
    explicit Rig(std::chrono::microseconds delay = {});
    // Until the camera layer has nothing queued or under way, and what it reported is shown.
    void WaitIdle();

    std::shared_ptr<SimulatedBus> bus = MakeSimulatedBus();
    int k = 0;
    NoBoxes boxes;
    std::unique_ptr<CKamvioDlg> dlg;
    CDlgCamControl* panel = nullptr;
};

// The camera layer alone on the same bus, without a window: what the window adds to a write
// is the difference between the two.
struct LayerRig {
    explicit LayerRig(std::chrono::microseconds delay = {});
    void WaitIdle();

    QTemporaryDir folder;  // kept settings and names of the run's own
    std::shared_ptr<SimulatedBus> bus = MakeSimulatedBus();
    int k = 0;
    std::unique_ptr<CameraManager> cameras;
};

// Each topic's cases, registered with the sizes of a full run or of a smoke run.
void RegisterTransferBenchmarks(bool smoke);
void RegisterDragBenchmarks(bool smoke);
void RegisterPreviewBenchmarks(bool smoke);
void RegisterStartupBenchmarks(bool smoke);
void RegisterVideoControlBenchmarks(bool smoke);

}  // namespace kamvio
