/*
 * Builds the texts that explain a failed camera access, and sorts system error numbers by kind.
 * BusyHolderOf matches the exact text CameraBusyReason builds, so the two must change together.
 */
#include "platform/hid_bus.h"

#include <cerrno>

namespace kamvio {

std::string CameraBusyReason(const std::string& holder) {
    return holder.empty() ? std::string(kCameraBusy) : kCameraBusy + (" (" + holder + ")");
}

std::string BusyHolderOf(const std::string& reason) {
    const std::string prefix = std::string(kCameraBusy) + " (";
    // The size test comes first: it turns away a reason with nothing between the parentheses.
    if (reason.size() <= prefix.size() + 1 || reason.compare(0, prefix.size(), prefix) != 0 ||
        reason.back() != ')') {
        return {};
    }
    // The prefix has 41 characters, so a 59-character reason leaves 17: "obs, process 4242".
    return reason.substr(prefix.size(), reason.size() - prefix.size() - 1);
}

bool DeviceGone(int error) {
    return error == ENOENT || error == ENODEV;
}

std::string AccessHint(int error) {
    if (error != EACCES && error != EPERM) return {};
    return "This user may not use the camera yet. Install the udev rule that comes with Kamvio "
           "Cam Control (its package does) and let udev apply it: plug the camera in again, or "
           "ask udev to apply it at once (the README explains how; the package installs it as "
           "/usr/share/doc/kamvio-cam-control/README.md.gz).";
}

}  // namespace kamvio
