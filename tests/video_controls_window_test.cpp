// The window's "Video controls" part on the simulated camera's standard video controls: what
// it shows of the camera, what a change in it sends, and how it follows the camera.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>

#include "app/status_line.h"
#include "app/video_controls_pane.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

class VideoControlsWindowTest : public OneCameraTest {
protected:
    // Starts the window on camera `k` (plugged before, so that a test can set its controls
    // first) and waits until its controls are listed.
    void StartListed() {
        Start();
        panel = dlg->CamControl();
        pane = dlg->VideoControlsPart();
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return pane->Editor<QSlider>(kSimBrightness) != nullptr; }));
        Quiet();
    }
    void Plug() {
        k = bus->Plug(kVendor, kProduct);
        device = bus->VideoDevice(k);
    }
    // Until the controls' thread has nothing more to do and its reports are shown.
    void Quiet() {
        ASSERT_TRUE(WaitUntil([&] { return !dlg->Cameras().VideoControls().Busy(); }));
        ProcessEvents();
    }
    int Number(std::uint32_t id) const { return pane->Editor<QSpinBox>(id)->value(); }
    int SliderValue(std::uint32_t id) const { return pane->Editor<QSlider>(id)->value(); }

    VideoControlsPane* pane = nullptr;
    std::shared_ptr<SimulatedVideoDevice> device;
};

const QString kInactive = "inactive while its automatic partner is on";

TEST_F(VideoControlsWindowTest, ListingShowsEveryKindWithTheCamerasValues) {
    Plug();
    device->ChangeByCamera(kSimBrightness, 77);
    device->ChangeByCamera(kSimSharpness, 30);
    device->ChangeByCamera(kSimPowerLine, 3);
    device->ChangeByCamera(kSimZoomSteps, 2);
    StartListed();

    EXPECT_EQ(pane->GroupTitles(), (QStringList{"User", "Camera"}));
    EXPECT_EQ(pane->Message(), QString());
    // Integers: a slider with its number, on the control's steps.
    EXPECT_EQ(Number(kSimBrightness), 77);
    EXPECT_EQ(SliderValue(kSimBrightness), 77);
    EXPECT_EQ(Number(kSimSharpness), 30);
    EXPECT_EQ(pane->Editor<QSpinBox>(kSimSharpness)->singleStep(), 10);
    EXPECT_EQ(pane->Editor<QSlider>(kSimSharpness)->maximum(), 10) << "one position per step";
    EXPECT_EQ(SliderValue(kSimSharpness), 3);
    EXPECT_EQ(Number(kSimTemperature), 4600);
    // A boolean, a menu with a gap, an integer menu, a button.
    EXPECT_TRUE(pane->Editor<QCheckBox>(kSimAutoWhiteBalance)->isChecked());
    QComboBox* powerLine = pane->Editor<QComboBox>(kSimPowerLine);
    EXPECT_EQ(powerLine->count(), 3);
    EXPECT_EQ(powerLine->currentText(), "Auto");
    EXPECT_EQ(pane->Editor<QComboBox>(kSimZoomSteps)->currentText(), "200");
    ASSERT_NE(pane->Editor<QPushButton>(kSimPanReset), nullptr);
    EXPECT_EQ(pane->DefaultButton(kSimPanReset), nullptr) << "a button has no default";
    // Each value control has its way back to the default.
    for (std::uint32_t id : {kSimBrightness, kSimAutoWhiteBalance, kSimPowerLine, kSimZoomSteps}) {
        EXPECT_NE(pane->DefaultButton(id), nullptr) << std::hex << id;
    }
    // The temperature waits for its automatic partner, and says so.
    QSlider* temperature = pane->Editor<QSlider>(kSimTemperature);
    EXPECT_FALSE(temperature->isEnabled());
    EXPECT_FALSE(pane->DefaultButton(kSimTemperature)->isEnabled());
    EXPECT_EQ(temperature->toolTip(), kInactive);
}

