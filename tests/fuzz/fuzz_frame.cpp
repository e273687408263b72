// Fuzzes the conversion of a camera's frames, which come from a device and are not trusted:
// it must never crash or read past the frame, and a picture it makes has the stream's size.
// The preview's own conversion (libyuv, JPEG decoded at a reduced scale) takes every frame
// too, to the pane's size: it refuses what the reference refuses and makes the fitted size.
// The input: the picture's width and height (one byte each), the format (the low bit of a
// third byte: 0 YUYV, 1 MJPEG; the other bits the lines' padding), the pane's width and
// height (one byte each), then the frame's bytes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "preview/frame_convert.h"
#include "tests/fuzz/fuzz_check.h"

using kamvio::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const int width = data[0];
    const int height = data[1];
    const bool mjpeg = data[2] & 1;
    const QSize pane(data[3], data[4]);
    // A copy of exactly the frame's size, so that a read past it is caught.
    const std::vector<std::uint8_t> frame(data + 5, data + size);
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
