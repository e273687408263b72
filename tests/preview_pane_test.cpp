// The preview pane: pictures with their size and rate, the list of formats, why there is no
// picture and Retry, and only the selected camera's answers shown.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "preview/frame_source.h"
#include "preview/preview_pane.h"
#include "tests/preview_support.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

class PreviewPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane = std::make_unique<PreviewPane>(
            [this](const std::string& name) -> std::unique_ptr<FrameSource> {
                auto it = cameras.find(name);
                if (it == cameras.end()) return nullptr;
                return std::make_unique<FakeSource>(it->second);
            });
        pane->resize(400, 360);
    }
    void TearDown() override {
        pane.reset();
        ProcessEvents();
    }
    std::shared_ptr<FakeCamera> Camera(const std::string& name) {
        auto camera = std::make_shared<FakeCamera>();
        cameras[name] = camera;
        return camera;
    }
    bool WaitForState(PreviewState state) {
        return WaitUntil([&] { return pane->State() == state; });
    }
    bool WaitForPictures(int n) {
        const std::uint64_t from = pane->PicturesShown();
        return WaitUntil([&] { return pane->PicturesShown() >= from + n; });
    }

    std::map<std::string, std::shared_ptr<FakeCamera>> cameras;
    std::unique_ptr<PreviewPane> pane;
};

TEST_F(PreviewPaneTest, ShowsPicturesWithTheirSizeAndRateAndLetsTheCameraGoWhenHidden) {
    auto camera = Camera("a");
    camera->formats = {{kFourccYuyv, 1280, 720, {1, 30}},
                       {kFourccYuyv, 640, 480, {1, 30}},
                       {kFourccYuyv, 640, 480, {1, 15}}};
    pane->SetCamera("a");
    EXPECT_EQ(camera->opens, 0) << "nothing is opened while the pane is hidden";
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    ASSERT_TRUE(WaitForPictures(5));
    EXPECT_EQ(pane->Message(), "");
    EXPECT_FALSE(pane->RetryButton()->isVisible());
    EXPECT_EQ(camera->started, (VideoFormat{kFourccYuyv, 640, 480, {1, 30}}));
    EXPECT_EQ(pane->Picture().size(), QSize(64, 48));
    // What the camera delivers, with the rate measured as pictures arrive.
    ASSERT_TRUE(WaitUntil([&] { return pane->Caption().endsWith(" fps"); }))
        << pane->Caption().toStdString();
    EXPECT_TRUE(
        pane->Caption().startsWith("/dev/video9  \u00b7  Camera delivers 640\u00d7480 YUYV at "))
        << pane->Caption().toStdString();
    EXPECT_FALSE(pane->Caption().contains(" 0.0 fps")) << pane->Caption().toStdString();

    // Each size with its format and rate; another one from the list restarts the stream in it
    // and is told as the user's choice.
    QStringList entries;
    for (int i = 0; i < pane->SizeList()->count(); ++i) entries << pane->SizeList()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"1280\u00d7720 YUYV 30 fps", "640\u00d7480 YUYV 30 fps",
                                    "640\u00d7480 YUYV 15 fps"}));
    EXPECT_EQ(pane->SizeList()->currentIndex(), 1);
    QSignalSpy chosen(pane.get(), &PreviewPane::FormatChosen);
    const VideoFormat slower{kFourccYuyv, 640, 480, {1, 15}};
    pane->SizeList()->setCurrentIndex(2);
    emit pane->SizeList()->activated(2);
    ASSERT_TRUE(WaitUntil([&] { return pane->Format() == slower; }));
    EXPECT_EQ(camera->started, slower);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().value<VideoFormat>(), slower);
    EXPECT_EQ(pane->SizeList()->currentIndex(), 2);
    pane->SizeList()->setCurrentIndex(0);
    emit pane->SizeList()->activated(0);
    ASSERT_TRUE(WaitUntil([&] { return pane->Format().width == 1280; }));
    EXPECT_TRUE(pane->Caption().contains("1280\u00d7720")) << pane->Caption().toStdString();

    pane->hide();
    EXPECT_EQ(pane->State(), PreviewState::Off);
    ASSERT_TRUE(WaitUntil([&] { return camera->alive == 0; }));
}

