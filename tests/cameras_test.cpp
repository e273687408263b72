// The camera layer on its own, without a widget: each camera's state, requests bound to
// their camera, a read-back against newer writes, a profile's batch, kept settings, a camera
// that goes away or cannot be opened, and kamvio-ctl's synchronous steps beside the queue's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cameras/camera_manager.h"
#include "cameras/camera_steps.h"
#include "model/control_tables.h"
#include "model/kept_files.h"
#include "model/profile.h"
#include "model/settings.h"
#include "platform/simulated_bus.h"
#include "platform/simulated_video_controls.h"
#include "startup/startup.h"
#include "tests/temp_dir.h"
#include "tests/wait_until.h"

namespace kamvio::test {
namespace {

constexpr std::uint16_t kVendor = 0x04B4;
constexpr std::uint16_t kProduct = 0x00D0;

// The bus whose reports count as progress for WaitUntil.
const SimulatedBus* g_watched = nullptr;

// Handles events until `done` holds; fails only when no report reached a camera for 30 s.
bool WaitUntil(const std::function<bool()>& done) {
    return test::WaitUntil(done, [] { return g_watched ? g_watched->ReportCount() : 0; });
}

std::string WriteLine(int k, int reg, int byte) {
    char line[256];
    std::snprintf(line, sizeof line, "camera %d set-output 11 00 %02x 01 %02x", k, reg & 0xFF,
                  byte & 0xFF);
    std::string text = line;
    for (int i = 0; i < 31; ++i) text += " 00";
    return text;
}

// What the manager said: its log lines, its boxes and the settings it changed.
struct Recorder {
    explicit Recorder(CameraManager& cameras) {
        QObject::connect(&cameras, &CameraManager::LogAppended,
                         [this](const LogLine& line) { lines.push_back(EnglishText(line)); });
        QObject::connect(&cameras, &CameraManager::Failure,
                         [this](int stringId, BoxIcon, const QString&) {
                             boxes.push_back(stringId);
                             if (whileShowing) whileShowing();
                         });
    }
    std::vector<QString> lines;
    std::vector<int> boxes;
    std::function<void()> whileShowing;
};

class CamerasTest : public ::testing::Test {
protected:
    void Start(CameraManager::Options options = {}) {
        g_watched = bus.get();
        cameras = std::make_unique<CameraManager>(
            bus, options, KeptSettings(folder.path() + "/kept"), CameraNames(folder.path()));
        recorder = std::make_unique<Recorder>(*cameras);
        cameras->Refresh();
        Settle();
    }
    // Until the queue is empty and the worker idle, also after what posted events queue.
    void Settle() {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(WaitUntil(
                [&] { return !cameras->IsPassRunning() && cameras->PendingCount() == 0; }));
            QCoreApplication::processEvents();
        }
    }
    std::optional<std::string> Value(const char* name) const {
        return cameras->SelectedState()->Find(name)->value;
    }
    std::vector<std::string> WritesTo(int k) const {
        std::vector<std::string> writes;
        const std::string prefix = "camera " + std::to_string(k) + " set-output 11 ";
        for (const std::string& line : bus->Trace()) {
            if (line.rfind(prefix, 0) == 0) writes.push_back(line);
        }
        return writes;
    }
    int Count(const QString& line) const {
        return static_cast<int>(std::count(recorder->lines.begin(), recorder->lines.end(), line));
    }

    void TearDown() override {
        cameras.reset();
        g_watched = nullptr;
    }

