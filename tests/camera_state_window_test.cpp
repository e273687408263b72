// The window shows and keeps what each camera holds: a slider moved around a read-back, two
// cameras with their own states and kept files, requests that go only to their camera, one
// box per failure, and the panel after "Default" and after an unplug.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <sys/stat.h>

#include <fstream>

#include "app/status_line.h"
#include "model/kept_files.h"
#include "model/profile.h"
#include "panel/dlg_cam_control.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "startup/startup.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

std::string KeptPath(int k) {
    char serial[32];
    std::snprintf(serial, sizeof serial, "serial KAMSIM%04d", k);
    return kamvio::KeptPath(KeptSettingsFolder(), serial);
}

std::string Contents(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

void Keep(int k, const std::string& text) {
    QDir().mkpath(QString::fromStdString(KeptSettingsFolder()));
    std::ofstream(KeptPath(k)) << text;
}

class CameraStateWindowTest : public AppTest {
protected:
    void SetUp() override {
        QDir(QString::fromStdString(KeptSettingsFolder())).removeRecursively();
    }
    // The window as the user gets it: a chosen camera's settings are read back.
    void StartShown() {
        Start(CKamvioDlg::Options{});
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    CDlgCamControl* Panel() const { return dlg->CamControl(); }
    QSlider* Slider(int id) const { return Panel()->Control<QSlider>(id); }
    QString Number(const char* slider) const {
        return Panel()->findChild<QSpinBox*>(QString(slider) + "Value")->text();
    }
    bool Active(int id) const { return Panel()->Control(id)->property("activeMode").toBool(); }
    std::optional<std::string> Value(const char* name) const {
        return dlg->SelectedState()->Find(name)->value;
    }
    // The user picks entry `index` (whatever the camera is doing).
    void Choose(int index) {
        dlg->CameraList()->setCurrentIndex(index);
        emit dlg->CameraList()->activated(index);
    }
    // One step of a key on a slider, as the user presses it.
    void Step(int sliderId) {
        Slider(sliderId)->setFocus();
        QTest::keyClick(Slider(sliderId), Qt::Key_Right);
    }
    // Lets `n` reports of a blocked camera through, one at a time.
    void Release(int n) {
        const std::size_t start = Trace().size();
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; })) << i;
            bus->ReleaseBlocked();
            ASSERT_TRUE(WaitUntil([&] { return Trace().size() == start + i + 1; })) << i;
        }
    }
    // Waits for the kept file to be written (at most once a second) with `line` in it.
    bool KeptHas(int k, const std::string& line) {
        return WaitUntil(
            [&] { return Contents(KeptPath(k)).find(line + "\n") != std::string::npos; },
            std::chrono::seconds(5));
    }
    std::vector<std::string> WritesTo(int k) const {
        std::vector<std::string> writes;
        const std::string prefix = "camera " + std::to_string(k) + " set-output 11 ";
        for (const std::string& line : Writes()) {
            if (line.rfind(prefix, 0) == 0) writes.push_back(line);
        }
        return writes;
    }
};

// Gamma (register 0x45, the 20th setting read) moved one step while the camera is being read
// back: before its read, while its read is under way (on the slider, or typed into its
// number), and just after it. The camera gets the
// new value, and the panel, the state and the kept file all end there too.
TEST_F(CameraStateWindowTest, ASliderMovedAroundItsReadBackEndsAtTheNewValueEverywhere) {
    const struct {
        const char* name;
        int released;  // transfers of the read-back let through before the step
        bool typed;    // the step typed into the number box rather than made on the slider
    } rows[] = {{"before its read", 0, false},
                {"during its read", 39, false},
                {"after its read", 40, false},
                {"typed during its read", 39, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        bus = MakeSimulatedBus();
        const int k = bus->Plug(kVendor, kProduct);
        StartShown();
        dlg->RestoreBox()->click();  // the state is known: kept at once
        ASSERT_TRUE(KeptHas(k, "gamma = 5"));
        bus->SetFaults(k, {.blockTransfers = true});
        dlg->ReadBackSettings();
        Release(row.released);
        if (row.typed) {
            auto* box = Panel()->findChild<QSpinBox*>("m_sliderGammaValue");
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, "6");
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            Step(IDC_SLIDER_GAMMA);
        }
        bus->SetFaults(k, {});
        Settle();
        EXPECT_EQ(bus->Register(k, 0x45), 6);
        EXPECT_EQ(Slider(IDC_SLIDER_GAMMA)->value(), 6);
        EXPECT_EQ(Number("m_sliderGamma"), "6");
        EXPECT_EQ(Value("gamma"), "6");
        EXPECT_TRUE(KeptHas(k, "gamma = 6")) << Contents(KeptPath(k));
        dlg.reset();
    }
}

