#include "preview/simulated_picture.h"

#include <algorithm>

namespace kamvio {

QImage SimulatedPicture(const CameraRegisters& registers, int width, int height,
                        std::uint32_t frame, VideoAdjust video) {
    width = std::max(width, 2);
    height = std::max(height, 2);
    QImage image(width, height, QImage::Format_RGB32);
    // Format_RGB32 is 0xffRRGGBB a pixel, as the picture is drawn.
    DrawSimulatedPicture(registers, width, height, frame, video,
                         reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine());
    return image;
}

}  // namespace kamvio