    TempDir folder;
    std::shared_ptr<SimulatedBus> bus = MakeSimulatedBus();
    std::unique_ptr<CameraManager> cameras;
    std::unique_ptr<Recorder> recorder;
};

TEST_F(CamerasTest, TheListFollowsThePlugsAndTheSelectionStaysWithItsCamera) {
    const int a = bus->Plug(kVendor, kProduct);
    Start();
    ASSERT_EQ(cameras->List().Count(), 1);
    EXPECT_EQ(cameras->SelectedPath(), bus->PathOf(a));
    const int b = bus->Plug(kVendor, 0x01D0);
    Settle();
    ASSERT_EQ(cameras->List().Count(), 2);
    cameras->Choose(1);
    bus->Unplug(a);
    Settle();
    ASSERT_EQ(cameras->List().Count(), 1);
    EXPECT_EQ(cameras->SelectedPath(), bus->PathOf(b)) << "B stays selected, now in row 0";
    EXPECT_EQ(cameras->List().data(cameras->List().index(0), Qt::UserRole).toInt(), 0x1001D0);
    EXPECT_EQ(cameras->List().data(cameras->List().index(0), Qt::DisplayRole).toString(),
              "Camera 1");
}

// Each camera keeps its own state, and a write goes to the camera selected when it was made,
// even after another one was chosen while it waited.
TEST_F(CamerasTest, RequestsGoToTheirCameraAndStatesStayApart) {
    const int a = bus->Plug(kVendor, kProduct);
    const int b = bus->Plug(kVendor, kProduct);
    Start({.readBackOnChoice = false});
    bus->SetFaults(a, {.blockTransfers = true});
    cameras->Write(0x45, {6}, IDC_SLIDER_GAMMA);
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    cameras->Write(0x12, {11}, IDC_SLIDER_SATURATION);
    cameras->Choose(1);
    cameras->Write(0x45, {9}, IDC_SLIDER_GAMMA);
    bus->SetFaults(a, {});
    Settle();
    EXPECT_EQ(WritesTo(a),
              (std::vector<std::string>{WriteLine(a, 0x45, 6), WriteLine(a, 0x12, 11)}));
    EXPECT_EQ(WritesTo(b), std::vector<std::string>{WriteLine(b, 0x45, 9)});
    EXPECT_EQ(Value("gamma"), "9");
    EXPECT_EQ(Value("saturation"), std::nullopt) << "A's saturation is not B's";
    cameras->Choose(0);
    EXPECT_EQ(Value("gamma"), "6");
    EXPECT_EQ(Value("saturation"), "11");
}

// A read-back whose read of gamma was queued before a newer write of gamma: the camera's
// state ends at the written value, never at the older read.
TEST_F(CamerasTest, AReadBackNeverUndoesANewerWrite) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    const int readBacks = Count("Settings read from the camera.");
    bus->SetFaults(k, {.blockTransfers = true});
    cameras->ReadBack();
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    cameras->Write(0x45, {6}, IDC_SLIDER_GAMMA);
    bus->SetFaults(k, {});
    Settle();
    EXPECT_EQ(Value("gamma"), "6");
    EXPECT_EQ(bus->Register(k, 0x45), 6);
    EXPECT_EQ(Count("Settings read from the camera."), readBacks + 1);
}

TEST_F(CamerasTest, AProfileIsOneBatchOfRegisterWritesCountedOnce) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    ParsedProfile profile = ParseProfile("gamma = 6\nflip = on\nwhite-balance = manual\n");
    ASSERT_TRUE(profile.error.empty()) << profile.error;
    cameras->Selected()->Apply(profile.entries, {}, ApplyBatch::Kind::Profile);
    Settle();
    EXPECT_EQ(Count("Profile applied: 3 settings"), 1);
    EXPECT_EQ(bus->Register(k, 0x45), 6);
    EXPECT_EQ(Value("flip"), "on");
    EXPECT_EQ(Value("white-balance"), "manual");

    bus->SetFaults(k, {.outputRefused = true});
    cameras->Selected()->Apply(profile.entries, {}, ApplyBatch::Kind::Profile);
    Settle();
    EXPECT_EQ(Count("Profile not applied: no setting reached the camera"), 1)
        << recorder->lines.back().toStdString();
}

