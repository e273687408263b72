// What makes the window pleasant to use: exact numbers typed beside the sliders, a window that
// grows and keeps its size (and its place where the platform lets it), mnemonics and Ctrl+Q,
// and Undo beside the status line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "app/status_line.h"
#include "app/window_geometry.h"
#include "model/control_tables.h"
#include "model/readback.h"
#include "panel/dlg_cam_control.h"
#include "panel/setting_spin_box.h"
#include "startup/startup.h"
#include "tests/comfort_fixture.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

std::string SettingOf(int sliderId) {
    for (const SliderRow& row : kSliderRows) {
        if (row.controlId == sliderId) return row.setting;
    }
    return {};
}

// Typing a number and committing it writes it once, as the slider would; the slider follows,
// and leaving the box afterwards writes nothing more.
TEST_F(ComfortTest, ATypedNumberIsWrittenOnceAndMovesTheSlider) {
    struct Case {
        const char* how;
        int slider;
        const char* typed;
        int reg;
        int expected;  // the position, and the byte (two's complement) in the report
        Qt::Key commit;
    };
    const Case cases[] = {
        {"Enter", IDC_SLIDER_CONTRAST, "47", 0x76, 47, Qt::Key_Return},
        {"keypad Enter", IDC_SLIDER_GAMMA, "9", 0x45, 9, Qt::Key_Enter},
        {"leaving the box", IDC_SLIDER_SATURATION, "13", 0x12, 13, Qt::Key_Tab},
        {"negative", IDC_SLIDER_BLACK_LEVEL, "-7", 0x25, -7, Qt::Key_Return},
    };
    StartShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bus->ClearTrace();
        Type(c.slider, c.typed);
        Settle();
        EXPECT_TRUE(Writes().empty()) << "typing alone writes nothing";
        QTest::keyClick(QApplication::focusWidget(), c.commit);
        Settle();
        EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, c.reg, c.expected & 0xFF)});
        EXPECT_EQ(Slider(c.slider)->value(), c.expected);
        EXPECT_TRUE(dlg->isVisible()) << "Enter in the box is no Exit";
        // Leaving the box, and coming back and leaving again, sends nothing more.
        Slider(c.slider)->setFocus();
        Box(c.slider)->setFocus();
        Slider(c.slider)->setFocus();
        Settle();
        EXPECT_EQ(Writes().size(), 1u);
        EXPECT_EQ(dlg->SelectedState()->Find(SettingOf(c.slider))->value,
                  std::to_string(c.expected));
    }
}

// The arrows, step keys and wheel write each step at once; the slider moving shows in the box;
// a number outside the slider's range cannot be typed at all.
TEST_F(ComfortTest, StepsMoveBothAndOutOfRangeIsRefusedWhole) {
    StartShown();
    QSpinBox* box = Box(IDC_SLIDER_CONTRAST);
    Box(IDC_SLIDER_CONTRAST)->setFocus();
    const int start = Slider(IDC_SLIDER_CONTRAST)->value();
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    Settle();
    EXPECT_EQ(Writes(), (std::vector<std::string>{WriteLine(k, 0x76, start + 1),
                                                  WriteLine(k, 0x76, start + 2)}));
    EXPECT_EQ(Slider(IDC_SLIDER_CONTRAST)->value(), start + 2);

    Slider(IDC_SLIDER_CONTRAST)->setFocus();
    QTest::keyClick(Slider(IDC_SLIDER_CONTRAST), Qt::Key_Left);
    EXPECT_EQ(box->text(), QString::number(start + 1)) << "the box follows the slider";
    Settle();
}