// Camera B's read-back fails; the user changes gamma on B: B's kept file gets B's gamma and
// keeps B's contrast, never camera A's, and the panel shows nothing of A.
TEST_F(CameraStateWindowTest, AFailedReadBackTakesNothingFromTheOtherCamera) {
    const int a = bus->Plug(kVendor, kProduct);
    const int b = bus->Plug(kVendor, kProduct);
    bus->SetRegister(a, 0x76, 50);    // contrast
    bus->SetRegister(a, 0x05, 0x00);  // white balance manual
    Keep(b, FormatProfile({{"contrast", "10"}, {"gamma", "5"}}));
    bus->SetFaults(b, {.inputRefused = true});
    StartShown();
    ASSERT_EQ(Number("m_sliderContrast"), "50");
    Choose(1);
    Settle();
    EXPECT_EQ(Number("m_sliderContrast"), "") << "B's contrast is not known";
    EXPECT_FALSE(Active(IDC_BTN_WB_MANUAL)) << "A's white balance is not B's";
    EXPECT_TRUE(dlg->SelectedState()->KnownValues().empty());
    Step(IDC_SLIDER_GAMMA);
    Settle();
    ASSERT_TRUE(KeptHas(b, "gamma = 6"));
    EXPECT_NE(Contents(KeptPath(b)).find("contrast = 10\n"), std::string::npos);
    EXPECT_EQ(Contents(KeptPath(b)).find("white-balance"), std::string::npos);
    EXPECT_EQ(Value("gamma"), "6");
    EXPECT_EQ(Number("m_sliderGamma"), "6");
}

// An unknown byte on B after a value on A: B's white balance is kept unknown, never as A's.
TEST_F(CameraStateWindowTest, AnUnknownByteIsKeptUnknown) {
    const int a = bus->Plug(kVendor, kProduct);
    const int b = bus->Plug(kVendor, kProduct);
    bus->SetRegister(a, 0x05, 0x00);  // manual
    bus->SetRegister(b, 0x05, 0x07);  // no mode of the camera's
    StartShown();
    ASSERT_TRUE(Active(IDC_BTN_WB_MANUAL));
    Choose(1);
    Settle();
    for (int id : {IDC_BTN_AWB, IDC_BTN_ATW, IDC_BTN_PUSH, IDC_BTN_WB_MANUAL}) {
        EXPECT_FALSE(Active(id)) << id;
    }
    dlg->RestoreBox()->click();
    EXPECT_TRUE(dlg->RestoreBox()->isChecked());
    EXPECT_NE(Contents(KeptPath(b)).find("gamma = 5\n"), std::string::npos);
    EXPECT_EQ(Contents(KeptPath(b)).find("\nwhite-balance ="), std::string::npos) << "left out";
}

// Ticking the box while the camera's state is not known reads it first; when that fails,
// nothing is kept, the box stays clear and the status line says why.
TEST_F(CameraStateWindowTest, TickingAnUnreadCameraReadsItFirst) {
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetFaults(k, {.inputRefused = true});
    StartShown();
    dlg->RestoreBox()->click();
    Settle();
    EXPECT_FALSE(dlg->RestoreBox()->isChecked());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(KeptPath(k))));
    EXPECT_EQ(dlg->StatusText(),
              "The settings were not kept: Reading the settings from the camera failed at "
              "register 0x05 (white-balance).");
    EXPECT_TRUE(boxes.shown.empty());

    bus->SetFaults(k, {});  // now it can be read: ticked once it has been
    dlg->RestoreBox()->click();
    EXPECT_FALSE(dlg->RestoreBox()->isChecked()) << "not before the read";
    Settle();
    EXPECT_TRUE(dlg->RestoreBox()->isChecked());
    EXPECT_NE(Contents(KeptPath(k)).find("red = 150\n"), std::string::npos);
}

