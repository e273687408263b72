// The steps done with a camera that the window runs through its queue and kamvio-ctl runs at
// once, written once so that the two programs cannot drift apart: which registers a read-back
// reads, what a transfer's result does to the camera's state, and what is kept of it.
// SyncCamera runs them on one open camera, each transfer as it comes (kamvio-ctl).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/camera_state.h"
#include "model/kept_settings.h"
#include "model/profile.h"
#include "model/readback.h"
#include "platform/hid_bus.h"

namespace kamvio {

// Every setting's register, in the panel's order: what a read-back reads.
const std::vector<SettingRegister>& ReadBackRegisters();
// The read-back register that `regAddr` is, or null.
const SettingRegister* ReadBackRegisterOf(std::uint16_t regAddr);

// A read of `regAddr`, queued as `seq`, brought back `bytes` (or failed: empty): the camera's
// state takes it where it counts (see CameraState::ReadSucceeded), and the collector counts
// it. True when it was the last read of the collector's read-back.
bool TakeReadBackRead(CameraState* state, ReadBackCollector& collector, int readBack,
                      CameraState::Sequence seq, std::uint16_t regAddr,
                      const std::vector<std::uint8_t>& bytes);

// Keeps what the camera holds (every known value) as the camera's kept settings, with the
// values of its video controls (video_control_set.h: VideoValuesToKeep); without them (null:
// the controls cannot be read now) the video lines kept before stay as they are.
FileError KeepState(KeptSettings& kept, const std::string& identity, const CameraState& state,
                    const std::map<std::string, std::string>* video);

class SyncCamera {
public:
    // `handle` is open on the camera; the caller keeps it open while this lives.
    SyncCamera(HidBus& bus, HidHandle handle) : m_bus(bus), m_handle(handle) {}

    HidStatus Write(std::uint16_t regAddr, std::span<const std::uint8_t> bytes);
    HidStatus Read(std::uint16_t regAddr, std::span<std::uint8_t> bytes);

    // Reads the named settings back (all of them: the read-back); the first read that fails
    // ends it, and `failed` names its register.
    struct ReadBackResult {
        HidStatus status = HidStatus::Success();
        std::optional<SettingRegister> failed;
        std::vector<DecodedSetting> settings;
    };
    ReadBackResult ReadBack(const std::vector<std::string>& names);

    // Writes the entries in order; the first failure ends it, and `failed` is its index.
    struct ApplyResult {
        HidStatus status = HidStatus::Success();
        std::size_t failed = 0;
    };
    ApplyResult Apply(const std::vector<ProfileEntry>& entries);

    // What the camera holds, from this run's transfers.
    const CameraState& State() const { return m_state; }

private:
    HidBus& m_bus;
    HidHandle m_handle;
    CameraState m_state;
    ReadBackCollector m_readBack;
};

}  // namespace kamvio
