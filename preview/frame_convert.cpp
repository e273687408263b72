#include "preview/frame_convert.h"

// jpeglib.h uses size_t and FILE without including their headers.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale_argb.h>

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

// `image` as an RGB32 picture of `size` that may be written without copying: the one it is
// when nothing else holds it, else a new one.
bool MakeWritable(QImage& image, QSize size) {
    if (image.size() != size || image.format() != QImage::Format_RGB32 || !image.isDetached()) {
        image = QImage(size, QImage::Format_RGB32);
    }
    return !image.isNull();
}

// Decodes into `image`, made writable once the header is read, at 1/`fit`'s scale
// denominator when `fit` is valid (else at full size); returns false with `error.message`
// or `refusal` filled on a failure. Plain C inside: see JpegError.
bool DecodeJpeg(const std::uint8_t* data, std::size_t size, int width, int height, QSize fit,
                QImage& image, JpegError& error, const char*& refusal) {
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
    if (fit.isValid()) {
        // libjpeg-turbo leaves out the detail a smaller picture cannot show, for less work.
        const QSize full(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
        info.scale_num = 1;
        info.scale_denom = static_cast<unsigned>(JpegScaleDenominator(full, FittedSize(full, fit)));
        if (info.scale_denom > 1) {
            // A picture that is made smaller anyway does not need the exact transform.
            info.dct_method = JDCT_IFAST;
            info.do_fancy_upsampling = FALSE;
        }
    }
    // Straight into the picture's lines: QImage's RGB32 is B, G, R, 0xFF in memory.
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    if (!MakeWritable(image, QSize(static_cast<int>(info.output_width),
                                   static_cast<int>(info.output_height)))) {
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

// Why a YUYV frame cannot hold its picture, or null when it can.
const char* YuyvRefusal(const std::uint8_t* data, std::size_t size, int width, int height,
                        int bytesPerLine) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width % 2 != 0) {
        return "the picture's size is out of bounds";
    }
    if (bytesPerLine < 2 * width) return "the lines are shorter than the picture is wide";
    const std::size_t needed =
        static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height - 1) +
        static_cast<std::size_t>(2 * width);
    if (!data || size < needed) return "the frame is shorter than its picture";
    return nullptr;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    // The smallest JPEG has a start and an end marker; anything shorter is no picture.
    return data && size >= 4 && data[0] == 0xFF && data[1] == 0xD8;
}

// `picture` (RGB32) at `size` through libyuv; null when that fails.
QImage ScaledOnce(const QImage& picture, QSize size) {
    QImage scaled(size, QImage::Format_RGB32);
    if (scaled.isNull()) return scaled;
    if (libyuv::ARGBScale(picture.constBits(), static_cast<int>(picture.bytesPerLine()),
                          picture.width(), picture.height(), scaled.bits(),
                          static_cast<int>(scaled.bytesPerLine()), scaled.width(), scaled.height(),
                          libyuv::kFilterBox) != 0) {
        return {};
    }
    return scaled;
}

// `picture` (RGB32) scaled to `fitted`, or itself when it has that size already. libyuv
// averages 2x2 pixels only when it halves a picture exactly and otherwise samples between
// neighbours, which would drop the detail between them: so it halves while the picture is
// twice as large as wanted or more, and takes the last step from less than twice the size.
QImage ScaledTo(QImage picture, QSize fitted) {
    while (!picture.isNull() && picture.width() >= 2 * fitted.width() &&
           picture.height() >= 2 * fitted.height()) {
        picture = ScaledOnce(picture, QSize(picture.width() / 2, picture.height() / 2));
    }
    if (picture.isNull() || picture.size() == fitted) return picture;
    return ScaledOnce(picture, fitted);
}

const QString kNoMemory = QStringLiteral("no memory for the picture");

}  // namespace

ConvertedFrame YuyvToImage(const std::uint8_t* data, std::size_t size, int width, int height,
                           int bytesPerLine) {
    if (const char* refusal = YuyvRefusal(data, size, width, height, bytesPerLine)) {
        return {{}, QString::fromLatin1(refusal)};
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {{}, kNoMemory};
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
    if (!IsJpeg(data, size)) return {{}, QStringLiteral("the frame is not a JPEG picture")};
    QImage image;
    JpegError error{};
    const char* refusal = nullptr;
    if (!DecodeJpeg(data, size, width, height, QSize(), image, error, refusal)) {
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

QSize FittedSize(QSize size, QSize fit) {
    if (size.width() <= fit.width() && size.height() <= fit.height()) return size;
    return size.scaled(fit.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

int JpegScaleDenominator(QSize size, QSize fitted) {
    for (int denominator : {8, 4, 2}) {
        // libjpeg rounds a reduced side up.
        if ((size.width() + denominator - 1) / denominator >= fitted.width() &&
            (size.height() + denominator - 1) / denominator >= fitted.height()) {
            return denominator;
        }
    }
    return 1;
}

ConvertedFrame FrameConverter::Convert(const VideoFrame& frame, QSize fit) {
    const int width = frame.format.width;
    const int height = frame.format.height;
    if (width <= 0 || height <= 0) {
        return {{}, QStringLiteral("the picture's size is out of bounds")};
    }
    switch (frame.format.fourcc) {
        case kFourccYuyv: {
            if (const char* refusal =
                    YuyvRefusal(frame.data, frame.size, width, height, frame.bytesPerLine)) {
                return {{}, QString::fromLatin1(refusal)};
            }
            if (!MakeWritable(m_full, QSize(width, height))) return {{}, kNoMemory};
            // BT.601 studio range, as the reference loop.
            if (libyuv::YUY2ToARGB(frame.data, frame.bytesPerLine, m_full.bits(),
                                   static_cast<int>(m_full.bytesPerLine()), width, height) != 0) {
                return {{}, QStringLiteral("the frame does not convert")};
            }
            break;
        }
        case kFourccMjpeg: {
            if (!IsJpeg(frame.data, frame.size)) {
                return {{}, QStringLiteral("the frame is not a JPEG picture")};
            }
            JpegError error{};
            const char* refusal = nullptr;
            if (!DecodeJpeg(frame.data, frame.size, width, height, fit.expandedTo(QSize(1, 1)),
                            m_full, error, refusal)) {
                return {{}, QString::fromLatin1(refusal ? refusal : error.message)};
            }
            break;
        }
        default:
            return {{}, QStringLiteral("the picture's format cannot be shown")};
    }
    QImage picture = ScaledTo(m_full, FittedSize(QSize(width, height), fit));
    if (picture.isNull()) return {{}, kNoMemory};
    return {std::move(picture), {}};
}

QImage FrameConverter::Fit(const QImage& picture, QSize fit) {
    const QSize fitted = FittedSize(picture.size(), fit);
    if (picture.format() == QImage::Format_RGB32) return ScaledTo(picture, fitted);
    return ScaledTo(picture.convertToFormat(QImage::Format_RGB32), fitted);
}

}  // namespace kamvio
