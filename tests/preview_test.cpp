// The camera's picture: frames converted from YUYV and MJPEG, the preview's fast conversion
// held to that reference, the simulated camera's picture following its registers, the
// preview's thread keeping only the newest picture, the pane's states, and the window's
// Preview button.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "app/kamvio_dlg.h"
#include "model/control_tables.h"
#include "model/settings.h"
#include "panel/dlg_cam_control.h"
#include "preview/frame_convert.h"
#include "preview/frame_source.h"
#include "preview/preview_pane.h"
#include "preview/preview_worker.h"
#include "preview/simulated_picture.h"
#include "startup/startup.h"
#include "test_support.h"
#include "tests/jpeg_frames.h"
#include "tests/preview_support.h"

namespace kamvio::test {
namespace {

// --- YUYV -------------------------------------------------------------------------------

TEST(FrameConvertTest, YuyvColoursOfAKnownFrame) {
    struct Case {
        const char* name;
        std::uint8_t y, u, v;
        QRgb rgb;
    };
    // ITU-R BT.601 studio range, as UVC cameras send it.
    const Case cases[] = {
        {"black", 16, 128, 128, qRgb(0, 0, 0)},       {"white", 235, 128, 128, qRgb(255, 255, 255)},
        {"grey", 126, 128, 128, qRgb(128, 128, 128)}, {"red", 81, 90, 240, qRgb(255, 0, 0)},
        {"green", 145, 54, 34, qRgb(0, 255, 0)},      {"blue", 41, 240, 110, qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        // Two lines of 4 pixels with 4 bytes of padding at each line's end: the first pair
        // shows the colour, the second pair black and white (each pixel its own Y).
        constexpr int kStride = 12;
        std::vector<std::uint8_t> frame(kStride * 2, 0xEE);
        for (int line = 0; line < 2; ++line) {
            std::uint8_t* at = frame.data() + line * kStride;
            const std::uint8_t pixels[] = {c.y, c.u, c.y, c.v, 16, 128, 235, 128};
            std::copy(std::begin(pixels), std::end(pixels), at);
        }
        const ConvertedFrame converted = YuyvToImage(frame.data(), frame.size(), 4, 2, kStride);
        ASSERT_FALSE(converted.image.isNull()) << c.name << ": " << converted.error.toStdString();
        EXPECT_EQ(converted.image.size(), QSize(4, 2));
        for (int line = 0; line < 2; ++line) {
            EXPECT_TRUE(Near(converted.image.pixel(0, line), c.rgb, 2)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(1, line), c.rgb, 2)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(2, line), qRgb(0, 0, 0), 0)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(3, line), qRgb(255, 255, 255), 0)) << c.name;
        }
    }
}

TEST(FrameConvertTest, YuyvFramesThatDoNotHoldTheirPictureAreRefused) {
    const std::vector<std::uint8_t> bytes(64 * 2 * 48, 0x80);
    struct Case {
        const char* name;
        std::size_t size;
        int width, height, stride;
    };
    const Case cases[] = {
        {"one byte short", 64 * 2 * 48 - 1, 64, 48, 128},
        {"a stride shorter than a line", bytes.size(), 64, 48, 127},
        {"an odd width", bytes.size(), 63, 48, 128},
        {"no width", bytes.size(), 0, 48, 128},
        {"a negative height", bytes.size(), 64, -1, 128},
        {"wider than any camera", bytes.size(), 16384, 1, 32768},
    };
    for (const Case& c : cases) {
        const ConvertedFrame converted =
            YuyvToImage(bytes.data(), c.size, c.width, c.height, c.stride);
        EXPECT_TRUE(converted.image.isNull()) << c.name;
        EXPECT_FALSE(converted.error.isEmpty()) << c.name;
    }
    // The last line needs no padding after it.
    const std::vector<std::uint8_t> padded(130 * 47 + 128, 0x80);
    EXPECT_FALSE(YuyvToImage(padded.data(), padded.size(), 64, 48, 130).image.isNull());
}

// --- MJPEG ------------------------------------------------------------------------------

// The same JPEG without its Huffman tables (DHT segments), as many UVC cameras send MJPEG.
std::vector<std::uint8_t> WithoutHuffmanTables(const std::vector<std::uint8_t>& jpeg) {
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]) + 2;
        if (marker == 0xDA) break;  // the scan: copied whole below
        if (marker != 0xC4) out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + length);
        at += length;
    }
    out.insert(out.end(), jpeg.begin() + at, jpeg.end());
    return out;
}

QImage Quarters() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 30, 220), qRgb(30, 200, 30),
                                    qRgb(240, 240, 240)};
            image.setPixel(x, y, colours[(y >= 24) * 2 + (x >= 32)]);
        }
    }
    return image;
}

TEST(FrameConvertTest, MjpegFramesDecodeWithAndWithoutHuffmanTables) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    const std::vector<std::uint8_t> bare = WithoutHuffmanTables(jpeg);
    ASSERT_LT(bare.size(), jpeg.size()) << "the tables were taken out";
    for (const auto* frame : {&jpeg, &bare}) {
        const ConvertedFrame converted = MjpegToImage(frame->data(), frame->size(), 64, 48);
        ASSERT_FALSE(converted.image.isNull()) << converted.error.toStdString();
        EXPECT_EQ(converted.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(converted.image.size(), QSize(64, 48));
        EXPECT_TRUE(Near(converted.image.pixel(16, 12), qRgb(220, 30, 30), 12));
        EXPECT_TRUE(Near(converted.image.pixel(48, 12), qRgb(30, 30, 220), 12));
        EXPECT_TRUE(Near(converted.image.pixel(16, 36), qRgb(30, 200, 30), 12));
        EXPECT_TRUE(Near(converted.image.pixel(48, 36), qRgb(240, 240, 240), 12));
    }
}

