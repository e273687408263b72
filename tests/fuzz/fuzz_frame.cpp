// Fuzzes the conversion of a camera's frames, which come from a device and are not trusted:
// it must never crash or read past the frame, and a picture it makes has the stream's size.
// The preview's own conversion (libyuv, JPEG decoded at a reduced scale) takes every frame
// too, to the pane's size: it refuses what the reference refuses and makes the fitted size.
// The input: the picture's width and height (one byte each), the format (the low bit of a
// third byte: 0 YUYV, 1 MJPEG; the other bits the lines' padding), the pane's width and
// height (one byte each), then the frame's bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "preview/frame_convert.h"
#include "tests/fuzz/fuzz_check.h"

using kamvio::fuzz::Check;

namespace {

// A copy of the frame that ends where a page that may not be read begins: a read past it
// faults even inside libyuv and libjpeg, which are not built with the address sanitizer.
class GuardedFrame {
public:
    GuardedFrame(const std::uint8_t* data, std::size_t size) : m_size(size) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t pages = (size + page - 1) / page * page;
        m_mapped = pages + page;
        void* at =
            mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        Check(at != MAP_FAILED, "mmap");
        m_base = static_cast<std::uint8_t*>(at);
        Check(mprotect(m_base + pages, page, PROT_NONE) == 0, "mprotect");
        m_data = m_base + pages - size;
        if (size > 0) std::memcpy(m_data, data, size);
    }
    ~GuardedFrame() { munmap(m_base, m_mapped); }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const int width = data[0];
    const int height = data[1];
    const bool mjpeg = data[2] & 1;
    const QSize pane(data[3], data[4]);
    const GuardedFrame frame(data + 5, size - 5);
    kamvio::VideoFrame video;
    video.format = {mjpeg ? kamvio::kFourccMjpeg : kamvio::kFourccYuyv, width, height};
    video.bytesPerLine = width * 2 + (data[2] >> 1);
    video.data = frame.data();
    video.size = frame.size();
    const kamvio::ConvertedFrame converted = kamvio::ConvertFrame(video);
    // One converter for every input, as the preview keeps one per stream.
    static kamvio::FrameConverter converter;
    const kamvio::ConvertedFrame fitted = converter.Convert(video, pane);
    Check(fitted.image.isNull() == converted.image.isNull(),
          "the preview's conversion refuses what the reference refuses");
    if (converted.image.isNull()) {
        Check(!converted.error.isEmpty(), "a frame without a picture must say why");
        Check(fitted.error == converted.error, "both say the same why");
        return 0;
    }
    Check(converted.image.width() == width && converted.image.height() == height,
          "a picture has the stream's size");
    Check(converted.image.format() == QImage::Format_RGB32, "a picture is 32-bit RGB");
    Check(fitted.image.size() == kamvio::FittedSize(QSize(width, height), pane),
          "the preview's picture has the pane's fitted size");
    Check(fitted.image.width() <= std::max(pane.width(), 1) &&
              fitted.image.height() <= std::max(pane.height(), 1),
          "the preview's picture fits the pane");
    Check(fitted.image.format() == QImage::Format_RGB32, "the preview's picture is 32-bit RGB");
    return 0;
}
