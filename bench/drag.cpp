// A slider drag through the whole path: the GUI thread must stay responsive, the last write
// must be the final position and come soon after the drag ends, with and without the
// preview running.
#include <QAbstractSlider>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "bench/rig.h"
#include "model/control_tables.h"
#include "panel/dlg_cam_control.h"
#include "preview/preview_pane.h"

namespace kamvio {
namespace {

// One thumb-tracking notification per mouse move, events handled in between (and
// `betweenMoves` after each), then the time until every write has reached the camera.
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
        result.mostPending = std::max(result.mostPending, rig.dlg->Cameras().PendingCount());
        betweenMoves();
    }
    const int finalPosition = slider->sliderPosition();
    const auto dragEnd = Clock::now();
    rig.WaitIdle();
    result.drained = Clock::now() - dragEnd;
    result.lastWriteIsFinal = rig.bus->Register(rig.k, 0x06) == finalPosition ? 1 : 0;
    return result;
}

// Keeps this thread, and the threads it starts meanwhile (the transfer worker), on the core
// it runs on: as on a machine whose other cores are busy, the worker then runs only when the
// scheduler lets it, not at once when a request arrives.
class OneCore {
public:
    OneCore() {
        sched_getaffinity(0, sizeof m_before, &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~OneCore() { sched_setaffinity(0, sizeof m_before, &m_before); }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t m_before;
};

QAbstractSlider* RedSlider(Rig& rig) {
    auto* slider = static_cast<QAbstractSlider*>(rig.panel->Control(IDC_SLIDER_RED));
    slider->setEnabled(true);
    return slider;
}

// On a slow camera the writes of a drag merge; on a camera that keeps up (paced: each
// notification waits until the camera is done) every notification is written. With one
// core, the window and the worker share it.
void BM_DragResponsiveness(benchmark::State& state) {
    const int notifications = static_cast<int>(state.range(0));
    const auto delay = std::chrono::milliseconds(state.range(1));
    const bool paced = state.range(2) != 0;
    std::optional<OneCore> oneCore;
    if (state.range(3) != 0) oneCore.emplace();
    Rig rig(delay);
    QAbstractSlider* slider = RedSlider(rig);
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
        state.counters["longest_gui_event_ms"] = Milliseconds(App()->longest);
        state.counters["most_pending"] = static_cast<double>(drag.mostPending);
        state.counters["rss_growth_kb"] = static_cast<double>(ResidentKilobytes() - rssBefore);
        state.counters["drag_end_to_last_write_ms"] = Milliseconds(drag.drained);
        state.counters["writes_sent"] = written.load();
        state.counters["notifications"] = notifications;
        state.counters["last_write_is_final"] = drag.lastWriteIsFinal;
    }
}

// The drag on a 20 ms camera with the preview showing the simulated camera's picture at
// 30 frames/s (640x480), against the same drag without it in the same run.
void BM_DragWithPreview(benchmark::State& state) {
    const int notifications = static_cast<int>(state.range(0));
    const bool preview = state.range(1) != 0;
    Rig rig(std::chrono::milliseconds(20));
    rig.dlg->show();
    rig.dlg->PreviewButton()->setChecked(preview);
    QAbstractSlider* slider = RedSlider(rig);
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
        state.counters["longest_gui_event_ms"] = Milliseconds(App()->longest);
        state.counters["drag_end_to_last_write_ms"] = Milliseconds(drag.drained);
        state.counters["pictures_shown_per_s"] =
            static_cast<double>(pane->PicturesShown() - shownBefore) /
            Seconds(Clock::now() - start);
        state.counters["pictures_dropped"] = static_cast<double>(pane->PicturesDropped());
        state.counters["last_write_is_final"] = drag.lastWriteIsFinal;
    }
    rig.dlg->PreviewButton()->setChecked(false);
}

// The drag on a 20 ms camera whose settings are kept: each change that reached the camera is
// kept, and the kept file is written (and synced) once a second during the drag.
void BM_DragKeptCamera(benchmark::State& state) {
    const int notifications = static_cast<int>(state.range(0));
    Rig rig(std::chrono::milliseconds(20));
    QAbstractSlider* slider = RedSlider(rig);
    rig.dlg->Cameras().SetKept(true);
    rig.WaitIdle();
    QElapsedTimer kept;
    kept.start();
    while (!rig.dlg->RestoreBox()->isChecked() && kept.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    for (auto _ : state) {
        App()->longest = {};
        // A mouse moves about every 2 ms: the drag lasts about a second, and a kept write
        // falls into it.
        const DragResult drag = Drag(rig, slider, notifications, [] { QThread::usleep(2000); });
        state.SetIterationTime(Seconds(drag.drained));
        state.counters["longest_gui_event_ms"] = Milliseconds(App()->longest);
        state.counters["drag_end_to_last_write_ms"] = Milliseconds(drag.drained);
        state.counters["last_write_is_final"] = drag.lastWriteIsFinal;
    }
}

}  // namespace

void RegisterDragBenchmarks(bool smoke) {
    const int notifications = smoke ? 10 : 500;
    benchmark::RegisterBenchmark("DragResponsiveness", BM_DragResponsiveness)
        ->Args({notifications, smoke ? 1 : 20, 0, 0})
        ->Args({notifications, 0, 1, 0})
        ->Args({notifications, smoke ? 1 : 20, 0, 1})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("DragKeptCamera", BM_DragKeptCamera)
        ->Args({notifications})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    benchmark::RegisterBenchmark("DragWithPreview", BM_DragWithPreview)
        ->Args({notifications, 0})
        ->Args({notifications, 1})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
}

}  // namespace kamvio
