// What travels between the panel, the main window and the transfer worker: the kinds of
// pass and a transfer's outcome. The requests and results themselves are queued signals
// (CDlgCamControl::XferSetRegister and XferRequest, TransferWorker::XferComplete,
// CKamvioDlg::XferResult), posted and never sent.
#pragma once

#include <cstdint>
#include <vector>

namespace kamvio {

enum TransferMode : int {
    XFER_READ = 0,
    XFER_WRITE = 1,
    XFER_OPEN_ONLY = 2,
    XFER_QUIT = 3,
};

enum TransferOutcome : int {
    XFER_SUCCESS = 0,
    XFER_FAILED = 1,
};

// The data bytes of a write, or the bytes a read brought back.
using RegisterBytes = std::vector<std::uint8_t>;

}  // namespace kamvio