// Writes queued for a slow camera A go to A after the user picked camera B; B gets none, and
// A's kept file records what A received.
TEST_F(CameraStateWindowTest, QueuedWritesGoToTheCameraTheyWereMadeFor) {
    const int a = bus->Plug(kVendor, kProduct);
    const int b = bus->Plug(kVendor, kProduct);
    StartShown();
    dlg->RestoreBox()->click();
    bus->ClearTrace();
    bus->SetFaults(a, {.blockTransfers = true});
    Panel()->ApplySetting("gamma", "6");
    Panel()->ApplySetting("saturation", "11");
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    Choose(1);
    bus->SetFaults(a, {});
    Settle();
    EXPECT_EQ(WritesTo(a),
              (std::vector<std::string>{WriteLine(a, 0x45, 6), WriteLine(a, 0x12, 11)}));
    EXPECT_TRUE(WritesTo(b).empty());
    EXPECT_EQ(bus->Register(b, 0x45), 5);
    EXPECT_EQ(Value("gamma"), "5") << "B's own";
    EXPECT_TRUE(KeptHas(a, "saturation = 11"));
    EXPECT_NE(Contents(KeptPath(a)).find("gamma = 6\n"), std::string::npos);
}

// A camera unplugged with writes queued for it: they are dropped with one line, and the
// panel shows no value as current.
TEST_F(CameraStateWindowTest, AnUnpluggedCamerasRequestsAreDroppedAndItsValuesGo) {
    const int k = bus->Plug(kVendor, kProduct);
    StartShown();
    ASSERT_TRUE(Active(IDC_BTN_AWB));
    bus->SetFaults(k, {.blockTransfers = true});
    Panel()->ApplySetting("gamma", "6");
    Panel()->ApplySetting("saturation", "11");
    Panel()->ApplySetting("contrast", "12");
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    bus->Unplug(k);
    Settle();
    EXPECT_EQ(Log().count("Transfer dropped: 2 queued request(s) for a camera that is gone.\n"), 1)
        << Log().toStdString();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(dlg->SelectedState(), nullptr);
    for (const char* slider : {"m_sliderGamma", "m_sliderRed", "m_sliderContrast"}) {
        EXPECT_EQ(Number(slider), "") << slider;
    }
    for (int id : {IDC_BTN_AWB, IDC_BTN_EXP_AUTO, IDC_BTN_BL_OFF, IDC_BTN_COLOR, IDC_BTN_NORMAL}) {
        EXPECT_FALSE(Active(id)) << id;
    }
}

// A camera that cannot be opened: one box for the open and the read-back at start, one for
// "Read from camera", each with the advice that fits.
TEST_F(CameraStateWindowTest, AnUnopenableCameraGivesOneBoxPerBurst) {
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetFaults(k, {.openRefused = true});
    Start(CKamvioDlg::Options{});
    ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_OPEN_DENIED});
    EXPECT_TRUE(boxes.shown[0].detail.contains("udev rule"));
    EXPECT_EQ(dlg->StatusText(), "Camera 1 could not be opened: open: Permission denied");
    dlg->findChild<QPushButton*>("btnReadCamera")->click();
    Settle();
    EXPECT_EQ(boxes.Ids(), (std::vector<int>{IDS_OPEN_DENIED, IDS_OPEN_DENIED}));
    EXPECT_TRUE(Trace().empty());
}

// Opening the window never rewrites what the user kept, and writes nothing to the camera.
TEST_F(CameraStateWindowTest, OpeningTheWindowLeavesTheKeptSettingsAlone) {
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetRegister(k, 0x06, 180);
    const std::string kept = FormatProfile({{"red", "200"}}) + "# serial KAMSIM0001\n";
    Keep(k, kept);
    StartShown();
    EXPECT_TRUE(dlg->RestoreBox()->isChecked());
    EXPECT_EQ(Value("red"), "180") << "the panel shows the camera";
    WaitUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(Contents(KeptPath(k)), kept);
    EXPECT_TRUE(Writes().empty());
}

