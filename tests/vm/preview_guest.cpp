// Runs inside a booted Linux kernel (see run_kernel_test.sh) and checks the preview's reader:
//   preview_guest vivid   the kernel's test camera: the sizes, formats and rates it lists,
//                         pictures of the size asked for, 15 a second when asked for, the
//                         refusal while another client streams, the camera let go at the end,
//                         snapshots from the preview and from the node alone
//   preview_guest uvc     a whole camera on the USB stack (uvc_camera through GadgetFS): the
//                         video node found from the hidraw node, streamed while the HID
//                         interface takes a transfer, snapshots, and the unplug seen by the
//                         preview
// Prints "N passed, M failed" and hands its verdict to the virtual machine's debug-exit port.
#include <fcntl.h>
#include <linux/videodev2.h>
#include <signal.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "link/reports.h"
#include "platform/hidraw_bus.h"
#include "platform/v4l2_capture.h"
#include "preview/frame_convert.h"
#include "preview/preview_worker.h"
#include "preview/snapshot.h"

namespace {

using namespace kamvio;
using Clock = std::chrono::steady_clock;

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    (ok ? g_passed : g_failed)++;
}

// Descriptors of video nodes this program holds open. (Qt's own thread pool, which smooth
// scaling starts, keeps an eventfd of its own: only the camera's descriptors count.)
int OpenVideoDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("/dev/video", 0) ==
            0) {
            ++n;
        }
    }
    return n;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

constexpr VideoFormat kVga{kFourccYuyv, 640, 480};

bool Offers(const std::vector<VideoFormat>& formats, const VideoFormat& frames) {
    return std::any_of(formats.begin(), formats.end(),
                       [&](const VideoFormat& format) { return SameFrames(format, frames); });
}

std::string Text(const VideoFormat& format) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4s %dx%d %u/%u",
                  reinterpret_cast<const char*>(&format.fourcc), format.width, format.height,
                  format.interval.numerator, format.interval.denominator);
    return text;
}

// What the driver lists for YUYV and MJPEG, asked here directly: each discrete size with
// each discrete interval. (The kernel's test camera and the USB camera list no ranges.)
std::vector<VideoFormat> ListedByTheDriver(const std::string& node, bool& discrete) {
    std::vector<VideoFormat> listed;
    discrete = true;
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return listed;
    for (std::uint32_t fourcc : {kFourccYuyv, kFourccMjpeg}) {
        for (std::uint32_t i = 0;; ++i) {
            v4l2_frmsizeenum size{};
            size.index = i;
            size.pixel_format = fourcc;
            if (ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                discrete = false;
                break;
            }
            for (std::uint32_t j = 0;; ++j) {
                v4l2_frmivalenum interval{};
                interval.index = j;
                interval.pixel_format = fourcc;
                interval.width = size.discrete.width;
                interval.height = size.discrete.height;
                if (ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) < 0) break;
                if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
                    discrete = false;
                    break;
                }
                listed.push_back(
                    {fourcc, static_cast<int>(size.discrete.width),
                     static_cast<int>(size.discrete.height),
                     Interval(interval.discrete.numerator, interval.discrete.denominator)});
            }
        }
    }
    ::close(fd);
    return listed;
}

// The reader's list holds what the driver lists, each once, and nothing else.
void CheckListMatchesTheDriver(const std::vector<VideoFormat>& formats, const std::string& node) {
    bool discrete = false;
    const std::vector<VideoFormat> listed = ListedByTheDriver(node, discrete);
    Check(discrete && !listed.empty(),
          "the driver lists " + std::to_string(listed.size()) + " discrete sizes and rates");
    const auto key = [](const VideoFormat& f) {
        return std::tuple(f.fourcc, f.width, f.height, f.interval.numerator,
                          f.interval.denominator);
    };
    std::set<std::tuple<std::uint32_t, int, int, std::uint32_t, std::uint32_t>> driver, reader;
    for (const VideoFormat& format : listed) driver.insert(key(format));
    for (const VideoFormat& format : formats) reader.insert(key(format));
    std::string differ;
    for (const VideoFormat& format : listed) {
        if (!reader.count(key(format))) differ += " missing " + Text(format);
    }
    for (const VideoFormat& format : formats) {
        if (!driver.count(key(format))) differ += " extra " + Text(format);
    }
    Check(differ.empty() && reader.size() == formats.size(),
          "the list (" + std::to_string(formats.size()) + ") is the driver's:" + differ);
}

