// The preview's rate: measured from the arrivals of the last second, frames counted by the
// driver's numbers, and the simulated camera delivering the rate chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/simulated_bus.h"
#include "preview/frame_source.h"
#include "preview/preview_worker.h"
#include "startup/startup.h"
#include "tests/preview_support.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// The rate under the picture comes from the times frames arrive, over about a second.
TEST(PreviewWorkerTest, TheMeasuredRateIsTheArrivalsOfTheLastSecond) {
    using Clock = RateMeter::Clock;
    using std::chrono::milliseconds;
    const Clock::time_point start{};
    struct Case {
        const char* name;
        std::vector<int> arrivals;  // ms from the start
        int now;                    // ms from the start
        double rate;
    };
    const auto every = [](int ms, int count, int from = 0) {
        std::vector<int> at;
        for (int i = 0; i < count; ++i) at.push_back(from + i * ms);
        return at;
    };
    std::vector<int> slowedDown = every(33, 60);  // 30 a second for two seconds, then 10
    for (int at : every(100, 15, 60 * 33)) slowedDown.push_back(at);
    const Case cases[] = {
        {"none", {}, 0, 0.0},
        {"one", {0}, 10, 0.0},
        {"15 a second for three seconds", every(66, 45), 45 * 66, 15.15},
        {"30 a second", every(33, 100), 3300, 30.3},
        {"one a second", every(1000, 4), 3000, 1.0},
        {"one every two seconds", every(2000, 3), 4000, 0.5},
        {"slowed down to 10 a second: only the last second counts", slowedDown, 3400, 10.0},
        {"none for more than two seconds", every(33, 30), 3500, 0.0},
    };
    for (const Case& c : cases) {
        RateMeter meter;
        for (int at : c.arrivals) meter.Add(start + milliseconds(at));
        EXPECT_NEAR(meter.PerSecond(start + milliseconds(c.now)), c.rate, 0.2) << c.name;
    }
    // A camera at 30 a second whose every other frame the driver dropped, the preview's thread
    // being slower: the camera's rate, not the thread's.
    RateMeter halfTaken;
    for (int at : every(66, 45)) halfTaken.Add(start + milliseconds(at), 2);
    EXPECT_NEAR(halfTaken.PerSecond(start + milliseconds(45 * 66)), 30.3, 0.3);
}

// The frames between two pictures, by the driver's numbers.
TEST(PreviewWorkerTest, FramesBetweenPicturesFollowTheDriversCount) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> previous;
        std::uint32_t sequence;
        std::uint32_t frames;
    };
    const Case cases[] = {
        {"the stream's first", std::nullopt, 7, 1},   {"the next one", 7, 8, 1},
        {"two dropped before it", 7, 10, 3},          {"over the count's end", 0xFFFFFFFEu, 1, 3},
        {"the same number again", 8, 8, 1},           {"a count that goes back", 8, 2, 1},
        {"a leap no camera makes", 8, 8 + 100000, 1}, {"two seconds at 240 a second", 0, 480, 480},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FramesBetween(c.previous, c.sequence), c.frames) << c.name;
    }
}

TEST(PreviewWorkerTest, TheSimulatedCameraDeliversTheRateChosen) {
    auto bus = std::make_shared<SimulatedBus>(ControlTableStartRegisters());
    const int k = bus->Plug(kVendor, kProduct);
    PreviewWorker worker(SimulatedSourceFactory(bus), {});
    worker.SetPictureSize({160, 120});
    const VideoFormat slow{kFourccYuyv, 320, 240, {1, 15}};
    worker.Show(bus->PathOf(k), slow);
    PreviewReport streaming;
    ASSERT_TRUE(WaitUntil([&] {
        for (const PreviewReport& report : worker.TakeNews().reports) streaming = report;
        return streaming.state == PreviewState::Streaming;
    }));
    EXPECT_EQ(streaming.current, slow);
    const auto offered = streaming.formats;
    EXPECT_NE(std::find(offered.begin(), offered.end(), slow), offered.end());
    EXPECT_NE(
        std::find(offered.begin(), offered.end(), VideoFormat{kFourccYuyv, 320, 240, {1, 30}}),
        offered.end());
    // Counted over pictures, not over a time: some 25 of them span more than a second.
    const std::uint64_t from = worker.PicturesMade();
    ASSERT_TRUE(WaitUntil([&] { return worker.PicturesMade() >= from + 25; }));
    const double rate = worker.MeasuredRate();
    EXPECT_GT(rate, 11.0);
    EXPECT_LT(rate, 19.0);
    worker.Hide();
}

}  // namespace
}  // namespace kamvio::test