// A number outside the range is taken whole and refused: never cut to the keystrokes that
// fit ("65" is not 6). The box keeps it, marked, says why in its tooltip and on the status
// line, and writes nothing; Escape, or leaving the box, brings back the camera's value.
TEST_F(ComfortTest, ANumberOutOfRangeIsRefusedWholeAndWritesNothing) {
    struct Row {
        const char* name;
        int slider;
        const char* typed;
        const char* why;
    };
    const Row rows[] = {
        {"above", IDC_SLIDER_CONTRAST, "65", "Contrast takes 0 to 64"},
        {"below", IDC_SLIDER_BLACK_LEVEL, "-33", "Black Level takes -32 to 64"},
        {"far above", IDC_SLIDER_GAMMA, "100000", "Gamma takes 0 to 10"},
    };
    StartShown();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* box = static_cast<SettingSpinBox*>(Box(row.slider));
        const QString before = box->text();
        bus->ClearTrace();
        Type(row.slider, row.typed);
        EXPECT_EQ(box->text(), row.typed) << "every keystroke is kept";
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        EXPECT_TRUE(Writes().empty());
        EXPECT_TRUE(box->IsRefused());
        EXPECT_EQ(box->text(), row.typed);
        EXPECT_EQ(box->toolTip(), row.why);
        EXPECT_EQ(dlg->StatusText(), row.why);
        EXPECT_TRUE(dlg->Status().IsWarning());
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_FALSE(box->IsRefused());
        EXPECT_EQ(box->text(), before) << "the camera's value again";
        EXPECT_TRUE(dlg->isVisible()) << "Escape in the box ends nothing";
    }
    // Left with a number out of range: refused all the same, and the camera's value shows.
    auto* contrast = static_cast<SettingSpinBox*>(Box(IDC_SLIDER_CONTRAST));
    const QString before = contrast->text();
    Type(IDC_SLIDER_CONTRAST, "99");
    Slider(IDC_SLIDER_GAMMA)->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return !contrast->hasFocus(); }));
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(contrast->text(), before);
    EXPECT_EQ(dlg->StatusText(), "Contrast takes 0 to 64");
    Type(IDC_SLIDER_GAMMA, "x");
    EXPECT_EQ(Box(IDC_SLIDER_GAMMA)->text(), "5") << "no letters";
    // In range, the whole number is written once.
    Type(IDC_SLIDER_CONTRAST, "64");
    QTest::keyClick(contrast, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 0x76, 64)});
}

// A setting the camera did not tell shows no number; leaving the box keeps it empty, and
// typing the number the slider happens to stand at still writes it.
TEST_F(ComfortTest, AnUnknownNumberStaysEmptyUntilTheUserTypesOne) {
    k = bus->Plug(kVendor, kProduct);
    bus->SetRegister(1, 0x76, 200);  // no contrast the slider takes
    Start(CKamvioDlg::Options{});
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    Settle();
    bus->ClearTrace();
    QSpinBox* box = Box(IDC_SLIDER_CONTRAST);
    ASSERT_EQ(box->text(), "");
    box->setFocus();
    Slider(IDC_SLIDER_GAMMA)->setFocus();
    Settle();
    EXPECT_EQ(box->text(), "") << "no stale number after a visit";
    EXPECT_TRUE(Writes().empty());
    Type(IDC_SLIDER_CONTRAST, QString::number(box->value()));
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 0x76, box->value())});
    EXPECT_EQ(box->text(), QString::number(box->value()));
}

// What the camera reports while the user types in a box leaves the typing alone: the typed
// number is what gets written.
TEST_F(ComfortTest, AReadBackWhileTypingKeepsTheTypedNumber) {
    StartShown();
    Type(IDC_SLIDER_CONTRAST, "4");
    bus->SetRegister(1, 0x76, 50);  // what the read-back finds is neither the typing nor the box
    dlg->ReadBackSettings();
    Settle();
    EXPECT_EQ(Box(IDC_SLIDER_CONTRAST)->text(), "4");
    bus->ClearTrace();
    QTest::keyClick(Box(IDC_SLIDER_CONTRAST), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 0x76, 4)});
}

// Screen readers hear the setting's name on its number, and the number goes with its slider
// when a mode turns the slider off.
TEST_F(ComfortTest, TheNumberIsNamedAndFollowsItsSlidersState) {
    StartShown();
    EXPECT_EQ(Box(IDC_SLIDER_RED)->accessibleName(), "RED");
    EXPECT_EQ(Box(IDC_SLIDER_NOISE_REDUCTION)->accessibleName(), "Noise Reduction");
    Panel()->ApplySetting("white-balance", "manual");
    EXPECT_TRUE(Box(IDC_SLIDER_RED)->isEnabled());
    Panel()->ApplySetting("white-balance", "awb");
    EXPECT_FALSE(Box(IDC_SLIDER_RED)->isEnabled());
    EXPECT_FALSE(Slider(IDC_SLIDER_RED)->isEnabled());
}

// The window grows: the sliders take the room, buttons keep their size, and the next window
// opens where and as large as this one was left.
TEST_F(ComfortTest, TheWindowGrowsAndKeepsItsSizeForTheNextRun) {
    StartShown();
    const QSize start = dlg->size();
    EXPECT_GE(start.width(), dlg->sizeHint().width()) << "nothing squeezed at first";
    const int slider = Slider(IDC_SLIDER_RED)->width();
    const int button = Panel()->Control(IDC_BTN_AWB)->width();
    const int exit = dlg->findChild<QPushButton*>("btnExit")->width();
    dlg->resize(start.width() + 300, start.height() + 120);
    ASSERT_TRUE(WaitUntil([&] { return Slider(IDC_SLIDER_RED)->width() > slider; }));
    EXPECT_GT(Slider(IDC_SLIDER_RED)->width(), slider + 100);
    EXPECT_EQ(Panel()->Control(IDC_BTN_AWB)->width(), button);
    EXPECT_EQ(dlg->findChild<QPushButton*>("btnExit")->width(), exit);
    const QSize grown = dlg->size();
    dlg->findChild<QPushButton*>("btnExit")->click();
    dlg.reset();

    Start();
    EXPECT_EQ(dlg->size(), grown);
}

