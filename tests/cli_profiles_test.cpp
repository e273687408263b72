// kamvio-ctl's profiles: show, get and apply write back exactly what was read, simulated
// cameras start from a state file, and apply reads standard input and finds presets by name.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/ctl.h"
#include "model/presets.h"
#include "res/config_paths.h"
#include "tests/ctl_run.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// A camera whose registers hold a value other than the start for every setting, plus one
// byte that is no value of its setting.
std::shared_ptr<SimulatedBus> CameraInSomeState(int& k) {
    auto bus = MakeSimulatedBus();
    k = bus->Plug(kVendor, kProduct);
    for (const auto& [address, value] : std::vector<std::pair<int, int>>{
             {0x05, 0x00}, {0x3C, 0x04}, {0x14, 0x03}, {0x26, 0x01}, {0x09, 0x01}, {0x0B, 0x01},
             {0x7D, 0x00}, {0x15, 0x01}, {0x71, 0x01}, {0x06, 180},  {0x07, 90},   {0x31, 20},
             {0x23, 3},    {0x04, 19},   {0x0F, 1},    {0x76, 64},   {0x12, 0},    {0x2B, 17},
             {0x08, 3},    {0x45, 0},    {0x25, 0xE0}}) {
        bus->SetRegister(k, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(value));
    }
    return bus;
}