// "Default" is followed by a read-back: the panel shows what the camera holds afterwards.
TEST_F(CameraStateWindowTest, DefaultIsFollowedByAReadBack) {
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetRegister(k, 0x45, 9);
    bus->SetRegister(k, 0x05, 0x00);
    StartShown();
    ASSERT_EQ(Number("m_sliderGamma"), "9");
    ASSERT_TRUE(Active(IDC_BTN_WB_MANUAL));
    QTest::mousePress(Panel()->Control(IDC_BTN_DEFAULT), Qt::LeftButton);
    QTest::mouseRelease(Panel()->Control(IDC_BTN_DEFAULT), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 0x9E, 0x00)});
    EXPECT_EQ(Number("m_sliderGamma"), "5");
    EXPECT_TRUE(Active(IDC_BTN_AWB));
    EXPECT_FALSE(Active(IDC_BTN_WB_MANUAL));
    EXPECT_FALSE(Panel()->Control(IDC_SLIDER_RED)->isEnabled()) << "the enables follow";
    EXPECT_EQ(Value("gamma"), "5");
}

// The active mark moves only when the camera took the mode.
TEST_F(CameraStateWindowTest, TheActiveMarkFollowsOnlyAWriteThatSucceeded) {
    Start(CKamvioDlg::Options{});
    QTest::mousePress(Panel()->Control(IDC_BTN_ATW), Qt::LeftButton);
    Settle();
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_SELECT_CAMERA});
    EXPECT_FALSE(Active(IDC_BTN_ATW)) << "no camera took it";

    dlg.reset();
    const int k = bus->Plug(kVendor, kProduct);
    StartShown();
    bus->SetFaults(k, {.outputRefused = true});
    QTest::mousePress(Panel()->Control(IDC_BTN_WB_MANUAL), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(Active(IDC_BTN_WB_MANUAL));
    EXPECT_TRUE(Active(IDC_BTN_AWB)) << "what the camera still holds";
    EXPECT_TRUE(Panel()->Control(IDC_SLIDER_RED)->isEnabled())
        << "a refused press keeps the enabled states it set";
    bus->SetFaults(k, {});
    QTest::mousePress(Panel()->Control(IDC_BTN_ATW), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Active(IDC_BTN_ATW));
    EXPECT_FALSE(Active(IDC_BTN_AWB));
}

// Something that is no kept file in a camera's kept place (here a FIFO): the box stays clear
// and the status line says why, once; ticking it is refused with a box, and nothing follows.
TEST_F(CameraStateWindowTest, SomethingElseInTheKeptPlaceLeavesTheBoxClearAndSaysWhyOnce) {
    const int k = bus->Plug(kVendor, kProduct);
    QDir().mkpath(QString::fromStdString(KeptSettingsFolder()));
    ASSERT_EQ(::mkfifo(KeptPath(k).c_str(), 0600), 0);
    StartShown();
    const QString line = QString::fromStdString("The kept settings cannot be used: " + KeptPath(k) +
                                                ": is not a regular file.\n");
    EXPECT_FALSE(dlg->RestoreBox()->isChecked());
    EXPECT_EQ(Log().count(line), 1) << Log().toStdString();
    Choose(0);
    Settle();
    EXPECT_EQ(Log().count(line), 1) << "once";
    dlg->RestoreBox()->click();
    Settle();
    EXPECT_FALSE(dlg->RestoreBox()->isChecked());
    ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_SAVED});
    EXPECT_TRUE(boxes.shown[0].detail.contains("is not a regular file"));
}

// A serial number is untrusted text: the tooltips show it escaped, and its kept file is the
// one kamvio-ctl uses (the raw bytes name it, not a lossy conversion).
TEST_F(CameraStateWindowTest, ASerialNumberIsShownEscapedAndKeptByItsOwnBytes) {
    const std::string serial = "A\x1b[2J\nB\xff";
    bus->Plug(kVendor, kProduct, serial);
    StartShown();
    const QString shown = "serial A\\x1b[2J\\nB\\xff";
    EXPECT_EQ(dlg->CameraList()->itemData(0, Qt::ToolTipRole).toString(), shown);
    EXPECT_TRUE(dlg->RestoreBox()->toolTip().endsWith("\n" + shown)) << "after what it does";
    dlg->RestoreBox()->click();
    EXPECT_TRUE(QFile::exists(
        QString::fromStdString(kamvio::KeptPath(KeptSettingsFolder(), "serial " + serial))));
}

