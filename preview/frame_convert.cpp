#include "preview/frame_convert.h"

// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>

namespace kamvio {

namespace {

std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// BT.601 studio range, in fixed point (scaled by 256).
QRgb YuvToRgb(int y, int u, int v) {
    const int c = (y - 16) * 298;
    const int d = u - 128;
    const int e = v - 128;
    return qRgb(Clamp((c + 409 * e + 128) >> 8), Clamp((c - 100 * d - 208 * e + 128) >> 8),
                Clamp((c + 516 * d + 128) >> 8));
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the decoder with the message kept. Nothing with a destructor lives between the
// setjmp and the jump.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// Warnings (a corrupt stretch of data, as a damaged frame has) are not printed.
void JpegQuiet(j_common_ptr, int) {}

// Decodes into `image`, which it allocates once the header is read; returns false with
// `error.message` filled on a failure. Plain C inside: see JpegError.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, int width, int height, QImage& image,
                JpegError& error, const char*& refusal) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegQuiet;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxPictureSide ||
        info.image_height > kMaxPictureSide) {
        refusal = "the picture's size is out of bounds";
    } else if ((width != 0 && info.image_width != static_cast<JDIMENSION>(width)) ||
               (height != 0 && info.image_height != static_cast<JDIMENSION>(height))) {
        refusal = "the picture's size is not the size the camera streams";
    }
    if (refusal) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Straight into the picture's lines: QImage's RGB32 is B, G, R, 0xFF in memory.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB32);
    if (image.isNull()) {
        refusal = "no memory for the picture";
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    // A frame that ends early leaves grey lines (libjpeg's warning), as other viewers show it.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

ConvertedFrame YuyvToImage(const std::uint8_t* data, std::size_t size, int width, int height,
                           int bytesPerLine) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width % 2 != 0) {
        return {{}, QStringLiteral("the picture's size is out of bounds")};
    }
    if (bytesPerLine < 2 * width) {
        return {{}, QStringLiteral("the lines are shorter than the picture is wide")};
    }
    const std::size_t needed =
        static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height - 1) +
        static_cast<std::size_t>(2 * width);
    if (!data || size < needed) {
        return {{}, QStringLiteral("the frame is shorter than its picture")};
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {{}, QStringLiteral("no memory for the picture")};
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = data + static_cast<std::size_t>(y) * bytesPerLine;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; x += 2, in += 4) {
            out[x] = YuvToRgb(in[0], in[1], in[3]);
            out[x + 1] = YuvToRgb(in[2], in[1], in[3]);
        }
    }
    return {std::move(image), {}};
}

ConvertedFrame MjpegToImage(const std::uint8_t* data, std::size_t size, int width, int height) {
    // The smallest JPEG has a start and an end marker; anything shorter is no picture.
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) {
        return {{}, QStringLiteral("the frame is not a JPEG picture")};
    }
    QImage image;
    JpegError error{};
    const char* refusal = nullptr;
    if (!DecodeJpeg(data, size, width, height, image, error, refusal)) {
        return {{}, QString::fromLatin1(refusal ? refusal : error.message)};
    }
    return {std::move(image), {}};
}

ConvertedFrame ConvertFrame(const VideoFrame& frame) {
    // A stream always has a size; a picture of another one is not this stream's.
    if (frame.format.width <= 0 || frame.format.height <= 0) {
        return {{}, QStringLiteral("the picture's size is out of bounds")};
    }
    switch (frame.format.fourcc) {
        case kFourccYuyv:
            return YuyvToImage(frame.data, frame.size, frame.format.width, frame.format.height,
                               frame.bytesPerLine);
        case kFourccMjpeg:
            return MjpegToImage(frame.data, frame.size, frame.format.width, frame.format.height);
        default:
            return {{}, QStringLiteral("the picture's format cannot be shown")};
    }
}

}  // namespace kamvio
