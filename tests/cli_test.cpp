#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "cameras/camera_manager.h"
#include "cli/ctl.h"
#include "cli/ctl_commands.h"
#include "cli/ctl_line.h"
#include "model/device_text.h"
#include "model/kept_files.h"
#include "model/kept_settings.h"
#include "model/mode_rule.h"
#include "model/presets.h"
#include "model/settings.h"
#include "panel/dlg_cam_control.h"
#include "platform/simulated_video_controls.h"
#include "res/config_paths.h"
#include "startup/startup.h"
#include "tests/ctl_run.h"
#include "tests/number_cases.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

TEST(CliTest, WrongCommandLinesSendNothing) {
    struct Refusal {
        std::vector<std::string> words;
        std::string message;  // a part of what the tool says
    };
    const std::string byteRange = "a number from 0 to 255 (0x00 to 0xff)";
    const Refusal refusals[] = {
        {{}, "a command is needed"},
        {{"frobnicate"}, "unknown command 'frobnicate'\n"},
        {{"lst"}, "unknown command 'lst'; did you mean 'list'?"},
        {{"gte", "red"}, "unknown command 'gte'; did you mean 'get'?"},
        {{"remmeber"}, "unknown command 'remmeber'; did you mean 'remember'?"},
        {{"x"}, "unknown command 'x'\n"},
        {{"set", "red"}, "'red' is no NAME=VALUE pair"},
        {{"set"}, "set takes a name and a value"},
        {{"set", "red", "256"}, "red: '256' is out of range; it takes " + byteRange},
        {{"set", "red", "-1"}, "red: '-1' has a minus sign"},
        {{"set", "red", "12abc"}, "red: '12abc' is not a number"},
        {{"set", "contrast", "010"}, "contrast: '010' has a leading zero"},
        {{"set", "contrast", "0x"}, "contrast: '0x' has no digits"},
        {{"set", "contrast", "+5"}, "contrast: '+5' is not a number"},
        {{"set", "contrast", " 5"}, "contrast: ' 5' is not a number"},
        {{"set", "black-level", "-33"}, "black-level: '-33' is out of range"},
        // The same number rule as in a profile.
        {{"set", "black-level", "-0"}, "black-level: '-0' is a negative zero"},
        {{"set", "black-level", "-0x0"}, "black-level: '-0x0' is a negative zero"},
        {{"set", "contrast", "0x000000001"}, "contrast: '0x000000001' is not a number"},
        {{"--json", "--json", "list"}, "--json is given twice"},
        {{"set", "black-level", "--5"}, "unknown option '--5'"},
        {{"set", "black-level", "-3-"}, "black-level: '-3-' is not a number"},
        {{"set", "white-balance", "daylight"}, "'daylight' is not a value of white-balance"},
        {{"set", "white-balance", "manul"}, "(did you mean 'manual'?)"},
        {{"set", "whitebalance", "awb"},
         "unknown setting 'whitebalance' (did you mean "
         "'white-balance'?)"},
        {{"set", "colour", "on"}, "unknown setting 'colour'"},
        {{"set", "flip", "yes"}, "'yes' is not a value of flip (on|off)"},
        {{"set", "red=180", "red=90"}, "red is given twice"},
        {{"set", "red=180", "blue"}, "'blue' is no NAME=VALUE pair"},
        {{"set", "red=180,blue=x", "flip=on"}, "blue: 'x' is not a number"},
        {{"set", "red=180,"}, "'' is no NAME=VALUE pair"},
        {{"set", "red="}, "red: the number is empty"},
        {{"press", "menu", "twice"}, "press takes one key"},
        {{"press", "mneu"}, "unknown key 'mneu' (did you mean 'menu'?)"},
        {{"press", "awb"}, "unknown key 'awb'"},
        {{"write", "0x05"}, "write takes a register and bytes"},
        {{"write", "0x06", "abc"}, "data byte 1: 'abc' is not a number; it takes " + byteRange},
        {{"write", "0x06", "0x1ff"}, "data byte 1: '0x1ff' is out of range"},
        {{"write", "0x06", "-1"}, "data byte 1: '-1' has a minus sign"},
        {{"write", "0x06", "1", ""}, "data byte 2: the number is empty"},
        {{"write", "0x06", " "}, "data byte 1: ' ' is not a number"},
        {{"write", "0x06", "1,2"}, "data byte 1: '1,2' is not a number"},
        {{"write", "0x1234", "1"}, "register: '0x1234' is out of range; it takes " + byteRange},
        {{"write", "", "1"}, "register: the number is empty"},
        {{"write", "99999999999999999999", "1"},
         "register: '99999999999999999999' is not a number"},
        {{"read"}, "read takes one register"},
        {{"read", "zz"}, "register: 'zz' is not a number"},
        {{"read", "0x100"}, "register: '0x100' is out of range"},
        {{"read", "0x05", "-n", "0"}, "-n: '0' is out of range; it takes a number from 1 to 32"},
        {{"read", "0x05", "-n", "33"}, "-n: '33' is out of range"},
        {{"read", "0x05", "-n", ""}, "-n: the number is empty"},
        {{"read", "0x05", "-n", "2x"}, "-n: '2x' is not a number"},
        {{"read", "0x05", "-n"}, "-n needs a value"},
        {{"--camera", "0", "list"}, "--camera: '0' is out of range"},
        {{"--camera", "x", "list"}, "--camera: 'x' is not a number"},
        {{"--camera=01", "list"}, "--camera: '01' has a leading zero"},
        {{"--simulate=01", "list"}, "--simulate: '01' has a leading zero"},
        {{"--simulate=17", "list"}, "--simulate: '17' is out of range"},
        {{"--camera", "1", "--camera", "2", "list"}, "--camera is given twice"},
        {{"--simulate", "--simulate=2", "list"}, "--simulate is given twice"},
        {{"read", "6", "-n", "2", "-n", "3"}, "-n is given twice"},
        {{"--device", "/dev/hidraw0", "--device=/dev/hidraw1", "list"}, "--device is given twice"},
        {{"--device", "/dev/hidraw0", "--camera", "1", "restore"},
         "--camera and --device both pick a camera"},
        {{"--bogus", "list"}, "unknown option '--bogus'"},
        {{"--json", "set", "flip", "on"}, "--json belongs to"},
        {{"-n", "2", "set", "flip", "on"}, "-n belongs to read"},
        {{"list", "extra"}, "list takes no arguments"},
    };
    for (const Refusal& refusal : refusals) {
        std::string name;
        for (const auto& word : refusal.words) name += "[" + word + "] ";
        SCOPED_TRACE(name);
        const CtlRun run = Ctl(refusal.words);
        EXPECT_EQ(run.status, CTL_USAGE);
        EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.trace.empty());
        EXPECT_FALSE(run.busMade) << "the camera is not even looked for";
    }
}