// A profile writes what the panel could: the modes it sets, else the camera's (read back
// at the start: AWB and AUTO), decide; the rest is named on the batch's line.
TEST_F(CamerasTest, AProfileWritesOnlyWhatTheModesAllowAndNamesTheRest) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    bus->ClearTrace();
    ParsedProfile profile =
        ParseProfile("red = 1\nblue = 2\ndeblur = on\nshutter = 3\ngamma = 4\n");
    ASSERT_TRUE(profile.error.empty()) << profile.error;
    cameras->Selected()->Apply(profile.entries, {}, ApplyBatch::Kind::Profile);
    Settle();
    EXPECT_EQ(WritesTo(k),
              (std::vector<std::string>{WriteLine(k, 0x71, 1), WriteLine(k, 0x45, 4)}));
    EXPECT_EQ(recorder->lines.back(),
              "Profile applied: 2 settings; left out because white balance is not MANUAL: red, "
              "blue; exposure is not SHUT pri or MANUAL: shutter");

    // With the white balance in the same profile, red and blue go after it.
    bus->ClearTrace();
    profile = ParseProfile("red = 1\nwhite-balance = manual\n");
    cameras->Selected()->Apply(profile.entries, {}, ApplyBatch::Kind::Profile);
    Settle();
    EXPECT_EQ(WritesTo(k),
              (std::vector<std::string>{WriteLine(k, 0x05, 0), WriteLine(k, 0x06, 1)}));
    EXPECT_EQ(recorder->lines.back(), "Profile applied: 2 settings");
}

// "Default" replaces the user's settings at one click; for a while they can be written back.
TEST_F(CamerasTest, DefaultCanBeUndoneForAWhile) {
    const int k = bus->Plug(kVendor, kProduct);
    const int other = bus->Plug(kVendor, kProduct);
    Start();
    std::vector<bool> offers;
    QObject::connect(cameras.get(), &CameraManager::UndoDefaultChanged,
                     [&](bool offered) { offers.push_back(offered); });
    const RegisterWrite defaultPress = *LookUpAction("default").value;
    auto pressDefault = [&] {
        cameras->Write(defaultPress.regAddr, defaultPress.bytes, IDC_BTN_DEFAULT);
        Settle();
    };
    ParsedProfile mine = ParseProfile(
        "white-balance = manual\nexposure = manual\nred = 30\nshutter = 12\ngamma = 7\n");
    cameras->Selected()->Apply(mine.entries, {}, ApplyBatch::Kind::Profile);
    Settle();
    const auto before = cameras->SelectedState()->KnownValues();
    pressDefault();
    ASSERT_TRUE(cameras->CanUndoDefault());
    EXPECT_EQ(offers, std::vector<bool>{true});
    EXPECT_EQ(Value("red"), "150") << "the camera's factory value, read back";
    cameras->UndoDefault();
    Settle();
    EXPECT_EQ(cameras->SelectedState()->KnownValues(), before);
    for (const auto& [reg, byte] : std::vector<std::pair<int, int>>{
             {0x05, 0x00}, {0x3C, 0x01}, {0x06, 30}, {0x0F, 12}, {0x45, 7}}) {
        EXPECT_EQ(bus->Register(k, static_cast<std::uint8_t>(reg)), byte) << reg;
    }
    EXPECT_EQ(recorder->lines.back().left(7), "Undone:") << recorder->lines.back().toStdString();
    EXPECT_FALSE(cameras->CanUndoDefault()) << "once";
    EXPECT_EQ(offers, (std::vector<bool>{true, false}));

    // The offer ends with another camera chosen, and a refused press makes none.
    pressDefault();
    ASSERT_TRUE(cameras->CanUndoDefault());
    cameras->Choose(cameras->List().RowOf(bus->PathOf(other)));
    EXPECT_FALSE(cameras->CanUndoDefault());
    cameras->UndoDefault();
    Settle();
    EXPECT_EQ(bus->Register(other, 0x06), 150) << "nothing of the first camera reaches it";
    bus->SetFaults(other, {.outputRefused = true});
    pressDefault();
    EXPECT_FALSE(cameras->CanUndoDefault());
}

