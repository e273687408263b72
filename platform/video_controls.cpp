/*
 * Chooses where a camera's controls come from: a simulated bus opens its own, and for other buses
 * the path is resolved to a video node opened through V4L2.
 */
#include "platform/video_controls.h"

#include <cerrno>

#include "platform/hid_bus.h"
#include "platform/simulated_bus.h"

namespace kamvio {

std::unique_ptr<VideoControls> OpenCameraVideoControls(HidBus& bus, const std::string& path,
                                                       VideoStatus& status) {
    if (auto* simulated = dynamic_cast<SimulatedBus*>(&bus)) {
        return simulated->OpenVideoControls(path, status);
    }
    const std::string node = bus.VideoNodeOf(path);
    // Reported here, so an empty path never reaches open.
    if (node.empty()) {
        status = VideoStatus::Failure("the camera has no video device", ENODEV);
        return nullptr;
    }
    return OpenV4l2Controls(node, status);
}

}  // namespace kamvio
