// kamvio-ctl: the camera's settings from the command line, on the program's own code.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid_bus.h"

namespace kamvio {

enum CtlExit : int {
    CTL_OK = 0,
    CTL_FAILED = 1,  // no such camera, the camera cannot be opened, a transfer failed
    CTL_USAGE = 2,   // the command line is wrong; nothing was sent
};

// Makes the bus: the real one, or that many simulated cameras when `simulatedCameras` > 0.
// The installed tool passes MakeBus (startup/startup.h); tests pass their own.
using BusFactory = std::function<std::shared_ptr<HidBus>(int simulatedCameras)>;

// Runs one command line (args[0] is the program name) and returns the exit status.
int RunCtl(const std::vector<std::string>& args, const BusFactory& makeBus, std::ostream& out,
           std::ostream& err);

}  // namespace kamvio