// The size is kept on every platform and the place only where a window chooses its own: a
// Wayland compositor places windows itself, and the place an X11 session kept outlives a
// Wayland session in between.
TEST(WindowGeometry, TheSizeIsKeptEverywhereThePlaceOnlyWhereTheWindowChoosesIt) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("window.conf"), QSettings::IniFormat);
    const QRect x11Place(130, 140, 500, 400);
    QWidget x11Window;
    x11Window.setGeometry(x11Place);
    KeepWindowGeometry(settings, x11Window, "xcb");

    struct Row {
        const char* platform;
        bool placed;
    };
    for (const Row& row : {Row{"xcb", true}, Row{"offscreen", true}, Row{"wayland", false},
                           Row{"wayland-egl", false}}) {
        SCOPED_TRACE(row.platform);
        EXPECT_EQ(WindowPlacesItself(row.platform), row.placed);
        QWidget window;
        window.setGeometry(20, 30, 200, 100);
        ASSERT_TRUE(RestoreKeptGeometry(settings, window, row.platform));
        EXPECT_EQ(window.size(), x11Place.size());
        EXPECT_EQ(window.pos(), row.placed ? x11Place.topLeft() : QPoint(20, 30));
    }

    QWidget waylandWindow;
    waylandWindow.setGeometry(0, 0, 640, 480);
    KeepWindowGeometry(settings, waylandWindow, "wayland");
    QWidget next;
    ASSERT_TRUE(RestoreKeptGeometry(settings, next, "xcb"));
    EXPECT_EQ(next.geometry(), QRect(x11Place.topLeft(), QSize(640, 480)));

    // Nothing kept, or only a place (as earlier versions kept it) for a Wayland window: the
    // caller chooses the first size.
    QSettings empty(dir.filePath("empty.conf"), QSettings::IniFormat);
    QSettings placeOnly(dir.filePath("place-only.conf"), QSettings::IniFormat);
    placeOnly.setValue("window/geometry", x11Window.saveGeometry());
    QWidget window;
    EXPECT_FALSE(RestoreKeptGeometry(empty, window, "xcb"));
    EXPECT_FALSE(RestoreKeptGeometry(empty, window, "wayland"));
    EXPECT_FALSE(RestoreKeptGeometry(placeOnly, window, "wayland"));
    EXPECT_TRUE(RestoreKeptGeometry(placeOnly, window, "xcb"));
}

// The top row's buttons answer to Alt and their letter, and Ctrl+Q ends the program.
TEST_F(ComfortTest, MnemonicsAndCtrlQ) {
    StartShown();
    int chosen = 0;
    dlg->SetProfileChooser([&](bool) {
        ++chosen;
        return QString();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(WaitUntil([&] { return chosen == 2; })) << "a mnemonic clicks a moment later";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return !Trace().empty(); }));
    Settle();
    EXPECT_EQ(Trace().size(), 2 * SettingRegisters().size())
        << "a read-back: each setting's register asked and read";
    ASSERT_TRUE(dlg->isVisible());
    QTest::keyClick(dlg.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

// "Default" at one click; Undo beside the status line writes the settings back.
TEST_F(ComfortTest, UndoBesideTheStatusLineBringsBackWhatDefaultReplaced) {
    StartShown(CKamvioDlg::Options{});
    Settle();
    auto* undo = dlg->findChild<QPushButton*>("btnUndo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isVisible());
    ASSERT_TRUE(Panel()->ApplySetting("gamma", "9"));
    Settle();
    QTest::mousePress(Panel()->Control(IDC_BTN_DEFAULT), Qt::LeftButton);
    Settle();
    ASSERT_TRUE(undo->isVisible());
    EXPECT_EQ(bus->Register(k, 0x45), 5) << "the factory gamma";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return bus->Register(k, 0x45) == 9; }));
    Settle();
    EXPECT_FALSE(undo->isVisible());
    EXPECT_TRUE(dlg->StatusText().startsWith("Undone:")) << dlg->StatusText().toStdString();
    EXPECT_EQ(Slider(IDC_SLIDER_GAMMA)->value(), 9);
}

}  // namespace
}  // namespace kamvio::test
