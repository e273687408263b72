// kamvio-ctl run inside the test, on a simulated camera: its exit status, what it printed,
// the bus's trace, and whether it looked for a camera at all.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "platform/simulated_bus.h"
#include "startup/startup.h"
#include "tests/test_support.h"

namespace kamvio::test {

struct CtlRun {
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> trace;
    bool busMade;
};

// Runs kamvio-ctl on a fresh simulated camera (or the given bus).
inline CtlRun Ctl(std::vector<std::string> words, std::shared_ptr<SimulatedBus> bus = nullptr) {
    if (!bus) {
        bus = MakeSimulatedBus();
        bus->Plug(kVendor, kProduct);
    }
    bool made = false;
    words.insert(words.begin(), "kamvio-ctl");
    std::ostringstream out, err;
    const int status = RunCtl(
        words,
        [&](bool) {
            made = true;
            return bus;
        },
        out, err);
    return {status, out.str(), err.str(), bus->Trace(), made};
}

}  // namespace kamvio::test