TEST(FrameConvertTest, BrokenOrOversizedJpegsGiveNoPictureAndAReason) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    // The start-of-frame segment's height and width, to claim another size.
    std::vector<std::uint8_t> huge = jpeg;
    for (std::size_t at = 2; at + 9 < huge.size(); ++at) {
        if (huge[at] == 0xFF && huge[at + 1] == 0xC0) {
            huge[at + 5] = huge[at + 7] = 0xEA;  // 60000 x 60000
            huge[at + 6] = huge[at + 8] = 0x60;
            break;
        }
    }
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    const std::vector<std::uint8_t> onlyStart = {0xFF, 0xD8, 0xFF, 0xD9};
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        int width, height;
        const char* says;
    };
    const Case cases[] = {
        {"text", &text, 0, 0, "not a JPEG"},
        {"markers and nothing", &onlyStart, 0, 0, ""},
        {"a size larger than any camera", &huge, 0, 0, "out of bounds"},
        {"another size than the stream's", &jpeg, 640, 480, "not the size"},
    };
    for (const Case& c : cases) {
        const ConvertedFrame converted =
            MjpegToImage(c.bytes->data(), c.bytes->size(), c.width, c.height);
        EXPECT_TRUE(converted.image.isNull()) << c.name;
        EXPECT_TRUE(converted.error.contains(c.says))
            << c.name << ": " << converted.error.toStdString();
    }
    // A stream without a size takes no picture of any size (the fuzzer's find).
    VideoFrame noHeight{{kFourccMjpeg, 64, 0}, 0, jpeg.data(), jpeg.size(), 0};
    EXPECT_TRUE(ConvertFrame(noHeight).image.isNull());
    // Every cut of a frame (a frame broken off in the camera) gives a whole picture or none.
    for (std::size_t cut = 0; cut < jpeg.size(); cut += 7) {
        const ConvertedFrame converted = MjpegToImage(jpeg.data(), cut, 64, 48);
        if (!converted.image.isNull()) {
            EXPECT_EQ(converted.image.size(), QSize(64, 48)) << cut;
        }
    }
}

// --- The preview's conversion (libyuv, scaled JPEG decoding) against the reference ---------

// The largest difference of any channel of any pixel, and the mean over all channels.
struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference Compare(const QImage& a, const QImage& b) {
    Difference difference;
    long long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                difference.largest = std::max(difference.largest, std::abs(d));
                sum += std::abs(d);
            }
        }
    }
    difference.mean = static_cast<double>(sum) / (3.0 * a.width() * a.height());
    return difference;
}

// A YUYV frame of `width` x `height` in lines of `stride` bytes, its padding 0xEE. Each
// pixel pair's Y, U and V from `pixel(x, y, channel)`.
std::vector<std::uint8_t> YuyvFrame(int width, int height, int stride,
                                    const std::function<std::uint8_t(int, int, int)>& pixel) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride) * (height - 1) + width * 2,
                                    0xEE);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = frame.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; x += 2) {
            line[x * 2] = pixel(x, y, 0);
            line[x * 2 + 1] = pixel(x, y, 1);
            line[x * 2 + 2] = pixel(x + 1, y, 0);
            line[x * 2 + 3] = pixel(x, y, 2);
        }
    }
    return frame;
}

std::uint8_t Noise(int x, int y, int channel) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                      static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(channel) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<std::uint8_t>(h >> 15);
}

// Colour bars `barWidth` wide over a luma ramp, as a camera's test picture.
template <int barWidth>
std::uint8_t Bars(int x, int y, int channel) {
    static constexpr std::uint8_t kBars[6][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16},
                                                 {145, 54, 34},   {81, 90, 240},  {41, 240, 110}};
    if (y % (2 * barWidth) >= barWidth * 3 / 2) {
        return channel == 0 ? static_cast<std::uint8_t>(16 + (x * 7 / barWidth) % 220) : 128;
    }
    return kBars[(x / barWidth) % 6][channel];
}

TEST(FrameConverterTest, YuyvIsTheReferenceLoopsPictureWithinTwoPerChannel) {
    struct Case {
        const char* name;
        int width, height, stride;
        std::uint8_t (*pixel)(int, int, int);
    };
    const Case cases[] = {
        {"colour bars, lines without padding", 64, 48, 128, Bars<4>},
        {"every value, including those outside the studio range", 256, 64, 512, Noise},
        {"lines padded to 1024 bytes", 320, 6, 1024, Noise},
        {"an odd stride", 62, 10, 131, Noise},
        {"one pixel pair", 2, 1, 4, Noise},
        {"a tall narrow picture", 4, 300, 8, Bars<1>},
    };
    FrameConverter converter;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> frame = YuyvFrame(c.width, c.height, c.stride, c.pixel);
        const ConvertedFrame reference =
            YuyvToImage(frame.data(), frame.size(), c.width, c.height, c.stride);
        ASSERT_FALSE(reference.image.isNull()) << c.name;
        const VideoFrame video{
            {kFourccYuyv, c.width, c.height}, c.stride, frame.data(), frame.size(), 0};
        const ConvertedFrame fast = converter.Convert(video, QSize(8192, 8192));
        ASSERT_FALSE(fast.image.isNull()) << c.name << ": " << fast.error.toStdString();
        EXPECT_EQ(fast.image.format(), QImage::Format_RGB32) << c.name;
        ASSERT_EQ(fast.image.size(), reference.image.size()) << c.name;
        EXPECT_LE(Compare(fast.image, reference.image).largest, 2) << c.name;
        EXPECT_EQ(qAlpha(fast.image.pixel(c.width - 1, c.height - 1)), 255) << c.name;
    }
}

TEST(FrameConverterTest, PicturesAreScaledDownToThePaneKeepingTheirAspect) {
    struct Case {
        QSize picture, pane, shown;
        int jpegScale;  // how much smaller MJPEG of this size is decoded for that pane
    };
    const Case cases[] = {
        {{1920, 1080}, {640, 360}, {640, 360}, 2}, {{1920, 1080}, {480, 360}, {480, 270}, 4},
        {{640, 480}, {640, 480}, {640, 480}, 1},   {{640, 480}, {1000, 1000}, {640, 480}, 1},
        {{640, 480}, {320, 240}, {320, 240}, 2},   {{640, 480}, {160, 120}, {160, 120}, 4},
        {{640, 480}, {80, 60}, {80, 60}, 8},       {{640, 480}, {100, 100}, {100, 75}, 4},
        {{640, 480}, {319, 1000}, {319, 239}, 2},  {{1280, 720}, {20, 20}, {20, 11}, 8},
        {{8192, 2}, {640, 360}, {640, 1}, 8},      {{642, 482}, {81, 61}, {81, 61}, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedSize(c.picture, c.pane), c.shown)
            << c.picture.width() << "x" << c.picture.height() << " in " << c.pane.width() << "x"
            << c.pane.height();
        EXPECT_EQ(JpegScaleDenominator(c.picture, c.shown), c.jpegScale)
            << c.picture.width() << "x" << c.picture.height() << " for " << c.shown.width() << "x"
            << c.shown.height();
    }
    // A YUYV frame scaled by libyuv looks as the reference picture scaled by Qt.
    FrameConverter converter;
    const std::vector<std::uint8_t> frame = YuyvFrame(640, 480, 1280, Bars<40>);
    const ConvertedFrame reference = YuyvToImage(frame.data(), frame.size(), 640, 480, 1280);
    for (const QSize pane : {QSize(320, 240), QSize(480, 270), QSize(101, 100)}) {
        const VideoFrame video{{kFourccYuyv, 640, 480}, 1280, frame.data(), frame.size(), 0};
        const ConvertedFrame fast = converter.Convert(video, pane);
        const QSize shown = FittedSize({640, 480}, pane);
        ASSERT_EQ(fast.image.size(), shown) << pane.width() << "x" << pane.height();
        const QImage scaled =
            reference.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Difference difference = Compare(fast.image, scaled);
        EXPECT_LT(difference.mean, 5.0) << pane.width() << "x" << pane.height();
    }
}