// Counts pictures over `count` frames: frames a second as they came.
double CountRate(V4l2Capture& reader, int count) {
    Clock::time_point first;
    for (int i = 0; i <= count; ++i) {
        const VideoStatus next =
            reader.NextFrame(std::chrono::seconds(2), [](const VideoFrame&) {});
        if (!next.ok) {
            Check(false, "frame " + std::to_string(i) + ": " + next.reason);
            return 0;
        }
        if (i == 0) first = Clock::now();  // from the first picture's arrival on
    }
    return count / std::chrono::duration<double>(Clock::now() - first).count();
}

// The preview's thread as the pane uses it: what it has for the window is taken here.
struct Preview {
    explicit Preview(FrameSourceFactory factory) : worker(std::move(factory), [] {}) {}
    // Takes what waits: the latest report and the newest picture.
    void Poll() {
        PreviewNews news = worker.TakeNews();
        if (!news.reports.empty()) last = news.reports.back();
        if (!news.picture.isNull()) picture = std::move(news.picture);
    }
    bool WaitForState(PreviewState state, std::chrono::seconds bound = std::chrono::seconds(5)) {
        return WaitFor(
            [&] {
                Poll();
                return last.state == state;
            },
            bound);
    }

    PreviewWorker worker;
    PreviewReport last;
    QImage picture;
};

// A saved snapshot, read back: the picture in the file (null when it is none).
QImage SavedPicture(const SnapshotFrame& frame, const std::string& path, const char* what) {
    std::filesystem::remove(path);
    const SnapshotResult saved = SaveSnapshot(frame, path);
    Check(static_cast<bool>(saved), std::string(what) + " saved in " + path + ": " + saved.error);
    return QImage(QString::fromStdString(path));
}

// The preview's full-size frame of the next picture, taken as the window's button does.
SnapshotFrame PreviewSnapshot(PreviewWorker& worker) {
    worker.TakeSnapshot();
    SnapshotFrame frame;
    WaitFor(
        [&] {
            PreviewNews news = worker.TakeNews();
            if (!news.snapshot.bytes.empty()) frame = std::move(news.snapshot);
            return !frame.bytes.empty();
        },
        std::chrono::seconds(10));
    return frame;
}

// A snapshot as kamvio-ctl takes it, from the node alone, saved and read back.
void CheckNodeSnapshot(const std::string& node) {
    SnapshotFrame frame;
    const VideoStatus taken = CaptureFrame(node, frame);
    Check(taken.ok, "a snapshot from " + node + " alone: " + taken.reason);
    if (!taken.ok) return;
    const QImage saved = SavedPicture(frame, "/tmp/node.png", "the node's snapshot");
    Check(saved.size() == QSize(frame.format.width, frame.format.height),
          "it is a PNG of the stream's size, " + std::to_string(frame.format.width) + "x" +
              std::to_string(frame.format.height));
}

