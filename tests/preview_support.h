// What the preview's tests share: formats printed readably in a failed expectation, colours
// compared within a tolerance, and a camera's picture source whose behaviour the test sets.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/v4l2_capture.h"
#include "preview/frame_source.h"

namespace kamvio {
// "YUYV 640x480 1/30" in a failed expectation.
inline void PrintTo(const VideoFormat& format, std::ostream* out) {
    const char fourcc[] = {static_cast<char>(format.fourcc), static_cast<char>(format.fourcc >> 8),
                           static_cast<char>(format.fourcc >> 16),
                           static_cast<char>(format.fourcc >> 24), 0};
    *out << fourcc << " " << format.width << "x" << format.height << " "
         << format.interval.numerator << "/" << format.interval.denominator;
}
}  // namespace kamvio

namespace kamvio::test {

// Each channel within `tolerance` of the expected colour.
inline ::testing::AssertionResult Near(QRgb actual, QRgb expected, int tolerance) {
    if (std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
        std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
        std::abs(qBlue(actual) - qBlue(expected)) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << qRed(actual) << ", " << qGreen(actual) << ", " << qBlue(actual)
           << ") is not near (" << qRed(expected) << ", " << qGreen(expected) << ", "
           << qBlue(expected) << ")";
}

// A camera's picture source for tests: what it does is set from the test's thread.
struct FakeCamera {
    std::mutex mutex;
    int openError = 0;  // Open fails with this error number
    std::string openReason = "open: Device or resource busy";
    std::atomic<int> failAfter{-1};  // NextPicture fails with ENODEV after this many pictures
    std::chrono::milliseconds openTime{0};
    std::chrono::milliseconds frameTime{5};
    VideoFormat refused;  // Start fails for this format (no bandwidth left on the bus)
    FrameInterval takes;  // Start takes this rate instead of the one asked for, when set
    std::vector<VideoFormat> formats{{kFourccYuyv, 1280, 720}, {kFourccYuyv, 640, 480}};
    std::atomic<int> opens{0};
    std::atomic<int> alive{0};
    std::atomic<int> made{0};
    VideoFormat started;
};

class FakeSource : public FrameSource {
public:
    explicit FakeSource(std::shared_ptr<FakeCamera> camera) : m_camera(std::move(camera)) {
        ++m_camera->alive;
    }
    ~FakeSource() override { --m_camera->alive; }
    std::string Name() const override { return "/dev/video9"; }
    VideoStatus Open() override {
        ++m_camera->opens;
        std::this_thread::sleep_for(m_camera->openTime);
        std::lock_guard lock(m_camera->mutex);
        if (m_camera->openError) {
            return VideoStatus::Failure(m_camera->openReason, m_camera->openError);
        }
        return VideoStatus::Success();
    }
    std::vector<VideoFormat> Formats() override {
        std::lock_guard lock(m_camera->mutex);
        return m_camera->formats;
    }
    VideoStatus Start(const VideoFormat& format) override {
        std::lock_guard lock(m_camera->mutex);
        if (format == m_camera->refused) {
            return VideoStatus::Failure("ioctl (VIDIOC_STREAMON): No space left on device", ENOSPC);
        }
        m_camera->started = m_current = format;
        if (m_camera->takes != FrameInterval{}) m_current.interval = m_camera->takes;
        return VideoStatus::Success();
    }
    VideoFormat Current() const override { return m_current; }
    VideoStatus NextPicture(std::chrono::milliseconds, QSize, QImage& picture, QString&) override {
        std::this_thread::sleep_for(m_camera->frameTime);
        const int n = m_camera->made;
        if (m_camera->failAfter >= 0 && n >= m_camera->failAfter) {
            return VideoStatus::Failure("ioctl (VIDIOC_DQBUF): No such device", ENODEV);
        }
        // The picture's number in its first pixel.
        picture = QImage(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(n & 0xFF, (n >> 8) & 0xFF, 0));
        ++m_camera->made;
        return VideoStatus::Success();
    }

private:
    std::shared_ptr<FakeCamera> m_camera;
    VideoFormat m_current;
};

}  // namespace kamvio::test
