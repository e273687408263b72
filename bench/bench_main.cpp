// Benchmarks of the transfer path, responsiveness, discovery and start-up. Each figure
// is measured next to its reference in the same run and reported as a ratio.
//
// KAMVIO_BENCH_SMOKE=1 shrinks every case so that the test suite can run them all in
// seconds, only to keep them building and working.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include "app/kamvio_dlg.h"
#include "link/reports.h"
#include "model/readback.h"
#include "panel/dlg_cam_control.h"
#include "platform/simulated_bus.h"
#include "preview/frame_convert.h"
#include "preview/preview_pane.h"
#include "preview/simulated_picture.h"
#include "startup/startup.h"
#include "tests/jpeg_frames.h"

namespace kamvio {
namespace {

using Clock = std::chrono::steady_clock;

bool Smoke() {
    const char* smoke = std::getenv("KAMVIO_BENCH_SMOKE");
    return smoke && *smoke == '1';
}

// Times every event the GUI thread handles, to find the longest one.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
        const auto start = Clock::now();
        const bool handled = QApplication::notify(receiver, e);
        const auto spent = Clock::now() - start;
        if (depth == 0 && spent > longest) longest = spent;
        return handled;
    }
    int depth = 0;
    Clock::duration longest{};
};

TimingApplication* App() {
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

class NoBoxes : public MessageBoxService {
public:
    void Show(QWidget*, int, BoxIcon, const QString&) override {}
};

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

struct Rig {
    explicit Rig(std::chrono::microseconds delay = {}) {
        bus->SetTraceKept(false);
        k = bus->Plug(0x04B4, 0x00D0);
        bus->SetFaults(k, {.delay = delay});
        dlg = std::make_unique<CKamvioDlg>(bus, boxes);
        WaitIdle();
        panel = dlg->CamControl();
    }
    void WaitIdle() {
        for (int round = 0; round < 2; ++round) {
            while (dlg->IsPassRunning() || dlg->PendingCount() > 0) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            QCoreApplication::processEvents();
        }
    }
    // The same reports the path sends, straight to the camera from this thread.
    Clock::duration SendDirect(int n) {
        const HidHandle h = bus->Open(bus->PathOf(k)).handle;
        const auto start = Clock::now();
        ReportBuffer buf{};
        for (int i = 0; i < n; ++i) {
            const std::uint8_t byte = static_cast<std::uint8_t>(i % 65);
            BuildWriteReport(buf, 0x76, {&byte, 1});
            bus->SendOutputReport(h, buf.data(), buf.size());
        }
        const auto spent = Clock::now() - start;
        bus->Close(h);
        return spent;
    }

    std::shared_ptr<SimulatedBus> bus = MakeSimulatedBus();
    int k = 0;
    NoBoxes boxes;
    std::unique_ptr<CKamvioDlg> dlg;
    CDlgCamControl* panel = nullptr;
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Writes exactly as a slider notification makes them, end to end, against the same
// reports sent straight to the camera.
void RunWritePath(benchmark::State& state, std::chrono::microseconds delay) {
    const int n = static_cast<int>(state.range(0));
    Rig rig(delay);
    Clock::duration path{}, direct{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) rig.panel->WriteRegister("0x76", QString::number(i % 65));
        rig.WaitIdle();
        const auto spent = Clock::now() - start;
        path += spent;
        state.SetIterationTime(Seconds(spent));
        direct += rig.SendDirect(n);
    }
    const double writes = static_cast<double>(n) * static_cast<double>(state.iterations());
    state.counters["path_writes_per_s"] = writes / Seconds(path);
    state.counters["direct_writes_per_s"] = writes / Seconds(direct);
    state.counters["ratio"] = Seconds(direct) / Seconds(path);
    state.counters["own_cost_us_per_write"] = (Seconds(path) - Seconds(direct)) / writes * 1e6;
}

void BM_PipelineCost(benchmark::State& state) {
    RunWritePath(state, {});
}
void BM_CameraBoundThroughput(benchmark::State& state) {
    RunWritePath(state, std::chrono::milliseconds(1));
}

// A long session: 200,000 writes through the whole path. Resident memory is taken once
// the activity log holds its 10,000 lines and again at the end; the cost per write is
// compared between the first and the last tenth of the run.
void BM_LongSession(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    constexpr int kChunk = 1000;
    Rig rig;
    for (auto _ : state) {
        long rssAfterFullLog = 0;
        Clock::duration first{}, last{};
        const auto start = Clock::now();
        for (int done = 0; done < total; done += kChunk) {
            const auto chunkStart = Clock::now();
            for (int i = 0; i < kChunk; ++i) {
                rig.panel->WriteRegister("0x76", QString::number(i % 65));
            }
            rig.WaitIdle();
            const auto spent = Clock::now() - chunkStart;
            if (done < total / 10) first += spent;
            if (done >= total - total / 10) last += spent;
            // Two lines per write: the log is full after 5,000 writes.
            if (done + kChunk == std::max(5000, kChunk)) {
                (void)rig.dlg->LogText();
                rssAfterFullLog = ResidentKilobytes();
            }
        }
        (void)rig.dlg->LogText();  // reading the log back is part of the session
        state.SetIterationTime(Seconds(Clock::now() - start));
        const double tenth = std::max(1, total / 10);
        state.counters["rss_growth_after_full_log_kb"] =
            static_cast<double>(ResidentKilobytes() - rssAfterFullLog);
        state.counters["first_tenth_us_per_write"] = Seconds(first) / tenth * 1e6;
        state.counters["last_tenth_us_per_write"] = Seconds(last) / tenth * 1e6;
    }
}

// A slider drag: one thumb-tracking notification per mouse move, events handled in between
// (and `betweenMoves` after each), then the time until every write has reached the camera.
struct DragResult {
    Clock::duration drained{};
    std::size_t mostPending = 0;
    int lastWriteIsFinal = 0;
};

DragResult Drag(Rig& rig, QAbstractSlider* slider, int notifications,
                const std::function<void()>& betweenMoves) {
    DragResult result;
    for (int i = 0; i < notifications; ++i) {
        slider->setSliderPosition(i % 256);
        QCoreApplication::processEvents();
        result.mostPending = std::max(result.mostPending, rig.dlg->PendingCount());
        betweenMoves();
    }
    const int finalPosition = slider->sliderPosition();
    const auto dragEnd = Clock::now();
    rig.WaitIdle();
    result.drained = Clock::now() - dragEnd;
    result.lastWriteIsFinal = rig.bus->Register(rig.k, 0x06) == finalPosition ? 1 : 0;
    return result;
}

// A slider drag: the GUI thread must stay responsive, the last write must be the final
// position and come soon after the drag ends; on a camera that keeps up (paced), every
// notification is written.
void BM_DragResponsiveness(benchmark::State& state) {
    const int notifications = static_cast<int>(state.range(0));
    const auto delay = std::chrono::milliseconds(state.range(1));
    // Paced: each notification waits until the camera is done, as for a camera that keeps up.
    const bool paced = state.range(2) != 0;
    Rig rig(delay);
    auto* slider = static_cast<QAbstractSlider*>(rig.panel->Control(IDC_SLIDER_RED));
    slider->setEnabled(true);
    std::atomic<int> written{0};
    rig.bus->SetTraceSink([&](const std::string&) { ++written; });
    for (auto _ : state) {
        written = 0;
        App()->longest = {};
        const long rssBefore = ResidentKilobytes();
        const DragResult drag = Drag(rig, slider, notifications, [&] {
            if (paced) rig.WaitIdle();
        });
        state.SetIterationTime(Seconds(drag.drained));
        state.counters["longest_gui_event_ms"] =
            std::chrono::duration<double, std::milli>(App()->longest).count();
        state.counters["most_pending"] = static_cast<double>(drag.mostPending);
        state.counters["rss_growth_kb"] = static_cast<double>(ResidentKilobytes() - rssBefore);
        state.counters["drag_end_to_last_write_ms"] = Seconds(drag.drained) * 1e3;
        state.counters["writes_sent"] = written.load();
        state.counters["notifications"] = notifications;
        state.counters["last_write_is_final"] = drag.lastWriteIsFinal;
    }
}

// The preview's work per frame: converting a camera's frame (YUYV, or MJPEG decoded),
// scaling it to a 480x360 pane on the preview's thread, and drawing it there on the GUI
// thread. Frames are the simulated camera's picture, so the JPEG holds real detail.
void BM_PreviewFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool mjpeg = state.range(2) != 0;
    SimulatedBus bus{ControlTableStartRegisters()};
    const QImage picture =
        SimulatedPicture(bus.Registers(bus.Plug(0x04B4, 0x00D0)), width, height, 0);
    std::vector<std::uint8_t> frame;
    if (mjpeg) {
        frame = test::EncodeJpeg(picture, 85);
    } else {
        frame.resize(static_cast<std::size_t>(width) * height * 2);
        for (std::size_t i = 0; i < frame.size(); i += 2) {
            frame[i] = static_cast<std::uint8_t>(16 + (i / 2) % 220);  // luma
            frame[i + 1] = 128;                                        // chroma
        }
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
    state.counters["convert_ms"] = Seconds(convert) / n * 1e3;
    state.counters["scale_ms"] = Seconds(scale) / n * 1e3;
    state.counters["gui_draw_ms"] = Seconds(draw) / n * 1e3;
}

// The 500-notification drag on a 20 ms camera with the preview showing the simulated
// camera's picture at 30 frames/s (640x480), against the same drag without it in the same
// run: the longest GUI event, and how soon the last write follows the drag.
void BM_DragWithPreview(benchmark::State& state) {
    const int notifications = static_cast<int>(state.range(0));
    const bool preview = state.range(1) != 0;
    Rig rig(std::chrono::milliseconds(20));
    rig.dlg->show();
    rig.dlg->PreviewButton()->setChecked(preview);
    auto* slider = static_cast<QAbstractSlider*>(rig.panel->Control(IDC_SLIDER_RED));
    slider->setEnabled(true);
    PreviewPane* pane = rig.dlg->Preview();
    // The preview runs before the drag starts.
    QElapsedTimer warmUp;
    warmUp.start();
    while (preview && pane->PicturesShown() < 5 && warmUp.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    for (auto _ : state) {
        App()->longest = {};
        const std::uint64_t shownBefore = pane->PicturesShown();
        const auto start = Clock::now();
        // A mouse moves about every 2 ms: the drag lasts about a second.
        const DragResult drag = Drag(rig, slider, notifications, [] { QThread::usleep(2000); });
        state.SetIterationTime(Seconds(drag.drained));
        state.counters["longest_gui_event_ms"] =
            std::chrono::duration<double, std::milli>(App()->longest).count();
        state.counters["drag_end_to_last_write_ms"] = Seconds(drag.drained) * 1e3;
        state.counters["pictures_shown_per_s"] =
            static_cast<double>(pane->PicturesShown() - shownBefore) /
            Seconds(Clock::now() - start);
        state.counters["pictures_dropped"] = static_cast<double>(pane->PicturesDropped());
        state.counters["last_write_is_final"] = drag.lastWriteIsFinal;
    }
    rig.dlg->PreviewButton()->setChecked(false);
}

// Choosing a camera until the panel shows its state (every setting read back), on a
// camera taking 1 ms per transfer, next to the same reads made straight on the camera.
void BM_ReadBack(benchmark::State& state) {
    Rig rig(std::chrono::milliseconds(1));
    Clock::duration path{}, direct{};
    for (auto _ : state) {
        App()->longest = {};
        const auto start = Clock::now();
        rig.dlg->ReadBackSettings();
        while (rig.dlg->IsPassRunning() || rig.dlg->PendingCount() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const auto spent = Clock::now() - start;
        path += spent;
        state.SetIterationTime(Seconds(spent));
        state.counters["longest_gui_event_ms"] =
            std::chrono::duration<double, std::milli>(App()->longest).count();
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

// RefreshCameras over many HID interfaces: an unchanged list and a changed one.
void BM_Discovery(benchmark::State& state) {
    const bool changed = state.range(0) != 0;
    auto bus = MakeSimulatedBus();
    for (int i = 0; i < 200; ++i) {
        const bool camera = i % 50 == 0;
        bus->Plug(camera ? 0x04B4 : 0x1000 + i, camera ? 0x00D0 : 0x0001);
    }
    NoBoxes boxes;
    CKamvioDlg dlg(bus, boxes);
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
        while (dlg.IsPassRunning() || dlg.PendingCount() > 0) QCoreApplication::processEvents();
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
        CKamvioDlg dlg(bus, boxes);
        dlg.show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        dlg.hide();
        state.ResumeTiming();
    }
}

}  // namespace
}  // namespace kamvio

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kamvio::TimingApplication app(argc, argv);
    // What the window remembers (its size, the preview) goes to a folder of the run's own.
    const QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    using namespace kamvio;
    const bool smoke = Smoke();
    const int writes = smoke ? 20 : 1000;
    benchmark::RegisterBenchmark("PipelineCost", BM_PipelineCost)
        ->Arg(writes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(smoke ? 0.001 : 2.0);
    benchmark::RegisterBenchmark("CameraBoundThroughput", BM_CameraBoundThroughput)
        ->Arg(smoke ? 5 : 500)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::RegisterBenchmark("LongSession", BM_LongSession)
        ->Arg(smoke ? 10000 : 200000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("DragResponsiveness", BM_DragResponsiveness)
        ->Args({smoke ? 10 : 500, smoke ? 1 : 20, 0})
        ->Args({smoke ? 10 : 500, 0, 1})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
        for (int mjpeg : {0, 1}) {
            benchmark::RegisterBenchmark(mjpeg ? "PreviewFrame/mjpeg" : "PreviewFrame/yuyv",
                                         BM_PreviewFrame)
                ->Args({width, height, mjpeg})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(smoke ? 0.001 : 1.0);
        }
    }
    benchmark::RegisterBenchmark("DragWithPreview", BM_DragWithPreview)
        ->Args({smoke ? 10 : 500, 0})
        ->Args({smoke ? 10 : 500, 1})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::RegisterBenchmark("ReadBack", BM_ReadBack)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 20);
    benchmark::RegisterBenchmark("Discovery/unchanged", BM_Discovery)
        ->Arg(0)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(smoke ? 0.001 : 1.0);
    // A replug per iteration is paused out of the timing; a fixed count keeps the case short.
    benchmark::RegisterBenchmark("Discovery/changed", BM_Discovery)
        ->Arg(1)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(smoke ? 1 : 2000);
    benchmark::RegisterBenchmark("StartUp", BM_StartUp)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(smoke ? 0.001 : 1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