// Each widget's change is one request to the camera, which then holds the value shown.
TEST_F(VideoControlsWindowTest, AChangeInAWidgetReachesTheCameraAsOneSet) {
    struct Row {
        const char* what;
        std::uint32_t id;
        std::function<void(VideoControlsPane&)> change;
        std::int64_t expected;
    };
    const Row rows[] = {
        {"typed number", kSimBrightness,
         [](VideoControlsPane& p) { p.Editor<QSpinBox>(kSimBrightness)->setValue(140); }, 140},
        {"typed number between steps", kSimSharpness,
         [](VideoControlsPane& p) { p.Editor<QSpinBox>(kSimSharpness)->setValue(33); }, 30},
        {"slider step", kSimContrast,
         [](VideoControlsPane& p) { p.Editor<QSlider>(kSimContrast)->setValue(90); }, 90},
        {"check box", kSimAutoWhiteBalance,
         [](VideoControlsPane& p) { p.Editor<QCheckBox>(kSimAutoWhiteBalance)->click(); }, 0},
        {"menu", kSimPowerLine,
         [](VideoControlsPane& p) {
             QComboBox* list = p.Editor<QComboBox>(kSimPowerLine);
             list->setCurrentIndex(0);
             emit list->activated(0);
         },
         0},
        {"integer menu", kSimZoomSteps,
         [](VideoControlsPane& p) {
             QComboBox* list = p.Editor<QComboBox>(kSimZoomSteps);
             list->setCurrentIndex(3);
             emit list->activated(3);
         },
         3},
        {"default", kSimContrast,
         [](VideoControlsPane& p) {
             static_cast<QToolButton*>(p.DefaultButton(kSimContrast))->click();
         },
         128},
    };
    Plug();
    device->ChangeByCamera(kSimContrast, 20);
    StartListed();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = device->SetCount();
        row.change(*pane);
        Quiet();
        EXPECT_EQ(device->SetCount(), before + 1);
        EXPECT_EQ(device->Value(row.id), row.expected);
        if (auto* number = pane->Editor<QSpinBox>(row.id)) {
            EXPECT_EQ(number->value(), row.expected);
        }
    }
    // A button is pressed as one request.
    const int before = device->SetCount();
    pane->Editor<QPushButton>(kSimPanReset)->click();
    Quiet();
    EXPECT_EQ(device->SetCount(), before + 1);
}

// A drag's positions reach the camera as it can take them: while one request is under way,
// the newest position waits in place of the ones before it.
TEST_F(VideoControlsWindowTest, ASliderDragSendsTheNewestPositionOnly) {
    Plug();
    StartListed();
    QSlider* slider = pane->Editor<QSlider>(kSimBrightness);
    device->HoldSets(true);
    slider->setSliderDown(true);
    slider->setValue(1);
    ASSERT_TRUE(WaitUntil([&] { return device->HeldCount() == 1; }));
    for (int position = 2; position <= 60; ++position) slider->setValue(position);
    ProcessEvents();
    EXPECT_EQ(slider->value(), 60) << "the slider stays under the hand";
    EXPECT_EQ(Number(kSimBrightness), 60);
    slider->setSliderDown(false);
    device->HoldSets(false);
    Quiet();
    EXPECT_EQ(device->SetCount(), 2) << "the first position, then the last";
    EXPECT_EQ(device->Value(kSimBrightness), 60);
    EXPECT_EQ(slider->value(), 60);
    EXPECT_EQ(Number(kSimBrightness), 60);
}

