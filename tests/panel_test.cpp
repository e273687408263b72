/*
 * Starts the program with one camera for each test and checks the panel from both ends: the state
 * of its widgets, and the trace of what reached the camera. A register write runs from
 * WriteRegister to a trace line only after Settle, so tests settle before they read the trace. The
 * trace and the list of shown boxes carry over between steps, so the looping tests clear them
 * before each case. One test builds a second panel without a main window, to show that a request
 * goes nowhere until something takes it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include "panel/dlg_cam_control.h"
#include "res/string_table.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

class PanelTest : public OneCameraTest {
protected:
    void SetUp() override { StartWithCamera(); }
};

TEST_F(PanelTest, StartState) {
    for (const CheckRow& row : kCheckRows) {
        EXPECT_FALSE(panel->Control<QCheckBox>(row.controlId)->isChecked()) << row.caption;
    }
    // One sum covers four boxes: it is 0 only if each value is 0, as long as no check value is
    // negative.
    EXPECT_EQ(panel->CheckValueOf(IDC_CHECK_FLIP) + panel->CheckValueOf(IDC_CHECK_MIRROR) +
                  panel->CheckValueOf(IDC_CHECK_DEFOG) + panel->CheckValueOf(IDC_CHECK_NEGATIVE),
              0);
    const std::pair<int, bool> enabled[] = {
        {IDC_SLIDER_RED, false},      {IDC_SLIDER_BLUE, false},       {IDC_BTN_TRIG, false},
        {IDC_SLIDER_SHUTTER, false},  {IDC_SLIDER_EXP_COMP, true},    {IDC_SLIDER_GAIN, true},
        {IDC_SLIDER_AGC_LIMIT, true}, {IDC_BTN_NORMAL, true},         {IDC_BTN_DEBLUR, true},
        {IDC_SLIDER_CONTRAST, true},  {IDC_SLIDER_BLACK_LEVEL, true}, {IDC_EDIT_WRITE_DATA, false},
        {IDC_BTN_WRITE, false},       {IDC_EDIT_DEV_ADDR, false},     {IDC_STATIC_DEV_ADDR, false},
    };
    for (const auto& [id, on] : enabled) EXPECT_EQ(panel->Control(id)->isEnabled(), on) << id;

    struct Range {
        int id, minimum, maximum, position;
    };
    // The black level range starts below zero, so a slider's position is not always an offset from
    // the left end.
    const Range ranges[] = {
        {IDC_SLIDER_RED, 0, 255, 150},    {IDC_SLIDER_BLUE, 0, 255, 140},
        {IDC_SLIDER_EXP_COMP, 0, 20, 10}, {IDC_SLIDER_GAIN, 0, 20, 0},
        {IDC_SLIDER_AGC_LIMIT, 0, 20, 8}, {IDC_SLIDER_SHUTTER, 0, 20, 7},
        {IDC_SLIDER_CONTRAST, 0, 64, 32}, {IDC_SLIDER_SATURATION, 0, 20, 10},
        {IDC_SLIDER_SHARPNESS, 0, 20, 8}, {IDC_SLIDER_NOISE_REDUCTION, 0, 3, 1},
        {IDC_SLIDER_GAMMA, 0, 10, 5},     {IDC_SLIDER_BLACK_LEVEL, -32, 64, 1},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(Slider(r.id)->minimum(), r.minimum);
        EXPECT_EQ(Slider(r.id)->maximum(), r.maximum);
        EXPECT_EQ(Slider(r.id)->value(), r.position);
        EXPECT_EQ(Slider(r.id)->orientation(), Qt::Horizontal);
        EXPECT_EQ(Slider(r.id)->tickPosition(), QSlider::NoTicks);
    }

    EXPECT_EQ(Edit(IDC_EDIT_NUM_BYTES)->text(), "1");
    EXPECT_TRUE(Edit(IDC_EDIT_NUM_BYTES)->isReadOnly());
    EXPECT_EQ(Edit(IDC_EDIT_REG_ADDR)->text(), "0x00");
    EXPECT_EQ(Edit(IDC_EDIT_READ_DATA)->text(), "0x00");
    EXPECT_EQ(Edit(IDC_EDIT_WRITE_DATA)->text(), "0x00");
    EXPECT_EQ(Edit(IDC_EDIT_DEV_ADDR)->text(), "N/A");
    // isHidden is true for a control hidden on its own account; isVisible would also be false for
    // one whose window is merely not on screen.
    EXPECT_TRUE(Edit(IDC_EDIT_DEV_ADDR)->isHidden());
    EXPECT_TRUE(panel->Control(IDC_STATIC_DEV_ADDR)->isHidden());
    EXPECT_TRUE(panel->Control(1)->isHidden()) << "the Close button";
    EXPECT_EQ(panel->windowTitle(), "Camera Contrl");
    // Putting the sliders at their start positions must not count as a user's change, or the
    // camera's settings would be overwritten at start.
    EXPECT_TRUE(Trace().empty()) << "nothing is written at start";
    EXPECT_EQ(Log(), "Kamvio Cam Control\n1 device(s) detected.\n");
}

// The typed lookup gives null both for a control of another kind and for an unknown number. The
// other tests dereference its result at once, so the type they name must match the control.
TEST_F(PanelTest, ControlsAreLookedUpByNumberAndKind) {
    EXPECT_NE(panel->Control<QSlider>(IDC_SLIDER_GAMMA), nullptr);
    EXPECT_EQ(panel->Control<QSlider>(IDC_CHECK_FLIP), nullptr) << "a check box is no slider";
    EXPECT_EQ(panel->Control<QSlider>(4242), nullptr) << "no such control";
}

TEST_F(PanelTest, HasAll71ControlsInReadingOrderWithLabelledSliders) {
    std::vector<QWidget*> controls;
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        // Only widgets that carry a controlId property count as controls; helper widgets without
        // one are left out here and in the focus walk below.
        if (child->property("controlId").isValid()) controls.push_back(child);
    }
    EXPECT_EQ(controls.size(), 71u);

    // The focus chain visits the enabled, visible controls in reading order.
    const int order[] = {IDC_BTN_AWB,      IDC_BTN_ATW,        IDC_BTN_WB_MANUAL,  IDC_BTN_PUSH,
                         IDC_BTN_EXP_AUTO, IDC_BTN_SHUT_PRI,   IDC_BTN_EXP_MANUAL, IDC_BTN_NORMAL,
                         IDC_BTN_DEBLUR,   IDC_SLIDER_EXP_COMP};
    // The walk tests isVisible, which is false for every child until the window is shown.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QWidget* w = panel->Control(order[0]);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Moves on at least one widget, then skips those Tab would not stop at, such as the red
        // and blue sliders, disabled at start. The focus chain is a ring, so the walk ends at the
        // latest on the control it left.
        do {
            w = w->nextInFocusChain();
        } while (!(w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
                   w->property("controlId").isValid()));
        EXPECT_EQ(w->property("controlId").toInt(), order[i]);
    }

    for (const SliderRow& row : kSliderRows) {
        bool labelled = false;
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->buddy() == panel->Control(row.controlId)) {
                labelled = true;
                EXPECT_EQ(label->text(), row.caption);
            }
        }
        EXPECT_TRUE(labelled) << row.caption;
    }
}

TEST_F(PanelTest, WriteRegisterCarriesItsBytesToTheCamera) {
    struct Row {
        const char* reg;
        const char* data;
        std::vector<int> report;  // the head of the 36-byte report; zeros follow
        const char* numBytes;
    };
    // After two fixed bytes come the register, the byte count and the data. Numbers keep their low
    // byte: 0x1234 gives 0x34, 300 is 0x12C and gives 0x2C, and -1 gives 0xFF. A leading 0 means
    // octal, so "010" is 8. An empty register and the word "abc" both read as 0, and "abc" still
    // counts as one byte.
    const Row rows[] = {
        {"0x05", "0x01", {0x11, 0x00, 0x05, 0x01, 0x01}, "1"},
        {"0x07", " 0x10\t 0x20  ", {0x11, 0x00, 0x07, 0x02, 0x10, 0x20}, "2"},
        {"0x1234", "abc", {0x11, 0x00, 0x34, 0x01, 0x00}, "1"},
        {"", "-1", {0x11, 0x00, 0x00, 0x01, 0xFF}, "1"},
        {"010", "300 0x1FF", {0x11, 0x00, 0x08, 0x02, 0x2C, 0xFF}, "2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.reg) + " / " + row.data);
        bus->ClearTrace();
        panel->WriteRegister(row.reg, row.data);
        // The byte count is in its field as soon as the call returns, while the report needs
        // Settle to reach the camera.
        EXPECT_EQ(Edit(IDC_EDIT_NUM_BYTES)->text(), row.numBytes);
        Settle();
        std::vector<int> report = row.report;
        report.resize(36, 0);
        std::string expected = "camera 1 set-output";
        for (int byte : report) expected += QString::asprintf(" %02x", byte).toStdString();
        // Comparing the whole list also proves that one call makes exactly one write.
        EXPECT_EQ(Trace(), std::vector<std::string>{expected});
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PanelTest, DataWithoutATokenWarnsAndPostsNothing) {
    // A good write of two bytes first, so that the count field holds 2 and the checks below can
    // tell a kept count from the 1 it starts with.
    panel->WriteRegister("0x05", "0x01 0x02");
    Settle();
    for (const char* data : {"", " \t  "}) {
        boxes.shown.clear();
        bus->ClearTrace();
        panel->WriteRegister("0x06", data);
        Settle();
        // Fatal on purpose: the next line reads shown[0], which must exist.
        ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_NO_DATA_BYTES});
        EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Warning);
        EXPECT_FALSE(LoadString(IDS_NO_DATA_BYTES).isEmpty());
        EXPECT_TRUE(Trace().empty());
        EXPECT_EQ(Edit(IDC_EDIT_NUM_BYTES)->text(), "2") << "keeps the last count";
    }
}

TEST_F(PanelTest, APanelNotYetAdoptedAsksForNothing) {
    CDlgCamControl alone(boxes, nullptr);  // no main window takes its requests
    const QString log = Log();
    alone.WriteRegister("0x05", "0x01");
    alone.OnBnClickedRead();
    // Gives a posted request the chance to arrive; without this an empty trace would prove
    // nothing.
    Settle();
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(Log(), log);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PanelTest, EnterAndEscapeNeverHideThePanelOrEndTheProgram) {
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // A Qt dialog by default closes on Escape and presses its default button on Enter, so both are
    // tried from an edit field, two buttons and a slider.
    for (int id : {IDC_EDIT_READ_DATA, IDC_BTN_AWB, IDC_BTN_NORMAL, IDC_SLIDER_CONTRAST}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(panel->Control(id), key);
            EXPECT_TRUE(panel->isVisible()) << id;
            EXPECT_TRUE(dlg->isVisible()) << id;
        }
    }
    Settle();
    EXPECT_TRUE(Writes().empty()) << "Enter on a button-down button writes nothing";
}

}  // namespace
}  // namespace kamvio::test
