// The preview's formats: the one a camera starts in (the kept choice with its rate, else near
// 640x480), frame intervals and the common rates within a range, and each entry's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/v4l2_capture.h"
#include "preview/preview_pane.h"
#include "preview/preview_worker.h"
#include "tests/preview_support.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// An empty wish, or one the camera does not offer, leads to the 640x480 fallback. The wish for
// 1024x768 is not rounded to a neighbour such as 800x600 or 1280x720.
TEST(PreviewWorkerTest, TheStartingFormatIsTheOneWantedOrNear640x480) {
    const std::vector<VideoFormat> offered = {{kFourccMjpeg, 1920, 1080}, {kFourccYuyv, 1280, 720},
                                              {kFourccYuyv, 800, 600},    {kFourccYuyv, 640, 480},
                                              {kFourccMjpeg, 640, 480},   {kFourccYuyv, 320, 240}};
    EXPECT_EQ(ChooseFormat(offered, {}), (VideoFormat{kFourccYuyv, 640, 480}));
    EXPECT_EQ(ChooseFormat(offered, {kFourccYuyv, 1280, 720}),
              (VideoFormat{kFourccYuyv, 1280, 720}));
    EXPECT_EQ(ChooseFormat(offered, {kFourccYuyv, 1024, 768}), (VideoFormat{kFourccYuyv, 640, 480}))
        << "a size this camera does not offer";
    // Without a 640x480 entry the nearer size wins, here 1280x720 over 1920x1080, although the
    // larger one is listed first.
    EXPECT_EQ(ChooseFormat({{kFourccYuyv, 1920, 1080}, {kFourccYuyv, 1280, 720}}, {}),
              (VideoFormat{kFourccYuyv, 1280, 720}));
    // With nothing offered the result is a default VideoFormat, so a caller has to tell that value
    // from a real format.
    EXPECT_EQ(ChooseFormat({}, {}), VideoFormat{});
}

// A camera that lists rates: offered fastest first at each size and format, as the reader
// lists them.
TEST(PreviewWorkerTest, AKeptChoiceWithItsRateIsTakenWhereOfferedElseTheFallback) {
    constexpr FrameInterval k30{1, 30}, k15{1, 15}, k5{1, 5};
    // The order matters: a wish without a rate takes the faster entry at its size, so 1280x720
    // YUYV gives 15 a second and not 5.
    const std::vector<VideoFormat> offered = {
        {kFourccYuyv, 1280, 720, k15}, {kFourccYuyv, 1280, 720, k5}, {kFourccMjpeg, 1280, 720, k30},
        {kFourccYuyv, 640, 480, k30},  {kFourccYuyv, 640, 480, k15}, {kFourccYuyv, 320, 240, k30}};
    struct Case {
        const char* name;
        VideoFormat wanted, chosen;
    };
    // A wish that names a rate must match in format, size and rate together. YUYV 1280x720 at 30
    // is not lowered to the 15 offered at that size, nor switched to the MJPEG entry that has 30;
    // it falls back to 640x480 at 30.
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

// Interval reduces its fraction, so 2/60 equals 1/30 and 10/5 becomes 2/1, one frame in two
// seconds or 0.5 a second. A zero on either side gives the empty interval, whose rate is 0 rather
// than the result of a division by zero.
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
        // The tolerance is for rates with no short decimal form: 30000/1001 is about 29.97003,
        // listed as 29.97.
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
    // Intervals are times, so the shortest one is the highest rate, and both ends belong to the
    // range, as the case of exactly 25 shows. 1001/30000 is slightly longer than 1/30, which
    // leaves 30 out; 2/15 lies between 1/10 and 1/5, which keeps 10 and drops 5. A reversed or
    // empty range offers nothing.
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
            // The denominator is the rate only when the numerator is 1, so this check is what lets
            // the next line collect denominators as rates.
            EXPECT_EQ(interval.numerator, 1u) << c.name;
            rates.push_back(interval.denominator);
        }
        EXPECT_EQ(rates, c.rates) << c.name;
    }
}

// The list's text for each kind of entry: a rate as the camera gives it, none where the
// driver chooses.
TEST(PreviewPaneTextTest, EachEntryNamesItsSizeFormatAndRate) {
    struct Case {
        VideoFormat format;
        const char* english;
    };
    // The rate is the interval turned over: 2/15 reads 7.5 and 1001/30000 reads 29.97, while whole
    // rates show no decimals. An entry without an interval ends after the format name, with no
    // trailing space.
    const Case cases[] = {
        {{kFourccMjpeg, 1280, 720, {1, 30}}, "1280\u00d7720 MJPEG 30 fps"},
        {{kFourccYuyv, 640, 480, {1, 15}}, "640\u00d7480 YUYV 15 fps"},
        {{kFourccYuyv, 1920, 1080, {1001, 30000}}, "1920\u00d71080 YUYV 29.97 fps"},
        {{kFourccYuyv, 320, 240, {2, 15}}, "320\u00d7240 YUYV 7.5 fps"},
        {{kFourccMjpeg, 160, 120}, "160\u00d7120 MJPEG"},
    };
    for (const Case& c : cases) {
        // toStdString gives UTF-8, so the multiplication sign in the expected text matches only if
        // the compiler also encodes plain string literals as UTF-8.
        EXPECT_EQ(FormatChoiceText(c.format).toStdString(), c.english);
    }
}

}  // namespace
}  // namespace kamvio::test