TEST_F(VideoControlsWindowTest, TheManualPartnerFollowsItsAutomaticControlAtOnce) {
    Plug();
    StartListed();
    QSlider* temperature = pane->Editor<QSlider>(kSimTemperature);
    QSpinBox* number = pane->Editor<QSpinBox>(kSimTemperature);
    ASSERT_FALSE(temperature->isEnabled());
    // Switched off here: the temperature takes values.
    pane->Editor<QCheckBox>(kSimAutoWhiteBalance)->click();
    Quiet();
    EXPECT_TRUE(temperature->isEnabled());
    EXPECT_TRUE(number->isEnabled());
    EXPECT_TRUE(pane->DefaultButton(kSimTemperature)->isEnabled());
    EXPECT_EQ(temperature->toolTip(),
              "From 2800 to 6500 in steps of 10; the driver's default is 4600.");
    // Switched on by another program: inactive again, and the box ticked.
    device->ChangeByCamera(kSimAutoWhiteBalance, 1);
    ASSERT_TRUE(WaitUntil([&] { return !temperature->isEnabled(); }));
    EXPECT_FALSE(number->isEnabled());
    EXPECT_EQ(number->toolTip(), kInactive);
    EXPECT_TRUE(pane->Editor<QCheckBox>(kSimAutoWhiteBalance)->isChecked());
}

// The focus is always busy: a burst of changes shows the camera's value again and says why
// once on the status line, with no box.
TEST_F(VideoControlsWindowTest, ARefusedValueShowsTheCamerasValueAndSaysWhyOnce) {
    Plug();
    StartListed();
    QSpinBox* number = pane->Editor<QSpinBox>(kSimFocus);
    QSignalSpy said(pane, &VideoControlsPane::ValueRefused);
    device->HoldSets(true);
    number->setValue(10);
    ASSERT_TRUE(WaitUntil([&] { return device->HeldCount() == 1; }));
    for (int value : {20, 30, 40}) number->setValue(value);
    device->HoldSets(false);
    Quiet();
    EXPECT_EQ(device->SetCount(), 2);
    EXPECT_EQ(device->Value(kSimFocus), 0);
    EXPECT_EQ(number->value(), 0);
    EXPECT_EQ(SliderValue(kSimFocus), 0);
    EXPECT_EQ(said.count(), 1);
    const QString expected = QString("Focus, Absolute was not set to 40: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(EBUSY)));
    EXPECT_EQ(dlg->StatusText(), expected);
    EXPECT_TRUE(dlg->Status().IsWarning());
    EXPECT_TRUE(boxes.shown.empty());
}

// A typed number out of the range is refused as the panel's numbers are: nothing is sent.
TEST_F(VideoControlsWindowTest, ATypedNumberOutOfRangeIsRefusedAndNothingIsSent) {
    Plug();
    StartListed();
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->VideoControlsButton()->setChecked(true);
    QSpinBox* number = pane->Editor<QSpinBox>(kSimBrightness);
    number->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return number->hasFocus(); }));
    number->selectAll();
    QTest::keyClicks(number, "300");
    QTest::keyClick(number, Qt::Key_Return);
    Quiet();
    EXPECT_EQ(device->SetCount(), 0);
    EXPECT_EQ(dlg->StatusText(), "Brightness takes 0 to 255");
    EXPECT_TRUE(dlg->isVisible()) << "Enter in the part does not end the program";
    dlg->VideoControlsButton()->setChecked(false);  // not shown again at the next start
}

