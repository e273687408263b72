// The preview's thread: only the newest picture is kept, with one notice queued, and pictures
// are made at the pane's size on the preview's own thread.
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/simulated_bus.h"
#include "preview/frame_source.h"
#include "preview/preview_worker.h"
#include "startup/startup.h"
#include "tests/preview_support.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Reads back the number FakeSource paints into a picture: the low eight bits are in red and the
// next eight in green. Picture 300 has red 44 and green 1, and 44 | 1 << 8 gives 300, as the shift
// binds before the or. The picture must not be null.
int NumberOf(const QImage& picture) {
    return qRed(picture.pixel(0, 0)) | qGreen(picture.pixel(0, 0)) << 8;
}

TEST(PreviewWorkerTest, PicturesTheWindowDoesNotTakeAreDroppedWithOneNoticeQueued) {
    auto camera = std::make_shared<FakeCamera>();
    camera->frameTime = std::chrono::milliseconds(1);
    std::atomic<int> notices{0};
    PreviewWorker worker(
        [camera](const std::string&) { return std::make_unique<FakeSource>(camera); },
        [&] { ++notices; });
    worker.Show("camera");
    ASSERT_TRUE(WaitUntil([&] { return camera->made >= 100; }));
    EXPECT_EQ(notices, 1) << "one notice, however many reports and pictures came";
    // Read before the news is taken: the camera keeps running, so the picture handed over can be
    // newer than this count but hardly older. Numbers start at 0, hence the - 1 below.
    const int madeBefore = camera->made;
    const PreviewNews news = worker.TakeNews();
    std::vector<PreviewState> states;
    for (const PreviewReport& report : news.reports) states.push_back(report.state);
    EXPECT_EQ(states, (std::vector<PreviewState>{PreviewState::Starting, PreviewState::Streaming}));
    ASSERT_FALSE(news.picture.isNull());
    EXPECT_GE(NumberOf(news.picture), madeBefore - 1) << "the newest picture wins";
    // Of 100 pictures made, one is handed over and one may still be on its way, which leaves at
    // least 98 dropped.
    EXPECT_GE(worker.PicturesDropped(), static_cast<std::uint64_t>(madeBefore - 2));
    const QImage again = worker.TakeNews().picture;
    EXPECT_TRUE(again.isNull() || NumberOf(again) > NumberOf(news.picture))
        << "a picture is taken once";
    ASSERT_TRUE(WaitUntil([&] { return notices >= 2; })) << "taken: the next picture is told";
    worker.Hide();
    ASSERT_TRUE(WaitUntil([&] { return camera->alive == 0; })) << "hidden: the camera is let go";
}

TEST(PreviewWorkerTest, PicturesAreMadeAtThePanesSizeOnThePreviewsThread) {
    auto bus = std::make_shared<SimulatedBus>(ControlTableStartRegisters());
    const int k = bus->Plug(kVendor, kProduct);
    // No notice callback is given here; the test polls TakeNews instead.
    PreviewWorker worker(SimulatedSourceFactory(bus), {});
    struct Case {
        QSize pane, picture;
    };
    // The simulated camera streams 640x480 to begin with.
    const Case cases[] = {
        {{320, 300}, {320, 240}}, {{1000, 90}, {120, 90}}, {{800, 600}, {640, 480}}};
    worker.Show(bus->PathOf(k));
    for (const Case& c : cases) {
        // The 4:3 picture is fitted inside the pane and not enlarged: 320x300 is bound by its
        // width, 1000x90 by its height (90 * 4 / 3 = 120), and 800x600 keeps 640x480.
        worker.SetPictureSize(c.pane);
        QImage last;
        ASSERT_TRUE(WaitUntil([&] {
            const QImage picture = worker.TakeNews().picture;
            // A take between two pictures gives a null image, and pictures of the previous size
            // may still arrive, so the last real one is kept until its size fits.
            if (!picture.isNull()) last = picture;
            return last.size() == c.picture;
        })) << c.pane.width()
            << "x" << c.pane.height() << ": the last picture was " << last.width() << "x"
            << last.height();
    }
    worker.Hide();
}

}  // namespace
}  // namespace kamvio::test
