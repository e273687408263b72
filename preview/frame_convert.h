// A camera's frame as a picture: YUYV and MJPEG into 32-bit RGB. Frames come from a
// device and are not trusted: a frame too short for its size, or a JPEG that does not
// decode or is larger than it says, gives no picture and a reason.
//
// Two ways to the same picture: the plain functions below convert every pixel with a loop of
// our own (the reference the tests hold the fast way to), and FrameConverter, the preview's,
// converts with libyuv and decodes MJPEG only as large as the pane needs.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "platform/v4l2_capture.h"

namespace kamvio {

// The largest picture the preview decodes, in either direction.
inline constexpr int kMaxPictureSide = 8192;

struct ConvertedFrame {
    QImage image;  // Format_RGB32; null on failure
    QString error;
};

// YUYV 4:2:2 (ITU-R BT.601, studio range) to RGB. `bytesPerLine` is at least 2 * width.
ConvertedFrame YuyvToImage(const std::uint8_t* data, std::size_t size, int width, int height,
                           int bytesPerLine);
// One JPEG picture (a UVC camera's MJPEG frame, with or without its Huffman tables).
// A picture whose size differs from `width` x `height` (when they are not 0) is refused.
ConvertedFrame MjpegToImage(const std::uint8_t* data, std::size_t size, int width = 0,
                            int height = 0);
// Either, by the frame's format; the picture always has the format's size.
ConvertedFrame ConvertFrame(const VideoFrame& frame);

// The size a picture of `size` is shown at in a pane of `fit`: scaled down to fit, keeping
// its aspect, never up; at least one pixel each way.
QSize FittedSize(QSize size, QSize fit);
// How much smaller (1, 2, 4 or 8 times) a JPEG of `size` is decoded for a picture of
// `fitted`: the most that still leaves at least `fitted`, so scaling only ever shrinks.
int JpegScaleDenominator(QSize size, QSize fitted);

// The preview's conversion, straight to the pane's size: YUYV through libyuv, MJPEG decoded
// at a reduced scale, then scaled down with libyuv. It refuses the frames that ConvertFrame
// refuses, with the same reasons. It keeps its full-size picture between frames (a new one
// only while the last is still held elsewhere), so it belongs to one thread.
class FrameConverter {
public:
    // The frame as a picture of FittedSize(frame's size, fit).
    ConvertedFrame Convert(const VideoFrame& frame, QSize fit);
    // A picture that is already RGB (the simulated camera's), scaled down to fit.
    QImage Fit(const QImage& picture, QSize fit);

private:
    QImage m_full;  // the frame converted or decoded, before scaling
};

}  // namespace kamvio
