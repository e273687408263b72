// The application object: parses the command line, picks the HID backend, runs the
// main window as the program's only event loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid_bus.h"

namespace kamvio {

struct CommandLine {
    int simulatedCameras = 0;    // 0: use the real cameras through hidraw
    std::string simulatedState;  // a profile the simulated cameras start from
    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // set when the arguments are not understood
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

class CKamvioApp {
public:
    // Runs the whole program; returns the process exit code.
    int Run(int argc, char** argv);

private:
    int InitInstance(std::shared_ptr<HidBus> bus);
};

}  // namespace kamvio