// Every command takes a number in the same forms; each of these sends the same byte.
// The commands the tool runs are the rows of its table, and each row's flags are what the
// tool checks: a command the table lacks is unknown, and --json is refused exactly where the
// row says so, with a message that names the same commands.
TEST(CliTest, TheCommandTableIsWhatTheToolAccepts) {
    const std::vector<std::string> commands = {"list",   "read",    "write",    "set",  "press",
                                               "apply",  "get",     "controls", "show", "remember",
                                               "forget", "restore", "snapshot"};
    std::vector<std::string> rows;
    for (const CtlCommand& row : CtlCommandTable()) rows.emplace_back(row.name);
    EXPECT_EQ(rows, commands);

    const std::string jsonRefusal = Ctl({"--json", "write", "6", "1"}).err;
    for (const CtlCommand& row : CtlCommandTable()) {
        SCOPED_TRACE(row.name);
        // Arguments no command takes: each is refused by the command, not as unknown.
        const CtlRun wrong = Ctl({row.name, "=", "=", "=", "="});
        EXPECT_EQ(wrong.status, CTL_USAGE);
        EXPECT_EQ(wrong.err.find("unknown command"), std::string::npos) << wrong.err;
        EXPECT_FALSE(wrong.busMade);

        const CtlRun json = Ctl({"--json", row.name});
        EXPECT_EQ(json.err.find("--json belongs to") == std::string::npos, row.takesJson)
            << json.err;
        const bool named = QString::fromStdString(jsonRefusal)
                               .contains(QRegularExpression(QString("\\b%1\\b").arg(row.name)));
        EXPECT_EQ(named, row.takesJson) << jsonRefusal;

        const CtlRun count = Ctl({"-n", "2", row.name});
        EXPECT_EQ(count.err.find("-n belongs to read") == std::string::npos, row.takesCount)
            << count.err;
    }
    EXPECT_EQ(Ctl({"--json", "list"}).status, CTL_OK);
}

