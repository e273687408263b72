// Reading settings back: the decoder (a register's byte back to the setting's value, never
// guessed) and the panel filled from the camera that is chosen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "model/readback.h"
#include "model/settings.h"
#include "panel/dlg_cam_control.h"
#include "startup/startup.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Holds the decoder to three outcomes: a known byte gives the setting's value as text, a byte
// outside the setting's choices gives no value but keeps the raw byte, and an unknown setting name
// gives a result with an empty name. Callers can therefore tell "unknown byte" from "unknown
// setting".
TEST(ReadbackTest, BytesDecodeToTheirValuesOrToUnknown) {
    struct Row {
        const char* name;
        std::uint8_t raw;
        // Empty when the byte stands for no value of this setting; the test expects no nearest
        // value or default in its place.
        std::optional<std::string> value;
    };
    // Numeric rows sit on the edges of a range: gain takes 20 but not 21. Black level is a signed
    // byte, so 0xE0 is 224 - 256 = -32 and 0xFF is -1; 0x40 (64) is the highest value taken, while
    // 0x41 (65) and 0xDF (-33) fall just outside.
    const Row rows[] = {
        {"white-balance", 0x00, "manual"},
        {"white-balance", 0x03, "push"},
        {"white-balance", 0x07, std::nullopt},
        {"exposure", 0x04, "shutter-priority"},
        {"exposure", 0x00, std::nullopt},
        {"back-light", 0x03, "spot"},
        {"day-night", 0x02, "auto"},
        {"flip", 0x01, "on"},
        {"negative", 0x00, "off"},
        {"mirror", 0x02, std::nullopt},
        {"deblur", 0x01, "on"},
        {"red", 180, "180"},
        {"gain", 20, "20"},
        {"gain", 21, std::nullopt},
        {"noise-reduction", 0xFF, std::nullopt},
        {"black-level", 0xE0, "-32"},
        {"black-level", 0xFF, "-1"},
        {"black-level", 0x40, "64"},
        {"black-level", 0x41, std::nullopt},
        {"black-level", 0xDF, std::nullopt},
    };
    for (const Row& row : rows) {
        // Names the row in any failure below; to_string promotes the byte to int, so 0x07 prints
        // as 7 and not as a character.
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.raw));
        const DecodedSetting decoded = DecodeSetting(row.name, row.raw);
        EXPECT_EQ(decoded.name, row.name);
        EXPECT_EQ(decoded.raw, row.raw) << "the raw byte is kept";
        EXPECT_EQ(decoded.value, row.value);
    }
    EXPECT_TRUE(DecodeSetting("colour", 0).name.empty());
}

