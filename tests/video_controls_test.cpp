// The camera's standard video controls below the window: the names kamvio-ctl knows them by,
// the text forms of their values, the simulated camera's set, and the camera layer's path
// (listed when a camera is chosen, one request per change with a waiting change replaced, a
// refused value read back and reported once, changes by others followed).
#include <gtest/gtest.h>

#include <climits>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cameras/camera_manager.h"
#include "cameras/camera_video_controls.h"
#include "cameras/video_control_set.h"
#include "model/control_tables.h"
#include "model/profile.h"
#include "model/video_control_names.h"
#include "platform/simulated_bus.h"
#include "platform/simulated_video_controls.h"
#include "preview/simulated_picture.h"
#include "startup/startup.h"
#include "tests/temp_dir.h"
#include "tests/wait_until.h"

namespace kamvio::test {
namespace {

constexpr std::uint16_t kVendor = 0x04B4;
constexpr std::uint16_t kProduct = 0x00D0;

// Handles events until `done` holds; gives up after 30 s (or 30 s without progress).
using test::WaitUntil;
// The empty second argument means that no progress is counted, so the limit runs from the start of
// the wait. The using-declaration keeps the two-argument form visible, which this overload would
// otherwise hide.
bool WaitUntil(const std::function<bool()>& done) {
    return test::WaitUntil(done, {});
}

// ---- Names

TEST(VideoControlNamesTest, KeysAreMadeFromTheDriversNames) {
    // `names` and `keys` are parallel: the key at a position belongs to the name at the same
    // position, and earlier controls get the shorter key.
    struct Row {
        const char* why;
        std::vector<std::string> names;
        std::vector<std::string> keys;
    };
    // In the duplicate row with "Gain 2", the second "Gain" has already taken video.gain-2, so the
    // third control's own key is in use and it gets a further number, video.gain-2-2. In the
    // control character row, the escape and the bracket after it make one dash, and the line break
    // at the end makes none.
    const Row rows[] = {
        {"spaces and capitals",
         {"Brightness", "Power Line Frequency"},
         {"video.brightness", "video.power-line-frequency"}},
        {"punctuation is one dash, none at the ends",
         {"White Balance, Automatic", "  Exposure (Absolute)!", "Pan/Tilt -- Reset"},
         {"video.white-balance-automatic", "video.exposure-absolute", "video.pan-tilt-reset"}},
        {"duplicates are numbered",
         {"Gain", "gain", "GAIN"},
         {"video.gain", "video.gain-2", "video.gain-3"}},
        {"a numbered duplicate does not take a later name",
         {"Gain", "Gain", "Gain 2"},
         {"video.gain", "video.gain-2", "video.gain-2-2"}},
        {"non-ASCII letters and control characters are dashes",
         {"Wei\xc3\x9f"
          "abgleich",
          "Zoom\x1b[31m\n", "\xff\xfe"},
         {"video.wei-abgleich", "video.zoom-31m", "video.control-0098f903"}},
        {"a name with nothing left is known by its number",
         {"", "---"},
         {"video.control-0098f901", "video.control-0098f902"}},
    };
    for (const Row& row : rows) {
        const std::vector<unsigned> ids = {0x0098f901, 0x0098f902, 0x0098f903};
        // The ids are cut to as many as there are names, because the two lists are matched by
        // position. There are three ids, so a row may have at most three names.
        const std::vector<unsigned> given(ids.begin(), ids.begin() + row.names.size());
        EXPECT_EQ(VideoControlKeys(row.names, given), row.keys) << row.why;
    }
}

// ---- Values as text

VideoControl Control(VideoControlInfo info) {
    // Goes through MakeVideoControlSet, as a camera's own list does, because that is where a
    // control gets its key; a bare VideoControlInfo has none.
    VideoControlList list;
    list.controls.push_back(std::move(info));
    return MakeVideoControlSet(std::move(list)).controls.at(0);
}

TEST(VideoControlValuesTest, TextIsTakenAsEachKindTakesIt) {
    const std::vector<SimulatedVideoControl> standard = StandardSimulatedVideoControls();
    // Looks the control up in the simulated camera's standard set, so the ranges and steps that
    // the table relies on are the simulator's. An unknown id gives an empty info instead of an
    // error.
    auto info = [&](std::uint32_t id) {
        for (const SimulatedVideoControl& row : standard) {
            if (row.info.id == id) return row.info;
        }
        return VideoControlInfo{};
    };
    struct Row {
        std::uint32_t id;
        const char* text;
        std::optional<std::int64_t> value;  // nullopt: refused
    };
    // Integers are read as decimal or hexadecimal, so 0x8c is 8 * 16 + 12 = 140. Menus are read by
    // the entry's word or its number, and the numbers may have gaps: "auto" is entry 3 although it
    // is the third word. An integer menu works the other way round: its text is the number shown,
    // and the value is the entry's index, so "150" gives 1.
    const Row rows[] = {
        {kSimBrightness, "140", 140},
        {kSimBrightness, "0x8c", 140},
        {kSimBrightness, "0", 0},
        {kSimBrightness, "255", 255},
        {kSimBrightness, "256", std::nullopt},   // out of range
        {kSimBrightness, "-1", std::nullopt},    // below the range
        {kSimBrightness, "0140", std::nullopt},  // a leading zero, as for the settings
        {kSimBrightness, "+5", std::nullopt},
        {kSimBrightness, "-0", std::nullopt},
        {kSimBrightness, "", std::nullopt},
        {kSimBrightness, "14o", std::nullopt},
        {kSimSharpness, "30", 30},
        {kSimSharpness, "35", std::nullopt},  // between two steps
        {kSimAutoWhiteBalance, "on", 1},
        {kSimAutoWhiteBalance, "off", 0},
        {kSimAutoWhiteBalance, "1", 1},
        {kSimAutoWhiteBalance, "yes", std::nullopt},
        {kSimPowerLine, "50-hz", 1},
        {kSimPowerLine, "auto", 3},
        {kSimPowerLine, "3", 3},
        {kSimPowerLine, "2", std::nullopt},  // the gap: no entry 2
        {kSimPowerLine, "60-hz", std::nullopt},
        {kSimZoomSteps, "150", 1},
        {kSimZoomSteps, "1", std::nullopt},  // an integer menu is set by its numbers
        {kSimPanReset, "1", std::nullopt},   // a button takes no value
    };
    for (const Row& row : rows) {
        const VideoControl control = Control(info(row.id));
        const Checked<std::int64_t> taken = VideoValueFromText(control, row.text);
        EXPECT_EQ(taken.value, row.value) << control.key << " = '" << row.text << "'";
        // Exactly one of the two is filled: a value without an error, or an error without a value.
        EXPECT_EQ(taken.error.empty(), row.value.has_value()) << control.key << " " << row.text;
        if (row.value) {
            // What get prints is what set takes back.
            EXPECT_EQ(VideoValueFromText(control, VideoValueText(control, *row.value)).value,
                      row.value)
                << control.key;
        }
    }
    EXPECT_EQ(VideoValuesText(Control(info(kSimPowerLine))), "disabled|50-hz|auto");
    EXPECT_EQ(VideoValuesText(Control(info(kSimSharpness))), "0..100 step 10");
}

// The one rule of an integer control's steps: the nearest step within the range, also for a
// range that spans every 64-bit value (only a broken driver offers one).
TEST(VideoControlValuesTest, AValueOffItsStepIsTheNearestStepInTheRange) {
    // From INT64_MIN to INT64_MAX is a distance of 2^64 - 1, which no signed 64-bit number holds,
    // so the last rows fail if the rule subtracts with signed numbers.
    constexpr std::int64_t kMin = INT64_MIN;
    constexpr std::int64_t kMax = INT64_MAX;
    struct Row {
        std::int64_t minimum, maximum, step, value, onStep;
    };
    // A value halfway goes up: 35 becomes 40. Steps are counted from the minimum, not from zero:
    // with -50 and step 25, -38 is 12 from -50 and 13 from -25, so it goes down, while -37 goes
    // up. 94 stays at 90 because the next step, 100, is past the maximum of 95. A step of 0 counts
    // as 1 and leaves 140 alone.
    const Row rows[] = {
        {0, 100, 10, 33, 30},
        {0, 100, 10, 35, 40},
        {0, 100, 10, 100, 100},
        {0, 100, 10, 101, 100},
        {0, 100, 10, -7, 0},
        {0, 95, 10, 94, 90},
        {-50, 50, 25, -38, -50},
        {-50, 50, 25, -37, -25},
        {0, 255, 0, 140, 140},
        {5, 1, 1, 9, 5},  // a maximum below the minimum: the minimum only
        {kMin, kMax, 1, 123456789, 123456789},
        {kMin, kMax, 1, kMin, kMin},
        {kMin, kMax, 1, kMax, kMax},
        {kMin, kMax, kMax, 0, -1},  // steps of INT64_MAX from INT64_MIN: -1 is one
    };
    for (const Row& row : rows) {
        VideoControlInfo info;
        info.kind = VideoControlKind::Integer;
        info.minimum = row.minimum;
        info.maximum = row.maximum;
        info.step = row.step;
        EXPECT_EQ(VideoValueOnStep(info, row.value), row.onStep)
            << row.minimum << ".." << row.maximum << " step " << row.step << ": " << row.value;
    }
}

TEST(VideoControlValuesTest, DriverTextIsMadeSafeToShow) {
    VideoControlList list;
    // The escape sequence here clears a terminal when printed; in the set it must have become
    // plain characters that do nothing.
    list.classes.push_back({kVideoClassUser, "User\x1b[2J"});
    VideoControlInfo menu{0x00980918,
                          "Line\nFrequency\xff",
                          VideoControlKind::Menu,
                          0,
                          1,
                          1,
                          0,
                          0,
                          {{0, "Off\x07", 0}, {1, "50\tHz", 1}}};
    list.controls.push_back(menu);
    const VideoControlSet set = MakeVideoControlSet(list);
    EXPECT_EQ(set.classes.at(0).name, "User\\x1b[2J");
    EXPECT_EQ(set.controls.at(0).info.name, "Line\\nFrequency\\xff");
    // The key is what the driver's own text gives. Made from the escaped name it would be
    // video.line-nfrequency-xff, and the menu's words below would go wrong in the same way.
    EXPECT_EQ(set.controls.at(0).key, "video.line-frequency");
    EXPECT_EQ(set.controls.at(0).info.menu.at(0).name, "Off\\x07");
    EXPECT_EQ(VideoValuesText(set.controls.at(0)), "off|50-hz");
}

// ---- The simulated camera's controls

TEST(SimulatedVideoTest, TheSetHasEveryKindAndBehavesAsADriver) {
    // One device opened twice, as two programs would open the same camera. Values belong to the
    // device, while subscriptions and waiting events belong to an open.
    auto device = std::make_shared<SimulatedVideoDevice>(StandardSimulatedVideoControls());
    auto first = device->Open("first");
    auto second = device->Open("second");
    VideoControlList list;
    ASSERT_TRUE(first->List(list));
    std::set<VideoControlKind> kinds;
    for (const VideoControlInfo& info : list.controls) kinds.insert(info.kind);
    EXPECT_EQ(kinds.size(), 5u) << "integer, boolean, menu, integer menu, button";
    ASSERT_EQ(list.classes.size(), 2u);

    // Both subscribe before anything is changed, so the event counts further down also show that
    // the refused changes cause no event.
    ASSERT_TRUE(second->Subscribe({kSimBrightness, kSimTemperature}));
    ASSERT_TRUE(first->Subscribe({kSimBrightness, kSimTemperature}));
    // Refusals with the error number a driver gives.
    struct Refusal {
        std::uint32_t id;
        std::int64_t value;
        int error;
    };
    // ERANGE is for a number out of range and EINVAL for a menu entry that does not exist. EBUSY
    // is for a control that cannot be set now: the temperature is held by automatic white balance,
    // and the focus is refused as well.
    for (const Refusal& r :
         {Refusal{kSimBrightness, 300, ERANGE}, Refusal{kSimPowerLine, 2, EINVAL},
          Refusal{kSimFocus, 5, EBUSY}, Refusal{kSimTemperature, 3000, EBUSY}}) {
        const VideoStatus status = first->Set(r.id, r.value);
        EXPECT_FALSE(status) << r.id;
        EXPECT_EQ(status.error, r.error) << r.id;
    }
    // A value between steps goes to the nearest step.
    ASSERT_TRUE(first->Set(kSimSharpness, 34));
    EXPECT_EQ(device->Value(kSimSharpness), 30);

    // A change reaches the other open, not the one that made it; the manual control's
    // inactive flag follows its automatic partner, and every open hears of that.
    ASSERT_TRUE(first->Set(kSimBrightness, 200));
    ASSERT_TRUE(first->Set(kSimAutoWhiteBalance, 0));
    std::vector<VideoControlEvent> heard;
    // A wait of zero takes what is there already. Sharpness was changed too, but nobody subscribed
    // to it, so two events remain.
    ASSERT_TRUE(second->WaitEvents(std::chrono::milliseconds(0), heard));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].id, kSimBrightness);
    EXPECT_EQ(heard[0].value, 200);
    EXPECT_EQ(heard[1].id, kSimTemperature);
    EXPECT_EQ(heard[1].changes, kVideoChangedFlags);
    EXPECT_EQ(heard[1].flags & kVideoFlagInactive, 0u);
    std::vector<VideoControlEvent> own;
    ASSERT_TRUE(first->WaitEvents(std::chrono::milliseconds(0), own));
    ASSERT_EQ(own.size(), 1u) << "the setter hears only of the flags";
    EXPECT_EQ(own[0].id, kSimTemperature);
    // The same request gave EBUSY above; it is taken now because automatic white balance was
    // switched off in between.
    EXPECT_TRUE(first->Set(kSimTemperature, 3000));

