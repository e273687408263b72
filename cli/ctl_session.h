// One run of kamvio-ctl against the bus: the camera the command line names, opened once,
// the transfers on it and the messages that end the run.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cameras/camera_steps.h"
#include "cameras/video_control_set.h"
#include "cli/ctl.h"
#include "cli/ctl_line.h"
#include "model/profile.h"
#include "model/readback.h"
#include "platform/hid_bus.h"
#include "platform/video_controls.h"

namespace kamvio {

class Session {
public:
    Session(const CtlLine& line, std::shared_ptr<HidBus> bus, std::ostream& out, std::ostream& err);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const CtlLine& Line() const { return m_line; }
    HidBus& Bus() { return *m_bus; }
    std::ostream& Out() { return m_out; }
    std::ostream& Err() { return m_err; }

    // "kamvio-ctl: WHY" on standard error; returns CTL_FAILED.
    int Fail(const std::string& why);

    // The attached cameras, in the order `--camera K` counts them.
    std::vector<HidInterfaceInfo> Cameras();
    // The camera the command line names (--camera or --device); CTL_OK or the failure said.
    int SelectCamera();
    // Selects the camera if that is not done yet, and opens it.
    int OpenCamera();
    const HidInterfaceInfo& Camera() const { return m_camera; }

    // Transfers on the open camera, through the same steps as the window's (camera_steps.h).
    HidStatus Write(std::uint16_t regAddr, std::span<const std::uint8_t> bytes);
    HidStatus Read(std::uint16_t regAddr, std::span<std::uint8_t> bytes);
    // Writes in order; a failure names the entry it stopped at.
    int Apply(const std::vector<ProfileEntry>& entries);
    // Reads the named settings back from the open camera.
    int ReadSettings(const std::vector<std::string>& names, std::vector<DecodedSetting>& settings);
    // What the open camera holds, from this run's transfers.
    const CameraState& State() const { return m_sync->State(); }

    // The selected camera's standard video controls, listed with their values (opened once);
    // null after the failure was said, or, given `failure`, with why put there unsaid.
    const VideoControlSet* VideoControlsOf(std::string* failure = nullptr);
    // One control set to `value`, then read back into the list.
    VideoStatus SetVideo(std::uint32_t id, std::int64_t value);

private:
    const CtlLine& m_line;
    std::shared_ptr<HidBus> m_bus;
    std::ostream& m_out;
    std::ostream& m_err;
    HidHandle m_handle = kInvalidHidHandle;
    std::optional<SyncCamera> m_sync;  // on m_handle, once it is open
    HidInterfaceInfo m_camera;         // the selected camera; no path until one is
    std::unique_ptr<VideoControls> m_video;
    VideoControlSet m_videoSet;
};

}  // namespace kamvio
