// Frames made pictures: YUYV and MJPEG converted by the reference conversion, and the
// preview's fast conversion (libyuv, scaled JPEG decoding) held to it, scaled to the pane.
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "preview/frame_convert.h"
#include "preview/frame_source.h"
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
        // The filler 0xEE stays only in the padding, bytes 8 to 11 of each 12-byte line. A
        // conversion that took lines as 8 bytes long would read its second line from there and
        // miss the colours checked below.
        std::vector<std::uint8_t> frame(kStride * 2, 0xEE);
        for (int line = 0; line < 2; ++line) {
            std::uint8_t* at = frame.data() + line * kStride;
            // YUYV order is Y, U, Y, V: two pixels share one U and one V. The second pair has
            // neutral chroma (128), so its two lumas alone make black and white.
            const std::uint8_t pixels[] = {c.y, c.u, c.y, c.v, 16, 128, 235, 128};
            std::copy(std::begin(pixels), std::end(pixels), at);
        }
        const ConvertedFrame converted = YuyvToImage(frame.data(), frame.size(), 4, 2, kStride);
        // An ASSERT, because the pixel reads below need a picture. It ends the whole test, so the
        // cases after a failing one do not run.
        ASSERT_FALSE(converted.image.isNull()) << c.name << ": " << converted.error.toStdString();
        EXPECT_EQ(converted.image.size(), QSize(4, 2));
        for (int line = 0; line < 2; ++line) {
            // The colours may be slightly off because Y, U and V are whole numbers: red (81, 90,
            // 240) works out to about 254, -0.5 and -1 before clamping. Black and white have
            // neutral chroma and map exactly, (235 - 16) * 255 / 219 = 255, so they are held to 0.
            EXPECT_TRUE(Near(converted.image.pixel(0, line), c.rgb, 2)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(1, line), c.rgb, 2)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(2, line), qRgb(0, 0, 0), 0)) << c.name;
            EXPECT_TRUE(Near(converted.image.pixel(3, line), qRgb(255, 255, 255), 0)) << c.name;
        }
    }
}

TEST(FrameConvertTest, YuyvFramesThatDoNotHoldTheirPictureAreRefused) {
    // 6144 bytes, exactly a 64 x 48 frame in lines of 128 bytes. Each of the first five cases
    // changes one value of that valid frame, so nothing else can be the cause of its refusal.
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
    // 130 * 47 + 128 = 6238 bytes, two fewer than 130 * 48. A size check of stride times height
    // would wrongly refuse this frame; the rule is stride * (height - 1) plus one line of pixels.
    EXPECT_FALSE(YuyvToImage(padded.data(), padded.size(), 64, 48, 130).image.isNull());
}

// --- MJPEG ------------------------------------------------------------------------------

// The same JPEG without its Huffman tables (DHT segments), as many UVC cameras send MJPEG.
std::vector<std::uint8_t> WithoutHuffmanTables(const std::vector<std::uint8_t>& jpeg) {
    // Starts with the two bytes of the start-of-image marker, which has no length field, then
    // walks the segments after it. Expects a whole JPEG, as an encoder writes it.
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker's, hence the +
        // 2. A segment with the length bytes 0x01 0xA2 (418) takes 420 bytes in the file.
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]) + 2;
        // The compressed data after the scan header has no length to step over, so the walk must
        // end here. `at` stays on the marker, and the copy after the loop takes the header along
        // with the data.
        if (marker == 0xDA) break;  // the scan: copied whole below
        if (marker != 0xC4) out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + at + length);
        at += length;
    }
    out.insert(out.end(), jpeg.begin() + at, jpeg.end());
    return out;
}

// Four flat rectangles of 32 x 24: red and blue above, green and near-white below. The tests
// sample their centres, such as (16, 12) and (48, 36), well away from the edges where JPEG can
// blur one colour into the next.
QImage Quarters() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb colours[] = {qRgb(220, 30, 30), qRgb(30, 30, 220), qRgb(30, 200, 30),
                                    qRgb(240, 240, 240)};
            // The two comparisons form an index from 0 to 3: (48, 12) gives 0 * 2 + 1 = 1, blue,
            // and (16, 36) gives 1 * 2 + 0 = 2, green.
            image.setPixel(x, y, colours[(y >= 24) * 2 + (x >= 32)]);
        }
    }
    return image;
}