    device->Unplug();
    // After unplugging, the opens still exist but both answer with ENODEV, whether they set a
    // value or wait for events.
    EXPECT_EQ(first->Set(kSimBrightness, 1).error, ENODEV);
    EXPECT_EQ(second->WaitEvents(std::chrono::milliseconds(0), heard).error, ENODEV);
}

TEST(SimulatedVideoTest, ThePictureFollowsBrightnessAndContrast) {
    CameraRegisters registers{};
    // Averages the grey of all pixels of a picture. The registers and the other arguments stay the
    // same from call to call, so a difference in the average comes from the two video values
    // alone.
    auto mean = [&](VideoAdjust video) {
        const QImage image = SimulatedPicture(registers, 64, 48, 0, video);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) sum += qGray(image.pixel(x, y));
        }
        return sum / (image.width() * image.height());
    };
    EXPECT_LT(mean({0, 128}), mean({128, 128}));
    EXPECT_LT(mean({128, 128}), mean({255, 128}));
    // Contrast 0 leaves one grey.
    const QImage flat = SimulatedPicture(registers, 64, 48, 0, {128, 0});
    EXPECT_EQ(flat.pixel(0, 0), flat.pixel(63, 47));
}

// ---- The camera layer

class VideoControlsTest : public ::testing::Test {
protected:
    // The signals are connected before Refresh, since Refresh is what leads to the first camera
    // being chosen and listed. The wait at the end means that a test starts with the controls
    // known and `listed` at 1, which is why later tests wait for 2.
    void SetUp() override {
        k = bus->Plug(kVendor, kProduct);
        device = bus->VideoDevice(k);
        CameraManager::Options options;
        options.readBackOnChoice = false;
        cameras = std::make_unique<CameraManager>(
            bus, options, KeptSettings(folder.path() + "/kept"), CameraNames(folder.path()));
        QObject::connect(&Video(), &CameraVideoControls::ControlsListed,
                         [this](const VideoControlSet& set, const VideoStatus& status) {
                             ++listed;
                             lastList = set;
                             lastStatus = status;
                         });
        QObject::connect(&Video(), &CameraVideoControls::ControlChanged,
                         [this](const VideoControl& control, std::uint32_t changes) {
                             changed.push_back({control, changes});
                         });
        QObject::connect(
            &Video(), &CameraVideoControls::SetRefused,
            [this](const VideoControl& control, std::int64_t asked, int error, const QString&) {
                refused.push_back({control, asked, error});
            });
        cameras->Refresh();
        ASSERT_TRUE(WaitUntil([&] { return listed > 0; }));
    }
    CameraVideoControls& Video() { return cameras->VideoControls(); }
    // Waits until no video request is waiting or under way. The device's count of sets serves as
    // progress, so a long row of requests may take longer than the limit as long as the count
    // keeps moving.
    bool Quiet() {
        return WaitUntil([&] { return !Video().Busy(); },
                         [&] { return static_cast<std::uint64_t>(device->SetCount()); });
    }
    // The values reported for one control, in order. Changes of flags alone are left out, so an
    // inactive mark that comes or goes does not look like a new value; a control without a value
    // is entered as -1.
    std::vector<std::int64_t> ValuesChanged(std::uint32_t id) const {
        std::vector<std::int64_t> values;
        for (const auto& [control, changes] : changed) {
            if (control.info.id == id && (changes & kVideoChangedValue)) {
                values.push_back(control.value.value_or(-1));
            }
        }
        return values;
    }