// The options the tool takes are the rows of its option table: each spelling is accepted, its
// value in the next word or after '=' where the row takes one (and refused where it takes
// none), an option with a value is refused given twice, and every row is in --help: under
// Options with its own help text, else in the usage of its command.
TEST(CliTest, TheOptionTableIsWhatTheToolAccepts) {
    const std::string help = Ctl({"--help"}).out;
    const std::string commands = help.substr(0, help.find("Options:\n"));
    const std::string options = help.substr(commands.size());
    for (const CtlOption& option : CtlOptionTable()) {
        const std::string name(OptionSpellings(option).back());
        SCOPED_TRACE(name);
        for (const std::string_view spelling : OptionSpellings(option)) {
            const std::string flag(spelling);
            struct Line {
                std::vector<std::string> words;
                std::string refusal;  // empty where the option is taken
            };
            std::vector<Line> lines;
            switch (option.value) {
                case OptionValue::None:
                    lines = {{{flag, "list"}, ""},
                             {{flag + "=1", "list"}, "unknown option '" + flag + "=1'"},
                             {{flag, flag, "list"}, name + " is given twice"}};
                    break;
                case OptionValue::Required:
                    lines = {{{flag, "1", "list"}, ""},
                             {{flag + "=1", "list"}, ""},
                             {{"list", flag}, name + " needs a value"},
                             {{flag, "1", flag + "=1", "list"}, name + " is given twice"}};
                    break;
                case OptionValue::Optional:
                    lines = {{{flag, "list"}, ""},
                             {{flag + "=1", "list"}, ""},
                             {{flag, flag + "=1", "list"}, name + " is given twice"}};
                    break;
            }
            for (const Line& line : lines) {
                SCOPED_TRACE(line.words[0] + " " + line.words[1]);
                const CtlRun run = Ctl(line.words);
                if (line.refusal.empty()) {
                    EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << run.err;
                    EXPECT_EQ(run.err.find("needs a value"), std::string::npos) << run.err;
                    EXPECT_EQ(run.err.find("given twice"), std::string::npos) << run.err;
                } else {
                    EXPECT_EQ(run.status, CTL_USAGE);
                    EXPECT_NE(run.err.find(line.refusal), std::string::npos) << run.err;
                    EXPECT_FALSE(run.busMade);
                }
            }
        }
        std::string shown = option.flags;
        if (*option.argument) {
            if (option.argument[0] != '[') shown += ' ';
            shown += option.argument;
        }
        if (option.help) {
            EXPECT_NE(options.find("\n  " + shown + " "), std::string::npos) << options;
        } else {
            EXPECT_NE(commands.find("[" + shown + "]"), std::string::npos) << commands;
        }
    }
}

TEST(CliTest, NumbersTakeTheSameFormsInEveryCommand) {
    struct Form {
        std::vector<std::string> words;
        std::string write;
    };
    const Form forms[] = {
        {{"write", "0x06", "0x96"}, WriteLine(1, 0x06, 0x96)},
        {{"write", "6", "150"}, WriteLine(1, 0x06, 0x96)},
        {{"write", "0X06", "0X96"}, WriteLine(1, 0x06, 0x96)},
        {{"write", "0xff", "0"}, WriteLine(1, 0xFF, 0x00)},
        {{"--force", "set", "red", "0x96"}, WriteLine(1, 0x06, 0x96)},
        {{"--force", "set", "red", "150"}, WriteLine(1, 0x06, 0x96)},
        {{"--force", "set", "red=0x96"}, WriteLine(1, 0x06, 0x96)},
        {{"set", "contrast", "0x10"}, WriteLine(1, 0x76, 0x10)},
        {{"set", "black-level", "-32"}, WriteLine(1, 0x25, 0xE0)},
        {{"set", "black-level", "-0x20"}, WriteLine(1, 0x25, 0xE0)},
        {{"set", "black-level", "0"}, WriteLine(1, 0x25, 0x00)},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.words[1] + " " + form.words[2] + " " + form.words.back());
        const CtlRun run = Ctl(form.words);
        EXPECT_EQ(run.status, CTL_OK) << run.err;
        EXPECT_EQ(run.trace, std::vector<std::string>{form.write});
    }
}

// Every number on the command line follows the one rule of the shared table: a slider's value
// in both spellings of set, and a data byte (which takes no sign).
TEST(CliTest, NumbersFollowTheRuleOfProfilesAndKeptFiles) {
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
        for (const auto& words :
             {std::vector<std::string>{"set", "black-level", c.text},
              std::vector<std::string>{"set", "black-level=" + std::string(c.text)}}) {
            const CtlRun run = Ctl(words);
            EXPECT_EQ(run.status, c.value ? CTL_OK : CTL_USAGE) << words.back() << ": " << run.err;
            EXPECT_EQ(run.trace, c.value
                                     ? std::vector<std::string>{WriteLine(1, 0x25, byte(*c.value))}
                                     : std::vector<std::string>{})
                << words.back();
        }
        const bool takenAsByte = c.value && *c.value >= 0;
        const CtlRun write = Ctl({"write", "0x25", c.text});
        EXPECT_EQ(write.status, takenAsByte ? CTL_OK : CTL_USAGE) << write.err;
        EXPECT_EQ(write.trace, takenAsByte
                                   ? std::vector<std::string>{WriteLine(1, 0x25, byte(*c.value))}
                                   : std::vector<std::string>{});
    }
}

