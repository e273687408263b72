/*
 * Sets up and runs the benchmark program, and gives the benchmarks their time and memory readings
 * and two fixtures around one simulated camera. Both fixtures plug the camera first, build on that
 * bus, then wait until the camera manager has no pass running and nothing pending, so measuring
 * starts from an idle state. That wait runs the Qt event loop, so the application object must
 * already exist.
 */
#include "bench/rig.h"

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <string>

#include "link/reports.h"

namespace kamvio {

// Looks at the first character only: "1" and "10" both count, unset or empty does not.
bool Smoke() {
    const char* smoke = std::getenv("KAMVIO_BENCH_SMOKE");
    return smoke && *smoke == '1';
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Gives 0 when the entry cannot be found.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        // Drops the rest of the line, so that the next read starts at a key.
        status.ignore(4096, '\n');
    }
    return 0;
}

// Events sent from inside a handler nest here, so their time also counts towards the outer event.
// The maximum only grows until a benchmark resets it.
bool TimingApplication::notify(QObject* receiver, QEvent* e) {
    const auto start = Clock::now();
    const bool handled = QApplication::notify(receiver, e);
    const auto spent = Clock::now() - start;
    if (spent > longest) longest = spent;
    return handled;
}

TimingApplication* App() {
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

Clock::duration SendDirect(SimulatedBus& bus, int k, int n) {
    const HidHandle h = bus.Open(bus.PathOf(k)).handle;
    const auto start = Clock::now();
    ReportBuffer buf{};
    for (int i = 0; i < n; ++i) {
        // Cycles through 0 to 64: i = 64 gives 64, i = 65 gives 0 again.
        const auto byte = static_cast<std::uint8_t>(i % 65);
        BuildWriteReport(buf, 0x76, {&byte, 1});
        bus.SendOutputReport(h, buf.data(), buf.size());
    }
    const auto spent = Clock::now() - start;
    bus.Close(h);
    return spent;
}

namespace {

// Plugs the one camera, taking `delay` per transfer. The bus keeps no trace, so that a long
// session measures the program's memory, not the simulation's.
int PlugCamera(SimulatedBus& bus, std::chrono::microseconds delay) {
    bus.SetTraceKept(false);
    const int k = bus.Plug(0x04B4, 0x00D0);
    bus.SetFaults(k, {.delay = delay});
    return k;
}

void WaitForQuiet(const CameraManager& cameras) {
    // Twice: the last report may post more work (a log line's flush, a kept write).
    for (int round = 0; round < 2; ++round) {
        while (cameras.IsPassRunning() || cameras.PendingCount() > 0) {
            // Sleeps until an event arrives instead of spinning, which would take CPU time from
            // the worker.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
    }
}

}  // namespace

// The initialiser of k uses bus, so bus must be declared before k in the class.
Rig::Rig(std::chrono::microseconds delay) : k(PlugCamera(*bus, delay)) {
    dlg = MakeMainWindow(bus, SimulatedSourceFactory(bus), boxes);
    WaitIdle();
    panel = dlg->CamControl();
}

void Rig::WaitIdle() {
    WaitForQuiet(dlg->Cameras());
}

LayerRig::LayerRig(std::chrono::microseconds delay) : k(PlugCamera(*bus, delay)) {
    cameras = std::make_unique<CameraManager>(bus, CameraManager::Options{},
                                              KeptSettings(folder.path().toStdString() + "/kept"),
                                              CameraNames(folder.path().toStdString()));
    cameras->Refresh();
    WaitIdle();
}

void LayerRig::WaitIdle() {
    WaitForQuiet(*cameras);
}

}  // namespace kamvio

int main(int argc, char** argv) {
    // Must precede the application object, which reads it; the 0 keeps a platform already set in
    // the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kamvio::TimingApplication app(argc, argv);
    // What the window remembers (its size, the preview) goes to a folder of the run's own.
    const QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    const bool smoke = kamvio::Smoke();
    kamvio::RegisterTransferBenchmarks(smoke);
    kamvio::RegisterDragBenchmarks(smoke);
    kamvio::RegisterPreviewBenchmarks(smoke);
    kamvio::RegisterStartupBenchmarks(smoke);
    kamvio::RegisterVideoControlBenchmarks(smoke);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