    // `control` is the control as it was when the refusal was reported, so its value is the one
    // read back from the camera, while `asked` is the value the camera would not take.
    struct Refused {
        VideoControl control;
        std::int64_t asked;
        int error;
    };
    // Declared before the manager, and so removed after it: members are destroyed in reverse
    // order, and the manager keeps its settings and names in this folder.
    TempDir folder;
    std::shared_ptr<SimulatedBus> bus = MakeSimulatedBus();
    int k = 0;
    std::shared_ptr<SimulatedVideoDevice> device;
    std::unique_ptr<CameraManager> cameras;
    int listed = 0;
    VideoControlSet lastList;
    VideoStatus lastStatus;
    std::vector<std::pair<VideoControl, std::uint32_t>> changed;
    std::vector<Refused> refused;
};

TEST_F(VideoControlsTest, AChosenCameraHasItsControlsListedWithTheirValues) {
    ASSERT_TRUE(lastStatus) << lastStatus.reason;
    const VideoControlSet& set = Video().Controls();
    // The list sent with the signal and the one the layer answers with afterwards must agree.
    EXPECT_EQ(set.Keys(), lastList.Keys());
    EXPECT_EQ(set.Keys(), (std::vector<std::string>{
                              "video.brightness", "video.contrast", "video.sharpness",
                              "video.white-balance-automatic", "video.white-balance-temperature",
                              "video.power-line-frequency", "video.zoom-steps", "video.pan-reset",
                              "video.focus-absolute"}));
    EXPECT_EQ(set.FindKey("video.brightness")->value, 128);
    EXPECT_EQ(set.FindKey("video.power-line-frequency")->value, 1);
    EXPECT_FALSE(set.FindKey("video.pan-reset")->value) << "a button has no value";
    const VideoControl* temperature = set.FindKey("video.white-balance-temperature");
    EXPECT_EQ(temperature->WhyNotSettable(), "inactive") << "automatic white balance is on";
    EXPECT_EQ(set.ClassName(kVideoClassCamera), "Camera Controls");

    // Choosing the camera again lists them again, with what the camera holds now.
    device->ChangeByCamera(kSimBrightness, 90);
    // The camera is already chosen; choosing it again must still ask for a fresh list, or the 90
    // would not be certain to show.
    cameras->Choose(0);
    ASSERT_TRUE(WaitUntil([&] { return listed == 2; }));
    EXPECT_EQ(Video().Controls().FindKey("video.brightness")->value, 90);
}