TEST(FrameConvertTest, MjpegFramesDecodeWithAndWithoutHuffmanTables) {
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    const std::vector<std::uint8_t> bare = WithoutHuffmanTables(jpeg);
    // Had the encoded JPEG no table segments to remove, both rounds of the loop would decode the
    // same bytes and the second would prove nothing.
    ASSERT_LT(bare.size(), jpeg.size()) << "the tables were taken out";
    for (const auto* frame : {&jpeg, &bare}) {
        // Without tables in the frame, the colours come out right only if the decoder supplies the
        // very tables the scan was coded with. The pixel checks below therefore test the choice of
        // tables, not just that decoding succeeds.
        const ConvertedFrame converted = MjpegToImage(frame->data(), frame->size(), 64, 48);
        ASSERT_FALSE(converted.image.isNull()) << converted.error.toStdString();
        EXPECT_EQ(converted.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(converted.image.size(), QSize(64, 48));
        // JPEG is lossy, so the tolerance is 12 here, against 2 for the YUYV colours.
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
    // Starts after the start-of-image marker and patches only the first baseline start-of-frame
    // (0xFFC0) it meets. The bound keeps the last byte written, at + 8, inside the vector.
    for (std::size_t at = 2; at + 9 < huge.size(); ++at) {
        if (huge[at] == 0xFF && huge[at + 1] == 0xC0) {
            // After the marker come two bytes of length and one of sample precision, so the height
            // is at + 5 and at + 6 and the width at + 7 and at + 8, high byte first: 0xEA60 is
            // 60000.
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
    // The reason matters as well as the refusal. The enlarged frame is passed with 0 x 0 and must
    // fail on its bounds, while the good 64 x 48 frame is passed with 640 x 480 and must fail on
    // the mismatch.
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
    // The bytes are a good 64 x 48 JPEG and the width agrees, so the refusal has to come from the
    // height of 0.
    EXPECT_TRUE(ConvertFrame(noHeight).image.isNull());
    // Every cut of a frame (a frame broken off in the camera) gives a whole picture or none.
    for (std::size_t cut = 0; cut < jpeg.size(); cut += 7) {
        // The first cut is 0, an empty frame with a valid pointer. Later cuts fall first among the
        // header segments and then in the compressed data.
        const ConvertedFrame converted = MjpegToImage(jpeg.data(), cut, 64, 48);
        // Either outcome is accepted for a cut frame, as a decoder may fill in the missing part of
        // a scan. What must not come back is a picture of another size.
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

// Walks the size of `a`, so `b` must be at least as large, and `a` must not be empty because the
// mean divides by its area. Callers assert equal sizes first. Alpha is left out: a 2 x 1 picture
// with one channel off by 6 has largest 6 and mean 6 / (3 * 2 * 1) = 1.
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
    // The last line gets no padding, so the buffer ends with the last pixel: 62 x 10 at stride 131
    // takes 131 * 9 + 124 = 1303 bytes. The conversions have to manage with this shortest valid
    // frame.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride) * (height - 1) + width * 2,
                                    0xEE);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = frame.data() + static_cast<std::size_t>(y) * stride;
        // Steps by pixel pairs, so the width must be even: for an odd one the last pair would
        // write two bytes past the line's pixels. U and V are taken at the left pixel of the pair
        // and serve both.
        for (int x = 0; x < width; x += 2) {
            line[x * 2] = pixel(x, y, 0);
            line[x * 2 + 1] = pixel(x, y, 1);
            line[x * 2 + 2] = pixel(x + 1, y, 0);
            line[x * 2 + 3] = pixel(x, y, 2);
        }
    }
    return frame;
}

// A hash of the position instead of a random generator, so that every run sees the same frame and
// a failure can be repeated. The result covers the whole byte range, also below 16 and above 235,
// where the conversions have to clamp alike.
std::uint8_t Noise(int x, int y, int channel) {
    // The casts come before the products so that they wrap as unsigned numbers; the same overflow
    // in int would be undefined.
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
    // Each row is Y, U, V, in the order of the `channel` argument.
    static constexpr std::uint8_t kBars[6][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16},
                                                 {145, 54, 34},   {81, 90, 240},  {41, 240, 110}};
    if (y % (2 * barWidth) >= barWidth * 3 / 2) {
        // The remainder keeps the luma within 16 to 235. With Bars<40>, x = 80 gives 16 + 560 / 40
        // = 30. The chroma of 128 makes the ramp grey.
        return channel == 0 ? static_cast<std::uint8_t>(16 + (x * 7 / barWidth) % 220) : 128;
    }
    return kBars[(x / barWidth) % 6][channel];
}

TEST(FrameConverterTest, YuyvIsTheReferenceLoopsPictureWithinTwoPerChannel) {
    struct Case {
        const char* name;
        int width, height, stride;
        // A plain function pointer, which takes Noise as well as an instance of Bars. It has no
        // room for a bar width, which is why that is a template argument.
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
    // One converter serves all cases, so whatever it keeps from one frame meets another size and
    // stride in the next.
    FrameConverter converter;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> frame = YuyvFrame(c.width, c.height, c.stride, c.pixel);
        const ConvertedFrame reference =
            YuyvToImage(frame.data(), frame.size(), c.width, c.height, c.stride);
        ASSERT_FALSE(reference.image.isNull()) << c.name;
        const VideoFrame video{
            {kFourccYuyv, c.width, c.height}, c.stride, frame.data(), frame.size(), 0};
        // The pane is larger than every picture here and pictures are not enlarged, so nothing is
        // scaled and the pixels can be compared one to one.
        const ConvertedFrame fast = converter.Convert(video, QSize(8192, 8192));
        ASSERT_FALSE(fast.image.isNull()) << c.name << ": " << fast.error.toStdString();
        EXPECT_EQ(fast.image.format(), QImage::Format_RGB32) << c.name;
        ASSERT_EQ(fast.image.size(), reference.image.size()) << c.name;
        EXPECT_LE(Compare(fast.image, reference.image).largest, 2) << c.name;
        // Compare ignores alpha, so it is checked apart, at the last pixel, where a conversion
        // that stopped short of the end of a line would show.
        EXPECT_EQ(qAlpha(fast.image.pixel(c.width - 1, c.height - 1)), 255) << c.name;
    }
}

TEST(FrameConverterTest, PicturesAreScaledDownToThePaneKeepingTheirAspect) {
    struct Case {
        QSize picture, pane, shown;
        // The largest of 1, 2, 4 and 8 at which the decoded picture still covers the shown size,
        // so that the scaling after it only shrinks. 1920 x 1080 for 640 x 360 gives 2: half is
        // 960 x 540, but a quarter is 480 wide, too small.
        int jpegScale;  // how much smaller MJPEG of this size is decoded for that pane
    };
    // Shown sizes are rounded to the nearest pixel and are at least 1: 640 x 480 in a width of 319
    // gives 239.25, so 239, and 8192 x 2 in 640 x 360 keeps one line. Decoded sizes round up: 642
    // / 8 = 80.25 becomes 81, so a scale of 8 still covers 81 x 61.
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
        // `shown` already has the fitted aspect. Letting Qt keep the aspect could round a side
        // differently and leave two pictures of unequal size for Compare.
        const QImage scaled =
            reference.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Difference difference = Compare(fast.image, scaled);
        // The mean is checked, not the largest difference: two scaling filters may differ widely
        // on single pixels at the hard edges of the bars and still give the same picture to the
        // eye.
        EXPECT_LT(difference.mean, 5.0) << pane.width() << "x" << pane.height();
    }
}

// A picture with detail at every scale: soft gradients, hard edges and fine lines.
QImage Detailed(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool square = (x / 40 + y / 40) % 2 == 0;
            // The lines brighten only red, which is clamped at 255 below. At x = 320 of 640 the
            // ramp gives 127, and as 320 is a multiple of 16 the line makes it 207.
            const int line = (x % 16 == 0 || y % 24 == 0) ? 80 : 0;
            // Blue is a ramp down the picture with two bits flipped in every other square. The
            // ramp stays below 255 and the flip touches only bits within the byte, so blue needs
            // no clamp.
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
        // Makes sure that each pane really leads to the decoding scale it stands for. Otherwise
        // the comparison below could pass without that scale being tried.
        ASSERT_EQ(JpegScaleDenominator({640, 480}, shown), c.scale) << c.pane.width();
        const ConvertedFrame fast = converter.Convert(video, c.pane);
        ASSERT_FALSE(fast.image.isNull()) << c.pane.width() << ": " << fast.error.toStdString();
        ASSERT_EQ(fast.image.size(), shown) << c.pane.width();
        const QImage scaled =
            full.image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const Difference difference = Compare(fast.image, scaled);
        // Only the pane of the full size has to match exactly. 500 x 400 is also decoded at scale
        // 1, since half would be too small, but is then scaled to 500 x 375.
        if (c.scale == 1 && shown == QSize(640, 480)) {
            EXPECT_EQ(difference.largest, 0) << "decoded as the reference, nothing scaled";
        }
        // The limit is wider than the 5.0 for YUYV, because here the picture may be reduced twice,
        // by the decoder and then by the scaler, against Qt's single step.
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
    // The frames refer to the bytes of the vectors above by pointer and size, so those vectors
    // must live, unchanged, as long as the cases do.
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
        // A pane smaller than the frames, so that a refusal must also hold on the way to a scaled
        // picture.
        const ConvertedFrame fast = converter.Convert(c.frame, QSize(32, 24));
        EXPECT_TRUE(reference.image.isNull()) << c.name;
        EXPECT_TRUE(fast.image.isNull()) << c.name;
        // The texts are compared whole: a message reworded in one conversion must be reworded in
        // the other.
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
            // Only whether there is a picture is compared. What a cut frame shows in its missing
            // part may differ between the scales.
            EXPECT_EQ(fast.image.isNull(), reference.image.isNull()) << cut;
            if (!fast.image.isNull()) {
                // The panes have the 4:3 shape of the 64 x 48 frame and are no larger, so the
                // fitted size is the pane itself.
                EXPECT_EQ(fast.image.size(), pane) << cut;
            }
        }
    }
}