// A picture with detail at every scale: soft gradients, hard edges and fine lines.
QImage Detailed(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool square = (x / 40 + y / 40) % 2 == 0;
            const int line = (x % 16 == 0 || y % 24 == 0) ? 80 : 0;
            image.setPixel(x, y,
                           qRgb(std::min(x * 255 / width + line, 255), square ? 200 : 40,
                                (y * 255 / height) ^ (square ? 0 : 0x60)));
        }
    }
    return image;
}

TEST(FrameConverterTest, MjpegAtEachScaleIsTheFullDecodeScaledDown) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Detailed(640, 480), 90);
    const ConvertedFrame full = MjpegToImage(jpeg.data(), jpeg.size(), 640, 480);
    ASSERT_FALSE(full.image.isNull()) << full.error.toStdString();
    const VideoFrame video{{kFourccMjpeg, 640, 480}, 0, jpeg.data(), jpeg.size(), 0};
    struct Case {
        QSize pane;
        int scale;
    };
    const Case cases[] = {{{640, 480}, 1}, {{500, 400}, 1}, {{320, 240}, 2}, {{200, 150}, 2},
                          {{160, 120}, 4}, {{100, 100}, 4}, {{80, 60}, 8},   {{33, 25}, 8}};
    FrameConverter converter;
    for (const Case& c : cases) {
        const QSize shown = FittedSize({640, 480}, c.pane);
        ASSERT_EQ(JpegScaleDenominator({640, 480}, shown), c.scale) << c.pane.width();
        const ConvertedFrame fast = converter.Convert(video, c.pane);
        ASSERT_FALSE(fast.image.isNull()) << c.pane.width() << ": " << fast.error.toStdString();
        ASSERT_EQ(fast.image.size(), shown) << c.pane.width();
        const QImage scaled =
            full.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Difference difference = Compare(fast.image, scaled);
        if (c.scale == 1 && shown == QSize(640, 480)) {
            EXPECT_EQ(difference.largest, 0) << "decoded as the reference, nothing scaled";
        }
        EXPECT_LT(difference.mean, 8.0) << c.pane.width() << "x" << c.pane.height();
    }
}

TEST(FrameConverterTest, RefusesTheFramesTheReferenceRefusesForTheSameReasons) {
    const std::vector<std::uint8_t> grey(64 * 2 * 48, 0x80);
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    const std::vector<std::uint8_t> onlyStart = {0xFF, 0xD8, 0xFF, 0xD9};
    const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    struct Case {
        const char* name;
        VideoFrame frame;
    };
    std::vector<Case> cases = {
        {"YUYV one byte short", {{kFourccYuyv, 64, 48}, 128, grey.data(), grey.size() - 1, 0}},
        {"YUYV a stride shorter than a line",
         {{kFourccYuyv, 64, 48}, 127, grey.data(), grey.size(), 0}},
        {"YUYV an odd width", {{kFourccYuyv, 63, 48}, 128, grey.data(), grey.size(), 0}},
        {"YUYV no data", {{kFourccYuyv, 64, 48}, 128, nullptr, grey.size(), 0}},
        {"YUYV no height", {{kFourccYuyv, 64, 0}, 128, grey.data(), grey.size(), 0}},
        {"YUYV wider than any camera",
         {{kFourccYuyv, 16384, 1}, 32768, grey.data(), grey.size(), 0}},
        {"MJPEG text", {{kFourccMjpeg, 64, 48}, 0, text.data(), text.size(), 0}},
        {"MJPEG markers and nothing",
         {{kFourccMjpeg, 64, 48}, 0, onlyStart.data(), onlyStart.size(), 0}},
        {"MJPEG another size than the stream's",
         {{kFourccMjpeg, 640, 480}, 0, jpeg.data(), jpeg.size(), 0}},
        {"another format", {{0x59565955, 64, 48}, 128, grey.data(), grey.size(), 0}},
    };
    FrameConverter converter;
    for (const Case& c : cases) {
        const ConvertedFrame reference = ConvertFrame(c.frame);
        const ConvertedFrame fast = converter.Convert(c.frame, QSize(32, 24));
        EXPECT_TRUE(reference.image.isNull()) << c.name;
        EXPECT_TRUE(fast.image.isNull()) << c.name;
        EXPECT_EQ(fast.error.toStdString(), reference.error.toStdString()) << c.name;
        EXPECT_FALSE(fast.error.isEmpty()) << c.name;
    }
    // A frame broken off in the camera gives a picture (of the pane's size) where the
    // reference gives one, at every scale.
    for (const QSize pane : {QSize(64, 48), QSize(32, 24), QSize(8, 6)}) {
        for (std::size_t cut = 0; cut < jpeg.size(); cut += 7) {
            const VideoFrame frame{{kFourccMjpeg, 64, 48}, 0, jpeg.data(), cut, 0};
            const ConvertedFrame reference = ConvertFrame(frame);
            const ConvertedFrame fast = converter.Convert(frame, pane);
            EXPECT_EQ(fast.image.isNull(), reference.image.isNull()) << cut;
            if (!fast.image.isNull()) {
                EXPECT_EQ(fast.image.size(), pane) << cut;
            }
        }
    }
}

TEST(FrameConverterTest, APictureHandedOutIsNeverWrittenByTheNextFrame) {
    // Pictures of the stream's own size leave the converter without a copy; the window may
    // still hold one when the next frame comes.
    const auto colour = [](std::uint8_t y) {
        return [y](int, int, int channel) { return channel == 0 ? y : std::uint8_t{128}; };
    };
    const std::vector<std::uint8_t> dark = YuyvFrame(64, 48, 128, colour(16));
    const std::vector<std::uint8_t> light = YuyvFrame(64, 48, 128, colour(235));
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    FrameConverter converter;
    const QSize pane(64, 48);
    const QImage first =
        converter.Convert({{kFourccYuyv, 64, 48}, 128, dark.data(), dark.size(), 0}, pane).image;
    const QImage second =
        converter.Convert({{kFourccYuyv, 64, 48}, 128, light.data(), light.size(), 0}, pane).image;
    const QImage third =
        converter.Convert({{kFourccMjpeg, 64, 48}, 0, jpeg.data(), jpeg.size(), 0}, pane).image;
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    ASSERT_FALSE(third.isNull());
    EXPECT_TRUE(Near(first.pixel(10, 10), qRgb(0, 0, 0), 0));
    EXPECT_TRUE(Near(second.pixel(10, 10), qRgb(255, 255, 255), 0));
    EXPECT_TRUE(Near(third.pixel(16, 12), qRgb(220, 30, 30), 12));
    // The simulated camera's pictures: scaled to the pane, or the same picture when it fits.
    const QImage drawn = Quarters();
    EXPECT_EQ(converter.Fit(drawn, QSize(100, 100)).cacheKey(), drawn.cacheKey());
    const QImage half = converter.Fit(drawn, QSize(32, 32));
    ASSERT_EQ(half.size(), QSize(32, 24));
    EXPECT_TRUE(Near(half.pixel(8, 6), qRgb(220, 30, 30), 2));
    EXPECT_TRUE(Near(half.pixel(24, 18), qRgb(240, 240, 240), 2));
}