TEST_F(VideoControlsTest, AChangeIsOneRequestAndAWaitingChangeTakesTheNewerValue) {
    Video().Set(kSimBrightness, 140);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(device->Value(kSimBrightness), 140);
    EXPECT_EQ(device->SetCount(), 1);
    EXPECT_EQ(ValuesChanged(kSimBrightness), (std::vector<std::int64_t>{140}));

    // A drag: the first change is under way (held in the camera), the others wait and merge.
    device->HoldSets(true);
    Video().Set(kSimBrightness, 10);
    // The first change has to be in the camera before the others are set. Were it still waiting,
    // 20 would simply replace it and the count of sets would come out one lower.
    ASSERT_TRUE(WaitUntil([&] { return device->HeldCount() == 1; }));
    // Eight changes from 20 to 90 leave one waiting change with the value 90. The contrast is
    // another control and does not replace it, hence two pending.
    for (int value = 20; value <= 90; value += 10) Video().Set(kSimBrightness, value);
    Video().Set(kSimContrast, 60);
    EXPECT_EQ(Video().Pending(), 2u) << "one waiting change per control";
    device->HoldSets(false);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(device->SetCount(), 4) << "140, 10, 90 and the contrast";
    EXPECT_EQ(device->Value(kSimBrightness), 90);
    EXPECT_EQ(device->Value(kSimContrast), 60);
    EXPECT_EQ(Video().Controls().FindKey("video.brightness")->value, 90);
    EXPECT_TRUE(refused.empty());
}

