/*
 * Drives the main window against a simulated USB bus and checks what a user would notice: the
 * camera list, log, status line, message boxes, keyboard handling and teardown. The fixture tests
 * share one bus, one window and a record of the boxes shown; a test plugs devices or sets faults,
 * starts the window, lets it settle and then reads the results. The order counts: a device plugged
 * before the start belongs to the first listing, while one plugged later reaches the window
 * through a notice that must first be delivered. Tests with real modal boxes build their own
 * window and answer the boxes from a timer, because the box holds up the code that raised it. The
 * command line is tested on the built program, run as a child process.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "app/status_line.h"
#include "app/video_controls_pane.h"
#include "model/control_tables.h"
#include "panel/dlg_cam_control.h"
#include "preview/preview_pane.h"
#include "res/string_table.h"
#include "startup/startup.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Acts on the window as the user or the bus would. Choose() and Changed() end in Settle(), so a
// test can check results right after them; the helper with the hanging write can't settle, as its
// transfer stays blocked.
class MainWindowTest : public AppTest {
protected:
    // Copies the texts in list order, so one comparison covers the count, the numbering and the
    // order.
    std::vector<QString> Entries() const {
        std::vector<QString> entries;
        for (int i = 0; i < dlg->CameraList()->count(); ++i) {
            entries.push_back(dlg->CameraList()->itemText(i));
        }
        return entries;
    }
    // Gives -1 when nothing is selected, as with an empty list, so it can serve as an index only
    // while a camera is listed.
    int Selected() const { return dlg->CameraList()->currentIndex(); }
    // The user confirms entry `index` of the list.
    void Choose(int index) {
        dlg->CameraList()->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand. That also makes choosing the entry that is already
        // current count as a choice.
        emit dlg->CameraList()->activated(index);
        Settle();
    }
    // To be called after plugging or unplugging. The notice has to be delivered first, so that
    // Settle() waits for the work the notice starts.
    void Changed() {
        ProcessEvents();  // the bus posts its notice
        Settle();
    }
    // Closes the window (waiting at most 50 ms for its worker) while a write hangs.
    void CloseWindowDuringAHangingWrite() {
        const int k = bus->Plug(kVendor, kProduct);
        CKamvioDlg::Options options;
        options.workerWaitBound = std::chrono::milliseconds(50);
        Start(WithoutReadBack(options));
        // Set after the start, so that opening the camera goes through and the transfer that
        // blocks is the write posted next.
        bus->SetFaults(k, {.blockTransfers = true});
        PostWrite(dlg.get(), 0x06, {1});
        // The worker must be inside the transfer before the window goes. Without this wait the
        // window could be destroyed with no worker stuck, and the callers would test an ordinary
        // close.
        ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
        dlg.reset();
    }
};

// Having no camera is no error at the start: the count 0 is logged, and a box comes up only once a
// request needs a camera.
TEST_F(MainWindowTest, StartWithoutCameras) {
    Start();
    EXPECT_EQ(Log(), "Kamvio Cam Control\n0 device(s) detected.\n");
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(dlg->Device(), kInvalidHidHandle);
    EXPECT_FALSE(dlg->CameraButton()->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, StartWithACameraSelectsAndOpensIt) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    EXPECT_EQ(Log(), "Kamvio Cam Control\n1 device(s) detected.\n");
    EXPECT_EQ(Entries(), std::vector<QString>{"Camera 1"});
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(dlg->CameraList()->itemData(0).toInt(), 0x1000D0);
    EXPECT_EQ(dlg->DevicePaths(), std::vector<std::string>{bus->PathOf(k)});
    EXPECT_NE(dlg->Device(), kInvalidHidHandle);
    // The one open handle is the window's own: listing the devices leaves none behind.
    EXPECT_EQ(bus->OpenHandleCount(), 1);
    EXPECT_TRUE(dlg->CameraButton()->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(Trace().empty()) << "opening transfers nothing";
}

TEST_F(MainWindowTest, ListsOnlyCamerasInTheSystemsOrder) {
    bus->Plug(0x046D, 0x00D0);  // another vendor
    bus->Plug(kVendor, 0x01D1);
    bus->Plug(kVendor, 0x1234);  // not in the product table
    bus->Plug(kVendor, 0x00D0);
    bus->Plug(kVendor, 0x00D0);  // a second matching interface of the same kind
    bus->Plug(kVendor, 0x00D1);
    bus->Plug(kVendor, 0x01D0);
    Start();
    EXPECT_EQ(Entries(),
              (std::vector<QString>{"Camera 1", "Camera 2", "Camera 3", "Camera 4", "Camera 5"}));
    std::vector<int> data;
    for (int i = 0; i < 5; ++i) data.push_back(dlg->CameraList()->itemData(i).toInt());
    // The item data is 0x100000 plus the product id, so 0x01D1 gives 0x1001D1. Of the seven
    // devices plugged, the first (vendor) and the third (product) drop out; the two with 0x00D0
    // are both listed, which leaves five in the order of plugging.
    EXPECT_EQ(data, (std::vector<int>{0x1001D1, 0x1000D0, 0x1000D0, 0x1000D1, 0x1001D0}));
    // Camera 1 is the device plugged second: the numbers count the listed cameras, not the devices
    // on the bus.
    EXPECT_EQ(dlg->DevicePaths()[0], bus->PathOf(2));
    EXPECT_TRUE(Log().endsWith("5 device(s) detected.\n"));
}

TEST_F(MainWindowTest, AnUnreadableInterfaceIsSkippedAndTheWalkGoesOn) {
    bus->Plug(kVendor, kProduct);
    const int unreadable = bus->Plug(kVendor, kProduct);
    // The unreadable device sits between two good ones, so a walk that stopped at it would list
    // one camera instead of two.
    bus->SetFaults(unreadable, {.idsUnreadable = true});
    bus->Plug(kVendor, kProduct);
    Start();
    EXPECT_EQ(dlg->DevicePaths(), (std::vector<std::string>{bus->PathOf(1), bus->PathOf(3)}));
}

TEST_F(MainWindowTest, AChangeThatChangesNothingOnlyReopens) {
    bus->Plug(kVendor, kProduct);
    Start();
    const QString log = Log();
    const HidHandle before = dlg->Device();
    // The notice is delivered for this device too, though it is not a camera. The log must stay as
    // it was, without a second line giving the same count.
    bus->Plug(0x046D, 0xC077);  // an unrelated device
    Changed();
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(Entries(), std::vector<QString>{"Camera 1"});
    EXPECT_NE(dlg->Device(), before) << "the selected camera is opened again";
    EXPECT_NE(dlg->Device(), kInvalidHidHandle);
    // The reopen must close the old handle; otherwise two would be open here.
    EXPECT_EQ(bus->OpenHandleCount(), 1);
}

TEST_F(MainWindowTest, UnplugOfTheSelectedCameraSelectsAndOpensTheOther) {
    const int first = bus->Plug(kVendor, kProduct);
    const int second = bus->Plug(kVendor, 0x01D0);
    Start();
    bus->Unplug(first);
    Changed();
    EXPECT_EQ(Entries(), std::vector<QString>{"Camera 1"});
    EXPECT_EQ(Selected(), 0);
    // The remaining camera moves up and is now called Camera 1 as well, so the text cannot tell
    // which of the two is left. The path can.
    EXPECT_EQ(dlg->DevicePaths(), std::vector<std::string>{bus->PathOf(second)});
    EXPECT_TRUE(Log().endsWith("2 device(s) detected.\n1 device(s) detected.\n"));
    EXPECT_NE(dlg->Device(), kInvalidHidHandle);
    EXPECT_EQ(bus->OpenHandleCount(), 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MainWindowTest, UnplugOfTheLastCameraEmptiesTheList) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    bus->Unplug(k);
    Changed();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(Selected(), -1);
    EXPECT_TRUE(Log().endsWith("1 device(s) detected.\n0 device(s) detected.\n"));
    EXPECT_FALSE(dlg->CameraButton()->isEnabled());
    EXPECT_TRUE(boxes.shown.empty());
}

// With no earlier selection to keep, the first camera to appear is selected and opened without the
// user choosing it.
TEST_F(MainWindowTest, AttachToAnEmptyListSelectsAndOpensCameraOne) {
    Start();
    bus->Plug(kVendor, kProduct);
    Changed();
    EXPECT_EQ(Entries(), std::vector<QString>{"Camera 1"});
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(Log().endsWith("0 device(s) detected.\n1 device(s) detected.\n"));
    EXPECT_NE(dlg->Device(), kInvalidHidHandle);
    EXPECT_TRUE(dlg->CameraButton()->isEnabled());
}

TEST_F(MainWindowTest, TheSameCameraStaysSelectedAcrossARebuild) {
    bus->Plug(kVendor, kProduct);
    const int second = bus->Plug(kVendor, kProduct);
    Start();
    Choose(1);
    bus->Unplug(1);  // Camera 2 becomes Camera 1
    // Both changes are on the bus before the window handles a notice, so there are two cameras
    // before and after, and only the paths show that the list has changed.
    bus->Plug(kVendor, kProduct);
    Changed();
    // The chosen camera moved from row 1 to row 0. A window that kept the row instead of the
    // device would now have the new camera selected.
    EXPECT_EQ(dlg->DevicePaths()[static_cast<std::size_t>(Selected())], bus->PathOf(second));
}

TEST_F(MainWindowTest, ChoosingTheSelectedEntryReopensIt) {
    bus->Plug(kVendor, kProduct);
    Start();
    const HidHandle before = dlg->Device();
    // The row does not change, yet the choice must still open the camera anew and close the old
    // handle, so the count below stays at 1.
    Choose(0);
    EXPECT_NE(dlg->Device(), before);
    EXPECT_NE(dlg->Device(), kInvalidHidHandle);
    EXPECT_EQ(bus->OpenHandleCount(), 1);
}

TEST_F(MainWindowTest, OpenRefusedShowsTheErrorBoxWithItsReason) {
    const int k = bus->Plug(kVendor, kProduct);
    // Set before the start, so the open made at the start is the one refused.
    bus->SetFaults(k, {.openRefused = true});
    Start();
    ASSERT_EQ(boxes.shown.size(), 1u) << "one box for the open and the read-back behind it";
    // Access advice, without the box's own "turn it off and on", which would not help.
    EXPECT_EQ(boxes.shown[0].stringId, IDS_OPEN_DENIED);
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Error);
    EXPECT_TRUE(boxes.shown[0].detail.contains("Permission denied"));
    EXPECT_TRUE(boxes.shown[0].detail.contains("udev rule"));
    // The advice has to lead to the udev rule, not to running the program with root rights.
    EXPECT_FALSE(boxes.shown[0].detail.contains("root"));
    EXPECT_FALSE(boxes.shown[0].detail.contains("sudo"));
    EXPECT_EQ(dlg->Device(), kInvalidHidHandle);
    EXPECT_EQ(Selected(), 0) << "the entry stays selected";
    EXPECT_TRUE(dlg->CameraButton()->isEnabled()) << "no pass ran";
    EXPECT_EQ(dlg->StatusText(), "Camera 1 could not be opened: open: Permission denied");
    EXPECT_TRUE(dlg->Status().IsWarning());
}

TEST_F(MainWindowTest, RequestsWithNoCameraShowOneBoxAtATime) {
    Start();
    int posted = 0;
    // While the box is up, a slider drag keeps posting requests.
    boxes.whileShowing = [&] {
        // The counter lives outside the callback, so it also shows how often a box came up: a
        // second box would run the callback again and take the total past 5.
        for (int i = 0; i < 5; ++i, ++posted) {
            PostWrite(dlg.get(), 0x06, {1});
        }
        ProcessEvents();
    };
    // This request raises the box. The five posted while it is up are dropped when it closes and
    // share one log line, so six requests give one box and one line.
    PostWrite(dlg.get(), 0x06, {1});
    Settle();
    EXPECT_EQ(posted, 5);
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_SELECT_CAMERA});
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Information);
    EXPECT_EQ(Log(),
              "Kamvio Cam Control\n0 device(s) detected.\n"
              "Transfer dropped: 5 queued request(s) would fail the same way.\n");
}

TEST_F(MainWindowTest, EnterEscapeAndExitEndTheDialog) {
    struct Row {
        const char* name;
        std::function<void(CKamvioDlg&)> act;
    };
    const Row rows[] = {
        {"Exit", [](CKamvioDlg& d) { d.findChild<QPushButton*>("btnExit")->click(); }},
        {"Enter on Exit",
         [](CKamvioDlg& d) {
             auto* exit = d.findChild<QPushButton*>("btnExit");
             exit->setFocus();
             QTest::keyClick(exit, Qt::Key_Return);
         }},
        {"Escape", [](CKamvioDlg& d) { QTest::keyClick(d.CameraList(), Qt::Key_Escape); }},
        {"close box", [](CKamvioDlg& d) { d.close(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each way of closing needs a window of its own, since the row before has ended the last
        // one.
        Start();
        dlg->show();
        // The window must really be on screen first; otherwise the check that it is hidden
        // afterwards would pass whatever the action did.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        row.act(*dlg);
        EXPECT_FALSE(dlg->isVisible());
        dlg.reset();
    }
}

// Enter on a focused button of the top row clicks that button; the window stays.
TEST_F(MainWindowTest, EnterOnAFocusedProfileButtonClicksIt) {
    struct Row {
        const char* button;
        bool save;
    };
    for (const Row& row : {Row{"btnSaveProfile", true}, Row{"btnApplyProfile", false}}) {
        SCOPED_TRACE(row.button);
        Start();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        std::vector<bool> asked;
        dlg->SetProfileChooser([&](bool save) {
            asked.push_back(save);
            return QString();  // cancelled
        });
        auto* button = dlg->findChild<QPushButton*>(row.button);
        button->setFocus();
        // A widget has the focus only while its window is active, which may come later than
        // setFocus(), so the key waits for it.
        ASSERT_TRUE(WaitUntil([&] { return button->hasFocus(); }));
        QTest::keyClick(button, Qt::Key_Return);
        // One element means Enter clicked the button once, and its value tells saving from
        // applying.
        EXPECT_EQ(asked, std::vector<bool>{row.save});
        EXPECT_TRUE(dlg->isVisible());
        auto* exit = dlg->findChild<QPushButton*>("btnExit");
        exit->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return exit->hasFocus(); }));
        QTest::keyClick(exit, Qt::Key_Return);
        EXPECT_FALSE(dlg->isVisible()) << "Enter on Exit still ends the program";
        // Enter on Exit must not reach the profile button as well, so the chooser has still been
        // asked just once.
        EXPECT_EQ(asked.size(), 1u);
        dlg.reset();
    }
}

// Enter on each control of the top rows does what that control says; only Exit ends the
// program. In the camera list it chooses the highlighted camera (which reopens it).
TEST_F(MainWindowTest, EnterDoesWhatTheFocusedControlSays) {
    // effect names what was seen to happen. It must match a text set below, either by a callback
    // or by one of the checks made after the key press.
    struct Row {
        const char* control;
        const char* effect;
    };
    const Row rows[] = {
        {"m_comboCamera", "chosen"},
        {"btnSaveProfile", "asked to save"},
        {"btnApplyProfile", "asked to apply"},
        {"btnProfiles", "menu"},
        {"btnReadCamera", "read"},
        {"btnNameCamera", "asked for a name"},
        {"btnPreview", "preview shown"},
        {"btnVideoControls", "video controls shown"},
        {"btnExit", "ended"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        // Each row gets a new bus. On a shared one the second row would already list two cameras,
        // and the trace of earlier rows would still be there.
        bus = MakeSimulatedBus();
        bus->Plug(kVendor, kProduct);
        Start();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        QApplication::setActiveWindow(dlg.get());
        QString effect;
        dlg->SetProfileChooser([&](bool save) {
            effect = save ? "asked to save" : "asked to apply";
            return QString();
        });
        dlg->SetNameAsker([&](const QString&, const QString&, const QString&) {
            effect = "asked for a name";
            return QString();
        });
        QObject::connect(dlg->ProfilesMenu(), &QMenu::aboutToShow, dlg.get(), [&] {
            effect = "menu";
            // aboutToShow comes before the menu is up, so closing it at once would have no effect
            // and the menu would stay open. The queued call runs once it is showing.
            QMetaObject::invokeMethod(dlg->ProfilesMenu(), &QMenu::close, Qt::QueuedConnection);
        });
        // The handle and the length of the trace are taken after the start, so that what the start
        // itself opened or transferred does not pass for an effect of Enter.
        const HidHandle before = dlg->Device();
        const std::size_t tracedBefore = Trace().size();
        auto* control = dlg->findChild<QWidget*>(row.control);
        control->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return control->hasFocus(); }));
        QTest::keyClick(control, Qt::Key_Return);
        Settle();
        // Closing overrides what a callback recorded, so a button that does its work but also ends
        // the program fails its row. The later checks apply only while nothing has been seen yet.
        // For the camera list all of them fall through to the last one: the window is still there,
        // opening transfers nothing and no pane appears, but the handle is new, which gives
        // "chosen". If nothing happened, the text stays empty and the row fails.
        if (!dlg->isVisible()) effect = "ended";
        if (effect.isEmpty() && Trace().size() > tracedBefore) effect = "read";
        if (effect.isEmpty() && dlg->Preview()->isVisible()) effect = "preview shown";
        if (effect.isEmpty() && dlg->VideoControlsPart()->isVisible()) {
            effect = "video controls shown";
        }
        if (effect.isEmpty() && dlg->Device() != before) effect = "chosen";
        EXPECT_EQ(effect, row.effect);
        dlg->PreviewButton()->setChecked(false);  // not shown again at the next start
        dlg->VideoControlsButton()->setChecked(false);
        dlg.reset();
    }
}

// Tab follows the window's reading order and comes round to the camera list.
TEST_F(MainWindowTest, TabOrderFollowsTheReadingOrder) {
    bus->Plug(kVendor, kProduct);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QApplication::setActiveWindow(dlg.get());
    dlg->CameraList()->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return dlg->CameraList()->hasFocus(); }));
    QStringList visited;
    // The limit of 80 stops a Tab order that does not lead back to the list; otherwise the break
    // ends the loop. Each name is noted before Tab is pressed, so the camera list appears once, at
    // the front.
    for (int i = 0; i < 80; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == dlg->CameraList()) break;
    }
    // Every control that takes Tab at start (enabled and shown), in the window's reading order:
    // the top row, the camera's row, the panel's left column, its right column, its register
    // console, the restore box.
    const QString expected =
        "m_comboCamera btnSaveProfile btnApplyProfile btnProfiles btnReadCamera btnExit "
        "btnNameCamera btnPreview btnVideoControls "
        "btnAwb btnAtw btnWbManual btnPush "
        "btnExpAuto btnShutPri btnExpManual m_btnNormal m_btnDeblur "
        "m_sliderExpComp m_sliderExpCompValue m_sliderGain m_sliderGainValue "
        "m_sliderAgcLimit m_sliderAgcLimitValue "
        "btnBlOff btnWdr btnBlc btnSpot "
        "m_sliderContrast m_sliderContrastValue m_sliderSaturation m_sliderSaturationValue "
        "m_sliderSharpness m_sliderSharpnessValue m_sliderNoiseReduction "
        "m_sliderNoiseReductionValue m_sliderGamma m_sliderGammaValue m_sliderBlackLevel "
        "m_sliderBlackLevelValue "
        "btnUp btnLeft btnMenu btnRight btnDown btnColor btnBw btnDnAuto "
        "checkFlip checkMirror checkDefog checkNegative btnDefault btnSave "
        "m_editRegAddr m_editNumBytes m_editReadData btnRead checkRestore";
    // The whole round is compared, so a control that is missing, added or out of place fails here.
    // A new control that takes Tab at the start has to be added to the list above.
    EXPECT_EQ(visited.join(' ').toStdString(), expected.toStdString());
    EXPECT_EQ(QApplication::focusWidget(), dlg->CameraList()) << "round to the list";
}

TEST_F(MainWindowTest, WindowShowsTitleVersionIconAndHiddenControls) {
    Start();
    EXPECT_EQ(dlg->windowTitle(), "Kamvio Cam Control");
    EXPECT_FALSE(dlg->windowIcon().isNull());
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dlg->findChild<QLabel*>("labelVersion")->text(), "Version 1.0.4-1");
    // The log view and the camera button exist but are hidden; other tests still use the button's
    // enabled state to see whether a camera is there or a pass is running.
    EXPECT_TRUE(dlg->LogView()->isHidden());
    EXPECT_TRUE(dlg->LogView()->isReadOnly());
    EXPECT_TRUE(dlg->CameraButton()->isHidden());
    ASSERT_NE(dlg->CamControl(), nullptr);
}

TEST_F(MainWindowTest, TearDownWithAStuckWorkerIsBounded) {
    CloseWindowDuringAHangingWrite();  // returns after the bound although the transfer hangs
    EXPECT_EQ(bus->OpenHandleCount(), 1) << "the handle stays open while the worker is in it";
    // Once the transfer returns, the handle is closed although the window is already gone. That no
    // close happened in use shows the handle was not taken away from under the transfer.
    bus->ReleaseBlocked();
    EXPECT_TRUE(WaitUntil([&] { return bus->OpenHandleCount() == 0; }));
    EXPECT_EQ(bus->ClosesInUse(), 0);
}

TEST_F(MainWindowTest, AStuckWorkerReleasesTheBusOnTheApplicationThread) {
    CloseWindowDuringAHangingWrite();

    // The worker now holds the last reference to the bus.
    QThread* releasedOn = nullptr;
    // Without a context object the lambda runs directly on the thread that destroys the bus, which
    // is the thread to be noted. With one, the call could be queued to another thread and name the
    // wrong one.
    QObject::connect(bus.get(), &QObject::destroyed,
                     [&] { releasedOn = QThread::currentThread(); });
    const std::weak_ptr<SimulatedBus> watched = bus;
    // The plain pointer is needed to release the transfer once the test has given up its own
    // reference. It is valid only while the worker keeps the bus alive, which the check of the
    // weak pointer confirms, and must not be used after ReleaseBlocked().
    SimulatedBus* raw = bus.get();
    bus.reset();
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(raw->ClosesInUse(), 0);
    raw->ReleaseBlocked();
    EXPECT_TRUE(WaitUntil([&] { return watched.expired(); }));
    // The bus is a QObject of the application thread, so the worker may not destroy it on its own
    // thread even when it holds the last reference. A null pointer here would mean that no
    // destruction was seen.
    EXPECT_EQ(releasedOn, QThread::currentThread());
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// The program's own command line, run as a user would run it.
TEST(ProgramCommandLineTest, Table) {
    // The two output texts are beginnings: the stream may go on after them. An empty text is
    // stricter and demands that the stream stays empty.
    struct Row {
        QStringList args;
        bool display;
        int status;
        const char* stdoutStart;
        const char* stderrStart;
    };
    // Status 2 means the arguments were refused, and 1 that they were accepted but no display was
    // found. So a row expecting 1 also proves that its arguments passed: --simulate gives 1, while
    // --simulate=0 and --simulate=17 give 2.
    const Row rows[] = {
        {{"--version"}, false, 0, "kamvio-cam-control 1.0.4.1\n", ""},
        {{"--help"},
         false,
         0,
         "Usage: kamvio-cam-control [--simulate[=N] [--simulate-state FILE]]\n",
         ""},
        {{"--frobnicate"}, false, 2, "", "kamvio-cam-control: unknown argument '--frobnicate'\n"},
        // Qt's own options are taken, and handed to Qt.
        {{"-style", "Fusion", "-reverse", "--version"},
         false,
         0,
         "kamvio-cam-control 1.0.4.1\n",
         ""},
        {{"--platformtheme=none", "-qwindowtitle", "x", "--version"},
         false,
         0,
         "kamvio-cam-control 1.0.4.1\n",
         ""},
        {{"--version", "-style"}, false, 2, "", "kamvio-cam-control: -style needs a value"},
        {{"-reverse=1"}, false, 2, "", "kamvio-cam-control: unknown argument '-reverse=1'"},
        // -platform xcb wants a display, as QT_QPA_PLATFORM=xcb would.
        {{"-platform", "xcb", "--simulate", "-qwindowgeometry", "x"},
         false,
         1,
         "",
         "kamvio-cam-control: no display"},
        {{"--simulate=0"}, false, 2, "", "kamvio-cam-control: --simulate takes"},
        {{"--simulate=17"}, false, 2, "", "kamvio-cam-control: --simulate takes"},
        {{"--simulate=x"}, false, 2, "", "kamvio-cam-control: --simulate takes"},
        {{"--simulate"}, false, 1, "", "kamvio-cam-control: no display"},
        {{"--simulate-state", KAMVIO_SOURCE_DIR "/res/examples/simulated-state.kamvio"},
         false,
         2,
         "",
         "kamvio-cam-control: --simulate-state goes with --simulate"},
        {{"--simulate", "--simulate-state", "/nonexistent.kamvio"},
         false,
         2,
         "",
         "kamvio-cam-control: /nonexistent.kamvio: No such file or directory"},
        {{"--simulate", "--simulate-state"},
         false,
         2,
         "",
         "kamvio-cam-control: --simulate-state needs a profile file"},
        // A good state file passes; without a display the program then stops.
        {{"--simulate",
          "--simulate-state=" KAMVIO_SOURCE_DIR "/res/examples/simulated-state.kamvio"},
         false,
         1,
         "",
         "kamvio-cam-control: no display"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the child finds no X11 or Wayland display and no platform chosen
        // by the test run, so the rows give the same results on a desktop as on a machine without
        // one.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(KAMVIO_APP_PATH, row.args);
        // A program that wrongly went on to show its window would not end by itself; the limit
        // turns that into a failure instead of a test that hangs.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), row.status);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(QString(row.stdoutStart).isEmpty() ? out.isEmpty()
                                                       : out.startsWith(row.stdoutStart))
            << out.toStdString();
        EXPECT_TRUE(QString(row.stderrStart).isEmpty() ? err.isEmpty()
                                                       : err.startsWith(row.stderrStart))
            << err.toStdString();
        EXPECT_LE(err.count('\n'), 2) << "one clear line, not a Qt abort";
    }
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// With the real, modal message box: requests that arrive while the box runs its own
// event loop are declined without a second box.
TEST(RealMessageBoxTest, NoSecondBoxWhileOneIsUp) {
    auto bus = MakeSimulatedBus();
    // Declared before the window, so that the window, which is given this service, is destroyed
    // first.
    QtMessageBoxService boxes;
    const auto window = MakeMainWindow(bus, SimulatedSourceFactory(bus), boxes);
    CKamvioDlg& dlg = *window;
    dlg.show();
    int boxesSeen = 0;
    int mostAtOnce = 0;
    QTimer poll;
    poll.setInterval(10);
    // The modal box runs its own event loop inside the call that raised it, so the test can only
    // act from this timer, which keeps firing there. boxesSeen counts ticks that found a box, not
    // boxes: ticks 1 to 19 each post another write, and tick 20 checks the text and accepts the
    // box.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++open;
        }
        // Counted over all top-level widgets, because activeModalWidget() returns one box at most
        // and would hide a second.
        mostAtOnce = std::max(mostAtOnce, open);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (++boxesSeen < 20) {
            // A slider drag goes on while the box is up.
            PostWrite(&dlg, 0x06, {1});
            return;
        }
        EXPECT_EQ(box->text(), LoadString(IDS_SELECT_CAMERA));
        box->accept();
    });
    poll.start();
    PostWrite(&dlg, 0x06, {1});
    // Both conditions are needed: the count reaches 20 inside the handler that accepts the box, a
    // moment before the box is gone.
    ASSERT_TRUE(WaitUntil([&] { return boxesSeen >= 20 && !QApplication::activeModalWidget(); }));
    // A request still waiting would get the chance to raise its box here, before the checks.
    ProcessEvents();
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_EQ(dlg.PendingCount(), 0u);
    EXPECT_FALSE(QApplication::activeModalWidget()) << "every request was declined, none waits";
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// Ten writes queued behind a transfer that hangs, then the camera goes away (one log line,
// no box) or refuses to open (one box, one log line for the requests dropped behind it).
TEST(RealMessageBoxTest, AFailedCameraShowsOneBoxForTheWholeQueue) {
    enum class Fault { Unplug, RefuseOpen };
    for (const Fault fault : {Fault::Unplug, Fault::RefuseOpen}) {
        SCOPED_TRACE(fault == Fault::Unplug ? "unplug" : "refused open");
        auto bus = MakeSimulatedBus();
        const int k = bus->Plug(kVendor, kProduct);
        QtMessageBoxService boxes;
        const auto window = MakeMainWindow(bus, SimulatedSourceFactory(bus), boxes);
        CKamvioDlg& dlg = *window;
        dlg.show();
        // Work begun at the start must be over first, so that the blocked transfer and the nine
        // pending requests counted below come from the ten writes alone.
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsPassRunning() && dlg.PendingCount() == 0; }));
        std::vector<QString> shown;
        QTimer poll;
        poll.setInterval(5);
        // Notes and accepts each box as soon as it is up; left open, the box would hold up the
        // queue behind it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.push_back(box->text());
                box->accept();
            }
        });
        poll.start();

        bus->SetFaults(k, {.blockTransfers = true});
        for (int i = 0; i < 10; ++i) {
            PostWrite(&dlg, 0x06, {static_cast<std::uint8_t>(i)});
        }
        // Of the ten writes one is stuck in its transfer and nine wait. The fault may come only
        // now, or the numbers in the log lines below would vary.
        ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1 && dlg.PendingCount() == 9; }));
        if (fault == Fault::Unplug) {
            bus->Unplug(k);
        } else {
            // This replaces the earlier faults: transfers no longer block, but the next open is
            // refused.
            bus->SetFaults(k, {.openRefused = true});
        }
        if (fault == Fault::Unplug) {
            // Gone: its requests are dropped with one line, and no box speaks of it.
            ASSERT_TRUE(WaitUntil([&] {
                // Waiting for the log line as well keeps the test from going on while the window
                // is idle but has not yet dealt with the unplugging.
                return !dlg.IsPassRunning() && dlg.PendingCount() == 0 &&
                       dlg.LogText().contains("gone");
            }));
            ProcessEvents();
            EXPECT_TRUE(shown.empty());
            // All nine waiting requests are dropped, as none of them is tried on a camera that has
            // gone.
            EXPECT_EQ(dlg.LogText().count(
                          "Transfer dropped: 9 queued request(s) for a camera that is gone.\n"),
                      1)
                << dlg.LogText().toStdString();
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] {
            return !dlg.IsPassRunning() && dlg.PendingCount() == 0 &&
                   !QApplication::activeModalWidget() && !shown.empty();
        }));
        ProcessEvents();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].startsWith(LoadString(IDS_OPEN_DENIED))) << shown[0].toStdString();
        EXPECT_FALSE(shown[0].contains("turning it off")) << "one piece of advice";
        const QString log = dlg.LogText();
        // Ten writes again: one was stuck, the next met the refused open and raised the box, and
        // the 8 behind it are dropped, one fewer than after the unplugging.
        EXPECT_EQ(log.count("Transfer dropped: 8 queued request(s) would fail the same way.\n"), 1)
            << log.toStdString();
        EXPECT_EQ(log.count("Writing camera data...\n"), 1) << "only the first write started";
        EXPECT_EQ(dlg.StatusText(), "Camera 1 could not be opened: open: Permission denied");
    }
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// With no camera, or one this user may not open, the panel shows no values and the camera's
// row says why and what to do; a control used anyway gives the box and shows no value after.
TEST_F(MainWindowTest, APanelWithoutACameraSaysWhyAndShowsNoValue) {
    Start();
    auto* info = dlg->findChild<QLabel*>("labelCameraInfo");
    EXPECT_TRUE(info->text().startsWith("No camera found.")) << info->text().toStdString();
    CDlgCamControl* panel = dlg->CamControl();
    // A check box shows an unknown value by its third state. A slider has no such state, so the
    // valueKnown property carries it, and the number field beside it stays blank.
    EXPECT_EQ(panel->Control<QCheckBox>(IDC_CHECK_FLIP)->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(panel->Control(IDC_SLIDER_GAMMA)->property("valueKnown").toBool());
    auto* gamma = panel->findChild<QSpinBox*>("m_sliderGammaValue");
    EXPECT_EQ(gamma->text(), "");
    // Moves the slider one step as a key press would, so the panel takes it for a change by the
    // user and sends a request.
    panel->Control<QSlider>(IDC_SLIDER_GAMMA)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Settle();
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_SELECT_CAMERA});
    EXPECT_FALSE(panel->Control(IDC_SLIDER_GAMMA)->property("valueKnown").toBool())
        << "the drag shows no value afterwards";
    EXPECT_EQ(gamma->text(), "");

    const int k = bus->Plug(kVendor, kProduct);
    // The fault is set before any event is processed, so the window already finds the camera
    // refusing when it first opens it.
    bus->SetFaults(k, {.openRefused = true});
    ProcessEvents();
    Settle();
    EXPECT_TRUE(info->text().startsWith("This camera cannot be opened."))
        << info->text().toStdString();
    EXPECT_TRUE(info->text().contains("udev rule"));
    // Clearing the fault alone tells the window nothing. The write posted next makes it try the
    // camera again, and the successful open replaces the advice with the camera's own text.
    bus->SetFaults(k, {});
    PostWrite(dlg.get(), 0x06, {1});
    Settle();
    EXPECT_EQ(info->text(), dlg->CameraInfoText()) << "it opened: the camera's row again";
}

}  // namespace
}  // namespace kamvio::test
