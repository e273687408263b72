// The application object: parses the command line, picks the HID backend and where the
// preview's pictures come from, builds the camera layer and runs the main window on it as the
// program's only event loop.
#pragma once

#include <memory>

#include "app/kamvio_dlg.h"
#include "panel/message_box.h"
#include "platform/hid_bus.h"
#include "preview/frame_source.h"

namespace kamvio {

// The main window on the cameras of `bus`: the camera layer (with the user's kept settings and
// camera names) is made first and handed to the window; the preview's pictures come from
// `pictures`. The program starts so, and the tests and benchmarks start the same way.
std::unique_ptr<CKamvioDlg> MakeMainWindow(std::shared_ptr<HidBus> bus, FrameSourceFactory pictures,
                                           MessageBoxService& boxes,
                                           const CKamvioDlg::Options& options = {});

class CKamvioApp {
public:
    // Runs the whole program; returns the process exit code.
    int Run(int argc, char** argv);

private:
    int InitInstance(std::shared_ptr<HidBus> bus, FrameSourceFactory pictures);
};

}  // namespace kamvio