void RunVivid() {
    std::vector<std::string> capture;
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        const std::string name = entry.path().filename();
        if (name.rfind("video", 0) == 0 && IsVideoCaptureNode(entry.path())) {
            capture.push_back(entry.path());
        }
    }
    Check(capture.size() == 1,
          "vivid makes exactly one capture node (" + std::to_string(capture.size()) + ")");
    if (capture.empty()) return;
    const std::string node = capture.front();
    Check(!IsVideoCaptureNode("/dev/null"), "/dev/null is no capture node");

    // The reader: formats, a stream of pictures of the size asked for, converted.
    {
        V4l2Capture reader;
        const VideoStatus opened = reader.Open(node);
        Check(opened.ok, "open " + node + ": " + opened.reason);
        const std::vector<VideoFormat> formats = reader.Formats();
        Check(Offers(formats, kVga),
              "YUYV 640x480 offered among " + std::to_string(formats.size()) + " formats");
        CheckListMatchesTheDriver(formats, node);

        // 15 a second, at the smallest size that offers it: set, told, and delivered.
        const VideoFormat* slow = nullptr;
        for (const VideoFormat& format : formats) {
            if (format.interval == FrameInterval{1, 15}) slow = &format;
        }
        Check(slow != nullptr, "some size offers 15 frames a second");
        if (slow) {
            const VideoStatus started = reader.Start(*slow);
            Check(started.ok && reader.Current() == *slow,
                  "streaming " + Text(*slow) + ", the driver took " + Text(reader.Current()) +
                      ": " + started.reason);
            const double rate = started.ok ? CountRate(reader, 45) : 0;
            std::printf("timing: %.1f frames/s from vivid asked for 15\n", rate);
            Check(rate > 12 && rate < 18, "about 15 frames a second came");
            reader.Stop();

            // The preview's thread in that format: what it measures as frames arrive is
            // what the pane shows under the picture.
            Preview preview([&](const std::string&) { return MakeV4l2Source(node); });
            preview.worker.SetPictureSize(QSize(160, 90));
            preview.worker.Show("camera", *slow);
            Check(WaitFor([&] { return preview.worker.PicturesMade() >= 30; },
                          std::chrono::seconds(20)),
                  "the preview's thread made 30 pictures");
            preview.Poll();
            const double measured = preview.worker.MeasuredRate();
            std::printf("timing: the preview's thread measured %.1f frames/s\n", measured);
            Check(preview.last.current == *slow && measured > 12 && measured < 18,
                  "it streams " + Text(preview.last.current) + " and measures about 15 a second");
        }

        const VideoStatus started = reader.Start(kVga);
        Check(started.ok && SameFrames(reader.Current(), kVga),
              "streaming YUYV 640x480: " + started.reason);

        // Another client cannot take the camera while this one streams.
        {
            V4l2Capture other;
            const VideoStatus second = other.Open(node);
            const VideoStatus refused = second.ok ? other.Start(kVga) : second;
            Check(!refused.ok && refused.error == EBUSY,
                  "a second reader is refused with EBUSY: " + refused.reason);
            Preview preview([&](const std::string&) { return MakeV4l2Source(node); });
            preview.worker.Show("camera");
            Check(preview.WaitForState(PreviewState::Busy), "the preview says the camera is busy");
        }

        int pictures = 0;
        int varied = 0;
        std::uint32_t lastSequence = 0;
        bool increasing = true;
        const auto start = Clock::now();
        for (int i = 0; i < 20; ++i) {
            const VideoStatus next =
                reader.NextFrame(std::chrono::seconds(2), [&](const VideoFrame& frame) {
                    if (pictures > 0 && frame.sequence <= lastSequence) increasing = false;
                    lastSequence = frame.sequence;
                    const ConvertedFrame converted = ConvertFrame(frame);
                    if (converted.image.size() != QSize(640, 480)) return;
                    ++pictures;
                    std::set<QRgb> colours;
                    for (int x = 0; x < 640; x += 16) colours.insert(converted.image.pixel(x, 100));
                    if (colours.size() >= 4) ++varied;
                });
            if (!next.ok) {
                Check(false, "frame " + std::to_string(i) + ": " + next.reason);
                break;
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Check(pictures == 20,
              "20 frames converted to 640x480 pictures (" + std::to_string(pictures) + ")");
        Check(varied == pictures, "each shows the test pattern's colours");
        Check(increasing, "frame sequence numbers increase");
        std::printf("timing: %.1f frames/s from vivid (YUYV 640x480, converted)\n",
                    pictures / seconds);
        reader.Stop();
        reader.Close();
    }

    // The preview's thread streams the node, then lets it go when it ends.
    {
        auto preview =
            std::make_unique<Preview>([&](const std::string&) { return MakeV4l2Source(node); });
        preview->worker.SetPictureSize(QSize(320, 240));
        preview->worker.Show("camera");
        Check(
            WaitFor([&] { return preview->worker.PicturesMade() >= 10; }, std::chrono::seconds(10)),
            "the preview's thread made 10 pictures");
        preview->Poll();
        Check(preview->last.state == PreviewState::Streaming &&
                  SameFrames(preview->last.current, kVga) && preview->last.source == node,
              "it streams YUYV 640x480 from " + preview->last.source);
        Check(preview->picture.size() == QSize(320, 240),
              "its pictures are scaled to the pane's size");
        const SnapshotFrame frame = PreviewSnapshot(preview->worker);
        Check(frame.format.fourcc == kFourccYuyv && frame.format.width == 640 &&
                  frame.format.height == 480,
              "the preview's snapshot is the full YUYV 640x480 frame");
        Check(SavedPicture(frame, "/tmp/preview.png", "it").size() == QSize(640, 480),
              "and is saved as a PNG of 640x480");
        SnapshotFrame busy;
        const VideoStatus refused = CaptureFrame(node, busy);
        Check(!refused.ok && refused.error == EBUSY,
              "a snapshot from the node while the preview streams is refused with EBUSY: " +
                  refused.reason);
        const auto ending = Clock::now();
        preview.reset();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - ending).count();
        Check(ms < 1000, "the thread ended in " + std::to_string(static_cast<int>(ms)) + " ms");
    }
    V4l2Capture again;
    const VideoStatus reopened = again.Open(node);
    const VideoStatus restarted = reopened.ok ? again.Start(kVga) : reopened;
    Check(restarted.ok, "the camera is free again afterwards: " + restarted.reason);
    again.Close();
    CheckNodeSnapshot(node);
    Check(OpenVideoDescriptors() == 0,
          "no video node left open (" + std::to_string(OpenVideoDescriptors()) + ")");
}