TEST_F(VideoControlsTest, ARefusedValueIsReadBackAndReportedOnceForABurst) {
    device->HoldSets(true);
    Video().Set(kSimFocus, 10);
    ASSERT_TRUE(WaitUntil([&] { return device->HeldCount() == 1; }));
    // These five merge into one request for 60, so the camera refuses twice, for 10 and for 60.
    // The refusal of 10 is not reported, since a newer value for the same control was waiting by
    // then.
    for (int value = 20; value <= 60; value += 10) Video().Set(kSimFocus, value);
    device->HoldSets(false);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(device->SetCount(), 2);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].error, EBUSY);
    EXPECT_EQ(refused[0].asked, 60);
    EXPECT_EQ(refused[0].control.value, 0) << "the camera's value, read back";
    // A refusal is also followed by an ordinary change report, so whatever displays the control
    // goes back from the value asked for to the one the camera has.
    EXPECT_FALSE(ValuesChanged(kSimFocus).empty()) << "the control shows the camera's value";

    // A manual control while its automatic partner is on: refused too, once.
    Video().Set(kSimTemperature, 3000);
    ASSERT_TRUE(Quiet());
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].control.key, "video.white-balance-temperature");
    EXPECT_EQ(refused[1].control.value, 4600);
}

TEST_F(VideoControlsTest, ChangesByOthersAndTheAutomaticPairShowAtOnce) {
    // Another program sets brightness through its own open.
    auto other = device->Open("another program");
    // Set through a separate open, so this can reach the layer only as an event of the camera, not
    // as the answer to a request of its own.
    ASSERT_TRUE(other->Set(kSimBrightness, 200));
    ASSERT_TRUE(WaitUntil([&] { return !ValuesChanged(kSimBrightness).empty(); }));
    EXPECT_EQ(ValuesChanged(kSimBrightness).back(), 200);
    EXPECT_EQ(Video().Controls().FindKey("video.brightness")->value, 200);

    // Automatic white balance off: its temperature becomes settable.
    Video().Set(kSimAutoWhiteBalance, 0);
    // Settable depends on the inactive flag, which arrives as an event after the set. The
    // temperature is set only once the layer knows of it.
    ASSERT_TRUE(WaitUntil(
        [&] { return Video().Controls().FindKey("video.white-balance-temperature")->Settable(); }));
    Video().Set(kSimTemperature, 3000);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(device->Value(kSimTemperature), 3000);
    EXPECT_TRUE(refused.empty());
    // And on again: inactive again, whoever switched it.
    ASSERT_TRUE(other->Set(kSimAutoWhiteBalance, 1));
    ASSERT_TRUE(WaitUntil([&] {
        return !Video().Controls().FindKey("video.white-balance-temperature")->Settable();
    }));
}

TEST_F(VideoControlsTest, ChangesForACameraNoLongerShownAreNotSent) {
    const int second = bus->Plug(kVendor, kProduct);
    // The new camera only joins the list; the first one stays selected, so the next changes still
    // go to it.
    ASSERT_TRUE(WaitUntil([&] { return cameras->List().Count() == 2; }));
    device->HoldSets(true);
    // This one is already in the camera when the choice changes and cannot be called back. The
    // contrast below is still waiting in the layer, and it is the one that must be dropped.
    Video().Set(kSimBrightness, 10);
    ASSERT_TRUE(WaitUntil([&] { return device->HeldCount() == 1; }));
    Video().Set(kSimContrast, 20);
    cameras->Choose(1);
    device->HoldSets(false);
    // The second list belongs to the newly chosen camera. Waiting for Busy to end as well gives a
    // wrongly kept change the time to show up.
    ASSERT_TRUE(WaitUntil([&] { return listed == 2 && !Video().Busy(); }));
    EXPECT_EQ(device->Value(kSimContrast), 128) << "the waiting change went with its camera";
    EXPECT_EQ(bus->VideoDevice(second)->SetCount(), 0);
    EXPECT_EQ(Video().Camera(), bus->PathOf(second));
}

TEST_F(VideoControlsTest, AnUnpluggedCameraTakesItsControlsAlong) {
    bus->Unplug(k);
    ASSERT_TRUE(WaitUntil([&] { return Video().Camera().empty() && !Video().Busy(); }));
    EXPECT_TRUE(Video().Controls().controls.empty());
    // With no camera shown there is nothing to send this to. The test still holds the device after
    // the unplugging, so the count of sets can be read.
    Video().Set(kSimBrightness, 1);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(device->SetCount(), 0);
}