TEST_F(CamerasTest, TheUndoOfDefaultIsOfferedOnlyForItsTime) {
    bus->Plug(kVendor, kProduct);
    Start({.undoDefaultFor = std::chrono::milliseconds(1)});
    const RegisterWrite defaultPress = *LookUpAction("default").value;
    std::vector<bool> offers;
    QObject::connect(cameras.get(), &CameraManager::UndoDefaultChanged,
                     [&](bool offered) { offers.push_back(offered); });
    cameras->Write(defaultPress.regAddr, defaultPress.bytes, IDC_BTN_DEFAULT);
    ASSERT_TRUE(WaitUntil([&] { return offers.size() == 2; }));
    EXPECT_EQ(offers, (std::vector<bool>{true, false}));
    EXPECT_FALSE(cameras->CanUndoDefault());
}

// Requests queued behind a hanging transfer for a camera that is then unplugged: dropped
// with one line, no box; a camera that refuses its open: one box for the whole burst.
TEST_F(CamerasTest, ACameraThatFailsTakesItsQueueWithItOnce) {
    const int k = bus->Plug(kVendor, kProduct);
    Start();
    bus->SetFaults(k, {.blockTransfers = true});
    for (int i = 0; i < 5; ++i) cameras->Write(0x06, {static_cast<std::uint8_t>(i)}, 0);
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    bus->Unplug(k);
    Settle();
    EXPECT_EQ(Count("Transfer dropped: 4 queued request(s) for a camera that is gone."), 1)
        << recorder->lines.back().toStdString();
    EXPECT_TRUE(recorder->boxes.empty());
    EXPECT_EQ(cameras->SelectedState(), nullptr);

    const int refused = bus->Plug(kVendor, kProduct);
    Settle();
    bus->SetFaults(refused, {.openRefused = true});
    int arrivedMeanwhile = 0;
    recorder->whileShowing = [&] {
        // A drag goes on while the box is up: what comes meanwhile is dropped with it.
        cameras->Write(0x06, {1}, IDC_SLIDER_RED);
        cameras->Write(0x07, {1}, IDC_SLIDER_BLUE);
        arrivedMeanwhile += 2;
    };
    for (int i = 0; i < 10; ++i) cameras->Write(0x45, {static_cast<std::uint8_t>(i)}, 0);
    Settle();
    EXPECT_EQ(recorder->boxes, std::vector<int>{IDS_OPEN_DENIED});
    EXPECT_EQ(arrivedMeanwhile, 2);
    EXPECT_EQ(Count("Transfer dropped: 11 queued request(s) would fail the same way."), 1)
        << recorder->lines.back().toStdString();
    EXPECT_TRUE(WritesTo(refused).empty());
}

// Another program holds the camera: the first transfer that finds it busy ends the read-back
// and takes what waits for the camera with it, with one line that says so in words (not 21
// reads of 2 s each); the next request tries again.
TEST_F(CamerasTest, ACameraHeldByAnotherProgramIsOneFailureForTheBurst) {
    const int k = bus->Plug(kVendor, kProduct);
    Start({.readBackOnChoice = false});
    const HidHandle other = bus->Open(bus->PathOf(k)).handle;  // the other program
    ASSERT_TRUE(bus->Lock(other, std::chrono::milliseconds(100)));
    const int failedBefore = Count("Transfer status: failed.");
    cameras->ReadBack();
    for (int i = 0; i < 5; ++i) cameras->Write(0x45, {static_cast<std::uint8_t>(i)}, 0);
    Settle();
    EXPECT_EQ(Count("Transfer status: failed."), failedBefore + 1) << "one transfer tried";
    EXPECT_EQ(Count("Reading the settings from the camera failed at register 0x05 "
                    "(white-balance)."),
              1);
    EXPECT_EQ(recorder->lines.back(),
              "Another program is using the camera: 25 queued request(s) dropped; the next one "
              "tries again.");
    EXPECT_TRUE(recorder->boxes.empty());

    // Where the system tells who holds it, the line names that program.
    bus->SetFaults(k, {.lockHolder = "obs, process 4242"});
    for (int i = 0; i < 3; ++i) cameras->Write(0x45, {6}, 0);
    Settle();
    EXPECT_EQ(recorder->lines.back(),
              "Another program (obs, process 4242) is using the camera: what was queued for it "
              "is dropped; the next request tries again.");
    bus->SetFaults(k, {});
    bus->Unlock(other);
    bus->Close(other);
    cameras->Write(0x45, {7}, IDC_SLIDER_GAMMA);
    Settle();
    EXPECT_EQ(bus->Register(k, 0x45), 7) << "the next request tries again";
}

