// Runs inside a booted Linux kernel (see run_kernel_test.sh) and checks the standard video
// controls on the kernel's test camera:
//   video_controls_guest vivid   listed (kinds passed over, menus with gaps, the read-only
//                                control), set and read back, refused with their error
//                                number, a change through a second open heard as an event,
//                                autogain/gain's inactive flag, the camera layer's path on the
//                                kernel, and the picture's brightness following the control
//   video_controls_guest uvc     brightness on the processing unit of a whole USB camera
//                                (uvc_camera through GadgetFS): a change from kamvio-ctl and
//                                one from the camera layer each reach the camera as exactly one
//                                SET_CUR with its two bytes, and no HID report goes with them
// Prints "N passed, M failed" and hands its verdict to the virtual machine's debug-exit port.
#include <signal.h>
#include <sys/io.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cameras/camera_video_controls.h"
#include "link/reports.h"
#include "platform/hidraw_bus.h"
#include "platform/v4l2_capture.h"
#include "platform/video_controls.h"

namespace {

using namespace kamvio;
using Clock = std::chrono::steady_clock;

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    (ok ? g_passed : g_failed)++;
}

// Waits for `done`, handling the application's events; false after `bound`.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

const VideoControlInfo* Named(const VideoControlList& list, const std::string& name) {
    for (const VideoControlInfo& info : list.controls) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

std::int64_t Read(VideoControls& controls, std::uint32_t id) {
    std::vector<VideoControlValue> values{{id, 0}};
    const VideoStatus status = controls.Get(values);
    return status && !values.empty() ? values[0].value : -1;
}

// The mean of the luma bytes of a few YUYV pictures, after the driver took the setting.
double MeanLuma(const std::string& node) {
    V4l2Capture reader;
    if (!reader.Open(node) || !reader.Start({kFourccYuyv, 320, 240})) return -1;
    double mean = -1;
    for (int frame = 0; frame < 4; ++frame) {
        const VideoStatus status =
            reader.NextFrame(std::chrono::seconds(5), [&](const VideoFrame& picture) {
                double sum = 0;
                std::size_t n = 0;
                for (std::size_t i = 0; i < picture.size; i += 2, ++n) sum += picture.data[i];
                mean = n ? sum / static_cast<double>(n) : -1;
            });
        if (!status) return -1;
    }
    return mean;
}

void RunVivid() {
    std::string node;
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        const std::string name = entry.path().filename();
        if (name.rfind("video", 0) == 0 && IsVideoCaptureNode(entry.path())) node = entry.path();
    }
    Check(!node.empty(), "vivid's capture node: " + node);
    if (node.empty()) return;

    VideoStatus opened;
    auto controls = OpenV4l2Controls(node, opened);
    Check(controls != nullptr, "the controls open: " + opened.reason);
    if (!controls) return;
    VideoControlList list;
    const VideoStatus listed = controls->List(list);
    Check(listed.ok, "listed: " + std::to_string(list.controls.size()) + " controls in " +
                         std::to_string(list.classes.size()) + " classes " + listed.reason);

    const VideoControlInfo* brightness = Named(list, "Brightness");
    Check(brightness && brightness->kind == VideoControlKind::Integer && brightness->minimum == 0 &&
              brightness->maximum == 255 && brightness->defaultValue == 128,
          "Brightness: an integer 0..255, default 128");
    for (const char* name : {"Contrast", "Saturation", "Hue", "Gain", "Gain, Automatic"}) {
        Check(Named(list, name) != nullptr, std::string("the user class has ") + name);
    }
    const auto user =
        std::find_if(list.classes.begin(), list.classes.end(),
                     [](const VideoControlClass& c) { return c.id == kVideoClassUser; });
    Check(user != list.classes.end() && user->name == "User Controls",
          "the user class is named by its driver");
    bool grouped = true;
    for (std::size_t i = 1; i < list.controls.size(); ++i) {
        // The driver lists by id, so one class's controls come together.
        grouped = grouped && list.controls[i - 1].id < list.controls[i].id;
    }
    Check(grouped, "controls come in id order, a class at a time");

    // Every kind the program shows, none it passes over, none disabled.
    const VideoControlInfo* menu = Named(list, "Menu");
    Check(menu && menu->kind == VideoControlKind::Menu && !menu->menu.empty() &&
              menu->menu.size() < static_cast<std::size_t>(menu->maximum - menu->minimum + 1),
          "a menu with a gap: " + std::to_string(menu ? menu->menu.size() : 0) + " entries");
    const VideoControlInfo* intMenu = Named(list, "Integer Menu");
    Check(intMenu && intMenu->kind == VideoControlKind::IntegerMenu && !intMenu->menu.empty(),
          "an integer menu");
    const VideoControlInfo* button = Named(list, "Button");
    Check(button && button->kind == VideoControlKind::Button, "a button");
    Check(!Named(list, "Integer 64 Bits") && !Named(list, "String") && !Named(list, "Bitmask"),
          "64-bit, string and bitmask controls are passed over");
    Check(std::none_of(list.controls.begin(), list.controls.end(),
                       [](const VideoControlInfo& info) { return info.Has(kVideoFlagDisabled); }),
          "no disabled control is listed");
    const auto readOnly =
        std::find_if(list.controls.begin(), list.controls.end(),
                     [](const VideoControlInfo& info) { return info.Has(kVideoFlagReadOnly); });
    Check(readOnly != list.controls.end(), "a read-only control is kept, with its flag");
    if (readOnly != list.controls.end()) {
        const VideoStatus refused = controls->Set(readOnly->id, 1);
        Check(!refused.ok && refused.error == EACCES,
              "setting it is refused with EACCES: " + refused.reason);
    }
    if (!brightness) return;

    // Set and read back; the kernel takes an integer beyond its range to the nearest end.
    Check(controls->Set(brightness->id, 200).ok && Read(*controls, brightness->id) == 200,
          "brightness set to 200 and read back");
    Check(controls->Set(brightness->id, 300).ok && Read(*controls, brightness->id) == 255,
          "300 is taken as 255");
    const VideoStatus noSuch = controls->Set(0x0098ffff, 1);
    Check(!noSuch.ok && noSuch.error == EINVAL, "a control that is not there: " + noSuch.reason);

    // A change through a second open is an event on the first.
    std::vector<std::uint32_t> ids;
    for (const VideoControlInfo& info : list.controls) ids.push_back(info.id);
    const VideoStatus subscribed = controls->Subscribe(ids);
    Check(subscribed.ok, "subscribed to every control: " + subscribed.reason);
    {
        VideoStatus second;
        auto other = OpenV4l2Controls(node, second);
        Check(other && other->Set(brightness->id, 77).ok, "a second open sets brightness 77");
    }
    std::vector<VideoControlEvent> events;
    const auto until = Clock::now() + std::chrono::seconds(5);
    auto heard = [&] {
        return std::any_of(events.begin(), events.end(), [&](const VideoControlEvent& e) {
            return e.id == brightness->id && (e.changes & kVideoChangedValue) && e.value == 77;
        });
    };
    while (!heard() && Clock::now() < until) controls->WaitEvents(std::chrono::seconds(1), events);
    Check(heard(), "the first open hears of it (" + std::to_string(events.size()) + " events)");

    // Autogain (on at start) off makes gain active, and on inactive again; the first open
    // hears both.
    const VideoControlInfo* autogain = Named(list, "Gain, Automatic");
    const VideoControlInfo* gain = Named(list, "Gain");
    if (autogain && gain) {
        for (const std::int64_t on : {0, 1}) {
            events.clear();
            VideoStatus second;
            auto other = OpenV4l2Controls(node, second);
            Check(other && other->Set(autogain->id, on).ok,
                  "autogain " + std::to_string(on) + " through a second open");
            std::optional<std::uint32_t> flags;
            const auto bound = Clock::now() + std::chrono::seconds(5);
            while (!flags && Clock::now() < bound) {
                controls->WaitEvents(std::chrono::seconds(1), events);
                for (const VideoControlEvent& e : events) {
                    if (e.id == gain->id && (e.changes & kVideoChangedFlags)) flags = e.flags;
                }
            }
            Check(flags && ((*flags & kVideoFlagInactive) != 0) == (on != 0),
                  "gain's flags follow: 0x" +
                      (flags ? QString::number(*flags, 16).toStdString() : std::string("none")));
        }
    }
    controls.reset();

    // The camera layer's path on the kernel: listed off the GUI thread, a set read back, a
    // change by another program shown.
    {
        CameraVideoControls layer([node](const std::string&, VideoStatus& status) {
            return OpenV4l2Controls(node, status);
        });
        bool listedByLayer = false;
        std::vector<std::pair<std::uint32_t, std::int64_t>> changed;
        QObject::connect(&layer, &CameraVideoControls::ControlsListed,
                         [&](const VideoControlSet&, const VideoStatus&) { listedByLayer = true; });
        QObject::connect(&layer, &CameraVideoControls::ControlChanged,
                         [&](const VideoControl& control, std::uint32_t) {
                             changed.emplace_back(control.info.id, control.value.value_or(-1));
                         });
        layer.Follow("vivid");
        Check(WaitFor([&] { return listedByLayer; }, std::chrono::seconds(5)) &&
                  layer.Controls().FindKey("video.brightness") &&
                  layer.Controls().FindKey("video.brightness")->value == 77,
              "the camera layer lists video.brightness = 77");
        layer.Set(brightness->id, 150);
        auto seen = [&](std::int64_t value) {
            return [&changed, value, id = brightness->id] {
                return std::find(changed.begin(), changed.end(), std::make_pair(id, value)) !=
                       changed.end();
            };
        };
        Check(WaitFor(seen(150), std::chrono::seconds(5)), "the layer sets 150 and reads it back");
        VideoStatus second;
        auto other = OpenV4l2Controls(node, second);
        Check(other && other->Set(brightness->id, 30).ok, "another program sets 30");
        Check(WaitFor(seen(30), std::chrono::seconds(5)), "the layer shows 30 at once");
        layer.Stop(std::chrono::seconds(2));
    }

    // The picture follows brightness.
    VideoStatus again;
    auto setter = OpenV4l2Controls(node, again);
    double luma[3] = {-1, -1, -1};
    const std::int64_t levels[3] = {0, 128, 255};
    for (int i = 0; i < 3 && setter; ++i) {
        if (setter->Set(brightness->id, levels[i])) luma[i] = MeanLuma(node);
    }
    char said[128];
    std::snprintf(said, sizeof said, "mean luma %.0f / %.0f / %.0f for brightness 0 / 128 / 255",
                  luma[0], luma[1], luma[2]);
    Check(luma[0] >= 0 && luma[0] + 20 < luma[1] && luma[1] + 20 < luma[2], said);
}