// --- The simulated camera's picture -----------------------------------------------------

class SimulatedPictureTest : public ::testing::Test {
protected:
    // The picture of a simulated camera in its start state, changed by `settings`.
    QImage Picture(const std::vector<std::pair<const char*, const char*>>& settings) {
        SimulatedBus bus{ControlTableStartRegisters()};
        const int k = bus.Plug(kVendor, kProduct);
        CameraRegisters registers = bus.Registers(k);
        for (const auto& [name, value] : settings) {
            const SettingResult result = LookUpSetting(name, value);
            registers[result.value->regAddr] = result.value->bytes[0];
        }
        return SimulatedPicture(registers, 70, 60, 0);
    }
    static QRgb TopLeft(const QImage& p) { return p.pixel(0, 0); }
    static QRgb BottomLeft(const QImage& p) { return p.pixel(0, p.height() - 1); }
    static QRgb BottomRight(const QImage& p) { return p.pixel(p.width() - 1, p.height() - 1); }
    static int RampMiddle(const QImage& p) {
        return qGreen(p.pixel(p.width() / 2, p.height() - 1));
    }
};

TEST_F(SimulatedPictureTest, EverySettingShowsOnThePicture) {
    const QImage start = Picture({});
    // As drawn: a white bar at the top left, the grey ramp from black to white at the bottom.
    EXPECT_TRUE(Near(TopLeft(start), qRgb(235, 235, 235), 0));
    EXPECT_TRUE(Near(BottomLeft(start), qRgb(0, 0, 0), 0));
    EXPECT_TRUE(Near(BottomRight(start), qRgb(255, 255, 255), 0));
    EXPECT_NEAR(RampMiddle(start), 127, 2);

    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        std::function<bool(const QImage&)> shows;
    };
    const Case cases[] = {
        {"negative",
         {{"negative", "on"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(20, 20, 20), 0); }},
        {"flip: the ramp on top",
         {{"flip", "on"}},
         [](const QImage& p) {
             return Near(TopLeft(p), qRgb(0, 0, 0), 0) &&
                    Near(BottomLeft(p), qRgb(235, 235, 235), 0);
         }},
        {"mirror: the blue bar at the left",
         {{"mirror", "on"}},
         [](const QImage& p) {
             return Near(TopLeft(p), qRgb(16, 16, 235), 0) &&
                    Near(BottomLeft(p), qRgb(255, 255, 255), 0);
         }},
        {"no red gain",
         {{"red", "0"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(0, 235, 235), 0); }},
        {"no blue gain",
         {{"blue", "0"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(235, 235, 0), 0); }},
        {"black and white: the yellow bar grey",
         {{"day-night", "bw"}},
         [](const QImage& p) {
             const QRgb yellow = p.pixel(p.width() * 3 / 14, 0);
             return qRed(yellow) == qGreen(yellow) && qGreen(yellow) == qBlue(yellow);
         }},
        {"no saturation: grey too",
         {{"saturation", "0"}},
         [](const QImage& p) {
             const QRgb red = p.pixel(p.width() * 11 / 14, 0);
             return qRed(red) == qBlue(red);
         }},
        {"no contrast: everything mid grey",
         {{"contrast", "0"}},
         [](const QImage& p) {
             return Near(TopLeft(p), qRgb(128, 128, 128), 0) &&
                    Near(BottomRight(p), qRgb(128, 128, 128), 0);
         }},
        {"exposure compensation lifts black",
         {{"exp-comp", "20"}},
         [](const QImage& p) { return Near(BottomLeft(p), qRgb(80, 80, 80), 0); }},
        {"gain lifts black",
         {{"gain", "10"}},
         [](const QImage& p) { return Near(BottomLeft(p), qRgb(40, 40, 40), 0); }},
        {"black level lifts black",
         {{"black-level", "33"}},
         [](const QImage& p) { return Near(BottomLeft(p), qRgb(64, 64, 64), 0); }},
        {"black level below 0 keeps black black",
         {{"black-level", "-32"}},
         [](const QImage& p) {
             return Near(BottomLeft(p), qRgb(0, 0, 0), 0) && RampMiddle(p) < 80;
         }},
        {"low gamma brightens the ramp",
         {{"gamma", "0"}},
         [](const QImage& p) { return RampMiddle(p) > 160; }},
        {"high gamma darkens it",
         {{"gamma", "10"}},
         [](const QImage& p) { return RampMiddle(p) < 80; }},
    };
    for (const Case& c : cases) {
        const QImage picture = Picture(c.settings);
        EXPECT_TRUE(c.shows(picture)) << c.name;
        EXPECT_NE(picture, start) << c.name;
    }
}

// --- The preview's thread and pane --------------------------------------------------------

int NumberOf(const QImage& picture) {
    return qRed(picture.pixel(0, 0)) | qGreen(picture.pixel(0, 0)) << 8;
}

TEST(PreviewWorkerTest, PicturesTheWindowDoesNotTakeAreDroppedWithOneNoticeQueued) {
    auto camera = std::make_shared<FakeCamera>();
    camera->frameTime = std::chrono::milliseconds(1);
    std::atomic<int> notices{0};
    PreviewWorker worker(
        [camera](const std::string&) { return std::make_unique<FakeSource>(camera); },
        [&] { ++notices; });
    worker.Show("camera");
    ASSERT_TRUE(WaitUntil([&] { return camera->made >= 100; }));
    EXPECT_EQ(notices, 1) << "one notice, however many reports and pictures came";
    const int madeBefore = camera->made;
    const PreviewNews news = worker.TakeNews();
    std::vector<PreviewState> states;
    for (const PreviewReport& report : news.reports) states.push_back(report.state);
    EXPECT_EQ(states, (std::vector<PreviewState>{PreviewState::Starting, PreviewState::Streaming}));
    ASSERT_FALSE(news.picture.isNull());
    EXPECT_GE(NumberOf(news.picture), madeBefore - 1) << "the newest picture wins";
    EXPECT_GE(worker.PicturesDropped(), static_cast<std::uint64_t>(madeBefore - 2));
    const QImage again = worker.TakeNews().picture;
    EXPECT_TRUE(again.isNull() || NumberOf(again) > NumberOf(news.picture))
        << "a picture is taken once";
    ASSERT_TRUE(WaitUntil([&] { return notices >= 2; })) << "taken: the next picture is told";
    worker.Hide();
    ASSERT_TRUE(WaitUntil([&] { return camera->alive == 0; })) << "hidden: the camera is let go";
}