// On a full disk every change of a kept camera fails to be written: one box for the run of
// failures, and one again only after a write succeeded in between.
TEST_F(CameraStateWindowTest, AFailingKeptFileGivesOneBoxPerRunOfFailures) {
    const int k = bus->Plug(kVendor, kProduct);
    StartShown();
    dlg->RestoreBox()->click();
    ASSERT_TRUE(dlg->RestoreBox()->isChecked());
    auto changeAndFlush = [&] {
        Step(IDC_SLIDER_GAMMA);
        Settle();
        Choose(0);  // a choice hands what is waiting to the kept-settings writer at once
        Settle();
        // The file size limit is the process's: the write happens under it, not after.
        ASSERT_TRUE(WaitUntil([&] { return !dlg->Cameras().IsKeptBusy(); }));
    };
    {
        const FileSizeLimit full(16);
        for (int i = 0; i < 3; ++i) changeAndFlush();
    }
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_SAVED});
    changeAndFlush();
    EXPECT_NE(Contents(KeptPath(k)).find("gamma = 9\n"), std::string::npos);
    {
        const FileSizeLimit full(16);
        changeAndFlush();
    }
    EXPECT_EQ(boxes.Ids(), (std::vector<int>{IDS_PROFILE_NOT_SAVED, IDS_PROFILE_NOT_SAVED}));
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// Camera 1 in MANUAL white balance with Flip on and RED at 200; camera 2's reads are refused.
// Chosen, camera 2 shows nothing of camera 1 (no tick, no number, no thumb, no bold mode, the
// start's enabled states), and a click on Flip writes what the user chose to camera 2.
TEST_F(CameraStateWindowTest, AnotherCamerasValuesNeverShowForACameraNotRead) {
    const int a = bus->Plug(kVendor, kProduct);
    const int b = bus->Plug(kVendor, kProduct);
    bus->SetRegister(a, 0x05, 0x00);  // white balance manual
    bus->SetRegister(a, 0x09, 0x01);  // flip on
    bus->SetRegister(a, 0x06, 200);   // red
    bus->SetFaults(b, {.inputRefused = true});
    StartShown();
    auto* flip = Panel()->Control<QCheckBox>(IDC_CHECK_FLIP);
    ASSERT_TRUE(flip->isChecked());
    ASSERT_TRUE(Active(IDC_BTN_WB_MANUAL));
    ASSERT_TRUE(Slider(IDC_SLIDER_RED)->isEnabled());
    ASSERT_EQ(Number("m_sliderRed"), "200");

    Choose(1);
    Settle();
    EXPECT_EQ(flip->checkState(), Qt::PartiallyChecked) << "neither ticked nor clear";
    EXPECT_FALSE(Active(IDC_BTN_WB_MANUAL));
    EXPECT_EQ(Number("m_sliderRed"), "");
    EXPECT_FALSE(Slider(IDC_SLIDER_RED)->property("valueKnown").toBool()) << "no thumb drawn";
    EXPECT_FALSE(Slider(IDC_SLIDER_RED)->isEnabled()) << "camera 1's MANUAL enabled it";
    EXPECT_FALSE(Panel()->findChild<QSpinBox*>("m_sliderRedValue")->isEnabled());

    bus->ClearTrace();
    const QPoint indicator(6, flip->height() / 2);  // a click beside the caption misses
    QTest::mouseClick(flip, Qt::LeftButton, {}, indicator);
    Settle();
    EXPECT_EQ(WritesTo(b), std::vector<std::string>{WriteLine(b, 0x09, 0x01)})
        << "the tick the user chose, not the opposite of camera 1's";
    EXPECT_TRUE(WritesTo(a).empty());
    EXPECT_EQ(flip->checkState(), Qt::Checked);
    QTest::mouseClick(flip, Qt::LeftButton, {}, indicator);
    Settle();
    EXPECT_EQ(WritesTo(b).back(), WriteLine(b, 0x09, 0x00)) << "known now: it toggles";
    EXPECT_EQ(flip->checkState(), Qt::Unchecked);
}

}  // namespace
}  // namespace kamvio::test