TEST(BusyReasonTest, TheHolderIsNamedAndReadBackInOneFormat) {
    EXPECT_EQ(CameraBusyReason(""), kCameraBusy);
    EXPECT_EQ(BusyHolderOf(CameraBusyReason("obs, process 4242")), "obs, process 4242");
    EXPECT_EQ(BusyHolderOf(CameraBusyReason("a (b), process 7")), "a (b), process 7");
    for (const char* reason : {"", kCameraBusy, "the camera is busy with another program ()",
                               "lock: Bad file descriptor", "(x)"}) {
        EXPECT_EQ(BusyHolderOf(reason), "") << reason;
    }
}

// Keeping a camera reads it first when its state is not known; the kept file is what the
// camera holds; a change that reached the camera is kept too.
TEST_F(CamerasTest, KeptSettingsAreWhatTheCameraHolds) {
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetRegister(k, 0x45, 7);
    Start({.readBackOnChoice = false});
    FileError why;
    EXPECT_EQ(cameras->SelectedKeptState(why), KeptFileState::None);
    cameras->SetKept(true);
    Settle();
    EXPECT_EQ(cameras->SelectedKeptState(why), KeptFileState::Kept);
    ParsedProfile kept;
    KeptSettings files(folder.path() + "/kept");
    ASSERT_TRUE(files.Load(cameras->SelectedIdentity(), kept).empty());
    auto gamma = std::find_if(kept.entries.begin(), kept.entries.end(),
                              [](const ProfileEntry& e) { return e.name == "gamma"; });
    ASSERT_NE(gamma, kept.entries.end());
    EXPECT_EQ(gamma->value, "7");
    cameras->Write(0x45, {9}, IDC_SLIDER_GAMMA);
    Settle();
    cameras->Shutdown();  // writes what is still to be kept
    ASSERT_TRUE(files.Load(cameras->SelectedIdentity(), kept).empty());
    gamma = std::find_if(kept.entries.begin(), kept.entries.end(),
                         [](const ProfileEntry& e) { return e.name == "gamma"; });
    EXPECT_EQ(gamma->value, "9");
}

// The window's change of a kept camera and what another program keeps within the same second
// (kamvio-ctl remember, a hand edit) both stay: the change is laid over the file as it is
// when it is written. Every round lost the other program's value when the window wrote a
// copy taken at its first change.
TEST_F(CamerasTest, AChangeAndAnotherProgramsKeepWithinTheSameSecondBothStay) {
    bus->Plug(kVendor, kProduct);
    Start({.readBackOnChoice = false});
    cameras->SetKept(true);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return !cameras->IsKeptBusy(); }));
    const std::string identity = cameras->SelectedIdentity();
    KeptSettings other(folder.path() + "/kept");
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const int red = 100 + round;
        const std::string gamma = std::to_string(round % 8);
        cameras->Write(0x06, {static_cast<std::uint8_t>(red)}, IDC_SLIDER_RED);
        Settle();
        // Within the window's second: another program keeps the camera with its own gamma.
        ParsedProfile before;
        ASSERT_EQ(other.Load(identity, before), "");
        std::map<std::string, std::string> values;
        for (const ProfileEntry& entry : before.entries) values[entry.name] = entry.value;
        values["gamma"] = gamma;
        ASSERT_EQ(other.Keep(identity, values), "");
        auto keptValue = [&](const char* name) {
            ParsedProfile kept;
            if (!other.Load(identity, kept).empty()) return std::string("?");
            for (const ProfileEntry& entry : kept.entries) {
                if (entry.name == name) return entry.value;
            }
            return std::string();
        };
        ASSERT_TRUE(WaitUntil([&] { return keptValue("red") == std::to_string(red); }));
        ASSERT_TRUE(WaitUntil([&] { return !cameras->IsKeptBusy(); }));
        EXPECT_EQ(keptValue("gamma"), gamma) << "the other program's value stays";
    }
}

