// The application object: parses the command line, picks the HID backend, runs the
// main window as the program's only event loop.
#pragma once

#include <memory>

#include "platform/hid_bus.h"

namespace kamvio {

class CKamvioApp {
public:
    // Runs the whole program; returns the process exit code.
    int Run(int argc, char** argv);

private:
    int InitInstance(std::shared_ptr<HidBus> bus);
};

}  // namespace kamvio