TEST(FrameConverterTest, APictureHandedOutIsNeverWrittenByTheNextFrame) {
    // Pictures of the stream's own size leave the converter without a copy; the window may
    // still hold one when the next frame comes.
    const auto colour = [](std::uint8_t y) {
        // The inner lambda captures `y` by value because it is called after `colour` has returned.
        // The chroma of 128 makes the frame grey: black for 16, white for 235.
        return [y](int, int, int channel) { return channel == 0 ? y : std::uint8_t{128}; };
    };
    const std::vector<std::uint8_t> dark = YuyvFrame(64, 48, 128, colour(16));
    const std::vector<std::uint8_t> light = YuyvFrame(64, 48, 128, colour(235));
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(Quarters(), 95);
    FrameConverter converter;
    const QSize pane(64, 48);
    // All three pictures are kept alive to the end. A dark frame, a light one and a JPEG follow
    // each other at the same size, so that a reused buffer would change a picture visibly.
    const QImage first =
        converter.Convert({{kFourccYuyv, 64, 48}, 128, dark.data(), dark.size(), 0}, pane).image;
    const QImage second =
        converter.Convert({{kFourccYuyv, 64, 48}, 128, light.data(), light.size(), 0}, pane).image;
    const QImage third =
        converter.Convert({{kFourccMjpeg, 64, 48}, 0, jpeg.data(), jpeg.size(), 0}, pane).image;
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    ASSERT_FALSE(third.isNull());
    // The checks come after the last conversion on purpose: if the converter wrote into a picture
    // it had handed out, `first` would no longer be black. Checked before the second conversion,
    // it would prove nothing.
    EXPECT_TRUE(Near(first.pixel(10, 10), qRgb(0, 0, 0), 0));
    EXPECT_TRUE(Near(second.pixel(10, 10), qRgb(255, 255, 255), 0));
    EXPECT_TRUE(Near(third.pixel(16, 12), qRgb(220, 30, 30), 12));
    // The simulated camera's pictures: scaled to the pane, or the same picture when it fits.
    const QImage drawn = Quarters();
    // Equal cache keys mean that both images share the same pixel data, so a picture that fits is
    // passed on without a copy.
    EXPECT_EQ(converter.Fit(drawn, QSize(100, 100)).cacheKey(), drawn.cacheKey());
    const QImage half = converter.Fit(drawn, QSize(32, 32));
    ASSERT_EQ(half.size(), QSize(32, 24));
    // (8, 6) is (16, 12) at half size, the middle of the red quarter. No JPEG is involved and the
    // area is flat, so a tolerance of 2 is enough.
    EXPECT_TRUE(Near(half.pixel(8, 6), qRgb(220, 30, 30), 2));
    EXPECT_TRUE(Near(half.pixel(24, 18), qRgb(240, 240, 240), 2));
}

}  // namespace
}  // namespace kamvio::test