TEST_F(PreviewPaneTest, SaysWhyThereIsNoPictureAndRetries) {
    struct Case {
        const char* name;
        std::function<void(FakeCamera&)> make;
        PreviewState state;
        const char* says;
        bool retry;
    };
    const Case cases[] = {
        {"busy", [](FakeCamera& c) { c.openError = EBUSY; }, PreviewState::Busy,
         "Another program is showing this camera's picture", true},
        {"refused",
         [](FakeCamera& c) {
             c.openError = EACCES;
             c.openReason = "open: Permission denied";
         },
         PreviewState::Failed, "The picture cannot be shown: open: Permission denied", true},
        {"unplugged while streaming", [](FakeCamera& c) { c.failAfter = 3; }, PreviewState::Gone,
         "The camera went away", true},
    };
    for (const Case& c : cases) {
        SetUp();
        auto camera = Camera("a");
        c.make(*camera);
        pane->SetCamera("a");
        pane->show();
        ASSERT_TRUE(WaitForState(c.state)) << c.name;
        EXPECT_TRUE(pane->Message().startsWith(c.says))
            << c.name << ": " << pane->Message().toStdString();
        EXPECT_EQ(pane->RetryButton()->isVisible(), c.retry) << c.name;
        EXPECT_TRUE(pane->Picture().isNull()) << c.name;
        EXPECT_EQ(pane->Caption(), "") << c.name;
        // Retry once the camera is free again: the picture comes.
        {
            std::lock_guard lock(camera->mutex);
            camera->openError = 0;
            camera->failAfter = -1;
        }
        QTest::mouseClick(pane->RetryButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitForState(PreviewState::Streaming)) << c.name;
        ASSERT_TRUE(WaitForPictures(1)) << c.name;
        EXPECT_FALSE(pane->RetryButton()->isVisible()) << c.name;
        TearDown();
    }
}

// A kept choice that the camera no longer streams (another camera now takes the bus's
// bandwidth) is no dead end: the list stays open on it, and another entry streams.
TEST_F(PreviewPaneTest, AChoiceThatCannotStartLeavesTheListOpenForAnother) {
    auto camera = Camera("a");
    const VideoFormat large{kFourccYuyv, 1280, 720, {1, 30}};
    const VideoFormat small{kFourccYuyv, 640, 480, {1, 30}};
    camera->formats = {large, small};
    camera->refused = large;
    pane->SetCamera("a", large);
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Failed));
    EXPECT_TRUE(pane->Message().contains("No space left on device"))
        << pane->Message().toStdString();
    EXPECT_TRUE(pane->SizeList()->isEnabled());
    EXPECT_EQ(pane->SizeList()->currentIndex(), 0) << "the list shows the choice that failed";
    EXPECT_FALSE(pane->SaveButton()->isEnabled());

    emit pane->SizeList()->activated(1);
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    EXPECT_EQ(camera->started, small);
    ASSERT_TRUE(WaitForPictures(1));
}

// A driver that takes a rate near the one asked for (14 a second for 15): the list shows the
// nearest entry of that size and format, not its fastest.
TEST_F(PreviewPaneTest, TheListShowsTheNearestRateToTheOneTheDriverTook) {
    auto camera = Camera("a");
    camera->formats = {{kFourccYuyv, 640, 480, {1, 30}},
                       {kFourccYuyv, 640, 480, {1, 15}},
                       {kFourccYuyv, 640, 480, {1, 5}}};
    camera->takes = {1, 14};
    pane->SetCamera("a", {kFourccYuyv, 640, 480, {1, 15}});
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    EXPECT_EQ(pane->SizeList()->currentIndex(), 1);
}

TEST_F(PreviewPaneTest, NoCameraAndACameraWithoutVideoSaySo) {
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::NoCamera));
    EXPECT_EQ(pane->Message(), "No camera is selected.");
    pane->SetCamera("no video here");
    ASSERT_TRUE(WaitForState(PreviewState::NoVideo));
    EXPECT_TRUE(pane->Message().contains("no video device")) << pane->Message().toStdString();
    EXPECT_FALSE(pane->RetryButton()->isVisible());
}

// What the pane shows is the selected camera's: a slow camera chosen before it cannot put its
// failure or its pictures in place of the one chosen after it.
TEST_F(PreviewPaneTest, AnEarlierCamerasLateAnswerIsNotShown) {
    auto slow = Camera("slow");
    slow->openTime = std::chrono::milliseconds(300);
    slow->openError = EBUSY;
    auto quick = Camera("quick");
    pane->SetCamera("slow");
    pane->show();
    ASSERT_TRUE(WaitUntil([&] { return slow->opens == 1; }));
    std::vector<PreviewState> states;
    QObject::connect(pane.get(), &PreviewPane::StateChanged,
                     [&](PreviewState s) { states.push_back(s); });
    pane->SetCamera("quick");
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    QTest::qWait(400);
    EXPECT_EQ(pane->State(), PreviewState::Streaming);
    EXPECT_EQ(states, (std::vector<PreviewState>{PreviewState::Starting, PreviewState::Streaming}))
        << "the slow camera's refusal never showed";
    ASSERT_TRUE(WaitForPictures(3));
    EXPECT_GT(quick->made, 0);
}

}  // namespace
}  // namespace kamvio::test
