// What the window and the command-line tool share when they start: the window's own
// command line, how many simulated cameras there may be, the state they start in, and the
// bus either program talks to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/profile.h"
#include "platform/hid_bus.h"
#include "platform/simulated_camera.h"

namespace kamvio {

class SimulatedBus;

// --simulate=N takes 1 to this many cameras, in both programs.
inline constexpr int kMaxSimulatedCameras = 16;

// The window's command line.
struct CommandLine {
    int simulatedCameras = 0;    // 0: use the real cameras through hidraw
    std::string simulatedState;  // a profile the simulated cameras start from
    bool showHelp = false;
    bool showVersion = false;
    // The options every Qt program takes (-style Fusion, -platform wayland, -reverse, ...), as
    // given, for the application object.
    std::vector<std::string> qtArgs;
    std::string qtPlatform;  // the -platform given there, else empty
    std::string error;       // set when the arguments are not understood
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What a simulated camera holds when it is plugged: the panel's start state from the
// control table, every slider at its start position and the start modes.
StartRegisters ControlTableStartRegisters();

// `cameras` (1 to kMaxSimulatedCameras) simulated cameras in the control table's start
// state whose reports are traced to standard error.
std::shared_ptr<SimulatedBus> MakeTracedSimulatedBus(int cameras);
// The real cameras through hidraw, or `simulatedCameras` traced simulated ones (above).
std::shared_ptr<HidBus> MakeBus(int simulatedCameras);

// A simulated bus with nothing plugged yet; each camera plugged into it starts in the
// control table's start state, and its trace stays in memory.
std::shared_ptr<SimulatedBus> MakeSimulatedBus();

// Puts the registers that `state` describes into every simulated camera of `bus`; a real
// bus is left as it is.
void StartSimulatedCamerasIn(HidBus& bus, const ParsedProfile& state);

}  // namespace kamvio