TEST(PreviewWorkerTest, PicturesAreMadeAtThePanesSizeOnThePreviewsThread) {
    auto bus = std::make_shared<SimulatedBus>(ControlTableStartRegisters());
    const int k = bus->Plug(kVendor, kProduct);
    PreviewWorker worker(SimulatedSourceFactory(bus), {});
    struct Case {
        QSize pane, picture;
    };
    // The simulated camera streams 640x480 to begin with.
    const Case cases[] = {
        {{320, 300}, {320, 240}}, {{1000, 90}, {120, 90}}, {{800, 600}, {640, 480}}};
    worker.Show(bus->PathOf(k));
    for (const Case& c : cases) {
        worker.SetPictureSize(c.pane);
        QImage last;
        ASSERT_TRUE(WaitUntil([&] {
            const QImage picture = worker.TakeNews().picture;
            if (!picture.isNull()) last = picture;
            return last.size() == c.picture;
        })) << c.pane.width()
            << "x" << c.pane.height() << ": the last picture was " << last.width() << "x"
            << last.height();
    }
    worker.Hide();
}

TEST(PreviewWorkerTest, TheStartingFormatIsTheOneWantedOrNear640x480) {
    const std::vector<VideoFormat> offered = {{kFourccMjpeg, 1920, 1080}, {kFourccYuyv, 1280, 720},
                                              {kFourccYuyv, 800, 600},    {kFourccYuyv, 640, 480},
                                              {kFourccMjpeg, 640, 480},   {kFourccYuyv, 320, 240}};
    EXPECT_EQ(ChooseFormat(offered, {}), (VideoFormat{kFourccYuyv, 640, 480}));
    EXPECT_EQ(ChooseFormat(offered, {kFourccYuyv, 1280, 720}),
              (VideoFormat{kFourccYuyv, 1280, 720}));
    EXPECT_EQ(ChooseFormat(offered, {kFourccYuyv, 1024, 768}), (VideoFormat{kFourccYuyv, 640, 480}))
        << "a size this camera does not offer";
    EXPECT_EQ(ChooseFormat({{kFourccYuyv, 1920, 1080}, {kFourccYuyv, 1280, 720}}, {}),
              (VideoFormat{kFourccYuyv, 1280, 720}));
    EXPECT_EQ(ChooseFormat({}, {}), VideoFormat{});
}

// A camera that lists rates: offered fastest first at each size and format, as the reader
// lists them.
TEST(PreviewWorkerTest, AKeptChoiceWithItsRateIsTakenWhereOfferedElseTheFallback) {
    constexpr FrameInterval k30{1, 30}, k15{1, 15}, k5{1, 5};
    const std::vector<VideoFormat> offered = {
        {kFourccYuyv, 1280, 720, k15}, {kFourccYuyv, 1280, 720, k5}, {kFourccMjpeg, 1280, 720, k30},
        {kFourccYuyv, 640, 480, k30},  {kFourccYuyv, 640, 480, k15}, {kFourccYuyv, 320, 240, k30}};
    struct Case {
        const char* name;
        VideoFormat wanted, chosen;
    };
    const Case cases[] = {
        {"kept and offered", {kFourccYuyv, 1280, 720, k5}, {kFourccYuyv, 1280, 720, k5}},
        {"kept, another format at that size",
         {kFourccMjpeg, 1280, 720, k30},
         {kFourccMjpeg, 1280, 720, k30}},
        {"kept, the slower rate at 640x480",
         {kFourccYuyv, 640, 480, k15},
         {kFourccYuyv, 640, 480, k15}},
        {"a rate no longer offered at that size",
         {kFourccYuyv, 1280, 720, k30},
         {kFourccYuyv, 640, 480, k30}},
        {"a size no longer offered", {kFourccYuyv, 800, 600, k30}, {kFourccYuyv, 640, 480, k30}},
        {"a format no longer offered", {kFourccMjpeg, 320, 240, k30}, {kFourccYuyv, 640, 480, k30}},
        {"no rate kept: the fastest at that size",
         {kFourccYuyv, 1280, 720},
         {kFourccYuyv, 1280, 720, k15}},
        {"nothing kept", {}, {kFourccYuyv, 640, 480, k30}},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseFormat(offered, c.wanted), c.chosen) << c.name;
    // A camera that lists no rates: what it offers is taken without one.
    EXPECT_EQ(ChooseFormat({{kFourccYuyv, 640, 480}}, {kFourccYuyv, 640, 480, k30}),
              (VideoFormat{kFourccYuyv, 640, 480}));
}

TEST(PreviewWorkerTest, FrameIntervalsCompareInLowestTermsAndNameTheirRate) {
    struct Case {
        std::uint32_t numerator, denominator;
        FrameInterval interval;
        double rate;
    };
    const Case cases[] = {
        {1, 30, {1, 30}, 30.0}, {2, 60, {1, 30}, 30.0}, {1001, 30000, {1001, 30000}, 29.97},
        {2, 25, {2, 25}, 12.5}, {10, 5, {2, 1}, 0.5},   {0, 30, {}, 0.0},
        {30, 0, {}, 0.0},       {0, 0, {}, 0.0},
    };
    for (const Case& c : cases) {
        const FrameInterval interval = Interval(c.numerator, c.denominator);
        EXPECT_EQ(interval, c.interval) << c.numerator << "/" << c.denominator;
        EXPECT_NEAR(FramesPerSecond(interval), c.rate, 0.005)
            << c.numerator << "/" << c.denominator;
    }
}