// Every value of every setting: the byte it writes reads back as that value, from the
// register it writes.
TEST(ReadbackTest, EveryValueWrittenReadsBackAsItself) {
    const auto registers = SettingRegisters();
    // The loop below only visits what SettingRegisters lists, so a setting missing from that list
    // would go untested without this check.
    ASSERT_EQ(registers.size(), SettingNames().size());
    for (const SettingRegister& setting : registers) {
        const SettingChoices choices = ChoicesOf(setting.name);
        std::vector<std::string> values = choices.names;
        // A setting offers either names or a number range. No names means a range, and both of its
        // ends are tried.
        if (choices.names.empty()) {
            for (int p = choices.minimum; p <= choices.maximum; ++p) {
                values.push_back(std::to_string(p));
            }
        }
        for (const std::string& value : values) {
            // LookUpSetting goes from text to byte and DecodeSetting back again, so the two tables
            // are checked against each other. For black-level, "-32" becomes 0xE0 and must come
            // back as "-32".
            const RegisterWrite write = *LookUpSetting(setting.name, value).value;
            EXPECT_EQ(write.regAddr, setting.regAddr) << setting.name;
            const DecodedSetting decoded = DecodeSetting(setting.name, write.bytes.at(0));
            EXPECT_EQ(decoded.value, value) << setting.name;
        }
    }
    // Pins the ends of the list's order. The failed-read case further down expects its error at
    // register 0x05 (white-balance), the first entry here.
    EXPECT_EQ(registers.front().name, "white-balance");
    EXPECT_EQ(registers.front().regAddr, 0x05);
    EXPECT_EQ(registers.back().name, "black-level");
    EXPECT_EQ(registers.back().regAddr, 0x25);
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// Every setting at a value other than its start, as register bytes of the camera.
const std::vector<std::tuple<std::string, int, int>> kCameraState = {
    {"white-balance", 0x05, 0x00},
    {"exposure", 0x3C, 0x04},
    {"back-light", 0x14, 0x03},
    {"day-night", 0x26, 0x01},
    {"flip", 0x09, 0x01},
    {"mirror", 0x0B, 0x01},
    {"defog", 0x7D, 0x00},
    {"negative", 0x15, 0x01},
    {"deblur", 0x71, 0x01},
    {"red", 0x06, 180},
    {"blue", 0x07, 90},
    {"exp-comp", 0x31, 20},
    {"gain", 0x23, 3},
    {"agc-limit", 0x04, 19},
    {"shutter", 0x0F, 1},
    {"contrast", 0x76, 64},
    {"saturation", 0x12, 0},
    {"sharpness", 0x2B, 17},
    {"noise-reduction", 0x08, 3},
    {"gamma", 0x45, 0},
    {"black-level", 0x25, 0xE0},
};

using PanelReadBackTest = AppTest;

// The camera chosen at start: its settings fill the panel, and nothing is written.
TEST_F(PanelReadBackTest, AChosenCameraFillsThePanelWithoutWriting) {
    // Each row runs the whole start of the program against a newly made camera and states what the
    // status line and the panel must then show.
    struct Row {
        const char* name;
        std::optional<std::pair<int, int>> strangeRegister;  // a byte that is no value
        SimFaults faults;
        const char* status;
        bool shown;  // whether the panel took the camera's state
    };
    // One unknown byte costs only its own setting, so that row still counts as shown; a read that
    // fails leaves the whole panel as it was.
    const Row rows[] = {
        {"every setting known", std::nullopt, {}, "Settings read from the camera.", true},
        {"an unknown byte",
         std::make_pair(0x05, 0x07),
         {},
         "Settings read from the camera; left as they were: white-balance (byte 0x07).",
         true},
        {"a failed read",
         std::nullopt,
         {.inputRefused = true},
         "Reading the settings from the camera failed at register 0x05 (white-balance).",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new bus and an empty box list for each row, so no register, fault or message box
        // carries over from the row before.
        bus = MakeSimulatedBus();
        boxes.shown.clear();
        const int k = bus->Plug(kVendor, kProduct);
        for (const auto& [name, address, value] : kCameraState) {
            bus->SetRegister(k, static_cast<std::uint8_t>(address),
                             static_cast<std::uint8_t>(value));
        }
        // Has to follow the loop above, which has already put a valid byte in the same register.
        if (row.strangeRegister) {
            bus->SetRegister(k, static_cast<std::uint8_t>(row.strangeRegister->first),
                             static_cast<std::uint8_t>(row.strangeRegister->second));
        }
        // Set before the dialog starts, because the read-back under test happens at the start.
        bus->SetFaults(k, row.faults);
        Start(CKamvioDlg::Options{});
        Settle();
        CDlgCamControl* panel = dlg->CamControl();
        EXPECT_EQ(dlg->StatusText(), row.status);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_TRUE(Writes().empty()) << "reading back writes nothing";
        // The red slider is usable only once white balance is known to be manual. With byte 0x07
        // the mode stays unknown, so the slider stays disabled although every other setting was
        // read.
        const bool manualWhiteBalance = row.shown && !row.strangeRegister;
        EXPECT_EQ(panel->Control(IDC_SLIDER_RED)->isEnabled(), manualWhiteBalance);
        EXPECT_EQ(panel->Control(IDC_BTN_NORMAL)->isEnabled(), !row.shown)
            << "shutter priority disables Normal/Deblur";
        EXPECT_EQ(panel->Control(IDC_SLIDER_SHUTTER)->isEnabled(), row.shown);
        // Not known: neither ticked nor clear.
        EXPECT_EQ(panel->Control<QCheckBox>(IDC_CHECK_FLIP)->checkState(),
                  row.shown ? Qt::Checked : Qt::PartiallyChecked);
        // Without a read the sliders keep their starting values, 150 and 1. In the unknown-byte
        // row red still moves to 180 while disabled: a slider's value is filled in whether or not
        // its mode allows it to be used.
        EXPECT_EQ(panel->Control<QSlider>(IDC_SLIDER_RED)->value(), row.shown ? 180 : 150);
        EXPECT_EQ(panel->Control<QSlider>(IDC_SLIDER_BLACK_LEVEL)->value(), row.shown ? -32 : 1);
        if (row.shown) {
            // Built with DecodeSetting from the same bytes the camera holds. The setting with the
            // strange byte is left out, so 20 of the 21 entries remain in that row and a saved
            // profile would not contain white-balance.
            std::map<std::string, std::string> expected;
            for (const auto& [name, address, value] : kCameraState) {
                const auto decoded = DecodeSetting(name, static_cast<std::uint8_t>(value));
                if (!(row.strangeRegister && row.strangeRegister->first == address)) {
                    expected[name] = *decoded.value;
                }
            }
            EXPECT_EQ(dlg->SelectedState()->KnownValues(), expected)
                << "a saved profile holds what was read";
        } else {
            // A failed read leaves no known values at all, not even the panel's starting ones.
            EXPECT_TRUE(dlg->SelectedState()->KnownValues().empty());
        }
        // The dialog goes before the next pass replaces the bus it was started on.
        dlg.reset();
    }
}

// The active mode of each group is marked (and described for assistive technology), and
// each slider shows its number; pressing a mode moves the mark and sends what it always sent.
TEST_F(PanelReadBackTest, ActiveModesAreMarkedAndSlidersShowTheirNumbers) {
    const int k = bus->Plug(kVendor, kProduct);
    for (const auto& [name, address, value] : kCameraState) {
        bus->SetRegister(k, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(value));
    }
    Start(CKamvioDlg::Options{});
    Settle();
    CDlgCamControl* panel = dlg->CamControl();
    // A property that was never set also reads as false, so the checks for true are the ones that
    // prove the mark was made.
    auto active = [&](int id) { return panel->Control(id)->property("activeMode").toBool(); };
    EXPECT_TRUE(active(IDC_BTN_WB_MANUAL)) << "white balance manual";
    EXPECT_FALSE(active(IDC_BTN_AWB));
    EXPECT_TRUE(panel->Control(IDC_BTN_WB_MANUAL)->accessibleDescription().startsWith("Active. "));
    EXPECT_TRUE(panel->Control(IDC_BTN_WB_MANUAL)->font().bold());
    EXPECT_TRUE(active(IDC_BTN_SHUT_PRI)) << "shutter priority";
    EXPECT_TRUE(active(IDC_BTN_SPOT)) << "back light spot";
    EXPECT_TRUE(active(IDC_BTN_BW)) << "day/night b/w";
    EXPECT_TRUE(active(IDC_BTN_DEBLUR));
    EXPECT_FALSE(active(IDC_BTN_NORMAL));
    auto* redValue = panel->findChild<QSpinBox*>("m_sliderRedValue");
    // findChild gives null when no child has that name, so this must stop the test before the
    // pointer is used.
    ASSERT_NE(redValue, nullptr);
    EXPECT_EQ(redValue->text(), "180");
    EXPECT_EQ(panel->findChild<QSpinBox*>("m_sliderBlackLevelValue")->text(), "-32");

    // Drops the traffic of the read-back, leaving the comparison of writes below with only what
    // the presses cause.
    bus->ClearTrace();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QTest::mousePress(panel->Control(IDC_BTN_AWB), Qt::LeftButton);
    QTest::mouseRelease(panel->Control(IDC_BTN_AWB), Qt::LeftButton);
    panel->Control<QSlider>(IDC_SLIDER_RED)->setEnabled(true);
    // Gamma was read as 0, so moving to 7 is a real change; a slider set to the position it
    // already has signals nothing.
    panel->Control<QSlider>(IDC_SLIDER_GAMMA)->setSliderPosition(7);
    Settle();
    EXPECT_TRUE(active(IDC_BTN_AWB));
    EXPECT_FALSE(active(IDC_BTN_WB_MANUAL));
    EXPECT_FALSE(panel->Control(IDC_BTN_WB_MANUAL)->accessibleDescription().contains("Active"));
    EXPECT_EQ(panel->findChild<QSpinBox*>("m_sliderGammaValue")->text(), "7");
    // The list is exact and in order: one write for the mode, one for gamma. Enabling the red
    // slider and moving the mark add none.
    EXPECT_EQ(Writes(),
              (std::vector<std::string>{WriteLine(k, 0x05, 0x01), WriteLine(k, 0x45, 7)}));
    EXPECT_EQ(panel->findChild<QLabel*>("labelGamma")->buddy(), panel->Control(IDC_SLIDER_GAMMA))
        << "the label stays the slider's buddy";
}

// "Read from camera" after the on-screen menu changed something.
TEST_F(PanelReadBackTest, ReadFromCameraShowsWhatChangedMeanwhile) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    // These change the camera without the dialog's knowledge, so the panel can only learn of them
    // through the button.
    bus->SetRegister(k, 0x45, 9);     // gamma
    bus->SetRegister(k, 0x3C, 0x01);  // exposure manual
    bus->ClearTrace();
    dlg->findChild<QPushButton*>("btnReadCamera")->click();
    Settle();
    CDlgCamControl* panel = dlg->CamControl();
    EXPECT_EQ(panel->Control<QSlider>(IDC_SLIDER_GAMMA)->value(), 9);
    // The exposure mode that was read also decides which sliders are usable, just as a pressed
    // mode button would.
    EXPECT_FALSE(panel->Control(IDC_SLIDER_AGC_LIMIT)->isEnabled()) << "exposure manual";
    EXPECT_EQ(dlg->SelectedState()->KnownValues().at("gamma"), "9");
    // Shows that each register is read once: 21 settings make 42 trace entries.
    EXPECT_EQ(Trace().size(), 2 * SettingRegisters().size()) << "a request and a reply each";
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(dlg->StatusText(), "Settings read from the camera.");

    // Pressed again while a read-back is still under way, the newer replaces it: one result.
    bus->SetFaults(k, {.blockTransfers = true});
    dlg->findChild<QPushButton*>("btnReadCamera")->click();
    // Waits until a transfer of the first read-back is held, so the second press is sure to come
    // in the middle of it.
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    // Changed between the two presses, so gamma tells the results apart: the newer read-back must
    // show 3, not the 9 read earlier.
    bus->SetRegister(k, 0x45, 3);
    dlg->findChild<QPushButton*>("btnReadCamera")->click();
    // Lifted only after the second press; any sooner and the first read-back could finish before
    // it is replaced.
    bus->SetFaults(k, {});
    Settle();
    // One line comes from the first press of this test and one from the last; the replaced
    // read-back must log none, or the count would be 3.
    EXPECT_EQ(Log().count("Settings read from the camera.\n"), 2) << Log().toStdString();
    EXPECT_EQ(panel->Control<QSlider>(IDC_SLIDER_GAMMA)->value(), 3);
}

}  // namespace
}  // namespace kamvio::test