// A stream whose writes all fail, as standard output on a full disk does.
class FullDisk : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(CliTest, OutputThatCannotBeWrittenIsAFailure) {
    auto bus = MakeSimulatedBus();
    bus->Plug(kVendor, kProduct);
    FullDisk full;
    std::ostream out(&full);
    std::ostringstream err;
    const int status = RunCtl(
        {"kamvio-ctl", "read", "6"}, [&](int) { return bus; }, out, err);
    EXPECT_EQ(status, CTL_FAILED);
    EXPECT_NE(err.str().find("cannot write the output"), std::string::npos);

    // The installed tool, with standard output on a full device and on a closed pipe.
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(KAMVIO_CTL_PATH, {"--simulate", "read", "6"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), CTL_FAILED);
    EXPECT_TRUE(QString(process.readAllStandardError())
                    .contains("cannot write the output: No space left on device"));

    // A pipe whose reader has gone: the tool is not killed by SIGPIPE but says so.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    QProcess closed;
    closed.start("bash", {"-c", "exec \"$0\" --simulate --help >&" + QString::number(ends[1]),
                          KAMVIO_CTL_PATH});
    ASSERT_TRUE(closed.waitForFinished(20000));
    close(ends[1]);
    EXPECT_EQ(closed.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(closed.exitCode(), CTL_FAILED);
    EXPECT_TRUE(QString(closed.readAllStandardError()).contains("Broken pipe"));
}

TEST(CliTest, ThirtyThreeBytesAreTooManyButThirtyTwoFit) {
    std::vector<std::string> words = {"write", "0x40"};
    for (int i = 0; i < 32; ++i) words.push_back(std::to_string(i));
    EXPECT_EQ(Ctl(words).status, CTL_OK);
    words.push_back("32");
    EXPECT_EQ(Ctl(words).status, CTL_USAGE);
}

TEST(CliTest, HelpNamesEverySettingAndVersionIsTheProgramsOwn) {
    const CtlRun help = Ctl({"--help"});
    EXPECT_EQ(help.status, CTL_OK);
    for (const std::string& name : SettingNames()) {
        EXPECT_NE(help.out.find("  " + name + " "), std::string::npos) << name;
    }
    EXPECT_FALSE(help.busMade);
    EXPECT_EQ(Ctl({"--version"}).out, "kamvio-ctl 1.0.4.1\n");
}

// The README's examples, run as written against the built tool.
TEST(CliTest, TheInstalledToolRunsTheReadmeExamples) {
    struct Example {
        QStringList args;
        int status;
        QString stdoutText;
        QString stderrStart;
    };
    const Example examples[] = {
        {{"--simulate", "set", "black-level", "-32"},
         0,
         "",
         "camera 1 set-output 11 00 25 01 e0 00"},
        {{"--simulate", "set", "white-balance", "manual"},
         0,
         "",
         "camera 1 set-output 11 00 05 01 00 00"},
        {{"--simulate", "press", "menu"}, 0, "", "camera 1 set-output 11 00 80 01 10 00"},
        {{"--simulate", "read", "0x06", "-n", "2"},
         0,
         "0x96 0x8c\n",
         "camera 1 set-output 0f 00 06 02"},
        {{"--simulate", "list"}, 0, "1  04b4:00d0  simulated:hid-1  serial KAMSIM0001\n", ""},
        {{"--simulate", "set", "white-balance=manual", "red=180", "blue=90", "flip=on"},
         0,
         "",
         "camera 1 set-output 11 00 05 01 00 00"},
        // Only the white balance is read, to know that it leaves red out.
        {{"--simulate", "set", "red", "180"}, 2, "", "camera 1 set-output 0f 00 05 01"},
        {{"--simulate=2", "--camera", "2", "set", "gamma", "3"},
         0,
         "",
         "camera 2 set-output 11 00 45 01 03 00"},
        {{"--simulate", "write", "0x06", "0x96"}, 0, "", "camera 1 set-output 11 00 06 01 96 00"},
        {{"--simulate", "write", "0x1234", "1"}, 2, "", "kamvio-ctl: register: '0x1234'"},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.args.join(' ').toStdString());
        QProcess process;
        process.start(KAMVIO_CTL_PATH, example.args);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitCode(), example.status);
        EXPECT_EQ(QString(process.readAllStandardOutput()), example.stdoutText);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(example.stderrStart.isEmpty() || errors.startsWith(example.stderrStart))
            << errors.toStdString();
    }
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// kamvio-ctl remember, forget and restore, each camera by its own serial number.
class CtlRememberTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(QString::fromStdString(KeptSettingsFolder())).removeRecursively();
    }
    // Two cameras with different serial numbers, the second in another state.
    static std::shared_ptr<SimulatedBus> TwoCameras() {
        auto bus = MakeSimulatedBus();
        bus->Plug(kVendor, kProduct, "FRONT");
        const int back = bus->Plug(kVendor, kProduct, "BACK");
        bus->SetRegister(back, 0x06, 20);    // red
        bus->SetRegister(back, 0x09, 1);     // flip on
        bus->SetRegister(back, 0x05, 0x00);  // white balance manual
        return bus;
    }
    static std::vector<std::string> WritesOf(const CtlRun& run) {
        std::vector<std::string> writes;
        for (const std::string& line : run.trace) {
            if (line.find("set-output 11 ") != std::string::npos) writes.push_back(line);
        }
        return writes;
    }
};

