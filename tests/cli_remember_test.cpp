// kamvio-ctl remember, forget and restore: each camera's kept settings by its serial number,
// the same bytes as the window's Restore now, links and untrusted serial numbers refused, and
// the configuration folder and its failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cameras/camera_manager.h"
#include "cli/ctl.h"
#include "model/camera_names.h"
#include "model/device_text.h"
#include "model/kept_files.h"
#include "model/kept_settings.h"
#include "platform/simulated_video_controls.h"
#include "res/config_paths.h"
#include "tests/ctl_run.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"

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
