// The simulated camera's picture drawn into plain memory, without Qt's GUI library, so that
// kamvio-ctl can take a snapshot of it too. SimulatedPicture (simulated_picture.h) describes
// what the registers do to it.
#pragma once

#include <array>
#include <cstdint>

namespace kamvio {

using CameraRegisters = std::array<std::uint8_t, 256>;

// The simulated camera's video controls that the picture follows; 128 leaves it as drawn.
struct VideoAdjust {
    int brightness = 128;
    int contrast = 128;
};

// The simulated camera's largest picture, the one a snapshot from kamvio-ctl takes.
inline constexpr int kSimulatedWidth = 1280;
inline constexpr int kSimulatedHeight = 720;

// Draws frame number `frame` at `width` x `height` (each at least 2) as 32-bit pixels
// 0xffRRGGBB, `bytesPerLine` apart.
void DrawSimulatedPicture(const CameraRegisters& registers, int width, int height,
                          std::uint32_t frame, VideoAdjust video, std::uint32_t* pixels,
                          int bytesPerLine);

}  // namespace kamvio
