// The preview in the window: the Preview button shows the pane and is remembered, the format
// chosen is kept per camera across a restart, the simulated picture follows the selected
// camera's registers, and a preview that hangs holds up the window's end no more than the
// other threads do.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <memory>
#include <utility>

#include "app/kamvio_dlg.h"
#include "panel/dlg_cam_control.h"
#include "platform/simulated_video_controls.h"
#include "preview/preview_pane.h"
#include "res/config_paths.h"
#include "test_support.h"
#include "tests/preview_support.h"

namespace kamvio::test {
namespace {

class PreviewWindowTest : public AppTest {};

TEST_F(PreviewWindowTest, ThePreviewButtonShowsThePaneGrowsTheWindowAndIsRemembered) {
    bus->Plug(kVendor, kProduct);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_FALSE(dlg->PreviewButton()->isChecked()) << "off at first";
    EXPECT_FALSE(dlg->Preview()->isVisible());
    const int narrow = dlg->width();
    QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg->Preview()->isVisible());
    EXPECT_GT(dlg->width(), narrow + 200);
    ASSERT_TRUE(WaitUntil([&] { return dlg->Preview()->PicturesShown() > 0; }));
    EXPECT_TRUE(dlg->Preview()->Caption().startsWith("simulated picture"))
        << dlg->Preview()->Caption().toStdString();
    EXPECT_TRUE(dlg->CamControl()->isVisible());

    // The next window starts with the pane shown; unchecking it gives the room back.
    dlg.reset();
    Start();
    dlg->show();
    EXPECT_TRUE(dlg->PreviewButton()->isChecked());
    EXPECT_TRUE(dlg->Preview()->isVisible());
    const int wide = dlg->width();
    QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->Preview()->isVisible());
    EXPECT_LT(dlg->width(), wide - 200);
    EXPECT_FALSE(QSettings("kamvio", "kamvio-cam-control").value("preview/shown").toBool());
}

// The format chosen from the list is kept for that camera, by its identity: the next window
// starts it in it, another camera keeps its own, and a kept format the camera does not offer
// falls back to the usual start.
TEST_F(PreviewWindowTest, TheChosenFormatIsKeptPerCameraAcrossARestart) {
    bus->Plug(kVendor, kProduct);
    bus->Plug(kVendor, kProduct);
    QSettings settings("kamvio", "kamvio-cam-control");
    settings.setValue("preview/shown", true);
    const VideoFormat usual{kFourccYuyv, 640, 480, {1, 30}};
    const VideoFormat chosen{kFourccYuyv, 320, 240, {1, 15}};
    const auto choose = [&](int camera) {
        dlg->CameraList()->setCurrentIndex(camera);
        emit dlg->CameraList()->activated(camera);
    };
    const auto streamsIn = [&](const VideoFormat& format) {
        return WaitUntil([&] {
            return dlg->Preview()->State() == PreviewState::Streaming &&
                   dlg->Preview()->Format() == format;
        });
    };
    Start();
    dlg->show();
    ASSERT_TRUE(streamsIn(usual));
    QComboBox* list = dlg->Preview()->SizeList();
    const int row = list->findText(FormatChoiceText(chosen));
    ASSERT_GE(row, 0);
    list->setCurrentIndex(row);
    emit list->activated(row);
    ASSERT_TRUE(streamsIn(chosen));
    choose(1);
    ASSERT_TRUE(streamsIn(usual)) << "the second camera has no choice of its own";

    dlg.reset();
    Start();
    dlg->show();
    ASSERT_TRUE(streamsIn(chosen)) << "the first camera, selected at start";
    choose(1);
    ASSERT_TRUE(streamsIn(usual));
    choose(0);
    ASSERT_TRUE(streamsIn(chosen));

    // A kept format the camera no longer offers, and one that is no format at all.
    const QStringList keys = settings.allKeys().filter("preview/format/");
    ASSERT_EQ(keys.size(), 1);
    const std::pair<const char*, VideoFormat> cases[] = {
        {"1024x768 YUYV 1/30", usual},
        {"large", usual},
        {"320x240 YUYV 1/0", {kFourccYuyv, 320, 240, {1, 30}}},  // no rate: the fastest
    };
    for (const auto& [kept, format] : cases) {
        settings.setValue(keys.front(), kept);
        settings.sync();
        dlg.reset();
        Start();
        dlg->show();
        EXPECT_TRUE(streamsIn(format)) << kept;
    }
    settings.remove("preview/format");
}

// The simulated camera's picture shows what the camera took: a click on Negative inverts it
// once the write reached the camera, and on the camera chosen, not on another one.
TEST_F(PreviewWindowTest, TheSimulatedPictureFollowsTheSelectedCamerasRegisters) {
    bus->Plug(kVendor, kProduct);
    const int second = bus->Plug(kVendor, kProduct);
    QSettings("kamvio", "kamvio-cam-control").setValue("preview/shown", true);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    PreviewPane* preview = dlg->Preview();
    auto topLeftGrey = [&] {
        const QImage picture = preview->Picture();
        return picture.isNull() ? -1 : qGreen(picture.pixel(1, 1));
    };
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() > 200; })) << "white bar";
    auto* negative = dlg->CamControl()->findChild<QCheckBox*>("checkNegative");
    ASSERT_NE(negative, nullptr);
    QTest::mouseClick(negative, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() >= 0 && topLeftGrey() < 40; })) << "inverted";

    // The second camera was not inverted: its picture is the white bar again.
    dlg->CameraList()->setCurrentIndex(1);
    emit dlg->CameraList()->activated(1);
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() > 200; }));
    EXPECT_EQ(bus->Register(second, 0x15), 0);
}

// Closing the window asks every thread to stop at once and waits for all against one bound:
// with a transfer, a video control and the preview's camera all hung, the end takes the bound
// once, not once for each of them.
TEST_F(PreviewWindowTest, ClosingWithEveryThreadHungTakesTheBoundOnce) {
    constexpr auto kBound = std::chrono::milliseconds(1500);
    const int k = bus->Plug(kVendor, kProduct);
    auto camera = std::make_shared<FakeCamera>();
    camera->openTime = std::chrono::seconds(60);  // the driver never answers the open
    CKamvioDlg::Options options = WithoutReadBack();
    options.workerWaitBound = kBound;
    dlg = MakeMainWindow(
        bus, [camera](const std::string&) { return std::make_unique<FakeSource>(camera); }, boxes,
        options);
    Settle();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // Shown, whatever an earlier start kept.
    if (!dlg->Preview()->isVisible()) QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return camera->opens == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return dlg->Cameras().VideoControls().Listed(); }));
    const auto video = bus->VideoDevice(k);
    video->HoldSets(true);
    dlg->Cameras().VideoControls().Set(kSimBrightness, 150);
    ASSERT_TRUE(WaitUntil([&] { return video->HeldCount() == 1; }));
    bus->SetFaults(k, {.blockTransfers = true});
    PostWrite(dlg.get(), 0x06, {1});
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));

    QElapsedTimer ended;
    ended.start();
    dlg.reset();
    // Three threads hung: one after another they would take three times the bound.
    EXPECT_LT(ended.elapsed(), 2 * kBound.count() - 200);
    video->HoldSets(false);
    bus->ReleaseBlocked();
    // The next start shows no preview again.
    QSettings(kSettingsOrganization, kSettingsApplication).remove("preview/shown");
}

}  // namespace
}  // namespace kamvio::test
