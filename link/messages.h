// The messages that carry register transfers between the panel, the main window and
// the transfer worker, with their request codes and pass kinds.
#pragma once

#include <cstdint>

namespace kamvio {

enum Message : std::uint32_t {
    WM_XFER_COMPLETE = 0x8640,      // worker -> main window; wParam 0 success, 1 failure
    WM_XFER_REQUEST = 0x8641,       // console -> main window; wParam request code, lParam N
    WM_XFER_RESULT = 0x8642,        // main window -> panel; wParam 0 read, 1 write
    WM_XFER_SET_REGISTER = 0x8643,  // WriteRegister -> main window; wParam request code
    // Worker -> main window: UpdateCameraButton(wParam) carried out on the GUI thread.
    WM_XFER_CAMERA_BUTTON = 0x8644,
};

enum RequestCode : int {
    REQUEST_NONE = -1,
    REQUEST_READ = 4,
    REQUEST_WRITE = 5,
};

enum TransferMode : int {
    XFER_READ = 0,
    XFER_WRITE = 1,
    XFER_OPEN_ONLY = 2,
    XFER_QUIT = 3,
};

enum CameraButtonEvent : int {
    CameraChosen,
    NoCamera,
    TransferStarted,
    TransferEnded,
};

enum TransferOutcome : int {
    XFER_SUCCESS = 0,
    XFER_FAILED = 1,
};

}  // namespace kamvio