// A camera that names a range of intervals is offered the common rates within it.
TEST(PreviewWorkerTest, ARangeOfIntervalsOffersTheCommonRatesWithinIt) {
    struct Case {
        const char* name;
        FrameInterval shortest, longest;
        std::vector<std::uint32_t> rates;
    };
    const Case cases[] = {
        {"30 down to 5 a second", {1, 30}, {1, 5}, {30, 25, 15, 10, 5}},
        {"120 down to 1 a second", {1, 120}, {1, 1}, {60, 30, 25, 15, 10, 5}},
        {"exactly 25", {1, 25}, {1, 25}, {25}},
        {"29.97 down to 7.5: its ends are no common rate", {1001, 30000}, {2, 15}, {25, 15, 10}},
        {"faster than any common rate", {1, 240}, {1, 90}, {}},
        {"a range turned round", {1, 5}, {1, 30}, {}},
        {"no range", {}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> rates;
        for (const FrameInterval interval : CommonIntervalsWithin(c.shortest, c.longest)) {
            EXPECT_EQ(interval.numerator, 1u) << c.name;
            rates.push_back(interval.denominator);
        }
        EXPECT_EQ(rates, c.rates) << c.name;
    }
}

// The rate under the picture comes from the times frames arrive, over about a second.
TEST(PreviewWorkerTest, TheMeasuredRateIsTheArrivalsOfTheLastSecond) {
    using Clock = RateMeter::Clock;
    using std::chrono::milliseconds;
    const Clock::time_point start{};
    struct Case {
        const char* name;
        std::vector<int> arrivals;  // ms from the start
        int now;                    // ms from the start
        double rate;
    };
    const auto every = [](int ms, int count, int from = 0) {
        std::vector<int> at;
        for (int i = 0; i < count; ++i) at.push_back(from + i * ms);
        return at;
    };
    std::vector<int> slowedDown = every(33, 60);  // 30 a second for two seconds, then 10
    for (int at : every(100, 15, 60 * 33)) slowedDown.push_back(at);
    const Case cases[] = {
        {"none", {}, 0, 0.0},
        {"one", {0}, 10, 0.0},
        {"15 a second for three seconds", every(66, 45), 45 * 66, 15.15},
        {"30 a second", every(33, 100), 3300, 30.3},
        {"one a second", every(1000, 4), 3000, 1.0},
        {"one every two seconds", every(2000, 3), 4000, 0.5},
        {"slowed down to 10 a second: only the last second counts", slowedDown, 3400, 10.0},
        {"none for more than two seconds", every(33, 30), 3500, 0.0},
    };
    for (const Case& c : cases) {
        RateMeter meter;
        for (int at : c.arrivals) meter.Add(start + milliseconds(at));
        EXPECT_NEAR(meter.PerSecond(start + milliseconds(c.now)), c.rate, 0.2) << c.name;
    }
    // A camera at 30 a second whose every other frame the driver dropped, the preview's thread
    // being slower: the camera's rate, not the thread's.
    RateMeter halfTaken;
    for (int at : every(66, 45)) halfTaken.Add(start + milliseconds(at), 2);
    EXPECT_NEAR(halfTaken.PerSecond(start + milliseconds(45 * 66)), 30.3, 0.3);
}

// The frames between two pictures, by the driver's numbers.
TEST(PreviewWorkerTest, FramesBetweenPicturesFollowTheDriversCount) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> previous;
        std::uint32_t sequence;
        std::uint32_t frames;
    };
    const Case cases[] = {
        {"the stream's first", std::nullopt, 7, 1},   {"the next one", 7, 8, 1},
        {"two dropped before it", 7, 10, 3},          {"over the count's end", 0xFFFFFFFEu, 1, 3},
        {"the same number again", 8, 8, 1},           {"a count that goes back", 8, 2, 1},
        {"a leap no camera makes", 8, 8 + 100000, 1}, {"two seconds at 240 a second", 0, 480, 480},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FramesBetween(c.previous, c.sequence), c.frames) << c.name;
    }
}

TEST(PreviewWorkerTest, TheSimulatedCameraDeliversTheRateChosen) {
    auto bus = std::make_shared<SimulatedBus>(ControlTableStartRegisters());
    const int k = bus->Plug(kVendor, kProduct);
    PreviewWorker worker(SimulatedSourceFactory(bus), {});
    worker.SetPictureSize({160, 120});
    const VideoFormat slow{kFourccYuyv, 320, 240, {1, 15}};
    worker.Show(bus->PathOf(k), slow);
    PreviewReport streaming;
    ASSERT_TRUE(WaitUntil([&] {
        for (const PreviewReport& report : worker.TakeNews().reports) streaming = report;
        return streaming.state == PreviewState::Streaming;
    }));
    EXPECT_EQ(streaming.current, slow);
    const auto offered = streaming.formats;
    EXPECT_NE(std::find(offered.begin(), offered.end(), slow), offered.end());
    EXPECT_NE(
        std::find(offered.begin(), offered.end(), VideoFormat{kFourccYuyv, 320, 240, {1, 30}}),
        offered.end());
    // Counted over pictures, not over a time: some 25 of them span more than a second.
    const std::uint64_t from = worker.PicturesMade();
    ASSERT_TRUE(WaitUntil([&] { return worker.PicturesMade() >= from + 25; }));
    const double rate = worker.MeasuredRate();
    EXPECT_GT(rate, 11.0);
    EXPECT_LT(rate, 19.0);
    worker.Hide();
}

class PreviewPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        pane = std::make_unique<PreviewPane>(
            [this](const std::string& name) -> std::unique_ptr<FrameSource> {
                auto it = cameras.find(name);
                if (it == cameras.end()) return nullptr;
                return std::make_unique<FakeSource>(it->second);
            });
        pane->resize(400, 360);
    }
    void TearDown() override {
        pane.reset();
        ProcessEvents();
    }
    std::shared_ptr<FakeCamera> Camera(const std::string& name) {
        auto camera = std::make_shared<FakeCamera>();
        cameras[name] = camera;
        return camera;
    }
    bool WaitForState(PreviewState state) {
        return WaitUntil([&] { return pane->State() == state; });
    }
    bool WaitForPictures(int n) {
        const std::uint64_t from = pane->PicturesShown();
        return WaitUntil([&] { return pane->PicturesShown() >= from + n; });
    }

    std::map<std::string, std::shared_ptr<FakeCamera>> cameras;
    std::unique_ptr<PreviewPane> pane;
};

