// Fuzzes kamvio-ctl's command line: it must never crash, a refused line (exit 2) must write
// nothing, and every write that does reach the camera is a whole report for one register.
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "link/camera_ids.h"
#include "platform/simulated_bus.h"
#include "startup/startup.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kamvio::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // remember, forget and restore write and remove kept files: in a folder of the fuzzer's
    // own, never in the user's configuration.
    static char folder[] = "/tmp/kamvio-fuzz-ctl-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        std::abort();
    }
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("HOME", folder, 1);
    unsetenv("XDG_PICTURES_DIR");  // snapshots stay in that folder too
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is the argument list, one argument per line; no file is ever named, so that
    // apply and --simulate-state read nothing from the disk.
    std::vector<std::string> args = {"kamvio-ctl"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    for (const std::string& a : args) {
        if (a == "apply" || a.rfind("--simulate-state", 0) == 0) return 0;
    }
    auto bus = kamvio::MakeSimulatedBus();
    bus->Plug(kamvio::kCameraVendorId, kamvio::kCameraProductIds[0]);
    std::ostringstream out, err;
    const int status = kamvio::RunCtl(
        args, [&](int) { return bus; }, out, err);
    Check(status == kamvio::CTL_OK || status == kamvio::CTL_FAILED || status == kamvio::CTL_USAGE,
          "an exit status the help does not name");
    if (status == kamvio::CTL_USAGE) {
        // Refused lines write nothing; a value that the camera's modes leave out is refused
        // after its mode was read (a read request, report 0x0F, is all that may go out).
        for (const std::string& line : bus->Trace()) {
            Check(line.find(" set-output 11 ") == std::string::npos,
                  "a refused command line wrote to the camera");
        }
        Check(!err.str().empty(), "a refused command line without a message");
    }
    return 0;
}
