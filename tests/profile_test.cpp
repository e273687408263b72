/*
 * Checks profiles, text files of "name = value" settings, on their whole way from a save through
 * parsing to the register writes a camera receives. The fixture's tests drive the window against a
 * simulated camera, call Settle so that pending work is done, and then compare the bus trace, the
 * message boxes and the files in a temporary folder. Several of them give the same file to RunCtl
 * on a bus of its own, which holds the window and the command line to the same bytes and the same
 * refusals. The tests without the fixture call the parser and the file reader directly. Trace and
 * boxes accumulate, so they are cleared before an action that is judged alone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sstream>

#include "app/status_line.h"
#include "cli/ctl.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "panel/dlg_cam_control.h"
#include "res/string_table.h"
#include "startup/startup.h"
#include "tests/number_cases.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Gives each test its own temporary folder, which is deleted with the fixture, so files of one
// test cannot be found by another.
class ProfileTest : public OneCameraTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        StartWithCamera();
    }
    QString PathOf(const char* name) const { return dir.filePath(name); }
    // The file is closed when the QFile goes out of scope, so the text is complete on disk when
    // the caller goes on. ASSERT_TRUE leaves only this helper, not the test that called it.
    void WriteFile(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Uses EXPECT_TRUE because the ASSERT macros return without a value, which a function
    // returning QByteArray cannot do. After a failed open the result is empty.
    QByteArray ReadFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir;
};

// Every setting at a value other than its start, in the panel's order.
const std::vector<std::pair<std::string, std::string>> kEverySetting = {
    {"white-balance", "manual"},
    {"exposure", "shutter-priority"},
    {"back-light", "spot"},
    {"day-night", "bw"},
    {"flip", "on"},
    {"mirror", "on"},
    {"defog", "off"},
    {"negative", "on"},
    {"deblur", "on"},
    {"red", "255"},
    {"blue", "0"},
    {"exp-comp", "20"},
    {"gain", "3"},
    {"agc-limit", "19"},
    {"shutter", "1"},
    {"contrast", "64"},
    {"saturation", "0"},
    {"sharpness", "17"},
    {"noise-reduction", "3"},
    {"gamma", "0"},
    {"black-level", "-32"},
};

TEST_F(ProfileTest, StatusLineShowsTheLastLogLineAndFailuresInTheWarningColour) {
    EXPECT_EQ(dlg->StatusText(), "1 device(s) detected.");
    const QColor plain = dlg->Status().TextColor();
    EXPECT_FALSE(dlg->Status().IsWarning());
    // The fault makes the write itself fail, so the status line has to take both the failure and
    // its reason from the transfer's result.
    bus->SetFaults(k, {.outputRefused = true});
    panel->WriteRegister("0x06", "1");
    Settle();
    EXPECT_EQ(dlg->StatusText(), "Transfer status: failed.");
    EXPECT_EQ(dlg->Status().toolTip(), "set-output: Broken pipe") << "why, where it helps";
    const QColor warning = dlg->Status().TextColor();
    EXPECT_TRUE(dlg->Status().IsWarning());
    EXPECT_NE(warning, plain);
    EXPECT_GT(warning.red(), warning.green() + 80);
    // The same write now succeeds. Text, tooltip and colour must all go back, so that no reason of
    // an earlier failure stays beside a success.
    bus->SetFaults(k, {});
    panel->WriteRegister("0x06", "1");
    Settle();
    EXPECT_EQ(dlg->StatusText(), "Transfer status: success.");
    EXPECT_TRUE(dlg->Status().toolTip().isEmpty());
    EXPECT_EQ(dlg->Status().TextColor(), plain);
    EXPECT_TRUE(Log().endsWith("Transfer status: success.\n")) << "the log itself is unchanged";
}

TEST_F(ProfileTest, SaveThenApplyRoundTripsEverySetting) {
    // Setting the exposure to shutter-priority is what later makes deblur inapplicable, although
    // its value is still known and saved.
    for (const auto& [name, value] : kEverySetting) {
        ASSERT_TRUE(panel->ApplySetting(name, value)) << name;
    }
    // Actions are never part of a profile ("Save" is followed by a read-back of the same).
    QTest::mousePress(panel->Control(IDC_BTN_MENU), Qt::LeftButton);
    QTest::mousePress(panel->Control(IDC_BTN_SAVE), Qt::LeftButton);
    Settle();
    // The expected file ends with the video.* lines, so the save has to wait until the camera's
    // video controls are listed.
    ASSERT_TRUE(WaitUntil([&] { return dlg->Cameras().VideoControls().Listed(); }));
    ASSERT_TRUE(dlg->SaveProfile(PathOf("all.kamvio")));
    // Deblur, which SHUT pri leaves out, is kept in sight as a comment and not applied.
    std::string expected = "# Kamvio Cam Control 1.0.4.1 profile\n";
    // Builds the file line by line in the table's order. Deblur becomes "# deblur = on (exposure
    // is not AUTO)", which a later apply reads as a comment.
    for (const auto& [name, value] : kEverySetting) {
        expected += (name == "deblur" ? "# " : "") + name + " = " + value +
                    (name == "deblur" ? " (exposure is not AUTO)\n" : "\n");
    }
    // The simulated camera's video controls follow, those that can be given back.
    expected +=
        "video.brightness = 128\nvideo.contrast = 128\nvideo.focus-absolute = 0\n"
        "video.power-line-frequency = 50-hz\nvideo.sharpness = 50\n"
        "video.white-balance-automatic = on\nvideo.zoom-steps = 100\n";
    EXPECT_EQ(ReadFile(PathOf("all.kamvio")).toStdString(), expected);

    // A fresh program on another camera.
    auto other = MakeSimulatedBus();
    // The trace lines carry the camera's number, so the expected writes are built with the number
    // on this bus and not with the fixture's k.
    const int otherK = other->Plug(kVendor, kProduct);
    RecordingBoxes otherBoxes;
    const auto freshWindow = MakeMainWindow(other, SimulatedSourceFactory(other), otherBoxes);
    CKamvioDlg& fresh = *freshWindow;
    // Settle belongs to the fixture's window, so the second one needs its own wait. It goes round
    // three times so that work started by the events of one round is waited for in the next.
    auto settleFresh = [&] {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(
                WaitUntil([&] { return !fresh.IsPassRunning() && fresh.PendingCount() == 0; }));
            ProcessEvents();
        }
    };
    settleFresh();
    ASSERT_TRUE(fresh.ApplyProfile(PathOf("all.kamvio")));
    settleFresh();
    std::vector<std::string> expectedWrites;
    // The 21 settings less deblur give 20 writes, in the order of the table. The same 20 is
    // expected in the log line further down.
    for (const auto& [name, value] : kEverySetting) {
        if (name == "deblur") continue;
        const RegisterWrite write = *LookUpSetting(name, value).value;
        expectedWrites.push_back(WriteLine(otherK, write.regAddr, write.bytes.at(0)));
    }
    std::vector<std::string> otherWrites;  // the fresh program also read its camera back
    for (const std::string& line : other->Trace()) {
        if (line.find("set-output 11 ") != std::string::npos) otherWrites.push_back(line);
    }
    // Compares the whole lists, so a missing, doubled or reordered write fails as well as a wrong
    // byte.
    EXPECT_EQ(otherWrites, expectedWrites);
    EXPECT_TRUE(otherBoxes.shown.empty());

    CDlgCamControl* applied = fresh.CamControl();
    // Takes the map by value, so the erase works on a copy. Deblur is left out on both sides
    // because the first window knows it as on, while the profile never set it in the fresh one.
    auto withoutDeblur = [](std::map<std::string, std::string> values) {
        values.erase("deblur");
        return values;
    };
    EXPECT_EQ(withoutDeblur(fresh.SelectedState()->KnownValues()),
              withoutDeblur(dlg->SelectedState()->KnownValues()));
    EXPECT_TRUE(fresh.LogText().endsWith("Profile applied: 20 settings\n")) << "nothing left out";
    // The panel has to follow the applied profile too: the check boxes and slider show the new
    // values, and the modes decide which controls are enabled.
    EXPECT_TRUE(applied->Control<QCheckBox>(IDC_CHECK_NEGATIVE)->isChecked());
    EXPECT_FALSE(applied->Control<QCheckBox>(IDC_CHECK_DEFOG)->isChecked());
    EXPECT_EQ(applied->Control<QSlider>(IDC_SLIDER_BLACK_LEVEL)->value(), -32);
    EXPECT_TRUE(applied->Control(IDC_SLIDER_RED)->isEnabled()) << "white balance manual";
    EXPECT_FALSE(applied->Control(IDC_BTN_NORMAL)->isEnabled()) << "shutter priority";
}

TEST_F(ProfileTest, MalformedProfilesWriteNothingAndNameTheLine) {
    struct Row {
        const char* name;
        QByteArray text;
        const char* error;
    };
    const Row rows[] = {
        {"unknown name", "red = 1\ncolour = 3\n", "line 2: unknown setting 'colour'"},
        {"value out of range", "# c\n\nblack-level = -33\n",
         "line 3: '-33' is not a value of black-level"},
        {"not a number", "gamma = 5x\n", "line 1: '5x' is not a value of gamma"},
        {"unknown mode", "exposure = fast\n", "line 1: 'fast' is not a value of exposure"},
        {"every value listed", "white-balance = daylight\n",
         "line 1: 'daylight' is not a value of white-balance (awb|atw|push|manual)"},
        {"a long line", "gamma = " + QByteArray(200, '9') + "\n",
         "line 1: a line of 208 characters is too long to be a setting"},
        {"no equals sign", "red 1\n", "line 1: 'red 1' is not a 'name = value' line"},
        {"no value", "flip =\n", "line 1: 'flip =' is not a 'name = value' line"},
        {"no name", "= on\n", "line 1:"},
        {"an action", "press = menu\n", "line 1: unknown setting 'press'"},
        {"twice", "gain = 1\ngain = 2\n", "line 2: gain is set twice"},
        {"control bytes", QByteArray("red = 1\x01\n"), "line 1:"},
        {"too large", QByteArray(70 * 1024, '#'), "too large"},
        // One number rule with the command line: never 17 in one place and 15 in another.
        {"a leading zero", "red = 017\n",
         "line 1: '017' is not a value of red (a whole number "
         "from 0 to 255): it has a leading zero"},
        {"a leading zero, more digits", "red = 0150\n", "it has a leading zero"},
        {"no octal digit", "gamma = 08\n", "it has a leading zero"},
        {"a negative leading zero", "black-level = -010\n", "it has a leading zero"},
        {"a negative zero", "black-level = -0\n", "it is a negative zero"},
        {"a plus sign", "red = +5\n", "it is not a number"},
        {"hex without digits", "red = 0x\n", "it has no digits"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Box and trace are emptied for each row, so what is found afterwards comes from this file
        // alone.
        boxes.shown.clear();
        bus->ClearTrace();
        WriteFile(PathOf("bad.kamvio"), row.text);
        EXPECT_FALSE(dlg->ApplyProfile(PathOf("bad.kamvio")));
        Settle();
        EXPECT_TRUE(Trace().empty());
        // Exactly one box must have been shown; the assertion also guards the index into shown on
        // the next line.
        ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_APPLIED});
        EXPECT_TRUE(boxes.shown[0].detail.contains(row.error))
            << boxes.shown[0].detail.toStdString();
    }
    EXPECT_FALSE(dlg->ApplyProfile(PathOf("missing.kamvio")));
}

// Every number form a profile takes is one the command line takes, with the same byte, and
// it is kept in decimal.
TEST(ProfileNumbersTest, TheSameTextGivesTheSameByteAsTheCommandLine) {
    // Negative values are sent as the two's complement byte: -32 is 256 - 32 = 224, or 0xE0, and
    // -0x20 gives the same. The text kept is normalized, so 0x96 and 0X96 both come back as "150".
    const struct {
        const char* text;
        int byte;
        const char* kept;
    } rows[] = {
        {"red = 150", 0x96, "150"},         {"red = 0x96", 0x96, "150"},
        {"red = 0X96", 0x96, "150"},        {"red = 0", 0x00, "0"},
        {"black-level = -32", 0xE0, "-32"}, {"black-level = -0x20", 0xE0, "-32"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const ParsedProfile profile = ParseProfile(row.text);
        ASSERT_TRUE(profile.error.empty()) << profile.error;
        EXPECT_EQ(profile.entries.at(0).write.bytes,
                  std::vector<std::uint8_t>{static_cast<std::uint8_t>(row.byte)});
        EXPECT_EQ(profile.entries.at(0).value, row.kept);
    }
}

// A profile reads every number of the shared table as the command line does: the same byte,
// kept in decimal, or the whole profile refused with its line named.
TEST(ProfileNumbersTest, NumbersFollowTheRuleOfTheCommandLine) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        const ParsedProfile profile = ParseProfile("red = 1\nblack-level = " + std::string(c.text));
        // A case without a value is one that must be refused.
        if (c.value) {
            ASSERT_TRUE(profile.error.empty()) << profile.error;
            ASSERT_EQ(profile.entries.size(), 2u);
            EXPECT_EQ(profile.entries[1].write.bytes,
                      std::vector<std::uint8_t>{static_cast<std::uint8_t>(*c.value)});
            // Whatever form the number was written in, the kept text is plain decimal.
            EXPECT_EQ(profile.entries[1].value, std::to_string(*c.value));
        } else {
            EXPECT_TRUE(profile.entries.empty());
            EXPECT_NE(profile.error.find("line 2:"), std::string::npos) << profile.error;
        }
    }
}

TEST_F(ProfileTest, TheCommandLineAppliesTheSameBytes) {
    // The file mixes a comment, padding, an equals sign without spaces and an order that is not
    // the panel's. Four settings remain to be written.
    WriteFile(PathOf("some.kamvio"),
              "# hand-written\nblack-level = -1\n  flip=on  \nwhite-balance = push\ngamma = 9\n");
    ASSERT_TRUE(dlg->ApplyProfile(PathOf("some.kamvio")));
    Settle();
    const auto programWrites = Writes();
    ASSERT_EQ(programWrites.size(), 4u);
    // White balance stands third among the file's settings but is written first.
    EXPECT_EQ(programWrites[0], WriteLine(k, 0x05, 0x03)) << "the panel's order, not the file's";
    EXPECT_TRUE(panel->Control(IDC_BTN_TRIG)->isEnabled());

    auto cliBus = MakeSimulatedBus();
    cliBus->Plug(kVendor, kProduct);
    std::ostringstream out, err;
    const int status = RunCtl(
        {"kamvio-ctl", "apply", PathOf("some.kamvio").toStdString()}, [&](bool) { return cliBus; },
        out, err);
    EXPECT_EQ(status, CTL_OK) << err.str();
    // The command line's whole trace is compared with the window's writes, so it must send these
    // four and nothing besides. Its bus is new, so nothing has to be cleared first.
    EXPECT_EQ(cliBus->Trace(), programWrites);

    WriteFile(PathOf("bad.kamvio"), "gamma = 11\n");
    std::ostringstream out2, err2;
    // A bus of its own, as the trace of the earlier one already holds the four writes. Gamma 11 is
    // out of range, and the refusal has to come before anything is sent.
    auto untouched = MakeSimulatedBus();
    untouched->Plug(kVendor, kProduct);
    EXPECT_EQ(RunCtl(
                  {"kamvio-ctl", "apply", PathOf("bad.kamvio").toStdString()},
                  [&](bool) { return untouched; }, out2, err2),
              CTL_USAGE);
    EXPECT_NE(err2.str().find("line 1"), std::string::npos);
    EXPECT_TRUE(untouched->Trace().empty());
}

TEST_F(ProfileTest, ProfileButtonsUseTheFileChooser) {
    panel->ApplySetting("gamma", "7");
    Settle();
    QString chosen = PathOf("chosen.kamvio");
    // Stands in for the file dialog. The lambda holds chosen by reference, so clearing the string
    // later makes the next call return an empty path, which is how a cancelled dialog looks.
    dlg->SetProfileChooser([&](bool) { return chosen; });
    dlg->findChild<QPushButton*>("btnSaveProfile")->click();
    EXPECT_TRUE(ReadFile(chosen).contains("gamma = 7\n"));
    bus->ClearTrace();
    dlg->findChild<QPushButton*>("btnApplyProfile")->click();
    Settle();
    // Only gamma was set before the save, so applying the file sends a single register write.
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 0x45, 7)});
    chosen.clear();  // cancelled
    bus->ClearTrace();
    dlg->findChild<QPushButton*>("btnApplyProfile")->click();
    Settle();
    EXPECT_TRUE(Trace().empty());
    EXPECT_TRUE(boxes.shown.empty());
}

// The real file dialogs, driven as a user would: type a name, press Save or Open.
TEST_F(ProfileTest, TheSaveDialogAddsTheSuffixAndBothStartInTheFolderLastUsed) {
    // The folder last used is kept in the settings and could come from an earlier run; without it
    // the first dialog must start in the default folder.
    QSettings("kamvio", "kamvio-cam-control").remove("profiles/folder");
    const QString profiles =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        "/kamvio/profiles";
    QStringList startedIn;
    QString typed;
    QTimer poll;
    poll.setInterval(5);
    // The click that opens a dialog does not return until the dialog closes, so the dialog has to
    // be answered from a timer that fires inside its event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null while no dialog is open or another kind of modal window is, and that
        // tick then does nothing.
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            startedIn << dialog->directory().absolutePath();
            dialog->selectFile(typed);
            // QFileDialog's accept is protected, so it is invoked by name through the meta-object,
            // where the access rule does not apply.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    poll.start();
    auto click = [&](const char* button, const QString& name) {
        // Has to be set before the click, since the timer reads it while click() is still running.
        typed = name;
        dlg->findChild<QPushButton*>(button)->click();
        Settle();
    };
    ASSERT_TRUE(panel->ApplySetting("gamma", "7"));
    Settle();

    click("btnSaveProfile", "myprofile");
    EXPECT_TRUE(QFileInfo(profiles + "/myprofile.kamvio").isFile()) << "created with its folder";
    bus->ClearTrace();
    // The name has no folder, so the file is found only if the dialog starts where the profile was
    // saved.
    click("btnApplyProfile", "myprofile.kamvio");
    EXPECT_EQ(Writes(), std::vector<std::string>{WriteLine(k, 0x45, 7)});

    click("btnSaveProfile", dir.filePath("room.v2"));  // a suffix of the user's own stays
    EXPECT_TRUE(QFileInfo(dir.filePath("room.v2")).isFile());
    click("btnApplyProfile", "room.v2");
    // One entry for each of the four dialogs. The third still starts in the profiles folder, and
    // the full path typed into it moves the fourth to the temporary folder.
    EXPECT_EQ(startedIn, QStringList({profiles, profiles, profiles, dir.path()}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProfileTest, AFailedSaveKeepsTheOldProfileAndLeavesNoTemporaryFile) {
    const QByteArray old = "# the user's profile\nred = 200\nblue = 20\n";
    WriteFile(PathOf("room.kamvio"), old);
    ASSERT_TRUE(panel->ApplySetting("gamma", "7"));
    Settle();
    // Starts as true so that the check below passes only on what SaveProfile returned.
    bool saved = true;
    {
        // The limit holds just for this block, so that the checks and the second save run without
        // it. The header line alone, 37 bytes long, already exceeds the 16 allowed.
        const FileSizeLimit full(16);  // the new profile is larger
        saved = dlg->SaveProfile(PathOf("room.kamvio"));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(PathOf("room.kamvio")), old);
    // Hidden entries are listed too, since a temporary file may have a name that starts with a
    // dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"room.kamvio"});
    ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_SAVED});
    EXPECT_TRUE(boxes.shown[0].detail.contains("File too large"))
        << boxes.shown[0].detail.toStdString();

    boxes.shown.clear();
    EXPECT_TRUE(dlg->SaveProfile(PathOf("room.kamvio"))) << "room again, the same save works";
    EXPECT_TRUE(ReadFile(PathOf("room.kamvio")).contains("gamma = 7\n"));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ProfileTest, SaveRefusesATargetThatIsNotARegularFileAndFollowsALink) {
    // A plain open for writing waits on a FIFO that has no reader, so a save that did not refuse
    // it could hang the test instead of failing.
    ASSERT_EQ(mkfifo(PathOf("fifo").toUtf8().constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const char* name : {"fifo", "folder"}) {
        SCOPED_TRACE(name);
        boxes.shown.clear();
        EXPECT_FALSE(dlg->SaveProfile(PathOf(name)));
        ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_SAVED});
        EXPECT_TRUE(boxes.shown[0].detail.contains(name));
    }
    struct stat st {};
    // A save that renamed a new file over the target would leave a regular file under this name,
    // even while reporting failure.
    ASSERT_EQ(stat(PathOf("fifo").toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still there";

    WriteFile(PathOf("real.kamvio"), "red = 1\n");
    // The link's target is relative and resolves in the link's own folder, so it points to the
    // file just written.
    ASSERT_EQ(symlink("real.kamvio", PathOf("link.kamvio").toUtf8().constData()), 0);
    boxes.shown.clear();
    EXPECT_TRUE(dlg->SaveProfile(PathOf("link.kamvio")));
    // The save must go through the link: the link stays a link, and the new text is in the file it
    // points to.
    EXPECT_TRUE(QFileInfo(PathOf("link.kamvio")).isSymLink());
    EXPECT_TRUE(ReadFile(PathOf("real.kamvio")).startsWith("# Kamvio Cam Control"));
}

// What the window and the command line do with a profile that cannot be read: refuse it
// with the system's reason, without blocking, and send nothing.
TEST_F(ProfileTest, UnreadableProfilesAreRefusedWithTheReasonAndNothingIsSent) {
    ASSERT_EQ(mkfifo(PathOf("fifo").toUtf8().constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    // A link to itself can never be resolved, so opening it fails with ELOOP, whose text is the
    // reason expected below.
    ASSERT_EQ(symlink("loop", PathOf("loop").toUtf8().constData()), 0);
    struct Row {
        QString path;
        const char* reason;
    };
    const Row rows[] = {
        {PathOf("fifo"), "is not a regular file"},
        {PathOf("folder"), "is a directory"},
        {PathOf("missing.kamvio"), "No such file or directory"},
        {PathOf("loop"), "Too many levels of symbolic links"},
        // A regular file whose first read fails: the process's own memory at address 0.
        {"/proc/self/mem", "read: Input/output error"},
    };
    // One bus serves all rows without being cleared: nothing may ever be sent on it, so its trace
    // has to stay empty to the end.
    auto cliBus = MakeSimulatedBus();
    cliBus->Plug(kVendor, kProduct);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        boxes.shown.clear();
        bus->ClearTrace();
        EXPECT_FALSE(dlg->ApplyProfile(row.path));
        Settle();
        EXPECT_TRUE(Trace().empty());
        ASSERT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_APPLIED});
        EXPECT_TRUE(boxes.shown[0].detail.contains(row.reason))
            << boxes.shown[0].detail.toStdString();

        std::ostringstream out, err;
        EXPECT_EQ(RunCtl(
                      {"kamvio-ctl", "apply", row.path.toStdString()}, [&](bool) { return cliBus; },
                      out, err),
                  CTL_USAGE);
        // The command line must give the same reason as the window's box, and its exit status is
        // the usage error.
        EXPECT_NE(err.str().find(row.reason), std::string::npos) << err.str();
        EXPECT_TRUE(cliBus->Trace().empty());
    }
}

// A read call that hands out the file in small pieces and then fails, or is interrupted.
struct ScriptedReads {
    // The reader takes a plain function, which cannot carry state, so the script is static. Each
    // use has to set steps and also put next back to 0.
    static inline std::vector<std::pair<std::string, int>> steps;  // bytes, or errno if empty
    static inline std::size_t next = 0;
    // Follows the contract of read(2): a count of bytes, 0 at the end of the file, or -1 with
    // errno set. The descriptor is ignored, so callers can pass -1.
    static ssize_t Read(int, void* buf, std::size_t count) {
        if (next >= steps.size()) return 0;
        const auto& [bytes, error] = steps[next++];
        if (bytes.empty() && error != 0) {
            errno = error;
            return -1;
        }
        // Hands out no more than the caller has room for. The rest of a larger piece would not
        // come with the next call, so the pieces in a script are kept short.
        const std::size_t n = std::min(count, bytes.size());
        std::memcpy(buf, bytes.data(), n);
        return static_cast<ssize_t>(n);
    }
};

TEST(ProfileFileTest, AReadErrorPartWayRefusesTheWholeFile) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::string, int>> steps;
        std::string text;  // what is read, if it succeeds
        const char* error;
    };
    // In the first row the piece read before the error, "red = 18", would be a valid setting by
    // itself, so a reader that kept it would apply 18 where the file may say 180. EINTR is no such
    // failure: the read is tried again and the pieces join to "red = 180".
    const Row rows[] = {
        {"error after the first piece",
         {{"red = 18", 0}, {"", EIO}},
         "",
         "read: Input/output error"},
        {"interrupted, then the rest",
         {{"red = 18", 0}, {"", EINTR}, {"0\n", 0}},
         "red = 180\n",
         ""},
        {"many pieces", {{"a", 0}, {"b", 0}, {"c", 0}}, "abc", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedReads::steps = row.steps;
        ScriptedReads::next = 0;
        // Old content shows whether the reader replaces the text: after an error it must be empty,
        // and after success hold only what was read.
        std::string text = "stale";
        const FileError error = ReadAllFrom(-1, 100, text, &ScriptedReads::Read);
        // An empty error means success.
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(text, row.text);
    }
}

}  // namespace
}  // namespace kamvio::test