// --- A whole camera on the USB stack: uvc_camera through GadgetFS on dummy_hcd -----------

constexpr VideoFormat kSmall{kFourccYuyv, 160, 120};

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
    void Unplug() {
        if (m_child <= 0) return;
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
        m_child = -1;
    }
    ~UvcCamera() { Unplug(); }

private:
    pid_t m_child = -1;
};

// The camera's HID interface as the program lists it, once uvcvideo has made its video node.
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
    const std::string node = VideoCaptureNode(info->path);
    Check(node.rfind("/dev/video", 0) == 0 && IsVideoCaptureNode(node),
          "its video node " + node + " captures");
    Check(bus.VideoNodeOf(info->path) == node, "the bus names the same node");
    int videoNodes = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
        if (entry.path().filename().string().rfind("video", 0) == 0) ++videoNodes;
    }
    Check(videoNodes == 2, "uvcvideo made two nodes (" + std::to_string(videoNodes) +
                               "): the metadata one is passed over");
    Check(info->serial == "KVUVC0001", "the HID interface has the device's serial number");

    // Streaming, and meanwhile a transfer on the HID interface of the same device.
    V4l2Capture reader;
    VideoStatus status = reader.Open(node);
    Check(status.ok, "open " + node + ": " + status.reason);
    const std::vector<VideoFormat> formats = reader.Formats();
    const VideoFormat at10{kFourccYuyv, 160, 120, {1, 10}}, at5{kFourccYuyv, 160, 120, {1, 5}};
    Check(formats == std::vector<VideoFormat>{at10, at5},
          "the camera offers YUYV 160x120 at 10 and 5 frames a second");
    CheckListMatchesTheDriver(formats, node);
    // The rate chosen reaches the camera's probe control, and the driver tells it back.
    status = reader.Start(at5);
    Check(status.ok && reader.Current() == at5, "streaming at 5 a second, the driver took " +
                                                    Text(reader.Current()) + ": " + status.reason);
    status = reader.Start(at10);
    Check(status.ok && reader.Current() == at10,
          "and at 10 again, the driver took " + Text(reader.Current()) + ": " + status.reason);
    status = reader.Start(kSmall);
    Check(status.ok, "streaming: " + status.reason);
    int pictures = 0, bars = 0, changing = 0;
    int lastLeft = -1;
    for (int i = 0; i < 5 && status.ok; ++i) {
        status = reader.NextFrame(std::chrono::seconds(5), [&](const VideoFrame& frame) {
            const ConvertedFrame converted = ConvertFrame(frame);
            if (converted.image.size() != QSize(160, 120)) return;
            ++pictures;
            const int left = qGreen(converted.image.pixel(5, 60));
            const int right = qGreen(converted.image.pixel(155, 60));
            if (right > left + 150) ++bars;
            if (lastLeft >= 0 && left != lastLeft) ++changing;
            lastLeft = left;
        });
        Check(status.ok, "frame " + std::to_string(i) + ": " + status.reason);
    }
    Check(pictures == 5, "5 frames converted to 160x120 pictures");
    Check(bars == pictures, "each shows the camera's grey bars");
    Check(changing >= 3, "the pictures change from frame to frame");

    const HidOpenResult opened = bus.Open(info->path);
    Check(opened.handle != kInvalidHidHandle, "the HID interface opens while video streams");
    const std::uint8_t red = 0xB4;
    std::uint8_t back = 0;
    const auto start = Clock::now();
    const HidStatus wrote = WriteTransfer(bus, opened.handle, 0x06, {&red, 1});
    const HidStatus read = ReadTransfer(bus, opened.handle, 0x06, {&back, 1});
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Check(wrote.ok && read.ok && back == red, "a register written and read back meanwhile (" +
                                                  std::to_string(back) + " " + wrote.reason +
                                                  read.reason + ")");
    FILE* log = wrote.ok && read.ok && back == red ? nullptr : std::fopen("/tmp/uvc.log", "r");
    if (log) {  // what the camera received, to see where it went wrong
        char line[512];
        while (std::fgets(line, sizeof line, log)) std::printf("camera log: %s", line);
        std::fclose(log);
    }
    std::printf("timing: a write and a read took %.1f ms while video streamed\n", ms);
    bus.Close(opened.handle);
    status = reader.NextFrame(std::chrono::seconds(5), [](const VideoFrame&) {});
    Check(status.ok, "video goes on after the transfer: " + status.reason);
    reader.Close();
    CheckNodeSnapshot(node);

    // The preview of the selected camera: from its HID path to pictures, then the unplug.
    Preview preview(V4l2SourceFactory());
    preview.worker.Show(info->path);
    Check(WaitFor([&] { return preview.worker.PicturesMade() >= 3; }, std::chrono::seconds(10)),
          "the preview shows the camera chosen by its HID path");
    preview.Poll();
    const PreviewReport& last = preview.last;
    Check(last.state == PreviewState::Streaming && last.source == node &&
              SameFrames(last.current, kSmall),
          "from " + last.source + " in YUYV 160x120");
    Check(
        SavedPicture(PreviewSnapshot(preview.worker), "/tmp/preview.png", "the preview's snapshot")
                .size() == QSize(160, 120),
        "the preview's snapshot is a PNG of 160x120");
    camera.Unplug();
    Check(preview.WaitForState(PreviewState::Gone, std::chrono::seconds(10)),
          "the unplug shows as a camera that went away");
    std::printf("note: the preview's last word: %s\n", last.reason.c_str());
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
