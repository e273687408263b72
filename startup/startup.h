// What the window and the command-line tool share when they start: the window's own
// command line, how many simulated cameras there may be, the state they start in, and the
// bus either program talks to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/profile.h"
#include "platform/hid_bus.h"

namespace kamvio {

// --simulate=N takes 1 to this many cameras, in both programs.
inline constexpr int kMaxSimulatedCameras = 16;

// The window's command line.
struct CommandLine {
    int simulatedCameras = 0;    // 0: use the real cameras through hidraw
    std::string simulatedState;  // a profile the simulated cameras start from
    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // set when the arguments are not understood
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The real cameras through hidraw, or `simulatedCameras` (1 to kMaxSimulatedCameras)
// simulated ones whose reports are traced to standard error.
std::shared_ptr<HidBus> MakeBus(int simulatedCameras);

// Puts the registers that `state` describes into every simulated camera of `bus`; a real
// bus is left as it is.
void StartSimulatedCamerasIn(HidBus& bus, const ParsedProfile& state);

}  // namespace kamvio