TEST_F(PreviewPaneTest, ShowsPicturesWithTheirSizeAndRateAndLetsTheCameraGoWhenHidden) {
    auto camera = Camera("a");
    camera->formats = {{kFourccYuyv, 1280, 720, {1, 30}},
                       {kFourccYuyv, 640, 480, {1, 30}},
                       {kFourccYuyv, 640, 480, {1, 15}}};
    pane->SetCamera("a");
    EXPECT_EQ(camera->opens, 0) << "nothing is opened while the pane is hidden";
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    ASSERT_TRUE(WaitForPictures(5));
    EXPECT_EQ(pane->Message(), "");
    EXPECT_FALSE(pane->RetryButton()->isVisible());
    EXPECT_EQ(camera->started, (VideoFormat{kFourccYuyv, 640, 480, {1, 30}}));
    EXPECT_EQ(pane->Picture().size(), QSize(64, 48));
    // What the camera delivers, with the rate measured as pictures arrive.
    ASSERT_TRUE(WaitUntil([&] { return pane->Caption().endsWith(" fps"); }))
        << pane->Caption().toStdString();
    EXPECT_TRUE(
        pane->Caption().startsWith("/dev/video9  \u00b7  Camera delivers 640\u00d7480 YUYV at "))
        << pane->Caption().toStdString();
    EXPECT_FALSE(pane->Caption().contains(" 0.0 fps")) << pane->Caption().toStdString();

    // Each size with its format and rate; another one from the list restarts the stream in it
    // and is told as the user's choice.
    QStringList entries;
    for (int i = 0; i < pane->SizeList()->count(); ++i) entries << pane->SizeList()->itemText(i);
    EXPECT_EQ(entries, (QStringList{"1280\u00d7720 YUYV 30 fps", "640\u00d7480 YUYV 30 fps",
                                    "640\u00d7480 YUYV 15 fps"}));
    EXPECT_EQ(pane->SizeList()->currentIndex(), 1);
    QSignalSpy chosen(pane.get(), &PreviewPane::FormatChosen);
    const VideoFormat slower{kFourccYuyv, 640, 480, {1, 15}};
    pane->SizeList()->setCurrentIndex(2);
    emit pane->SizeList()->activated(2);
    ASSERT_TRUE(WaitUntil([&] { return pane->Format() == slower; }));
    EXPECT_EQ(camera->started, slower);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().value<VideoFormat>(), slower);
    EXPECT_EQ(pane->SizeList()->currentIndex(), 2);
    pane->SizeList()->setCurrentIndex(0);
    emit pane->SizeList()->activated(0);
    ASSERT_TRUE(WaitUntil([&] { return pane->Format().width == 1280; }));
    EXPECT_TRUE(pane->Caption().contains("1280\u00d7720")) << pane->Caption().toStdString();

    pane->hide();
    EXPECT_EQ(pane->State(), PreviewState::Off);
    ASSERT_TRUE(WaitUntil([&] { return camera->alive == 0; }));
}

// The list's text for each kind of entry: a rate as the camera gives it, none where the
// driver chooses.
TEST(PreviewPaneTextTest, EachEntryNamesItsSizeFormatAndRate) {
    struct Case {
        VideoFormat format;
        const char* english;
    };
    const Case cases[] = {
        {{kFourccMjpeg, 1280, 720, {1, 30}}, "1280\u00d7720 MJPEG 30 fps"},
        {{kFourccYuyv, 640, 480, {1, 15}}, "640\u00d7480 YUYV 15 fps"},
        {{kFourccYuyv, 1920, 1080, {1001, 30000}}, "1920\u00d71080 YUYV 29.97 fps"},
        {{kFourccYuyv, 320, 240, {2, 15}}, "320\u00d7240 YUYV 7.5 fps"},
        {{kFourccMjpeg, 160, 120}, "160\u00d7120 MJPEG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatChoiceText(c.format).toStdString(), c.english);
    }
}

TEST_F(PreviewPaneTest, SaysWhyThereIsNoPictureAndRetries) {
    struct Case {
        const char* name;
        std::function<void(FakeCamera&)> make;
        PreviewState state;
        const char* says;
        bool retry;
    };
    const Case cases[] = {
        {"busy", [](FakeCamera& c) { c.openError = EBUSY; }, PreviewState::Busy,
         "Another program is showing this camera's picture", true},
        {"refused",
         [](FakeCamera& c) {
             c.openError = EACCES;
             c.openReason = "open: Permission denied";
         },
         PreviewState::Failed, "The picture cannot be shown: open: Permission denied", true},
        {"unplugged while streaming", [](FakeCamera& c) { c.failAfter = 3; }, PreviewState::Gone,
         "The camera went away", true},
    };
    for (const Case& c : cases) {
        SetUp();
        auto camera = Camera("a");
        c.make(*camera);
        pane->SetCamera("a");
        pane->show();
        ASSERT_TRUE(WaitForState(c.state)) << c.name;
        EXPECT_TRUE(pane->Message().startsWith(c.says))
            << c.name << ": " << pane->Message().toStdString();
        EXPECT_EQ(pane->RetryButton()->isVisible(), c.retry) << c.name;
        EXPECT_TRUE(pane->Picture().isNull()) << c.name;
        EXPECT_EQ(pane->Caption(), "") << c.name;
        // Retry once the camera is free again: the picture comes.
        {
            std::lock_guard lock(camera->mutex);
            camera->openError = 0;
            camera->failAfter = -1;
        }
        QTest::mouseClick(pane->RetryButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitForState(PreviewState::Streaming)) << c.name;
        ASSERT_TRUE(WaitForPictures(1)) << c.name;
        EXPECT_FALSE(pane->RetryButton()->isVisible()) << c.name;
        TearDown();
    }
}

// A kept choice that the camera no longer streams (another camera now takes the bus's
// bandwidth) is no dead end: the list stays open on it, and another entry streams.
TEST_F(PreviewPaneTest, AChoiceThatCannotStartLeavesTheListOpenForAnother) {
    auto camera = Camera("a");
    const VideoFormat large{kFourccYuyv, 1280, 720, {1, 30}};
    const VideoFormat small{kFourccYuyv, 640, 480, {1, 30}};
    camera->formats = {large, small};
    camera->refused = large;
    pane->SetCamera("a", large);
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Failed));
    EXPECT_TRUE(pane->Message().contains("No space left on device"))
        << pane->Message().toStdString();
    EXPECT_TRUE(pane->SizeList()->isEnabled());
    EXPECT_EQ(pane->SizeList()->currentIndex(), 0) << "the list shows the choice that failed";
    EXPECT_FALSE(pane->SaveButton()->isEnabled());

    emit pane->SizeList()->activated(1);
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    EXPECT_EQ(camera->started, small);
    ASSERT_TRUE(WaitForPictures(1));
}

// A driver that takes a rate near the one asked for (14 a second for 15): the list shows the
// nearest entry of that size and format, not its fastest.
TEST_F(PreviewPaneTest, TheListShowsTheNearestRateToTheOneTheDriverTook) {
    auto camera = Camera("a");
    camera->formats = {{kFourccYuyv, 640, 480, {1, 30}},
                       {kFourccYuyv, 640, 480, {1, 15}},
                       {kFourccYuyv, 640, 480, {1, 5}}};
    camera->takes = {1, 14};
    pane->SetCamera("a", {kFourccYuyv, 640, 480, {1, 15}});
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    EXPECT_EQ(pane->SizeList()->currentIndex(), 1);
}

TEST_F(PreviewPaneTest, NoCameraAndACameraWithoutVideoSaySo) {
    pane->show();
    ASSERT_TRUE(WaitForState(PreviewState::NoCamera));
    EXPECT_EQ(pane->Message(), "No camera is selected.");
    pane->SetCamera("no video here");
    ASSERT_TRUE(WaitForState(PreviewState::NoVideo));
    EXPECT_TRUE(pane->Message().contains("no video device")) << pane->Message().toStdString();
    EXPECT_FALSE(pane->RetryButton()->isVisible());
}