// ---- Profiles, presets and kept settings

TEST(VideoProfileLinesTest, VideoLinesAreCheckedForTheirFormAndCarried) {
    // An empty `video` marks a row that must be refused. An empty `error` on such a row means that
    // the refusal is checked but not its wording.
    struct Row {
        const char* why;
        const char* text;
        std::vector<VideoProfileEntry> video;  // when accepted
        const char* error;                     // when refused: the whole message
    };
    const Row rows[] = {
        {"a number, a word, hexadecimal and a sign are each one word",
         "video.brightness = 140\nvideo.power-line-frequency=50-hz\n"
         "video.contrast = 0x40\nvideo.hue = -5\n",
         {{"video.brightness", "140"},
          {"video.power-line-frequency", "50-hz"},
          {"video.contrast", "0x40"},
          {"video.hue", "-5"}},
         ""},
        {"beside the camera's settings, in the file's order",
         "# a comment\nvideo.zoom-steps = 400\nred = 180\nvideo.gain-2 = 3\n",
         {{"video.zoom-steps", "400"}, {"video.gain-2", "3"}},
         ""},
        {"a control's key by its number",
         "video.control-0098f901 = 1",
         {{"video.control-0098f901", "1"}},
         ""},
        {"capital letters",
         "video.Brightness = 1",
         {},
         "line 1: 'video.Brightness' is no video control's name"},
        {"no word after the prefix",
         "video. = 1",
         {},
         "line 1: 'video.' is no video control's name"},
        {"two dashes",
         "video.white--balance = 1",
         {},
         "line 1: 'video.white--balance' is no video control's name"},
        {"a dash at the end",
         "video.gain- = 1",
         {},
         "line 1: 'video.gain-' is no video control's name"},
        {"two words", "video.brightness = 1 2", {}, "line 1: '1 2' is no value of a video control"},
        {"quotes",
         "video.brightness = \"1\"",
         {},
         "line 1: '\"1\"' is no value of a video control"},
        {"a control twice",
         "video.brightness = 1\n\nvideo.brightness = 2",
         {},
         "line 3: video.brightness is set twice"},
        {"a wrong setting refuses the video lines too", "video.brightness = 1\nred = 300", {}, ""},
    };
    // A profile is taken whole or not at all: one bad line leaves neither settings nor video
    // controls, even if the lines before it were right.
    for (const Row& row : rows) {
        const ParsedProfile parsed = ParseProfile(row.text);
        if (row.video.empty()) {
            EXPECT_FALSE(parsed.error.empty()) << row.why;
            if (*row.error) {
                EXPECT_EQ(parsed.error, row.error) << row.why;
            }
            EXPECT_TRUE(parsed.video.empty()) << row.why << ": nothing of a refused profile";
            EXPECT_TRUE(parsed.entries.empty()) << row.why;
        } else {
            EXPECT_EQ(parsed.error, "") << row.why;
            EXPECT_EQ(parsed.video, row.video) << row.why;
        }
    }
    // Only the camera's own settings are register writes: a video line is none of them.
    const ParsedProfile mixed = ParseProfile("video.brightness = 1\ngamma = 3\n");
    ASSERT_EQ(mixed.entries.size(), 1u);
    // gamma = 3 becomes the value 3 for register 0x45, and the brightness line adds no register
    // beside it.
    EXPECT_EQ(RegistersOf(mixed), (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x45, 3}}));
}

TEST(VideoProfileLinesTest, ProfilesAreWrittenWithTheVideoControlsAfterTheSettings) {
    // The entries are given mixed and come out sorted: settings first, then the video controls by
    // key, so brightness stands before zoom-steps. The heading on the first line is cut off before
    // the comparison, and ParseProfile then shows that it is accepted with the heading.
    const std::string text =
        FormatProfile({{"video.zoom-steps", "400"}, {"gamma", "3"}, {"video.brightness", "140"}});
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "gamma = 3\nvideo.brightness = 140\nvideo.zoom-steps = 400\n");
    const ParsedProfile parsed = ParseProfile(text);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.video.size(), 2u);
    // A file without video lines is written as it always was.
    EXPECT_EQ(FormatProfile({{"gamma", "3"}}), std::string(FormatProfile({}) + "gamma = 3\n"));
}

// The standard simulated controls as a finished set, without a bus or a camera layer. Readable
// controls hold their default, the others stay without a value, and the temperature is marked
// inactive by hand because no driver is there to do it.
VideoControlSet SimulatedSet() {
    VideoControlList list;
    for (const SimulatedVideoControl& control : StandardSimulatedVideoControls()) {
        list.controls.push_back(control.info);
    }
    VideoControlSet set = MakeVideoControlSet(std::move(list));
    for (VideoControl& control : set.controls) {
        if (control.Readable()) control.value = control.info.defaultValue;
    }
    // Automatic white balance is on: its temperature is inactive.
    set.Find(kSimTemperature)->info.flags |= kVideoFlagInactive;
    return set;
}