// restore writes the kept settings to the camera it read them for: a camera unplugged in
// between never passes its settings to the camera that then has its number.
TEST_F(CtlRememberTest, RestoreWritesOnlyToTheCameraWhoseSettingsItFound) {
    ASSERT_EQ(Ctl({"--camera", "1", "remember"}, TwoCameras()).status, CTL_OK);
    // FRONT goes away right after the tool has listed the cameras the first time.
    class UnplugAfterListing : public SimulatedBus {
    public:
        using SimulatedBus::SimulatedBus;
        std::vector<HidInterfaceInfo> Enumerate() override {
            std::vector<HidInterfaceInfo> listed = SimulatedBus::Enumerate();
            if (++listings == 1) Unplug(1);
            return listed;
        }
        int listings = 0;
    };
    auto racing = std::make_shared<UnplugAfterListing>(ControlTableStartRegisters());
    racing->Plug(kVendor, kProduct, "FRONT");
    racing->Plug(kVendor, kProduct, "BACK");
    const CtlRun run = Ctl({"--camera", "1", "restore"}, racing);
    EXPECT_TRUE(WritesOf(run).empty()) << "FRONT's settings reached BACK";
    EXPECT_EQ(run.status, CTL_FAILED) << run.err;
}

TEST_F(CtlRememberTest, EachCameraKeepsItsOwnSettings) {
    auto bus = TwoCameras();
    EXPECT_EQ(Ctl({"--camera", "1", "remember"}, bus).status, CTL_OK);
    EXPECT_EQ(Ctl({"--device", "simulated:hid-2", "remember"}, bus).status, CTL_OK);

    // Both plugged in again in their start state: each gets back what it had.
    auto again = MakeSimulatedBus();
    again->Plug(kVendor, kProduct, "BACK");
    again->Plug(kVendor, kProduct, "FRONT");
    const CtlRun back = Ctl({"--camera", "1", "restore"}, again);
    EXPECT_EQ(back.status, CTL_OK) << back.err;
    const auto backWrites = WritesOf(back);
    EXPECT_EQ(backWrites.size(), 20u) << "every setting but the shutter, which AUTO leaves out";
    EXPECT_NE(std::find(backWrites.begin(), backWrites.end(), WriteLine(1, 0x06, 20)),
              backWrites.end());
    EXPECT_NE(std::find(backWrites.begin(), backWrites.end(), WriteLine(1, 0x09, 1)),
              backWrites.end());
    again->ClearTrace();
    const auto front = WritesOf(Ctl({"--camera", "2", "restore"}, again));
    EXPECT_NE(std::find(front.begin(), front.end(), WriteLine(2, 0x09, 0)), front.end());
    EXPECT_EQ(std::find(front.begin(), front.end(), WriteLine(2, 0x06, 150)), front.end())
        << "red is left out of a camera kept in AWB, as the panel would";

    // Forgotten: nothing more to restore.
    EXPECT_EQ(Ctl({"--camera", "1", "forget"}, again).status, CTL_OK);
    again->ClearTrace();
    const CtlRun none = Ctl({"--camera", "1", "restore"}, again);
    EXPECT_EQ(none.status, CTL_OK);
    EXPECT_TRUE(none.trace.empty());
    EXPECT_EQ(Ctl({"--camera", "1", "forget"}, again).status, CTL_OK) << "forgetting twice is fine";
}

