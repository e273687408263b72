// The transfer path: what one write costs from the panel to the camera, how close a slow
// camera comes to its own pace through the whole path, and a long session's memory and cost.
#include <QString>

#include <algorithm>
#include <vector>

#include "bench/rig.h"
#include "panel/dlg_cam_control.h"

namespace kamvio {
namespace {

// `n` writes a run made by `write(i)` through `rig`, timed until the rig is idle, against the
// same number of reports sent straight to its camera.
template <typename AnyRig, typename Write>
void MeasureWrites(benchmark::State& state, AnyRig& rig, Write write) {
    const int n = static_cast<int>(state.range(0));
    Clock::duration path{}, direct{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) write(i);
        rig.WaitIdle();
        const auto spent = Clock::now() - start;
        path += spent;
        state.SetIterationTime(Seconds(spent));
        direct += SendDirect(*rig.bus, rig.k, n);
    }
    const double writes = static_cast<double>(n) * static_cast<double>(state.iterations());
    state.counters["path_writes_per_s"] = writes / Seconds(path);
    state.counters["direct_writes_per_s"] = writes / Seconds(direct);
    state.counters["ratio"] = Seconds(direct) / Seconds(path);
    state.counters["own_cost_us_per_write"] = (Seconds(path) - Seconds(direct)) / writes * 1e6;
}

// Writes exactly as a slider notification makes them, end to end.
void RunWritePath(benchmark::State& state, std::chrono::microseconds delay) {
    Rig rig(delay);
    MeasureWrites(state, rig,
                  [&](int i) { rig.panel->WriteRegister("0x76", QString::number(i % 65)); });
}

void BM_PipelineCost(benchmark::State& state) {
    RunWritePath(state, {});
}
void BM_CameraBoundThroughput(benchmark::State& state) {
    RunWritePath(state, std::chrono::milliseconds(1));
}

// The same writes handed straight to the camera layer, without the window and its panel.
void BM_LayerPipelineCost(benchmark::State& state) {
    LayerRig rig;
    MeasureWrites(state, rig,
                  [&](int i) { rig.cameras->Write(0x76, {static_cast<std::uint8_t>(i % 65)}, 0); });
}

// A long session: writes through the whole path in chunks of 1000. Resident memory is taken
// once the activity log holds its 10,000 lines, after the first tenth, halfway and at the end
// (memory that grows with the session grows as much in the second half as in the first);
// the cost per write is compared between the first and the last tenth of the run.
void BM_LongSession(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    constexpr int kChunk = 1000;
    const int tenth = std::max(kChunk, total / 10);
    Rig rig;
    for (auto _ : state) {
        long rssAfterFullLog = 0;
        long rssFirstTenth = 0;
        long rssHalf = 0;
        Clock::duration first{}, last{};
        const auto start = Clock::now();
        for (int done = 0; done < total; done += kChunk) {
            const auto chunkStart = Clock::now();
            for (int i = 0; i < kChunk; ++i) {
                rig.panel->WriteRegister("0x76", QString::number(i % 65));
            }
            rig.WaitIdle();
            const auto spent = Clock::now() - chunkStart;
            if (done < tenth) first += spent;
            if (done >= total - tenth) last += spent;
            // Two lines per write: the log is full after 5,000 writes.
            if (done + kChunk == std::max(5000, kChunk)) {
                (void)rig.dlg->LogText();
                rssAfterFullLog = ResidentKilobytes();
            }
            if (done + kChunk == tenth) rssFirstTenth = ResidentKilobytes();
            if (done + kChunk == total / 2) rssHalf = ResidentKilobytes();
        }
        // Taken before the log's whole text is read back: that string (about 800 kB) stays
        // with the heap once freed, and would hide whether the session itself grew.
        const long rssEnd = ResidentKilobytes();
        (void)rig.dlg->LogText();  // reading the log back is part of the session
        state.SetIterationTime(Seconds(Clock::now() - start));
        state.counters["rss_growth_after_full_log_kb"] =
            static_cast<double>(ResidentKilobytes() - rssAfterFullLog);
        state.counters["rss_first_tenth_kb"] = static_cast<double>(rssFirstTenth);
        state.counters["rss_half_kb"] = static_cast<double>(rssHalf);
        state.counters["rss_end_kb"] = static_cast<double>(rssEnd);
        state.counters["first_tenth_us_per_write"] = Seconds(first) / tenth * 1e6;
        state.counters["last_tenth_us_per_write"] = Seconds(last) / tenth * 1e6;
    }
}

}  // namespace

void RegisterTransferBenchmarks(bool smoke) {
    const int writes = smoke ? 20 : 1000;
    benchmark::RegisterBenchmark("PipelineCost", BM_PipelineCost)
        ->Arg(writes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(smoke ? 0.001 : 2.0);
    benchmark::RegisterBenchmark("LayerPipelineCost", BM_LayerPipelineCost)
        ->Arg(writes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(smoke ? 0.001 : 2.0);
    benchmark::RegisterBenchmark("CameraBoundThroughput", BM_CameraBoundThroughput)
        ->Arg(smoke ? 5 : 500)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke ? 1 : 3);
    // A million writes: about a minute at the pipeline's pace, long enough that a cost that
    // grows with the session shows between its first and last tenth.
    benchmark::RegisterBenchmark("LongSession", BM_LongSession)
        ->Arg(smoke ? 10000 : 1000000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

}  // namespace kamvio
