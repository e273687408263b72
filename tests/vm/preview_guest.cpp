// Runs inside a booted Linux kernel with the vivid test camera (see run_kernel_test.sh, mode
// vivid): streams from its capture node through the program's V4L2 reader and the preview's
// thread, checks the pictures, the refusal while another client streams, and that the reader
// lets the camera go. Prints "N passed, M failed" and hands its verdict to the virtual
// machine's debug-exit port.
#include <sys/io.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/v4l2_capture.h"
#include "preview/frame_convert.h"
#include "preview/preview_worker.h"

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
        Check(std::find(formats.begin(), formats.end(), kVga) != formats.end(),
              "YUYV 640x480 offered among " + std::to_string(formats.size()) + " formats");
        const VideoStatus started = reader.Start(kVga);
        Check(started.ok && reader.Current() == kVga, "streaming YUYV 640x480: " + started.reason);

        // Another client cannot take the camera while this one streams.
        {
            V4l2Capture other;
            const VideoStatus second = other.Open(node);
            const VideoStatus refused = second.ok ? other.Start(kVga) : second;
            Check(!refused.ok && refused.error == EBUSY,
                  "a second reader is refused with EBUSY: " + refused.reason);
            std::mutex mutex;
            std::vector<PreviewState> states;
            PreviewWorker worker([&](const std::string&) { return MakeV4l2Source(node); },
                                 [&](PreviewReport report) {
                                     std::lock_guard lock(mutex);
                                     states.push_back(report.state);
                                 },
                                 [] {});
            worker.Show("camera");
            Check(WaitFor(
                      [&] {
                          std::lock_guard lock(mutex);
                          return !states.empty() && states.back() == PreviewState::Busy;
                      },
                      std::chrono::seconds(5)),
                  "the preview says the camera is busy");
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
        std::mutex mutex;
        PreviewReport last;
        auto worker = std::make_unique<PreviewWorker>(
            [&](const std::string&) { return MakeV4l2Source(node); },
            [&](PreviewReport report) {
                std::lock_guard lock(mutex);
                last = std::move(report);
            },
            [] {});
        worker->SetPictureSize(QSize(320, 240));
        worker->Show("camera");
        Check(WaitFor([&] { return worker->PicturesMade() >= 10; }, std::chrono::seconds(10)),
              "the preview's thread made 10 pictures");
        {
            std::lock_guard lock(mutex);
            Check(last.state == PreviewState::Streaming && last.current == kVga &&
                      last.source == node,
                  "it streams YUYV 640x480 from " + last.source);
        }
        const QImage picture = worker->TakePicture();
        Check(picture.size() == QSize(320, 240), "its pictures are scaled to the pane's size");
        const auto ending = Clock::now();
        worker.reset();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - ending).count();
        Check(ms < 1000, "the thread ended in " + std::to_string(static_cast<int>(ms)) + " ms");
    }
    V4l2Capture again;
    const VideoStatus reopened = again.Open(node);
    const VideoStatus restarted = reopened.ok ? again.Start(kVga) : reopened;
    Check(restarted.ok, "the camera is free again afterwards: " + restarted.reason);
    again.Close();
    Check(OpenVideoDescriptors() == 0,
          "no video node left open (" + std::to_string(OpenVideoDescriptors()) + ")");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    RunVivid();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    std::fflush(stdout);
    // isa-debug-exit turns the byte into qemu's exit status (byte * 2 + 1).
    if (ioperm(0xf4, 1, 1) == 0) outb(g_failed == 0 ? 0 : 1, 0xf4);
    return g_failed == 0 ? 0 : 1;
}
