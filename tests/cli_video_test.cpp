// kamvio-ctl and the camera's standard video controls: listed, got and set by the driver's
// names, a wrong line refused before anything is sent, a value the camera refuses a failure,
// and show and apply carrying them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "cli/ctl.h"
#include "platform/simulated_video_controls.h"
#include "tests/ctl_run.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Runs kamvio-ctl inside the test on a simulated camera and judges each run by its exit status,
// its printed text and what reached the camera. Register writes and video controls leave separate
// marks: the first are "set-output" lines in the bus's trace, which AnyWrite looks for, the second
// change the simulated video device's Value and SetCount. Ctl plugs in a camera only when it makes
// the bus itself, so a test that passes a bus must call Plug first. Runs on one bus share its
// camera, so later expectations build on earlier sets; a test that needs a fresh camera makes
// another bus.
bool AnyWrite(const std::vector<std::string>& trace) {
    return std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find("set-output") != std::string::npos;
    });
}

TEST(CliVideoTest, ControlsAreListedGotAndSetByTheDriversNames) {
    auto bus = MakeSimulatedBus();
    bus->Plug(kVendor, kProduct);
    const CtlRun listed = Ctl({"controls"}, bus);
    ASSERT_EQ(listed.status, CTL_OK) << listed.err;
    // Heading and row are sought as one string, so brightness must come directly under its class.
    EXPECT_NE(listed.out.find("# User Controls\n"
                              "video.brightness = 128  (0..255, default 128)  \"Brightness\"\n"),
              std::string::npos)
        << listed.out;
    // Inactive because the camera starts with automatic white balance on; a row further down turns
    // that off before it sets the temperature.
    EXPECT_NE(listed.out.find("video.white-balance-temperature = 4600  (2800..6500 step 10, "
                              "default 4600; inactive)"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("video.power-line-frequency = 50-hz  (disabled|50-hz|auto, "
                              "default 50-hz)"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("# Camera Controls\nvideo.zoom-steps = 100"), std::string::npos);
    const CtlRun json = Ctl({"--json", "controls"}, bus);
    // The whole object is compared as text, so the order of its keys and the spacing count too.
    EXPECT_NE(json.out.find("{\"name\": \"video.power-line-frequency\", \"value\": \"50-hz\", "
                            "\"label\": \"Power Line Frequency\", \"class\": \"User Controls\", "
                            "\"kind\": \"menu\", \"choices\": [\"disabled\", \"50-hz\", \"auto\"], "
                            "\"default\": \"50-hz\", \"flags\": []}"),
              std::string::npos)
        << json.out;

    // Read directly, so that a set is checked on the camera's side and not by the tool's own
    // output.
    const auto device = bus->VideoDevice(1);
    struct Row {
        std::vector<std::string> line;
        std::uint32_t id;
        // The number the device holds, which for a menu is not the text typed: zoom-steps=400 is
        // the last of 100, 150, 200 and 400 and is held as 3.
        std::int64_t value;
    };
    // The order matters: the temperature can be set only after the row that turns automatic white
    // balance off. A row with two controls checks just the one whose id it names.
    const Row rows[] = {
        {{"set", "video.brightness=140"}, kSimBrightness, 140},
        {{"set", "video.contrast", "0x40"}, kSimContrast, 64},
        {{"set", "video.power-line-frequency=auto,video.sharpness=90"}, kSimSharpness, 90},
        {{"set", "video.white-balance-automatic=off"}, kSimAutoWhiteBalance, 0},
        {{"set", "video.white-balance-temperature=3000"}, kSimTemperature, 3000},
        {{"set", "video.zoom-steps=400"}, kSimZoomSteps, 3},
    };
    for (const Row& row : rows) {
        const int before = device->SetCount();
        const CtlRun set = Ctl(row.line, bus);
        EXPECT_EQ(set.status, CTL_OK) << row.line[1] << ": " << set.err;
        EXPECT_EQ(device->Value(row.id), row.value) << row.line[1];
        // At least one more, not exactly one, because a single line may set two controls.
        EXPECT_GE(device->SetCount(), before + 1);
        EXPECT_FALSE(AnyWrite(set.trace)) << "no register is written for a video control";
    }
    // The other half of the frequency and sharpness row. "auto" is listed third yet held as 3, so
    // a menu's number can't be worked out from its place in the list.
    EXPECT_EQ(device->Value(kSimPowerLine), 3);
    const CtlRun got = Ctl({"get", "video.brightness", "video.power-line-frequency"}, bus);
    EXPECT_EQ(got.out, "video.brightness = 140\nvideo.power-line-frequency = auto\n");
    const CtlRun mixed = Ctl({"--json", "get", "red", "video.zoom-steps"}, bus);
    EXPECT_EQ(mixed.status, CTL_OK) << mixed.err;
    // Found at position 0, so the output must begin with this: the answers keep the order asked,
    // settings and video controls in one array.
    EXPECT_EQ(mixed.out.rfind("[{\"name\": \"red\"", 0), 0u) << mixed.out;
    // The zoom is printed as the number 400, not as the 3 the device holds, and without the quotes
    // that "50-hz" gets.
    EXPECT_NE(mixed.out.find(",\n {\"name\": \"video.zoom-steps\", \"value\": 400,"),
              std::string::npos)
        << mixed.out;

    // A setting and a video control in one line: both reach the camera.
    bus->ClearTrace();
    ASSERT_EQ(Ctl({"set", "gamma=3,video.brightness=30"}, bus).status, CTL_OK);
    EXPECT_TRUE(AnyWrite(bus->Trace()));
    EXPECT_EQ(device->Value(kSimBrightness), 30);
    // A value that the modes leave out refuses the whole line: the video control too.
    EXPECT_EQ(Ctl({"set", "red=180,video.brightness=40"}, bus).status, CTL_USAGE);
    // Still 30 from the line before: one bad part stops the good ones from being sent.
    EXPECT_EQ(device->Value(kSimBrightness), 30);
    const int presses = device->SetCount();
    EXPECT_EQ(Ctl({"press", "video.pan-reset"}, bus).status, CTL_OK);
    // The request count is what shows the press here.
    EXPECT_EQ(device->SetCount(), presses + 1);
}

TEST(CliVideoTest, AWrongVideoLineSendsNothing) {
    struct Row {
        std::vector<std::string> line;
        int status;
        // A part of the error text, enough to tell which rule refused the line.
        const char* said;
    };
    // Several values are refused for their form or step and not their range: 35 lies within 0..100
    // but between two steps of 10, and a menu takes its names, so 2 is no frequency. In the row
    // with red=180, the message about 'x' must appear although red stands first.
    const Row rows[] = {
        {{"set", "video.brightness=256"},
         CTL_USAGE,
         "'256' is not a value of video.brightness (0..255)"},
        {{"set", "video.brightness=0140"}, CTL_USAGE, "leading zero"},
        {{"set", "video.brightness=-0"}, CTL_USAGE, "negative zero"},
        {{"set", "video.sharpness=35"}, CTL_USAGE, "(0..100 step 10)"},
        {{"set", "video.brightnes=1"}, CTL_USAGE, "did you mean 'video.brightness'?"},
        {{"set", "red=180,video.brightness=x"}, CTL_USAGE, "'x' is not a value"},
        {{"set", "video.brightness=1,video.brightness=2"}, CTL_USAGE, "given twice"},
        {{"set", "video.power-line-frequency=2"}, CTL_USAGE, "(disabled|50-hz|auto)"},
        {{"set", "video.white-balance-automatic=yes"}, CTL_USAGE, "(on|off)"},
        {{"set", "video.pan-reset=1"}, CTL_USAGE, "is a button"},
        {{"press", "video.brightness"}, CTL_USAGE, "is no button"},
        {{"get", "video.nothing"}, CTL_USAGE, "no video control 'video.nothing'"},
        // Refused by what the camera says of the control now: failures, not wrong lines.
        {{"set", "video.white-balance-temperature=3000"}, CTL_FAILED, "it is inactive"},
    };
    for (const Row& row : rows) {
        // A fresh camera for each row, so that SetCount starts at 0 and the temperature is still
        // inactive in the last row.
        auto bus = MakeSimulatedBus();
        bus->Plug(kVendor, kProduct);
        const CtlRun run = Ctl(row.line, bus);
        EXPECT_EQ(run.status, row.status) << row.line[1];
        EXPECT_NE(run.err.find(row.said), std::string::npos) << row.line[1] << ": " << run.err;
        EXPECT_FALSE(AnyWrite(run.trace)) << row.line[1];
        EXPECT_EQ(bus->VideoDevice(1)->SetCount(), 0) << row.line[1];
    }
}

TEST(CliVideoTest, AValueTheCameraRefusesExitsWithOne) {
    auto bus = MakeSimulatedBus();
    bus->Plug(kVendor, kProduct);
    // This value passes the tool's own checks, so the request is sent and the device turns it
    // down.
    const CtlRun run = Ctl({"set", "video.focus-absolute=10"}, bus);
    EXPECT_EQ(run.status, CTL_FAILED);
    EXPECT_NE(run.err.find("the camera refused video.focus-absolute=10: "), std::string::npos)
        << run.err;
    // A refused request counts as well, which is how a second try would show.
    EXPECT_EQ(bus->VideoDevice(1)->SetCount(), 1) << "one request, no retry";
}

TEST(CliVideoTest, ShowAndApplyCarryTheVideoControls) {
    auto source = MakeSimulatedBus();
    source->Plug(kVendor, kProduct);
    ASSERT_EQ(
        Ctl({"set", "video.brightness=140,video.power-line-frequency=disabled"}, source).status,
        CTL_OK);
    const CtlRun shown = Ctl({"show"}, source);
    ASSERT_EQ(shown.status, CTL_OK) << shown.err;
    // The line breaks on both sides make this match a whole line, not the start of a longer value.
    EXPECT_NE(shown.out.find("\nvideo.brightness = 140\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\nvideo.power-line-frequency = disabled\n"), std::string::npos);
    EXPECT_EQ(shown.out.find("video.white-balance-temperature"), std::string::npos) << "inactive";
    EXPECT_EQ(shown.out.find("video.pan-reset"), std::string::npos) << "a button";
    // If no gamma line were printed, find would return npos, the largest position, and this would
    // fail too.
    EXPECT_LT(shown.out.find("gamma = "), shown.out.find("video.")) << "after the settings";
    const CtlRun json = Ctl({"--json", "show"}, source);
    EXPECT_EQ(json.out.find("video."), std::string::npos) << "--json show is as it was";

    QTemporaryDir dir;
    const std::string path = dir.filePath("room.kamvio").toStdString();
    std::string profile = shown.out;
    const std::string zoom = "video.zoom-steps = 100\n";
    // Without this check, a missing line would make replace throw for a position past the end.
    ASSERT_NE(profile.find(zoom), std::string::npos) << profile;
    profile.replace(profile.find(zoom), zoom.size(), "video.zoom-steps = 7\n");
    // The unnamed stream closes at the end of the statement, so the file is complete before apply
    // reads it.
    std::ofstream(path) << profile << "video.zoom-absolute = 3\n";
    auto target = MakeSimulatedBus();
    target->Plug(kVendor, kProduct);
    const auto device = target->VideoDevice(1);
    const CtlRun applied = Ctl({"apply", path}, target);
    EXPECT_EQ(applied.status, CTL_OK) << "passing over is no failure: " << applied.err;
    EXPECT_EQ(device->Value(kSimBrightness), 140);
    EXPECT_EQ(device->Value(kSimPowerLine), 0);
    // The profile names other controls too, but those already at their value are not sent.
    // Brightness goes from 128 to 140 and the frequency from 50-hz to disabled; the two zoom lines
    // are passed over before any request.
    EXPECT_EQ(device->SetCount(), 2) << "one request per changed control";
    // Compared whole, so nothing else may be reported, and the lines come in the profile's order.
    EXPECT_EQ(applied.err,
              "kamvio-ctl: passed over: video.zoom-steps = 7: no value of the control "
              "(100|150|200|400)\n"
              "kamvio-ctl: passed over: video.zoom-absolute = 3: the camera has no such control\n");

    // A value the camera refuses is passed over too, with its reason.
    std::ofstream(path) << "video.focus-absolute = 10\n";
    const CtlRun refused = Ctl({"apply", path}, target);
    // The same value given to set exits with CTL_FAILED; apply reports it and still succeeds.
    EXPECT_EQ(refused.status, CTL_OK);
    EXPECT_NE(refused.err.find("passed over: video.focus-absolute = 10: the camera refused it: "),
              std::string::npos)
        << refused.err;

    // A profile without video lines sends the same bytes as before and sets no control.
    std::ofstream(path) << "gamma = 3\n";
    // The trace gathers over the runs on a bus, so the earlier writes must go before this one is
    // counted.
    target->ClearTrace();
    const int sets = device->SetCount();
    const CtlRun old = Ctl({"apply", path}, target);
    EXPECT_EQ(old.status, CTL_OK);
    EXPECT_EQ(old.err, "");
    std::vector<std::string> writes;
    std::copy_if(
        old.trace.begin(), old.trace.end(), std::back_inserter(writes),
        [](const std::string& line) { return line.find("set-output") != std::string::npos; });
    // Exactly one write: register 0x45, the gamma, with the byte 3.
    EXPECT_EQ(writes, std::vector<std::string>{WriteLine(1, 0x45, 3)});
    EXPECT_EQ(device->SetCount(), sets);
}

}  // namespace
}  // namespace kamvio::test