TEST_F(CtlRememberTest, RestoreSetsTheKeptVideoControlsAndPassesOverWhatTheCameraLacks) {
    auto bus = TwoCameras();
    ASSERT_EQ(Ctl({"set", "video.brightness=140"}, bus).status, CTL_OK);
    ASSERT_EQ(Ctl({"remember"}, bus).status, CTL_OK);
    const std::string path = KeptPath(KeptSettingsFolder(), "serial FRONT");
    std::string kept;
    {
        std::ifstream file(path);
        kept.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(kept.find("\nvideo.brightness = 140\n"), std::string::npos) << kept;

    // Plugged in again in its start state, with a line for a control it does not have.
    std::ofstream(path, std::ios::app) << "video.zoom-absolute = 3\n";
    auto again = MakeSimulatedBus();
    again->Plug(kVendor, kProduct, "FRONT");
    const CtlRun restored = Ctl({"restore"}, again);
    EXPECT_EQ(restored.status, CTL_OK) << "passing over is no failure";
    EXPECT_EQ(again->VideoDevice(1)->Value(kSimBrightness), 140);
    EXPECT_EQ(again->VideoDevice(1)->SetCount(), 1);
    EXPECT_EQ(restored.err,
              "kamvio-ctl: passed over: video.zoom-absolute = 3: the camera has no such control\n");
    EXPECT_FALSE(WritesOf(restored).empty()) << "the camera's own settings first";
}

// remember with video controls that cannot be opened now (a node this user may not open) keeps
// the video lines kept before, and says so, instead of dropping them.
TEST_F(CtlRememberTest, RememberKeepsTheKeptVideoLinesWhenTheControlsCannotBeRead) {
    auto bus = TwoCameras();
    ASSERT_EQ(Ctl({"set", "video.brightness=140"}, bus).status, CTL_OK);
    ASSERT_EQ(Ctl({"remember"}, bus).status, CTL_OK);
    ASSERT_EQ(Ctl({"set", "gamma=3"}, bus).status, CTL_OK);
    bus->VideoDevice(1)->Unplug();
    const CtlRun remembered = Ctl({"remember"}, bus);
    EXPECT_EQ(remembered.status, CTL_OK);
    EXPECT_NE(remembered.err.find("the video controls cannot be read (the video device is gone)"),
              std::string::npos)
        << remembered.err;
    std::ifstream file(KeptPath(KeptSettingsFolder(), "serial FRONT"));
    const std::string kept{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_NE(kept.find("\nvideo.brightness = 140\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\ngamma = 3\n"), std::string::npos) << "the settings are new";
}

// For the same camera and the same kept file, the window's Restore now and kamvio-ctl restore
// (what the restore unit runs at plug) send the same bytes in the same order, and set the same
// video controls: the modes' rule leaves out the same values on both roads.
TEST_F(CtlRememberTest, RestoreNowAndTheToolsRestoreSendTheSameBytes) {
    KeptSettings kept = UsersKeptSettings();
    ASSERT_EQ(kept.Keep("serial FRONT", {{"white-balance", "manual"},
                                         {"red", "180"},
                                         {"blue", "70"},
                                         {"exposure", "auto"},
                                         {"shutter", "5"},  // left out: AE is on
                                         {"flip", "on"},
                                         {"gamma", "3"},
                                         {"video.brightness", "140"}}),
              "");
    auto viaTool = MakeSimulatedBus();
    viaTool->Plug(kVendor, kProduct, "FRONT");
    const CtlRun tool = Ctl({"restore"}, viaTool);
    ASSERT_EQ(tool.status, CTL_OK) << tool.err;

    auto viaWindow = MakeSimulatedBus();
    viaWindow->Plug(kVendor, kProduct, "FRONT");
    TempDir names;
    CameraManager cameras(viaWindow, {}, UsersKeptSettings(), CameraNames(names.path()));
    auto quiet = [&] {
        return WaitUntil([&] {
            return !cameras.IsPassRunning() && cameras.PendingCount() == 0 &&
                   cameras.VideoControls().Listed() && !cameras.VideoControls().Busy();
        });
    };
    cameras.Refresh();
    ASSERT_TRUE(quiet());  // chosen and read back
    viaWindow->ClearTrace();
    cameras.RestoreKeptNow();
    ASSERT_TRUE(quiet());
    const std::vector<std::string> windowWrites = WritesOf({0, {}, {}, viaWindow->Trace(), true});
    EXPECT_FALSE(windowWrites.empty());
    EXPECT_EQ(windowWrites, WritesOf(tool));
    EXPECT_EQ(viaWindow->VideoDevice(1)->Value(kSimBrightness), 140);
    EXPECT_EQ(viaTool->VideoDevice(1)->Value(kSimBrightness), 140);
}

TEST_F(CtlRememberTest, RestoreRefusesWhatItCannotUseAndSendsNothing) {
    auto bus = TwoCameras();
    const CtlRun nothing = Ctl({"restore"}, bus);
    EXPECT_EQ(nothing.status, CTL_OK) << "nothing kept: nothing to do";
    EXPECT_TRUE(nothing.trace.empty());

    QDir().mkpath(QString::fromStdString(KeptSettingsFolder()));
    std::ofstream(KeptPath(KeptSettingsFolder(), "serial FRONT"))
        << "# Kamvio Cam Control 1.0.4.1 profile\nred = 180\nred = 300\n";
    const CtlRun corrupt = Ctl({"restore"}, bus);
    EXPECT_EQ(corrupt.status, CTL_USAGE) << "a profile that cannot be used, as --help says";
    EXPECT_NE(corrupt.err.find("the remembered settings cannot be used"), std::string::npos);
    EXPECT_TRUE(corrupt.trace.empty());

    // --device names a camera's node: a file that only bears a node's name names none.
    const QTemporaryDir folder;
    const QString lookalike = folder.filePath("hidraw0");
    QFile(lookalike).open(QIODevice::WriteOnly);
    for (const auto& [device, message] : std::vector<std::pair<std::string, std::string>>{
             {lookalike.toStdString(), " is not a device node"},
             {"/dev/null", "/dev/null is none of the attached cameras"},
             {"hid-1", "hid-1 is none of the attached cameras"}}) {
        const CtlRun run = Ctl({"--device", device, "restore"}, bus);
        EXPECT_EQ(run.status, CTL_FAILED) << device;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(run.trace.empty());
    }
    const CtlRun elsewhere = Ctl({"--device", "/dev/hidraw9", "restore"}, bus);
    EXPECT_EQ(elsewhere.status, CTL_FAILED);
    EXPECT_NE(elsewhere.err.find("/dev/hidraw9 is none of the attached cameras"),
              std::string::npos);
    EXPECT_EQ(Ctl({"remember", "now"}, bus).status, CTL_USAGE);
}

// A link planted in the kept folder (run as root with the user's HOME, `remember` would
// otherwise replace the file it names): refused, naming it; the file it names is untouched
// and nothing of it is shown; forgetting removes only the link.
TEST_F(CtlRememberTest, ALinkInAKeptFilesPlaceIsRefusedAndItsTargetUntouched) {
    auto bus = TwoCameras();
    const QTemporaryDir elsewhere;
    const std::string target = elsewhere.filePath("shadow").toStdString();
    const std::string secret = "root:$y$j9T$only-root-may-read-this\n";
    std::ofstream(target) << secret;
    QDir().mkpath(QString::fromStdString(KeptSettingsFolder()));
    const std::string link = KeptPath(KeptSettingsFolder(), "serial FRONT");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    auto contents = [&] {
        std::ifstream file(target);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };

    const CtlRun remember = Ctl({"remember"}, bus);
    EXPECT_EQ(remember.status, CTL_FAILED);
    EXPECT_NE(remember.err.find(link + ": is a symbolic link"), std::string::npos) << remember.err;
    const CtlRun restore = Ctl({"restore"}, bus);
    EXPECT_EQ(restore.status, CTL_USAGE);
    EXPECT_NE(restore.err.find("is a symbolic link"), std::string::npos) << restore.err;
    EXPECT_EQ(restore.err.find("root:"), std::string::npos) << "nothing of the target is shown";
    EXPECT_TRUE(WritesOf(restore).empty());
    EXPECT_EQ(contents(), secret);

    EXPECT_EQ(Ctl({"forget"}, bus).status, CTL_OK);
    EXPECT_EQ(contents(), secret);
    EXPECT_FALSE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_EQ(Ctl({"remember"}, bus).status, CTL_OK) << "its own file again";
}

// A serial number is untrusted text (a USB string may hold anything): shown escaped in the
// list, always valid UTF-8 JSON with the raw bytes in hex, and kept as one comment line that
// never becomes a setting.
TEST_F(CtlRememberTest, ASerialNumberIsUntrustedText) {
    const std::string serial = "EVIL\nwhite-balance = manual\n2  04b4:00d0  forged\x1b[2J\xff\xfe";
    auto bus = MakeSimulatedBus();
    const int k = bus->Plug(kVendor, kProduct, serial);
    bus->SetRegister(k, 0x05, 0x07);  // a white balance byte that is no value

    const CtlRun list = Ctl({"list"}, bus);
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    EXPECT_NE(list.out.find("serial EVIL\\nwhite-balance = manual\\n2  04b4:00d0  forged"
                            "\\x1b[2J\\xff\\xfe"),
              std::string::npos)
        << list.out;

    const CtlRun json = Ctl({"--json", "list"}, bus);
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    EXPECT_TRUE(QString::fromUtf8(json.out).toUtf8().toStdString() == json.out) << "valid UTF-8";
    const QJsonObject camera = document.array().at(0).toObject();
    EXPECT_EQ(camera.value("serial_hex").toString().toStdString(), HexBytes(serial));
    EXPECT_FALSE(camera.contains("path_hex")) << "plain text needs no hex";

    ASSERT_EQ(Ctl({"remember"}, bus).status, CTL_OK);
    std::ifstream file(KeptPath(KeptSettingsFolder(), "serial " + serial));
    const std::string kept(std::istreambuf_iterator<char>(file), {});
    std::istringstream lines(kept);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("white-balance", 0), 0u) << "only inside the comment: " << kept;
    }
    bus->ClearTrace();
    const CtlRun restore = Ctl({"restore"}, bus);
    EXPECT_EQ(restore.status, CTL_OK) << restore.err;
    for (const std::string& line : WritesOf(restore)) {
        EXPECT_EQ(line.find("set-output 11 00 05 "), std::string::npos) << "no forged setting";
    }
    // Every setting but the unknown white balance, and what it and AUTO exposure leave out:
    // red, blue and the shutter.
    EXPECT_EQ(WritesOf(restore).size(), 17u);
}