// At the end every thread is asked to stop at once and waited for against one bound: with a
// hung transfer and a hung video control the end takes the bound once, not once per thread,
// and a change still to be kept is on disk.
TEST_F(CamerasTest, TheEndTakesOneBoundWithEveryThreadHungAndKeepsWhatWasChanged) {
    const int k = bus->Plug(kVendor, kProduct);
    constexpr auto kBound = std::chrono::milliseconds(1500);
    Start({.workerWaitBound = kBound, .readBackOnChoice = false});
    cameras->SetKept(true);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return cameras->VideoControls().Listed(); }));
    cameras->Write(0x45, {6}, IDC_SLIDER_GAMMA);
    Settle();
    ASSERT_TRUE(cameras->IsKeptBusy()) << "the change waits for its second";
    const auto device = bus->VideoDevice(k);
    device->HoldSets(true);
    cameras->VideoControls().Set(kSimBrightness, 150);
    ASSERT_TRUE(WaitUntil([&] { return device->HeldCount() == 1; }));
    bus->SetFaults(k, {.blockTransfers = true});
    cameras->Write(0x06, {1}, IDC_SLIDER_RED);
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));

    QElapsedTimer ended;
    ended.start();
    cameras->Shutdown();
    // Two threads hung: one after another they would take twice the bound.
    EXPECT_LT(ended.elapsed(), 2 * kBound.count() - 200);
    device->HoldSets(false);
    bus->ReleaseBlocked();
    ParsedProfile kept;
    ASSERT_EQ(KeptSettings(folder.path() + "/kept").Load(cameras->SelectedIdentity(), kept), "");
    const auto gamma = std::find_if(kept.entries.begin(), kept.entries.end(),
                                    [](const ProfileEntry& e) { return e.name == "gamma"; });
    ASSERT_NE(gamma, kept.entries.end());
    EXPECT_EQ(gamma->value, "6");
}

// kamvio-ctl's steps and the window's queue read the same registers, decode the same values
// and keep the same file for the same camera.
TEST_F(CamerasTest, TheToolsStepsAndTheQueueKeepTheSameFile) {
    const int k = bus->Plug(kVendor, kProduct);
    bus->SetRegister(k, 0x05, 0x00);  // white balance manual
    bus->SetRegister(k, 0x06, 200);
    Start({.readBackOnChoice = false});
    cameras->SetKept(true);
    Settle();
    const std::string identity = cameras->SelectedIdentity();
    cameras->Shutdown();
    KeptSettings files(folder.path() + "/kept");
    ParsedProfile fromQueue;
    ASSERT_TRUE(files.Load(identity, fromQueue).empty());

    const HidHandle h = bus->Open(bus->PathOf(k)).handle;
    SyncCamera camera(*bus, h);
    const SyncCamera::ReadBackResult read = camera.ReadBack(SettingNames());
    ASSERT_TRUE(read.status.ok) << read.status.reason;
    ASSERT_TRUE(files.Forget(identity).empty());
    ASSERT_TRUE(KeepState(files, identity, camera.State(), nullptr).empty());
    bus->Close(h);
    ParsedProfile fromTool;
    ASSERT_TRUE(files.Load(identity, fromTool).empty());
    ASSERT_EQ(fromTool.entries.size(), fromQueue.entries.size());
    for (std::size_t i = 0; i < fromTool.entries.size(); ++i) {
        EXPECT_EQ(fromTool.entries[i].name, fromQueue.entries[i].name);
        EXPECT_EQ(fromTool.entries[i].value, fromQueue.entries[i].value);
    }
}

}  // namespace
}  // namespace kamvio::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
