// The simulated camera's picture: colour bars over a grey ramp, drawn as the camera's
// registers say, so that every image setting of the panel shows on it without a camera.
//
//   red, blue          multiply the red and blue of every pixel by value / start value
//                      (150 and 140 leave the picture as drawn; 0 takes the colour out)
//   exp-comp, gain     brighten: 8 levels a step of exp-comp above 10 (darker below),
//                      4 levels a step of gain
//   contrast           stretches the levels around mid grey by contrast / 32
//   gamma              bends the ramp: 5 is straight, 0 brightens the darks, 10 darkens them
//   black-level        lifts (or, below 0, lowers) black by 2 levels a step from 1
//   saturation         colour strength saturation / 10 (0 is grey); day-night b/w is grey
//   negative           inverts every level
//   flip, mirror       turn the picture upside down, left to right
// and as its standard video controls say:
//   brightness         lifts every level by brightness - 128
//   contrast           stretches the levels around mid grey by contrast / 128
// A small square runs along the ramp, one step a frame, so that a frozen picture shows.
#pragma once

#include <QImage>

#include <cstdint>

#include "preview/simulated_frame.h"

namespace kamvio {

// The picture at `width` x `height` (each at least 2) for frame number `frame`.
QImage SimulatedPicture(const CameraRegisters& registers, int width, int height,
                        std::uint32_t frame, VideoAdjust video = {});

}  // namespace kamvio