TEST(VideoProfileLinesTest, ACameraTakesWhatItHasInItsOwnOrderAndPassesOverTheRest) {
    const VideoControlSet set = SimulatedSet();
    // Seven entries go in: three become changes, three are passed over with a reason, and the
    // contrast is neither. The temperature stands first in the profile but has to be sent after
    // the automatic control, since until that is off the camera would refuse it.
    const VideoPlan plan = PlanVideoEntries(set, {{"video.white-balance-temperature", "3000"},
                                                  {"video.zoom-absolute", "3"},
                                                  {"video.white-balance-automatic", "off"},
                                                  {"video.brightness", "300"},
                                                  {"video.pan-reset", "1"},
                                                  {"video.contrast", "128"},
                                                  {"video.power-line-frequency", "auto"}});
    std::vector<std::pair<std::string, std::int64_t>> changes;
    for (const VideoChange& change : plan.changes) {
        changes.emplace_back(change.control->key, change.value);
    }
    // The automatic control before the one it governs, which is inactive until then; the
    // contrast the camera holds already is no change.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::int64_t>>{
                           {"video.white-balance-automatic", 0},
                           {"video.white-balance-temperature", 3000},
                           {"video.power-line-frequency", 3}}));
    std::vector<std::string> said;
    for (const VideoPassedOver& passed : plan.passedOver)
        said.push_back(PassedOverText(passed, false));
    EXPECT_EQ(said, (std::vector<std::string>{
                        "video.zoom-absolute = 3: the camera has no such control",
                        "video.brightness = 300: no value of the control (0..255)",
                        "video.pan-reset = 1: the control takes no value (button)"}));
}

TEST(VideoProfileLinesTest, OnlyValuesThatCanBeGivenBackAreKept) {
    // Of the nine controls, five remain: contrast is made read-only here, sharpness loses its
    // value, the temperature is inactive and the button holds nothing. Values are kept in the form
    // that a set takes back, so entry 1 of the power line menu is written as 50-hz.
    VideoControlSet set = SimulatedSet();
    set.Find(kSimContrast)->info.flags |= kVideoFlagReadOnly;
    set.Find(kSimSharpness)->value.reset();
    EXPECT_EQ(VideoValuesToKeep(set),
              (std::map<std::string, std::string>{{"video.brightness", "128"},
                                                  {"video.focus-absolute", "0"},
                                                  {"video.power-line-frequency", "50-hz"},
                                                  {"video.white-balance-automatic", "on"},
                                                  {"video.zoom-steps", "100"}}))
        << "no button, nothing read-only, inactive or unknown";
}