// --- Brightness on a whole USB camera: uvc_camera through GadgetFS on dummy_hcd -----------

// The camera program, started and ended (an unplug) by this object.
class UvcCamera {
public:
    bool Plug() {
        m_child = fork();
        if (m_child == 0) {
            execl("/uvc_camera", "uvc_camera", "/dev/gadget", "/tmp/uvc.log", nullptr);
            _exit(127);
        }
        return m_child > 0;
    }
    // Ended, and killed when it has not ended after five seconds (a GadgetFS close that
    // waits for the host must not hold up the verdict).
    void Unplug() {
        if (m_child <= 0) return;
        kill(m_child, SIGTERM);
        const auto until = Clock::now() + std::chrono::seconds(5);
        while (waitpid(m_child, nullptr, WNOHANG) == 0) {
            if (Clock::now() > until) {
                std::printf("note: the camera program did not end; killed\n");
                kill(m_child, SIGKILL);
                waitpid(m_child, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_child = -1;
    }
    ~UvcCamera() { Unplug(); }

private:
    pid_t m_child = -1;
};

// The camera's HID interface, once uvcvideo has made its video node.
std::optional<HidInterfaceInfo> WaitForCamera(HidrawBus& bus, std::chrono::seconds bound) {
    std::optional<HidInterfaceInfo> found;
    WaitFor(
        [&] {
            for (const HidInterfaceInfo& info : bus.Enumerate()) {
                if (info.vendorId == 0x04B4 && info.productId == 0x00D0 &&
                    !VideoCaptureNode(info.path).empty()) {
                    found = info;
                    return true;
                }
            }
            return false;
        },
        bound);
    return found;
}

// The lines the camera logged, from line `from` on: its SET_CUR of brightness and the HID
// reports it took.
std::vector<std::string> CameraLog(std::size_t from = 0) {
    std::ifstream file("/tmp/uvc.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return from < lines.size() ? std::vector<std::string>(lines.begin() + from, lines.end())
                               : std::vector<std::string>{};
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "[" + line + "] ";
    return text;
}

// kamvio-ctl run as a script runs it; its exit status, or -1.
int RunCtl(const std::vector<std::string>& words) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>("kamvio-ctl")};
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv("/kamvio-ctl", argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void RunUvc() {
    mkdir("/dev/gadget", 0755);
    Check(mount("gadgetfs", "/dev/gadget", "gadgetfs", 0, nullptr) == 0, "gadgetfs mounted");
    HidrawBus bus;
    UvcCamera camera;
    Check(camera.Plug(), "the camera program started");
    std::optional<HidInterfaceInfo> info = WaitForCamera(bus, std::chrono::seconds(20));
    if (!info) {
        // uvcvideo's first probe of a new device has been seen to fail now and then (EPIPE):
        // plugged in again once, and said so.
        std::printf("note: no camera with a video node after 20 s; plugged in again\n");
        camera.Unplug();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        camera.Plug();
        info = WaitForCamera(bus, std::chrono::seconds(20));
    }
    Check(info.has_value(), "the camera is listed with a video node");
    if (!info) return;

    // The HID registers as they are, read before anything else is counted (a read is itself
    // a HID report).
    const HidOpenResult opened = bus.Open(info->path);
    std::uint8_t registers[32] = {};
    const std::uint8_t red = 0x5A;
    const bool seeded = opened.handle != kInvalidHidHandle &&
                        WriteTransfer(bus, opened.handle, 0x06, {&red, 1}).ok &&
                        ReadTransfer(bus, opened.handle, 0x00, registers).ok;
    Check(seeded && registers[6] == red, "the HID registers hold what was written");

    VideoStatus status;
    auto controls = OpenCameraVideoControls(bus, info->path, status);
    Check(controls != nullptr, "the camera's video controls open: " + status.reason);
    if (!controls) return;
    VideoControlList list;
    status = controls->List(list);
    const VideoControlInfo* brightness = Named(list, "Brightness");
    Check(status.ok && brightness && brightness->minimum == 0 && brightness->maximum == 255 &&
              brightness->defaultValue == 128 && Read(*controls, brightness->id) == 128,
          "the processing unit's Brightness: 0..255, default 128, now 128 " + status.reason);
    if (!brightness) return;
    const std::uint32_t id = brightness->id;
    controls.reset();

    // Each change below must reach the camera as one SET_CUR of its value, little endian,
    // and nothing on the HID interface.
    auto reached = [](std::size_t from, const std::string& expected, const std::string& how) {
        const std::vector<std::string> lines = CameraLog(from);
        Check(lines == std::vector<std::string>{expected},
              how + " reached the camera as one '" + expected + "': " + Joined(lines));
    };
    std::size_t mark = CameraLog().size();
    const int exit = RunCtl({"--device", info->path, "set", "video.brightness=140"});
    Check(exit == 0, "kamvio-ctl set video.brightness=140 exits 0 (" + std::to_string(exit) + ")");
    reached(mark, "set-cur brightness 8c 00", "kamvio-ctl's 140");

    // The camera layer, as the window sets it.
    mark = CameraLog().size();
    {
        CameraVideoControls layer([&bus](const std::string& path, VideoStatus& why) {
            return OpenCameraVideoControls(bus, path, why);
        });
        bool listed = false;
        bool taken = false;
        QObject::connect(&layer, &CameraVideoControls::ControlsListed,
                         [&](const VideoControlSet&, const VideoStatus&) { listed = true; });
        QObject::connect(&layer, &CameraVideoControls::SetTaken, [&](const VideoControl& control) {
            taken = control.info.id == id && control.value == 200;
        });
        layer.Follow(info->path);
        Check(WaitFor([&] { return listed; }, std::chrono::seconds(10)) &&
                  layer.Controls().FindKey("video.brightness") &&
                  layer.Controls().FindKey("video.brightness")->value == 140,
              "the camera layer lists video.brightness = 140");
        layer.Set(id, 200);
        Check(WaitFor([&] { return taken && !layer.Busy(); }, std::chrono::seconds(10)),
              "the camera layer's 200 is taken and read back");
        layer.Stop(std::chrono::seconds(2));
    }
    reached(mark, "set-cur brightness c8 00", "the camera layer's 200");

    // A profile applied by kamvio-ctl: the camera's own setting as a HID report, then the
    // video control as one SET_CUR.
    { std::ofstream("/tmp/room.kamvio") << "gamma = 3\nvideo.brightness = 300\n"; }
    mark = CameraLog().size();
    const int refused = RunCtl({"--device", info->path, "apply", "/tmp/room.kamvio"});
    Check(refused == 0 && CameraLog(mark).size() == 1 &&
              CameraLog(mark)[0].rfind("set-report 11 00 45 01 03", 0) == 0,
          "a value beyond the control's range is passed over, the profile's setting written: " +
              Joined(CameraLog(mark)));
    { std::ofstream("/tmp/room.kamvio") << "video.brightness = 0x10\n"; }
    mark = CameraLog().size();
    Check(RunCtl({"--device", info->path, "apply", "/tmp/room.kamvio"}) == 0,
          "kamvio-ctl apply of a profile with video.brightness = 0x10");
    reached(mark, "set-cur brightness 10 00", "the profile's 16");

    // The HID registers are as they were (the profile's gamma, register 0x45, lies beyond).
    std::uint8_t after[32] = {};
    const bool read = ReadTransfer(bus, opened.handle, 0x00, after).ok;
    Check(read && std::equal(std::begin(after), std::end(after), std::begin(registers)),
          "the HID registers are untouched by the video control");
    bus.Close(opened.handle);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "vivid";
    if (mode == "uvc") {
        RunUvc();
    } else {
        RunVivid();
    }
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    std::fflush(stdout);
    // isa-debug-exit turns the byte into qemu's exit status (byte * 2 + 1).
    if (ioperm(0xf4, 1, 1) == 0) outb(g_failed == 0 ? 0 : 1, 0xf4);
    return g_failed == 0 ? 0 : 1;
}