// The environment: the XDG rules for the configuration folder, a clear message without a
// home, and a write past the file size limit reported rather than killed.
TEST(CtlEnvironmentTest, TheConfigurationFolderFollowsTheXdgRules) {
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
    struct Row {
        const char* name;
        const char* config;  // nullptr: unset
        const char* home;
        std::string folder;
    };
    const std::string passwd = ConfigHome().empty() ? "" : [] {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("HOME");
        return ConfigHome();
    }();
    const Row rows[] = {
        {"XDG_CONFIG_HOME", "/x/config", "/home/u", "/x/config/kamvio/cameras"},
        {"a relative XDG_CONFIG_HOME is ignored", "config", "/home/u",
         "/home/u/.config/kamvio/cameras"},
        {"HOME", nullptr, "/home/u/", "/home/u/.config/kamvio/cameras"},
        {"a relative HOME: the password database", nullptr, "home/u",
         passwd.empty() ? "" : passwd + "/kamvio/cameras"},
        {"no HOME: the password database", nullptr, nullptr,
         passwd.empty() ? "" : passwd + "/kamvio/cameras"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.config ? qputenv("XDG_CONFIG_HOME", row.config) : qunsetenv("XDG_CONFIG_HOME");
        row.home ? qputenv("HOME", row.home) : qunsetenv("HOME");
        EXPECT_EQ(KeptSettingsFolder(), row.folder);
    }
    EXPECT_NE(passwd.find("/.config"), std::string::npos) << "the test user has a home";
    // Where none can be found, nothing is kept and each attempt says why.
    KeptSettings nowhere({}, "no configuration folder: no home");
    EXPECT_EQ(nowhere.Keep("serial A", {{"red", "1"}}), "no configuration folder: no home");
    FileError why;
    EXPECT_EQ(nowhere.State("serial A", why), KeptFileState::None);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("HOME", savedHome);
}

TEST(CtlEnvironmentTest, NoHomeAndAFullDiskAreToldNotFatal) {
    const QTemporaryDir config;
    auto run = [&](const QString& script, const QStringList& unset) {
        QProcess ctl;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("LANG", "C");
        for (const QString& name : unset) environment.remove(name);
        ctl.setProcessEnvironment(environment);
        ctl.start("bash", {"-c", script, KAMVIO_CTL_PATH});
        EXPECT_TRUE(ctl.waitForFinished(30000));
        return std::make_pair(ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1,
                              QString::fromUtf8(ctl.readAllStandardError()));
    };
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's runtime writes a file of its own before main, which the limit stops
    // with SIGXFSZ before the program can ignore it: nothing of ours to see there.
    const bool limitTestable = false;
#else
    const bool limitTestable = true;
#endif
    if (limitTestable) {
        const auto [full, fullError] = run("ulimit -f 0; exec \"$0\" --simulate remember", {});
        EXPECT_EQ(full, CTL_FAILED) << "not killed by SIGXFSZ: " << fullError.toStdString();
        EXPECT_TRUE(fullError.contains("File too large")) << fullError.toStdString();
    }
    // A relative XDG_CONFIG_HOME is not used: HOME is (here a file, so nothing can be made).
    const QString home = config.filePath("home-is-a-file");
    QFile(home).open(QIODevice::WriteOnly);
    const auto [relative, relativeError] =
        run("cd " + config.path() + " && XDG_CONFIG_HOME=rel HOME=" + home +
                " exec \"$0\" --simulate remember",
            {});
    EXPECT_EQ(relative, CTL_FAILED);
    EXPECT_TRUE(relativeError.contains(home + "/.config/kamvio/cameras"))
        << relativeError.toStdString();
}

}  // namespace
}  // namespace kamvio::test
