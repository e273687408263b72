// The simulated camera's picture: every setting of its registers shows on it.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <utility>
#include <vector>

#include "model/settings.h"
#include "platform/simulated_bus.h"
#include "preview/simulated_picture.h"
#include "startup/startup.h"
#include "tests/preview_support.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Each picture comes from a new bus and a newly plugged camera, so no setting of one case carries
// over into the next.
class SimulatedPictureTest : public ::testing::Test {
protected:
    // The picture of a simulated camera in its start state, changed by `settings`.
    QImage Picture(const std::vector<std::pair<const char*, const char*>>& settings) {
        SimulatedBus bus{ControlTableStartRegisters()};
        const int k = bus.Plug(kVendor, kProduct);
        CameraRegisters registers = bus.Registers(k);
        for (const auto& [name, value] : settings) {
            // The settings are looked up by name and text, so a case goes through the real tables
            // for its register and byte. Each name and value in a case must be one that
            // LookUpSetting accepts, as the result is used directly.
            const SettingResult result = LookUpSetting(name, value);
            registers[result.value->regAddr] = result.value->bytes[0];
        }
        // A width of 70 gives each of the seven bars 10 pixels, which makes the columns sampled
        // below easy to work out.
        return SimulatedPicture(registers, 70, 60, 0);
    }
    static QRgb TopLeft(const QImage& p) { return p.pixel(0, 0); }
    static QRgb BottomLeft(const QImage& p) { return p.pixel(0, p.height() - 1); }
    static QRgb BottomRight(const QImage& p) { return p.pixel(p.width() - 1, p.height() - 1); }
    // The ramp is grey, so green alone stands for its brightness. The column is 70 / 2 = 35, about
    // half way from black to white.
    static int RampMiddle(const QImage& p) {
        return qGreen(p.pixel(p.width() / 2, p.height() - 1));
    }
};

TEST_F(SimulatedPictureTest, EverySettingShowsOnThePicture) {
    // The untouched picture is checked first, because the cases below are judged by how they
    // differ from these four points.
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
    // Expected colours follow from the start picture where they can: the negative of the white bar
    // is 255 - 235 = 20, and a gain of 0 takes one channel of it to 0.
    const Case cases[] = {
        {"negative",
         {{"negative", "on"}},
         [](const QImage& p) { return Near(TopLeft(p), qRgb(20, 20, 20), 0); }},
        {"flip: the ramp on top",
         {{"flip", "on"}},
         [](const QImage& p) {
             // Upside down, the black left end of the ramp comes to the top left and the white bar
             // to the bottom left.
             return Near(TopLeft(p), qRgb(0, 0, 0), 0) &&
                    Near(BottomLeft(p), qRgb(235, 235, 235), 0);
         }},
        {"mirror: the blue bar at the left",
         {{"mirror", "on"}},
         [](const QImage& p) {
             // Left and right change places, so the last bar and the white end of the ramp come to
             // the left edge.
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
             // 70 * 3 / 14 = 15, the middle of the second bar, which covers columns 10 to 19.
             const QRgb yellow = p.pixel(p.width() * 3 / 14, 0);
             return qRed(yellow) == qGreen(yellow) && qGreen(yellow) == qBlue(yellow);
         }},
        {"no saturation: grey too",
         {{"saturation", "0"}},
         [](const QImage& p) {
             // 70 * 11 / 14 = 55, the middle of the sixth bar. In a red bar red and blue are far
             // apart; they meet once the colour is gone.
             const QRgb red = p.pixel(p.width() * 11 / 14, 0);
             return qRed(red) == qBlue(red);
         }},
        {"no contrast: everything mid grey",
         {{"contrast", "0"}},
         [](const QImage& p) {
             // Two points that start at 235 and 255 must both end at 128.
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
             // The black corner looks as it did at the start, since it can't go below 0. The
             // ramp's middle, down from about 127, is what shows that the setting works.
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
        // Catches a check that the start picture would pass as well.
        EXPECT_NE(picture, start) << c.name;
    }
}

}  // namespace
}  // namespace kamvio::test
