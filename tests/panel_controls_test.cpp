/*
 * Drives the control panel's buttons, check boxes, sliders and register console with synthetic Qt
 * events against a simulated camera, and checks which register writes and reads come out on the
 * bus. Input goes to a real widget, the resulting request is queued, and the bus records the
 * transfer in a trace. TakeWrites() settles the queue, turns the trace into (register, byte) pairs
 * and empties it. Trace, panel and mode states last for a whole test, so steps build on each
 * other, and several tests discard a mode button's writes before the step they check.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "model/mode_rule.h"
#include "model/text_rules.h"
#include "panel/dlg_cam_control.h"
#include "res/string_table.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

class PanelControlsTest : public OneCameraTest {
protected:
    void SetUp() override { StartWithCamera(true); }
    QWidget* Control(int id) const { return panel->Control(id); }
    template <typename T>
    T* Control(int id) const {
        return panel->Control<T>(id);
    }
    // The writes that reached the camera since the last call, as (register, byte).
    std::vector<std::pair<int, int>> TakeWrites() {
        // Requests may still be queued when an input event returns; without settling first, their
        // writes would turn up in a later call.
        Settle();
        std::vector<std::pair<int, int>> writes;
        for (const std::string& line : Writes()) {
            // Counted from the "11 00 " mark, the register's two hex digits stand at offset 6 and
            // the first data byte's at offset 12; the field between them is skipped. "11 00 3B",
            // one more field and "10" give {0x3B, 0x10}. Each line must hold the mark, and a write
            // of several bytes would still yield one pair.
            writes.emplace_back(std::stoi(line.substr(line.find("11 00 ") + 6, 2), nullptr, 16),
                                std::stoi(line.substr(line.find("11 00 ") + 12, 2), nullptr, 16));
        }
        bus->ClearTrace();
        return writes;
    }
    // Samples the controls whose state depends on a mode. Tests compare the whole map, so a button
    // that switches a control it should leave alone is caught as well.
    std::map<int, bool> EnabledStates() const {
        std::map<int, bool> states;
        for (int id : {IDC_SLIDER_RED, IDC_SLIDER_BLUE, IDC_BTN_TRIG, IDC_SLIDER_EXP_COMP,
                       IDC_SLIDER_SHUTTER, IDC_SLIDER_GAIN, IDC_SLIDER_AGC_LIMIT, IDC_BTN_NORMAL,
                       IDC_BTN_DEBLUR}) {
            states[id] = Control(id)->isEnabled();
        }
        return states;
    }
    // The handle's place comes from the widget's style, which needs the range and position filled
    // in by hand because QSlider's own initStyleOption is protected. The point holds only until
    // the slider moves or is resized.
    QPoint HandleCenter(QSlider* slider) const {
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        opt.sliderValue = slider->value();
        opt.subControls = QStyle::SC_All;
        return slider->style()
            ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider)
            .center();
    }
};

// The rows run in table order on one panel, so each starts from the states the row before it left
// behind.
TEST_F(PanelControlsTest, EveryButtonDownRowWritesAtThePressAndSetsItsStates) {
    const std::map<int, bool> startStates = EnabledStates();  // the simulated camera's start
    for (const ButtonDownRow& row : kButtonDownRows) {
        SCOPED_TRACE(row.caption);
        // A row lists only the controls it changes; the others must keep the state they have now.
        std::map<int, bool> expected = EnabledStates();
        for (std::size_t i = 0; i < row.changeCount; ++i) {
            expected[row.changes[i].controlId] = row.changes[i].enabled;
        }
        // Default (and Save) are followed by a read-back: the controls follow the modes the
        // camera holds then, its start state.
        if (ReadBackAfter(row.controlId)) {
            expected = startStates;
        }
        // Press and release are sent apart, with the writes taken in between, because a plain
        // click could not show which of the two wrote.
        QTest::mousePress(Control(row.controlId), Qt::LeftButton);
        const auto pressWrites = TakeWrites();
        QTest::mouseRelease(Control(row.controlId), Qt::LeftButton);
        const int reg = static_cast<int>(ParseNumber(row.regText));
        const int data = static_cast<int>(ParseNumber(row.dataText));
        EXPECT_EQ(pressWrites, (std::vector<std::pair<int, int>>{{reg, data}}));
        EXPECT_TRUE(TakeWrites().empty()) << "the release writes nothing";
        EXPECT_EQ(EnabledStates(), expected);
        EXPECT_EQ(Edit(IDC_EDIT_NUM_BYTES)->text(), "1");
    }
}

TEST_F(PanelControlsTest, ButtonDownRowsIgnoreKeysOtherButtonsAndTheSecondPressOfADoubleClick) {
    // MANUAL white balance would enable RED: none of these may do so.
    const auto states = EnabledStates();
    QWidget* manual = Control(IDC_BTN_WB_MANUAL);
    manual->setFocus();
    QTest::keyClick(manual, Qt::Key_Space);
    QTest::mouseClick(manual, Qt::RightButton);
    QTest::mouseClick(manual, Qt::MiddleButton);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(EnabledStates(), states);
    // The writes of all rows gather in the trace until they are taken, so the single check after
    // the loop covers every row.
    for (const ButtonDownRow& row : kButtonDownRows) {
        Control(row.controlId)->setFocus();
        QTest::keyClick(Control(row.controlId), Qt::Key_Space);
    }
    EXPECT_TRUE(TakeWrites().empty());
    // A double click: press, release, then the second press comes as a double-click event.
    QTest::mouseClick(Control(IDC_BTN_AWB), Qt::LeftButton);
    QTest::mouseDClick(Control(IDC_BTN_AWB), Qt::LeftButton);
    QTest::mouseRelease(Control(IDC_BTN_AWB), Qt::LeftButton);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x05, 0x01}}));
}

TEST_F(PanelControlsTest, TrigWorksOnlyAfterPush) {
    auto* trig = Control(IDC_BTN_TRIG);
    QTest::mouseClick(trig, Qt::LeftButton);
    EXPECT_TRUE(TakeWrites().empty()) << "disabled at start";
    QTest::mousePress(Control(IDC_BTN_PUSH), Qt::LeftButton);
    QTest::mouseRelease(Control(IDC_BTN_PUSH), Qt::LeftButton);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x05, 0x03}}));
    // Unlike the button-down rows, this button also answers the Space key, so the click and the
    // key give one write each.
    QTest::mouseClick(trig, Qt::LeftButton);
    trig->setFocus();
    QTest::keyClick(trig, Qt::Key_Space);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x3B, 0x10}, {0x3B, 0x10}}));
    for (int other : {IDC_BTN_AWB, IDC_BTN_ATW, IDC_BTN_WB_MANUAL}) {
        // PUSH is pressed again in each round to enable the button anew. Otherwise the first mode
        // would leave it disabled and the later rounds would prove nothing about theirs.
        QTest::mousePress(Control(IDC_BTN_PUSH), Qt::LeftButton);
        QTest::mousePress(Control(other), Qt::LeftButton);
        // Drops the writes of the two mode buttons, so that the check below sees only what the
        // click on the trigger adds.
        TakeWrites();
        QTest::mouseClick(trig, Qt::LeftButton);
        EXPECT_TRUE(TakeWrites().empty()) << other;
    }
}

TEST_F(PanelControlsTest, NormalAndDeblurFollowTheExposureMode) {
    QTest::mouseClick(Control(IDC_BTN_DEBLUR), Qt::LeftButton);
    QTest::mouseClick(Control(IDC_BTN_NORMAL), Qt::LeftButton);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x71, 0x01}, {0x71, 0x00}}));
    // Neither mode allows deblur, so the click falls on a disabled button. Pressing AUTO
    // afterwards must enable it again, which shows the state follows the mode both ways.
    for (int mode : {IDC_BTN_SHUT_PRI, IDC_BTN_EXP_MANUAL}) {
        QTest::mousePress(Control(mode), Qt::LeftButton);
        TakeWrites();
        QTest::mouseClick(Control(IDC_BTN_DEBLUR), Qt::LeftButton);
        EXPECT_TRUE(TakeWrites().empty()) << mode;
    }
    QTest::mousePress(Control(IDC_BTN_EXP_AUTO), Qt::LeftButton);
    TakeWrites();
    QTest::mouseClick(Control(IDC_BTN_DEBLUR), Qt::LeftButton);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x71, 0x01}}));
}

// Profiles, kept settings and the command line write a value only where the panel's control
// for it is enabled: the model's rule and the panel agree for every mode and every setting.
TEST_F(PanelControlsTest, TheModeRuleIsThePanelsEnabledStates) {
    // Counts the comparisons made. Two filters skip rows in the loops, and without a lower bound
    // the test would also pass if they skipped everything.
    int checked = 0;
    for (const ButtonDownRow& mode : kButtonDownRows) {
        // Settings that gate nothing are pressed too: every gated control is then skipped below,
        // and those without a gate must still be enabled.
        if (mode.use != kSetting) continue;
        QTest::mousePress(Control(mode.controlId), Qt::LeftButton);
        for (const ControlRow& row : ControlRows()) {
            if (row.use != kSetting || row.kind == RowKind::ButtonDown) continue;
            // No gate means the control is enabled in every mode. With white-balance at push, red
            // is gated by white-balance and not allowed, so its slider must be disabled. A control
            // gated by a mode other than the pressed one is skipped, since its state depends on an
            // earlier press.
            const std::optional<ModeGate> gate = GateOf(row.setting);
            const bool allowed =
                !gate || gate->mode != mode.setting || AllowedUnder(row.setting, mode.value);
            if (gate && gate->mode != mode.setting) continue;  // another mode decides it
            EXPECT_EQ(Control(row.controlId)->isEnabled(), allowed)
                << mode.setting << "=" << mode.value << ": " << row.setting;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST_F(PanelControlsTest, CheckBoxesWriteTheirNewStateByMouseAndKeyboard) {
    for (const CheckRow& row : kCheckRows) {
        SCOPED_TRACE(row.caption);
        auto* box = Control<QCheckBox>(row.controlId);
        const int reg = static_cast<int>(ParseNumber(row.regText));
        const QPoint indicator(6, box->height() / 2);  // a click beside the caption misses
        // The box must start unchecked, as the first write expected is 1. Two clicks bring it back
        // to unchecked, so the two Space keys below start from the same state and must give the
        // same pair of writes.
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
        EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{reg, 1}, {reg, 0}}));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{reg, 1}, {reg, 0}}));
        EXPECT_FALSE(box->isChecked());
    }
}

TEST_F(PanelControlsTest, MouseMovesRefreshTheCheckValues) {
    // setChecked alone changes the box but not the value the panel keeps for it, which stays 0
    // until a mouse move over the panel's controls. Neither step may write to the camera.
    Control<QCheckBox>(IDC_CHECK_DEFOG)->setChecked(true);
    EXPECT_EQ(panel->CheckValueOf(IDC_CHECK_DEFOG), 0);
    QTest::mouseMove(Control(IDC_BTN_AWB));
    // A move with no button held, handed straight to another control by sendEvent.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Control(IDC_BTN_BL_OFF), &move);
    EXPECT_EQ(panel->CheckValueOf(IDC_CHECK_DEFOG), 1);
    EXPECT_TRUE(TakeWrites().empty());
}

// One key stroke moves the slider a single step but gives two writes of the same position. A
// position set from code, as at the end of the next test, gives one.
TEST_F(PanelControlsTest, ArrowKeyWritesTheNewPositionTwice) {
    QSlider* contrast = Slider(IDC_SLIDER_CONTRAST);
    contrast->setFocus();
    QTest::keyClick(contrast, Qt::Key_Right);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x76, 33}, {0x76, 33}}));
}

// A camera register takes one byte, so a negative position wraps: -32 becomes 256 - 32 = 224 =
// 0xE0 and -1 becomes 0xFF, while 64 stays 0x40.
TEST_F(PanelControlsTest, SliderPositionsReachTheCameraModulo256) {
    struct Row {
        const char* name;
        int id;
        Qt::Key key;
        int byte;
    };
    const Row rows[] = {
        {"Black Level at -32", IDC_SLIDER_BLACK_LEVEL, Qt::Key_Home, 0xE0},
        {"Black Level at 64", IDC_SLIDER_BLACK_LEVEL, Qt::Key_End, 0x40},
        {"RED at 255", IDC_SLIDER_RED, Qt::Key_End, 0xFF},
        {"Noise Reduction at 3", IDC_SLIDER_NOISE_REDUCTION, Qt::Key_End, 0x03},
        {"Gain at 0", IDC_SLIDER_GAIN, Qt::Key_Home, 0x00},
    };
    QTest::mousePress(Control(IDC_BTN_WB_MANUAL), Qt::LeftButton);  // MANUAL enables RED
    TakeWrites();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QSlider* slider = Slider(row.id);
        slider->setFocus();
        QTest::keyClick(slider, row.key);
        // The register is looked up in the slider table by control id. The result is used without
        // a check, so each id in the rows above must be in that table.
        const int reg = static_cast<int>(ParseNumber(
            std::find_if(std::begin(kSliderRows), std::end(kSliderRows), [&](const SliderRow& r) {
                return r.controlId == row.id;
            })->regText));
        EXPECT_EQ(TakeWrites(),
                  (std::vector<std::pair<int, int>>{{reg, row.byte}, {reg, row.byte}}));
    }
    Slider(IDC_SLIDER_BLACK_LEVEL)->setSliderPosition(-1);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x25, 0xFF}}));
}

// The final position must be written twice, once for the last move and once more when the drag
// ends.
TEST_F(PanelControlsTest, DragEndsWithTheFinalPositionWritten) {
    QSlider* gamma = Slider(IDC_SLIDER_GAMMA);
    const QPoint start = HandleCenter(gamma);
    QTest::mousePress(gamma, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= 60; dx += 10) {
        QTest::mouseMove(gamma, start + QPoint(dx, 0));
        Settle();  // a camera that keeps up: every position is written
    }
    QTest::mouseRelease(gamma, Qt::LeftButton, {}, start + QPoint(60, 0));
    const auto writes = TakeWrites();
    // Stops here if there are too few writes, since the checks below index the last two; a third
    // shows that positions on the way were written as well.
    ASSERT_GE(writes.size(), 3u);
    // The slider starts at 5, so a larger value proves that the drag really took hold of the
    // thumb.
    EXPECT_GT(gamma->value(), 5);
    EXPECT_EQ(writes[writes.size() - 1], std::make_pair(0x45, gamma->value()));
    EXPECT_EQ(writes[writes.size() - 2], std::make_pair(0x45, gamma->value()));
    for (const auto& write : writes) EXPECT_EQ(write.first, 0x45);
}

// On a camera that is still busy, a slider's newer position replaces its write waiting at
// the tail of the queue: the drag ends with the final position and nothing else moves.
TEST_F(PanelControlsTest, ADragOnABusyCameraReplacesItsWaitingWrite) {
    QSlider* gamma = Slider(IDC_SLIDER_GAMMA);
    QSlider* contrast = Slider(IDC_SLIDER_CONTRAST);
    bus->SetFaults(k, {.blockTransfers = true});
    gamma->setSliderPosition(1);
    // The write of position 1 must already be in transfer before the slider moves on. While it was
    // still waiting, position 2 would replace it and {0x45, 1} would never appear.
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));  // the running pass
    for (int position = 2; position <= 9; ++position) gamma->setSliderPosition(position);
    ProcessEvents();
    EXPECT_EQ(dlg->PendingCount(), 1u) << "one write of gamma waits, at its newest position";
    panel->WriteRegister("0x99", "0x07");  // another request at the tail
    // Contrast 20 joins the queue and 21 replaces it. Gamma 4 cannot replace the waiting 9, which
    // is no longer at the tail, so it is queued anew and then replaced by 3. Four requests wait:
    // gamma 9, register 0x99, contrast 21 and gamma 3.
    contrast->setSliderPosition(20);
    contrast->setSliderPosition(21);
    gamma->setSliderPosition(4);
    gamma->setSliderPosition(3);
    ProcessEvents();
    EXPECT_EQ(dlg->PendingCount(), 4u);
    // Lifting the block lets the held transfer finish, and the waiting requests follow in the
    // order they were queued.
    bus->SetFaults(k, {});
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{
                                {0x45, 1}, {0x45, 9}, {0x99, 7}, {0x76, 21}, {0x45, 3}}));
}

// The value does not change, yet the press and release on the thumb still send it, so a click can
// write the shown position to the camera again.
TEST_F(PanelControlsTest, ClickOnTheThumbWritesTheUnchangedPositionTwice) {
    QSlider* gamma = Slider(IDC_SLIDER_GAMMA);
    QTest::mouseClick(gamma, Qt::LeftButton, {}, HandleCenter(gamma));
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x45, 5}, {0x45, 5}}));
}

TEST_F(PanelControlsTest, ClickBesideTheThumbPagesAndEndsAtTheRelease) {
    QSlider* sharpness = Slider(IDC_SLIDER_SHARPNESS);
    // Three pixels from the right end lies beside the thumb, so the slider pages towards the click
    // instead of being dragged. The release follows the press at once, leaving no time for a held
    // button to page again.
    QTest::mouseClick(sharpness, Qt::LeftButton, {},
                      QPoint(sharpness->width() - 3, sharpness->height() / 2));
    EXPECT_EQ(sharpness->value(), 12);  // a page is a fifth of the range
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x2B, 12}, {0x2B, 12}}));
}

TEST_F(PanelControlsTest, WheelStepWritesOnce) {
    QSlider* saturation = Slider(IDC_SLIDER_SATURATION);
    const QPointF at(saturation->width() / 2.0, saturation->height() / 2.0);
    // An angle delta of 120, in eighths of a degree, is one 15-degree notch. How far a notch moves
    // the slider depends on the platform's scroll setting, so the write is compared with the value
    // reached, and that value only has to differ from the starting 10.
    QWheelEvent wheel(at, saturation->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(saturation, &wheel);
    EXPECT_EQ(TakeWrites(), (std::vector<std::pair<int, int>>{{0x12, saturation->value()}}));
    EXPECT_NE(saturation->value(), 10);
}

TEST_F(PanelControlsTest, DisabledSliderWritesNothing) {
    QSlider* red = Slider(IDC_SLIDER_RED);
    // With the slider enabled, the checks below would say nothing about disabled ones, so the test
    // stops here.
    ASSERT_FALSE(red->isEnabled());
    QTest::mouseClick(red, Qt::LeftButton, {}, HandleCenter(red));
    QTest::keyClick(red, Qt::Key_Right);
    EXPECT_TRUE(TakeWrites().empty());
    EXPECT_EQ(red->value(), 150);
}

// ---- The register console ------------------------------------------------------------

TEST_F(PanelControlsTest, ReadShowsTheBytesInHex) {
    // Set in the simulated camera directly, not through the panel, so that the read request is the
    // first line of the trace.
    bus->SetRegister(k, 0x3C, 0x5A);
    Edit(IDC_EDIT_REG_ADDR)->setText("0x3C");
    QTest::mouseClick(Control(IDC_BTN_READ), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Edit(IDC_EDIT_READ_DATA)->text(), "0x5a ");
    EXPECT_EQ(Trace().front(), ReadRequestLine(k, 0x3C, 1));

    // Writing three bytes also sets the byte count to 3, and the read below relies on that to
    // fetch all three. Each byte shown is followed by a space, the last one included.
    panel->WriteRegister("0x50", "0x01 0xab 0x10");
    Settle();
    EXPECT_EQ(Edit(IDC_EDIT_NUM_BYTES)->text(), "3");
    Edit(IDC_EDIT_REG_ADDR)->setText("0x50");
    QTest::keyClick(Edit(IDC_EDIT_REG_ADDR), Qt::Key_Return);  // Enter reads too
    Settle();
    EXPECT_EQ(Edit(IDC_EDIT_READ_DATA)->text(), "0x01 0xab 0x10 ");
}

// The address field is read more loosely than the numbers in the shared table: 0x1FF keeps its low
// byte 0xFF, 010 is octal 8, 08 stops at the digit octal lacks and gives 0, and text without
// digits gives 0 too.
TEST_F(PanelControlsTest, ReadAddressesAreCutToTheirLowByte) {
    struct Row {
        const char* text;
        int reg;
    };
    for (const Row& row : {Row{"0x1FF", 0xFF}, Row{"010", 8}, Row{"08", 0}, Row{"zz", 0}}) {
        SCOPED_TRACE(row.text);
        // Cleared for each row, so that the first line of the trace is this row's request.
        bus->ClearTrace();
        Edit(IDC_EDIT_REG_ADDR)->setText(row.text);
        panel->OnBnClickedRead();
        Settle();
        ASSERT_FALSE(Trace().empty());
        EXPECT_EQ(Trace().front(), ReadRequestLine(k, row.reg, 1));
    }
}

// An empty count is treated as 0. 4294967296 is 2 to the power of 32 and would become 0 if cut to
// 32 bits; it must be reported as too many, not as none.
TEST_F(PanelControlsTest, ByteCountsOutsideOneTo32WarnAndPostNothing) {
    for (const auto& [count, box] : {std::pair{"0", IDS_NO_BYTE_COUNT},
                                     {"33", IDS_TOO_MANY_BYTES},
                                     {"", IDS_NO_BYTE_COUNT},
                                     {"4294967296", IDS_TOO_MANY_BYTES}}) {
        boxes.shown.clear();
        Edit(IDC_EDIT_NUM_BYTES)->setText(count);
        panel->OnBnClickedRead();
        Settle();
        // Exactly one box per row; the assertion also guards the access to the first box below.
        ASSERT_EQ(boxes.Ids(), std::vector<int>{box}) << count;
        EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Warning);
        EXPECT_FALSE(LoadString(box).isEmpty());
        EXPECT_TRUE(Trace().empty());
    }
}

TEST_F(PanelControlsTest, FailedReadEmptiesTheReadData) {
    bus->SetFaults(k, {.inputRefused = true});
    panel->OnBnClickedRead();
    Settle();
    // The field starts out as "0x00", so an empty text shows that the failed read cleared it.
    EXPECT_EQ(Edit(IDC_EDIT_READ_DATA)->text(), "");
    EXPECT_TRUE(Log().endsWith("Reading camera data...\nTransfer status: failed.\n"));
}

TEST_F(PanelControlsTest, AWriteResultLeavesTheReadDataAlone) {
    QTest::mousePress(Control(IDC_BTN_COLOR), Qt::LeftButton);
    Settle();
    // Without a trailing space this is still the panel's starting text; a read of the same byte
    // would show "0x00 ".
    EXPECT_EQ(Edit(IDC_EDIT_READ_DATA)->text(), "0x00");
}

TEST_F(PanelControlsTest, WithNoCameraModeButtonsStillSetTheirStates) {
    // Events are processed and requests settled before the press, so that the panel has noticed
    // the missing camera by then.
    bus->Unplug(k);
    ProcessEvents();
    Settle();
    QTest::mousePress(Control(IDC_BTN_WB_MANUAL), Qt::LeftButton);
    Settle();
    // Enabling follows the press itself, not a successful write: the slider is enabled although
    // the only answer is the box asking for a camera.
    EXPECT_TRUE(Control(IDC_SLIDER_RED)->isEnabled());
    EXPECT_EQ(Edit(IDC_EDIT_NUM_BYTES)->text(), "1");
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_SELECT_CAMERA});
}

TEST_F(PanelControlsTest, PressManualMoveRedAndReadItBack) {
    QTest::mousePress(Control(IDC_BTN_AWB), Qt::LeftButton);
    QTest::mousePress(Control(IDC_BTN_WB_MANUAL), Qt::LeftButton);
    QSlider* red = Slider(IDC_SLIDER_RED);
    // Nothing settles between the mode press and the key, so RED must be enabled as soon as MANUAL
    // is pressed, or the key would be lost.
    red->setFocus();
    QTest::keyClick(red, Qt::Key_Left);
    Edit(IDC_EDIT_REG_ADDR)->setText("0x05");
    panel->OnBnClickedRead();
    Settle();
    // The read is queued behind the mode writes, so it returns the last mode, MANUAL, and not the
    // 0x01 that AWB wrote before it. One step left takes RED from 150 to 149 in register 0x06.
    EXPECT_EQ(Edit(IDC_EDIT_READ_DATA)->text(), "0x00 ");
    EXPECT_EQ(bus->Register(k, 0x06), 149);
}

}  // namespace
}  // namespace kamvio::test
