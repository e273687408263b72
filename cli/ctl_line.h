// kamvio-ctl's command line: the options taken apart, the command and its words kept.
#pragma once

#include <string>
#include <vector>

namespace kamvio {

struct CtlLine {
    int camera = 1;
    std::string device;         // --device: the camera by its hidraw node instead of its number
    int simulate = 0;           // simulated cameras, 0 for the real ones
    std::string simulateState;  // --simulate-state
    bool json = false;
    bool help = false;
    bool version = false;
    std::string countText;  // -n, for read
    bool countGiven = false;
    std::vector<std::string> words;  // the command and its arguments
};

// Takes the options of `args` (args[0] is the program name) into `line`; false with the
// reason in `error` for an unknown option, a missing or repeated value, or a value out of
// range. The command's own arguments are checked by the command.
bool ParseLine(const std::vector<std::string>& args, CtlLine& line, std::string& error);

}  // namespace kamvio