TEST(CtlReadBackTest, ShowThenApplyWritesBackExactlyWhatWasRead) {
    int k = 0;
    auto source = CameraInSomeState(k);
    const CtlRun shown = Ctl({"show"}, source);
    ASSERT_EQ(shown.status, CTL_OK) << shown.err;
    EXPECT_NE(shown.out.find("white-balance = manual\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("black-level = -32\n"), std::string::npos);
    // SHUT pri leaves Deblur out: a comment, so that the profile writes what the panel could.
    EXPECT_NE(shown.out.find("\n# deblur = on (exposure is not AUTO)\n"), std::string::npos)
        << shown.out;
    for (const std::string& line : shown.trace) {
        EXPECT_EQ(line.find("set-output 11 "), std::string::npos) << "show writes nothing";
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath("room.kamvio").toStdString();
    std::ofstream(path) << shown.out;
    int otherK = 0;
    auto target = MakeSimulatedBus();
    otherK = target->Plug(kVendor, kProduct);
    const CtlRun applied = Ctl({"apply", path}, target);
    ASSERT_EQ(applied.status, CTL_OK) << applied.err;
    for (int address = 0; address < 256; ++address) {
        const auto a = static_cast<std::uint8_t>(address);
        const std::uint8_t expected = a == 0x71 ? 0x00 : source->Register(k, a);  // deblur
        EXPECT_EQ(target->Register(otherK, a), expected) << "register " << address;
    }
}

// Simulated cameras that start from a profile, on the command line as in the program.
TEST(CtlReadBackTest, SimulatedCamerasStartFromAStateFile) {
    QTemporaryDir dir;
    const std::string state = dir.filePath("state.kamvio").toStdString();
    std::ofstream(state) << "white-balance = manual\nblack-level = -8\n";
    std::vector<int> made;
    auto run = [&](std::vector<std::string> words) {
        words.insert(words.begin(), "kamvio-ctl");
        std::ostringstream out, err;
        const int status = RunCtl(
            words,
            [&](int cameras) {
                made.push_back(cameras);
                auto bus = MakeSimulatedBus();
                for (int i = 0; i < std::max(cameras, 1); ++i) bus->Plug(kVendor, kProduct);
                return bus;
            },
            out, err);
        return std::make_pair(status, out.str() + err.str());
    };
    const auto got = run({"--simulate=2", "--camera", "2", "--simulate-state", state, "get",
                          "white-balance", "black-level", "red"});
    EXPECT_EQ(got.first, CTL_OK);
    EXPECT_EQ(got.second, "white-balance = manual\nblack-level = -8\nred = 150\n");
    EXPECT_EQ(made, std::vector<int>{2});

    std::ofstream(state) << "red = 256\n";
    made.clear();
    const auto refused = run({"--simulate", "--simulate-state", state, "get", "red"});
    EXPECT_EQ(refused.first, CTL_USAGE);
    EXPECT_NE(refused.second.find("line 1: '256' is not a value of red"), std::string::npos);
    EXPECT_TRUE(made.empty()) << "refused before any camera is made";
    EXPECT_EQ(run({"--simulate-state", state, "list"}).first, CTL_USAGE) << "needs --simulate";
    EXPECT_EQ(run({"--simulate=17", "list"}).first, CTL_USAGE);
}

TEST(CtlReadBackTest, GetPrintsValuesUnknownBytesAndJson) {
    int k = 0;
    auto bus = CameraInSomeState(k);
    bus->SetRegister(k, 0x05, 0x07);  // no white balance mode
    const CtlRun got = Ctl({"get", "white-balance", "red", "flip"}, bus);
    EXPECT_EQ(got.status, CTL_OK);
    EXPECT_EQ(got.out,
              "# white-balance: unknown byte 0x07 in register 0x05\nred = 180\nflip = on\n");

    const CtlRun json = Ctl({"--json", "get", "white-balance", "black-level"}, bus);
    EXPECT_EQ(json.status, CTL_OK);
    EXPECT_EQ(json.out,
              "[{\"name\": \"white-balance\", \"value\": null, \"register\": 5, \"raw\": 7, "
              "\"choices\": [\"awb\", \"atw\", \"push\", \"manual\"]},\n"
              " {\"name\": \"black-level\", \"value\": -32, \"register\": 37, \"raw\": 224, "
              "\"minimum\": -32, \"maximum\": 64}]\n");

    const CtlRun unknown = Ctl({"get", "red", "colour"}, bus);
    EXPECT_EQ(unknown.status, CTL_USAGE);
    EXPECT_FALSE(unknown.busMade) << "checked before anything is sent";

    bus->SetFaults(k, {.inputRefused = true});
    const CtlRun failed = Ctl({"get", "red"}, bus);
    EXPECT_EQ(failed.status, CTL_FAILED);
    EXPECT_NE(failed.err.find("cannot read register 0x06 (red)"), std::string::npos) << failed.err;
    EXPECT_TRUE(failed.out.empty());
}

}  // namespace
}  // namespace kamvio::test

namespace kamvio::test {
namespace {

// `apply -` reads the profile from standard input; a byte order mark at the start, as some
// editors write, is no part of it.
TEST(CliTest, ApplyReadsStandardInputAndSkipsAByteOrderMark) {
    struct Row {
        const char* name;
        QByteArray input;
        int status;
        const char* stderrPart;
    };
    const Row rows[] = {
        {"a profile", "gamma = 7\n", CTL_OK, "camera 1 set-output 11 00 45 01 07 00"},
        {"with a byte order mark", "\xEF\xBB\xBFgamma = 7\n", CTL_OK,
         "camera 1 set-output 11 00 45 01 07 00"},
        {"a mark after the start", "red = 180\n\xEF\xBB\xBFgamma = 5\n", CTL_USAGE,
         "standard input: line 2: unknown setting"},
        {"nothing", "", CTL_OK, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess ctl;
        ctl.start(KAMVIO_CTL_PATH, {"--simulate", "apply", "-"});
        ASSERT_TRUE(ctl.waitForStarted());
        ctl.write(row.input);
        ctl.closeWriteChannel();
        ASSERT_TRUE(ctl.waitForFinished(20000));
        EXPECT_EQ(ctl.exitCode(), row.status);
        const std::string errors = ctl.readAllStandardError().toStdString();
        EXPECT_NE(errors.find(row.stderrPart), std::string::npos) << errors;
        if (row.status != CTL_OK) {
            EXPECT_EQ(errors.find("set-output"), std::string::npos) << "nothing is sent";
        }
    }
}

// `apply NAME` takes a preset of the profile folder when NAME is no file: a file of that name
// here comes first, and a path is never taken for a preset.
TEST(CliTest, ApplyFindsAPresetByName) {
    const QString folder = QString::fromStdString(ProfilesFolder());
    ASSERT_TRUE(QDir().mkpath(folder));
    { std::ofstream(PresetPath(folder.toStdString(), "Evening")) << "contrast = 20\n"; }
    QTemporaryDir here;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here.path()));
    struct Row {
        const char* arg;
        int status;
        int contrast;         // the byte written to 0x76, or -1 for none
        const char* message;  // part of what is said on a refusal
    };
    const Row rows[] = {
        {"Evening", CTL_OK, 20, ""},
        {"Morning", CTL_USAGE, -1,
         "Morning: no such profile file here, and no preset of that name"},
        {"./Evening", CTL_USAGE, -1, "./Evening: No such file or directory"},
        {"", CTL_USAGE, -1, "apply takes one profile file or preset"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arg);
        const CtlRun run = Ctl({"apply", row.arg});
        EXPECT_EQ(run.status, row.status) << run.err;
        const std::string written = row.contrast < 0 ? "" : WriteLine(1, 0x76, row.contrast);
        EXPECT_EQ(run.trace.empty() ? "" : run.trace.front(), written);
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
    }
    std::ofstream("Evening") << "contrast = 30\n";
    const CtlRun local = Ctl({"apply", "Evening"});
    EXPECT_EQ(local.trace, std::vector<std::string>{WriteLine(1, 0x76, 30)}) << "the file here";
    QDir::setCurrent(before);
    QDir(folder).removeRecursively();
}

}  // namespace
}  // namespace kamvio::test