// What the pane shows is the selected camera's: a slow camera chosen before it cannot put its
// failure or its pictures in place of the one chosen after it.
TEST_F(PreviewPaneTest, AnEarlierCamerasLateAnswerIsNotShown) {
    auto slow = Camera("slow");
    slow->openTime = std::chrono::milliseconds(300);
    slow->openError = EBUSY;
    auto quick = Camera("quick");
    pane->SetCamera("slow");
    pane->show();
    ASSERT_TRUE(WaitUntil([&] { return slow->opens == 1; }));
    std::vector<PreviewState> states;
    QObject::connect(pane.get(), &PreviewPane::StateChanged,
                     [&](PreviewState s) { states.push_back(s); });
    pane->SetCamera("quick");
    ASSERT_TRUE(WaitForState(PreviewState::Streaming));
    QTest::qWait(400);
    EXPECT_EQ(pane->State(), PreviewState::Streaming);
    EXPECT_EQ(states, (std::vector<PreviewState>{PreviewState::Starting, PreviewState::Streaming}))
        << "the slow camera's refusal never showed";
    ASSERT_TRUE(WaitForPictures(3));
    EXPECT_GT(quick->made, 0);
}

// --- In the window --------------------------------------------------------------------------

class PreviewWindowTest : public AppTest {};

TEST_F(PreviewWindowTest, ThePreviewButtonShowsThePaneGrowsTheWindowAndIsRemembered) {
    bus->Plug(kVendor, kProduct);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_FALSE(dlg->PreviewButton()->isChecked()) << "off at first";
    EXPECT_FALSE(dlg->Preview()->isVisible());
    const int narrow = dlg->width();
    QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg->Preview()->isVisible());
    EXPECT_GT(dlg->width(), narrow + 200);
    ASSERT_TRUE(WaitUntil([&] { return dlg->Preview()->PicturesShown() > 0; }));
    EXPECT_TRUE(dlg->Preview()->Caption().startsWith("simulated picture"))
        << dlg->Preview()->Caption().toStdString();
    EXPECT_TRUE(dlg->CamControl()->isVisible());

    // The next window starts with the pane shown; unchecking it gives the room back.
    dlg.reset();
    Start();
    dlg->show();
    EXPECT_TRUE(dlg->PreviewButton()->isChecked());
    EXPECT_TRUE(dlg->Preview()->isVisible());
    const int wide = dlg->width();
    QTest::mouseClick(dlg->PreviewButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg->Preview()->isVisible());
    EXPECT_LT(dlg->width(), wide - 200);
    EXPECT_FALSE(QSettings("kamvio", "kamvio-cam-control").value("preview/shown").toBool());
}

// The format chosen from the list is kept for that camera, by its identity: the next window
// starts it in it, another camera keeps its own, and a kept format the camera does not offer
// falls back to the usual start.
TEST_F(PreviewWindowTest, TheChosenFormatIsKeptPerCameraAcrossARestart) {
    bus->Plug(kVendor, kProduct);
    bus->Plug(kVendor, kProduct);
    QSettings settings("kamvio", "kamvio-cam-control");
    settings.setValue("preview/shown", true);
    const VideoFormat usual{kFourccYuyv, 640, 480, {1, 30}};
    const VideoFormat chosen{kFourccYuyv, 320, 240, {1, 15}};
    const auto choose = [&](int camera) {
        dlg->CameraList()->setCurrentIndex(camera);
        emit dlg->CameraList()->activated(camera);
    };
    const auto streamsIn = [&](const VideoFormat& format) {
        return WaitUntil([&] {
            return dlg->Preview()->State() == PreviewState::Streaming &&
                   dlg->Preview()->Format() == format;
        });
    };
    Start();
    dlg->show();
    ASSERT_TRUE(streamsIn(usual));
    QComboBox* list = dlg->Preview()->SizeList();
    const int row = list->findText(FormatChoiceText(chosen));
    ASSERT_GE(row, 0);
    list->setCurrentIndex(row);
    emit list->activated(row);
    ASSERT_TRUE(streamsIn(chosen));
    choose(1);
    ASSERT_TRUE(streamsIn(usual)) << "the second camera has no choice of its own";

    dlg.reset();
    Start();
    dlg->show();
    ASSERT_TRUE(streamsIn(chosen)) << "the first camera, selected at start";
    choose(1);
    ASSERT_TRUE(streamsIn(usual));
    choose(0);
    ASSERT_TRUE(streamsIn(chosen));

    // A kept format the camera no longer offers, and one that is no format at all.
    const QStringList keys = settings.allKeys().filter("preview/format/");
    ASSERT_EQ(keys.size(), 1);
    const std::pair<const char*, VideoFormat> cases[] = {
        {"1024x768 YUYV 1/30", usual},
        {"large", usual},
        {"320x240 YUYV 1/0", {kFourccYuyv, 320, 240, {1, 30}}},  // no rate: the fastest
    };
    for (const auto& [kept, format] : cases) {
        settings.setValue(keys.front(), kept);
        settings.sync();
        dlg.reset();
        Start();
        dlg->show();
        EXPECT_TRUE(streamsIn(format)) << kept;
    }
    settings.remove("preview/format");
}

// The simulated camera's picture shows what the camera took: a click on Negative inverts it
// once the write reached the camera, and on the camera chosen, not on another one.
TEST_F(PreviewWindowTest, TheSimulatedPictureFollowsTheSelectedCamerasRegisters) {
    bus->Plug(kVendor, kProduct);
    const int second = bus->Plug(kVendor, kProduct);
    QSettings("kamvio", "kamvio-cam-control").setValue("preview/shown", true);
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    PreviewPane* preview = dlg->Preview();
    auto topLeftGrey = [&] {
        const QImage picture = preview->Picture();
        return picture.isNull() ? -1 : qGreen(picture.pixel(1, 1));
    };
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() > 200; })) << "white bar";
    auto* negative = dlg->CamControl()->findChild<QCheckBox*>("checkNegative");
    ASSERT_NE(negative, nullptr);
    QTest::mouseClick(negative, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() >= 0 && topLeftGrey() < 40; })) << "inverted";

    // The second camera was not inverted: its picture is the white bar again.
    dlg->CameraList()->setCurrentIndex(1);
    emit dlg->CameraList()->activated(1);
    ASSERT_TRUE(WaitUntil([&] { return topLeftGrey() > 200; }));
    EXPECT_EQ(bus->Register(second, 0x15), 0);
}

}  // namespace
}  // namespace kamvio::test
