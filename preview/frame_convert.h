// A camera's frame as a picture: YUYV and MJPEG into 32-bit RGB. Frames come from a
// device and are not trusted: a frame too short for its size, or a JPEG that does not
// decode or is larger than it says, gives no picture and a reason.
#pragma once

#include <QImage>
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

}  // namespace kamvio
