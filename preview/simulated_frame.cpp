/*
 * Paints a test picture into the caller's 32-bit pixels as a camera with the given registers would
 * show it. The upper two thirds are colour bars; below them a red marker moves with the frame
 * number over a grey ramp. Each pixel gets the red and blue gains, then saturation, then a level
 * table built once per picture from the tone registers and the video adjustment. Register
 * addresses come from the settings table, looked up at the first call and kept.
 */
#include "preview/simulated_frame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/settings.h"

namespace kamvio {

namespace {

// The registers and bytes the picture follows, from the panel's own control tables.
struct PictureRegisters {
    std::uint16_t red, blue, expComp, gain, contrast, gamma, blackLevel, saturation;
    std::uint16_t dayNight, negative, flip, mirror;
    std::uint8_t bw, on;
};

std::uint16_t RegisterOf(const char* setting, const char* value) {
    return LookUpSetting(setting, value).value->regAddr;
}

std::uint8_t ByteOf(const char* setting, const char* value) {
    return LookUpSetting(setting, value).value->bytes.at(0);
}

const PictureRegisters& Registers() {
    // Filled by position, so the order must match the struct's fields.
    static const PictureRegisters registers{
        RegisterOf("red", "0"),         RegisterOf("blue", "0"),
        RegisterOf("exp-comp", "0"),    RegisterOf("gain", "0"),
        RegisterOf("contrast", "0"),    RegisterOf("gamma", "0"),
        RegisterOf("black-level", "0"), RegisterOf("saturation", "0"),
        RegisterOf("day-night", "bw"),  RegisterOf("negative", "on"),
        RegisterOf("flip", "on"),       RegisterOf("mirror", "on"),
        ByteOf("day-night", "bw"),      ByteOf("negative", "on"),
    };
    return registers;
}

constexpr std::uint32_t Rgb(int red, int green, int blue) {
    // Each part must be 0 to 255, or it spills into its neighbour.
    return 0xff000000u | static_cast<std::uint32_t>(red << 16 | green << 8 | blue);
}
constexpr int RedOf(std::uint32_t rgb) {
    return static_cast<int>(rgb >> 16 & 0xff);
}
constexpr int GreenOf(std::uint32_t rgb) {
    return static_cast<int>(rgb >> 8 & 0xff);
}
constexpr int BlueOf(std::uint32_t rgb) {
    return static_cast<int>(rgb & 0xff);
}

// Colour bars as a test chart has them, left to right.
constexpr std::uint32_t kBars[] = {
    Rgb(235, 235, 235), Rgb(235, 235, 16), Rgb(16, 235, 235), Rgb(16, 235, 16),
    Rgb(235, 16, 235),  Rgb(235, 16, 16),  Rgb(16, 16, 235),
};
constexpr int kStartRed = 150;
constexpr int kStartBlue = 140;

// Rounds, then clamps: 254.6 gives 255 and -3 gives 0, so a result can index the level table.
std::uint8_t Level(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

void DrawSimulatedPicture(const CameraRegisters& r, int width, int height, std::uint32_t frame,
                          VideoAdjust video, std::uint32_t* pixels, int bytesPerLine) {
    const PictureRegisters& at = Registers();
    const double redGain = r[at.red] / double(kStartRed);
    const double blueGain = r[at.blue] / double(kStartBlue);
    // 10 leaves colours as drawn and 20 or more doubles them; black and white overrides the
    // register.
    const double saturation =
        r[at.dayNight] == at.bw ? 0.0 : std::min<int>(r[at.saturation], 20) / 10.0;
    const bool negative = r[at.negative] == at.on;
    const bool flip = r[at.flip] == at.on;
    const bool mirror = r[at.mirror] == at.on;

    // Everything that maps one level to another, in one table.
    const double lift = (int(r[at.expComp]) - 10) * 8.0 + r[at.gain] * 4.0;
    const double contrast = r[at.contrast] / 32.0;
    const double gamma = std::pow(1.25, int(r[at.gamma]) - 5);
    // Read as a signed byte: 0xff is -1 and gives -4, while 1 changes nothing.
    const double black = (static_cast<std::int8_t>(r[at.blackLevel]) - 1) * 2.0;
    std::array<std::uint8_t, 256> levels;
    for (int v = 0; v < 256; ++v) {
        double level = 255.0 * std::pow(v / 255.0, gamma);
        // Lift is added before contrast and so is scaled by it. With gamma 5, exposure 10, gain 5
        // and black level 1, level 128 becomes 148 at contrast 32 and 168 at contrast 64.
        level = 128.0 + (level + lift - 128.0) * contrast + black;
        level = 128.0 + (level + video.brightness - 256.0) * video.contrast / 128.0;
        levels[v] = negative ? 255 - Level(level) : Level(level);
    }

    const int barsHeight = height * 2 / 3;
    const int marker = std::max(4, height / 24);
    // Four pixels a frame, wrapping at the edge: at width 640, frame 170 gives 680, so 40.
    const int markerX = static_cast<int>(frame * 4 % static_cast<std::uint32_t>(width));
    std::vector<std::uint32_t> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const bool inBars = y < barsHeight;
        const bool inMarker = !inBars && y < barsHeight + marker;
        for (int x = 0; x < width; ++x) {
            std::uint32_t drawn;
            if (inBars) {
                // At width 640, x 91 is still bar 0, x 92 is bar 1 and x 639 is bar 6.
                drawn = kBars[x * 7 / width];
            } else if (inMarker && x >= markerX && x < markerX + marker) {
                drawn = Rgb(235, 16, 16);
            } else {
                // Needs a width of at least 2.
                const int grey = x * 255 / (width - 1);
                drawn = Rgb(grey, grey, grey);
            }
            double red = RedOf(drawn) * redGain;
            double green = GreenOf(drawn);
            double blue = BlueOf(drawn) * blueGain;
            const double luma = 0.299 * red + 0.587 * green + 0.114 * blue;
            // At saturation 0 all three become the luma: the red bar at neutral gains turns into
            // grey 81.
            red = luma + (red - luma) * saturation;
            green = luma + (green - luma) * saturation;
            blue = luma + (blue - luma) * saturation;
            line[static_cast<std::size_t>(x)] =
                Rgb(levels[Level(red)], levels[Level(green)], levels[Level(blue)]);
        }
        // Flip and mirror only change where the finished line goes, so the marker and bars turn
        // with the picture. The row offset is counted in bytes, since a line may be longer than
        // its pixels.
        const int row = flip ? height - 1 - y : y;
        auto* out =
            reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(pixels) +
                                             static_cast<std::ptrdiff_t>(row) * bytesPerLine);
        if (mirror) {
            std::reverse_copy(line.begin(), line.end(), out);
        } else {
            std::copy(line.begin(), line.end(), out);
        }
    }
}

}  // namespace kamvio