// The whole file as text. A file that cannot be opened gives an empty string, so the searches in
// it fail instead of stopping the test.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(VideoControlsTest, AProfileCarriesTheVideoControlsAndSetsThemAfterItsSettings) {
    Video().Set(kSimBrightness, 140);
    Video().Set(kSimPowerLine, 0);
    ASSERT_TRUE(Quiet());
    const std::string path = folder.path() + "/room.kamvio";
    ASSERT_EQ(cameras->SaveProfile(path, "room"), "");
    std::string text = ReadText(path);
    // The line breaks on both sides make this match a whole line, not a part of a longer key or
    // value.
    EXPECT_NE(text.find("\nvideo.brightness = 140\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvideo.power-line-frequency = disabled\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("video.white-balance-temperature"), std::string::npos) << "inactive";
    EXPECT_EQ(text.find("video.pan-reset"), std::string::npos) << "a button";

    // The camera changed meanwhile, and the file names a control this camera lacks.
    device->ChangeByCamera(kSimBrightness, 10);
    device->ChangeByCamera(kSimPowerLine, 1);
    // The layer must have heard of the camera's new values before the profile is applied. It sends
    // only what differs from the values it knows, and with the old ones it would take both
    // controls as set already. The power line was changed last, so it is the one to wait for.
    ASSERT_TRUE(WaitUntil([&] { return Video().Controls().Find(kSimPowerLine)->value == 1; }));
    std::ofstream(path, std::ios::app) << "gamma = 3\nvideo.zoom-absolute = 3\n";
    // Counted from here, because the two sets made before saving are in the number too. The
    // profile then adds two: brightness from 10 back to 140 and the power line from 1 back to 0.
    const int sets = device->SetCount();
    ASSERT_EQ(cameras->ApplyProfile(path), "");
    ASSERT_TRUE(WaitUntil([&] {
        return cameras->LogText().contains("passed over") && !Video().Busy() &&
               device->Value(kSimPowerLine) == 0;
    }));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(device->Value(kSimBrightness), 140);
    EXPECT_EQ(device->SetCount(), sets + 2) << "one request per changed control, none for the rest";
    const QString log = cameras->LogText();
    // One setting is the gamma line alone; video controls are not counted in it. indexOf gives -1
    // for a missing text, so checking that this one is there also gives the comparison of the two
    // positions its meaning.
    const auto applied = log.indexOf("Profile applied: 1 settings\n");
    const auto passed = log.indexOf(
        "Video control passed over: video.zoom-absolute = 3: the camera has no such control.\n");
    EXPECT_GE(applied, 0) << log.toStdString();
    EXPECT_GT(passed, applied) << "after the camera's own settings";
    EXPECT_EQ(log.count("passed over"), 1);

    // A value the camera refuses is passed over with its reason, once.
    std::ofstream(path) << "video.focus-absolute = 10\n";
    ASSERT_EQ(cameras->ApplyProfile(path), "");
    ASSERT_TRUE(WaitUntil([&] { return cameras->LogText().count("passed over") == 2; }));
    EXPECT_TRUE(cameras->LogText().contains(
        "Video control passed over: video.focus-absolute = 10: the camera refused it: "));
}

TEST_F(VideoControlsTest, AProfileWithoutVideoLinesSetsNoVideoControl) {
    const std::string path = folder.path() + "/old.kamvio";
    std::ofstream(path) << "# Kamvio Cam Control 1.0.4.1 profile\ngamma = 3\n";
    ASSERT_EQ(cameras->ApplyProfile(path), "");
    ASSERT_TRUE(WaitUntil([&] { return cameras->LogText().contains("Profile applied"); }));
    ASSERT_TRUE(Quiet());
    // A profile without video lines leaves these controls as they are and does not put them back
    // to their defaults. The log ending with the applied line shows that nothing was passed over
    // either.
    EXPECT_EQ(device->SetCount(), 0);
    EXPECT_TRUE(cameras->LogText().endsWith("Profile applied: 1 settings\n"))
        << cameras->LogText().toStdString();
}

TEST_F(VideoControlsTest, AKeptCameraKeepsItsVideoControlsAndGetsThemBackWhenPluggedIn) {
    // Kept with its video controls; a change of one, and of a setting, updates the file.
    cameras->SetKept(true);
    // The file is not there as soon as SetKept returns, so the test waits for its state before it
    // changes anything.
    ASSERT_TRUE(WaitUntil([&] {
        FileError why;
        return cameras->SelectedKeptState(why) == KeptFileState::Kept;
    }));
    Video().Set(kSimBrightness, 77);
    ASSERT_TRUE(Quiet());
    cameras->Write(0x45, {9}, IDC_SLIDER_GAMMA);
    // Register writes have their own queue, which Quiet does not watch, so their end is awaited
    // separately.
    ASSERT_TRUE(
        WaitUntil([&] { return cameras->PendingCount() == 0 && !cameras->IsPassRunning(); }));
    // The kept file is found by this identity, so it is asked for while the camera is still
    // selected.
    const std::string identity = cameras->SelectedIdentity();
    cameras->Shutdown();
    KeptSettings files(folder.path() + "/kept");
    ParsedProfile kept;
    ASSERT_EQ(files.Load(identity, kept), "");
    // The value kept for a key. A missing key gives a text of its own, so a failed comparison
    // prints something readable.
    auto valueOf = [&kept](const std::string& key) {
        for (const VideoProfileEntry& entry : kept.video) {
            if (entry.key == key) return entry.value;
        }
        return std::string("(none)");
    };
    EXPECT_EQ(valueOf("video.brightness"), "77");
    EXPECT_EQ(valueOf("video.power-line-frequency"), "50-hz");
    EXPECT_EQ(valueOf("video.white-balance-temperature"), "(none)") << "inactive";

    // Plugged in again (here as a camera of that serial number): restored before anything.
    ASSERT_EQ(
        files.Keep("serial ROOM",
                   {{"gamma", "3"}, {"video.brightness", "60"}, {"video.zoom-absolute", "3"}}),
        "");
    // The recorders from SetUp were connected to the earlier manager's controls and hear nothing
    // from this one. The rest of the test therefore looks at the device, the registers and the
    // log.
    cameras = std::make_unique<CameraManager>(bus, CameraManager::Options{},
                                              KeptSettings(folder.path() + "/kept"),
                                              CameraNames(folder.path()));
    cameras->Refresh();
    // The first camera has to be gone from the list before the next one is plugged in, so that the
    // new camera is the only one there to be chosen.
    bus->Unplug(k);
    ASSERT_TRUE(WaitUntil([&] { return cameras->List().Count() == 0; }));
    const int room = bus->Plug(kVendor, kProduct, "ROOM");
    const auto roomDevice = bus->VideoDevice(room);
    // Registers and video controls are restored by separate requests, so the wait covers both of
    // them and the log line for the unknown control.
    ASSERT_TRUE(WaitUntil([&] {
        return roomDevice->Value(kSimBrightness) == 60 && bus->Register(room, 0x45) == 3 &&
               cameras->LogText().contains("passed over");
    }));
    EXPECT_EQ(bus->Register(room, 0x45), 3);
    // The brightness is the one video request: the control the camera lacks is reported in the log
    // but never sent.
    EXPECT_EQ(roomDevice->SetCount(), 1);
    EXPECT_TRUE(cameras->LogText().contains(
        "Video control passed over: video.zoom-absolute = 3: the camera has no such control.\n"));
}

}  // namespace
}  // namespace kamvio::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The waits handle Qt events and depend on them, so the application object must exist before
    // the first test and stay until the last one has ended. InitGoogleTest goes first and takes
    // its own flags out of the arguments.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