// Values, ranges and flags changed by the camera or another program show at once.
TEST_F(VideoControlsWindowTest, AChangeByTheCameraShowsAtOnce) {
    struct Row {
        const char* what;
        std::uint32_t id;
        std::int64_t value;
        std::function<bool(VideoControlsPane&)> shown;
    };
    const Row rows[] = {
        {"integer", kSimBrightness, 200,
         [](VideoControlsPane& p) {
             return p.Editor<QSpinBox>(kSimBrightness)->value() == 200 &&
                    p.Editor<QSlider>(kSimBrightness)->value() == 200;
         }},
        {"menu", kSimPowerLine, 0,
         [](VideoControlsPane& p) {
             return p.Editor<QComboBox>(kSimPowerLine)->currentText() == "Disabled";
         }},
        {"integer menu", kSimZoomSteps, 1,
         [](VideoControlsPane& p) {
             return p.Editor<QComboBox>(kSimZoomSteps)->currentText() == "150";
         }},
        {"boolean", kSimAutoWhiteBalance, 0,
         [](VideoControlsPane& p) {
             return !p.Editor<QCheckBox>(kSimAutoWhiteBalance)->isChecked();
         }},
    };
    Plug();
    StartListed();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_FALSE(row.shown(*pane));
        device->ChangeByCamera(row.id, row.value);
        EXPECT_TRUE(WaitUntil([&] { return row.shown(*pane); }));
    }
    EXPECT_EQ(device->SetCount(), 0) << "showing a change sends nothing back";
}

// Another camera's rows never show the first camera's values, not even for a moment.
TEST_F(VideoControlsWindowTest, SwitchingCameraShowsTheOtherCamerasControls) {
    Plug();
    const int first = k;
    device->ChangeByCamera(kSimBrightness, 99);
    Plug();
    device->ChangeByCamera(kSimBrightness, 33);
    StartListed();
    ASSERT_EQ(dlg->Cameras().SelectedPath(), bus->PathOf(first));
    ASSERT_EQ(Number(kSimBrightness), 99);
    dlg->Cameras().Choose(1);
    EXPECT_EQ(pane->Editor<QSpinBox>(kSimBrightness), nullptr);
    EXPECT_EQ(pane->Message(), "Reading the camera's video controls...");
    ASSERT_TRUE(WaitUntil([&] { return pane->Editor<QSpinBox>(kSimBrightness) != nullptr; }));
    EXPECT_EQ(Number(kSimBrightness), 33);
    EXPECT_EQ(SliderValue(kSimBrightness), 33);
    // A change now goes to the camera shown.
    pane->Editor<QSpinBox>(kSimBrightness)->setValue(50);
    Quiet();
    EXPECT_EQ(bus->VideoDevice(first)->Value(kSimBrightness), 99);
    EXPECT_EQ(bus->VideoDevice(k)->Value(kSimBrightness), 50);
}

// Without controls to show, the part says why in one line.
TEST_F(VideoControlsWindowTest, ACameraWithoutControlsSaysSoInOneLine) {
    struct Row {
        const char* what;
        bool videoDevice;
        const char* message;
    };
    const Row rows[] = {
        {"no controls", true, "This camera's video device offers no controls."},
        {"no video device", false, "This camera has no video device, so it has no video controls."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bus = std::make_shared<SimulatedBus>(ControlTableStartRegisters(),
                                             std::vector<SimulatedVideoControl>{});
        Plug();
        if (!row.videoDevice) device->Unplug();
        Start();
        pane = dlg->VideoControlsPart();
        ASSERT_TRUE(
            WaitUntil([&] { return pane->Message() != "Reading the camera's video controls..."; }));
        EXPECT_EQ(pane->Message(), row.message);
        EXPECT_TRUE(pane->GroupTitles().isEmpty());
        dlg.reset();
    }
}

// The part is shown beside the panel by its button, and remembered like the preview.
TEST_F(VideoControlsWindowTest, TheButtonShowsThePartAndTheWindowMakesRoomForIt) {
    Plug();
    StartListed();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ASSERT_FALSE(pane->isVisible());
    const int narrow = dlg->width();
    dlg->VideoControlsButton()->click();
    ProcessEvents();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_GT(dlg->width(), narrow);
    EXPECT_GE(pane->width(), pane->minimumSizeHint().width());
    dlg.reset();
    Start();
    EXPECT_TRUE(dlg->VideoControlsButton()->isChecked()) << "remembered";
    dlg->VideoControlsButton()->click();
    EXPECT_FALSE(dlg->VideoControlsButton()->isChecked());
}

}  // namespace
}  // namespace kamvio::test
