/*
 * Turns register transfers into what is known of the camera's state. Each transfer has two ends: a
 * sequence number is drawn from CameraState before it goes out, and comes back with the result, so
 * the state can place that result among other requests for the register. SyncCamera handles both
 * ends in one loop, while TakeReadBackRead gets the number from its caller. The read-back code
 * finds its settings in one shared register table.
 */
#include "cameras/camera_steps.h"

#include <algorithm>

#include "link/reports.h"

namespace kamvio {

// Built on the first call and unchanged after that, so the pointers ReadBackRegisterOf gives into
// it stay valid.
const std::vector<SettingRegister>& ReadBackRegisters() {
    static const std::vector<SettingRegister> registers = SettingRegisters();
    return registers;
}

const SettingRegister* ReadBackRegisterOf(std::uint16_t regAddr) {
    const auto& registers = ReadBackRegisters();
    const auto found = std::find_if(registers.begin(), registers.end(),
                                    [&](const SettingRegister& r) { return r.regAddr == regAddr; });
    return found == registers.end() ? nullptr : &*found;
}

bool TakeReadBackRead(CameraState* state, ReadBackCollector& collector, int readBack,
                      CameraState::Sequence seq, std::uint16_t regAddr,
                      const std::vector<std::uint8_t>& bytes) {
    const SettingRegister* setting = ReadBackRegisterOf(regAddr);
    if (!setting) return false;
    std::optional<DecodedSetting> decoded;
    // Any other length, such as the empty result of a failed read, leaves the state alone; the
    // collector still gets the read, without a value.
    if (bytes.size() == 1) {
        decoded = DecodeSetting(setting->name, bytes[0]);
        // Counts only for the camera it was read from, and only if no newer write of the
        // register was asked for meanwhile.
        if (state) state->ReadSucceeded(seq, regAddr, bytes[0]);
    }
    return collector.Take(readBack, setting->name, regAddr, decoded);
}

FileError KeepState(KeptSettings& kept, const std::string& identity, const CameraState& state,
                    const std::map<std::string, std::string>* video) {
    // A byte that is no value of its setting is left out: restoring leaves it alone.
    std::map<std::string, std::string> values = state.KnownValues();
    if (!video) return kept.Keep(identity, values, KeptSettings::Video::KeptAsTheyAre);
    // insert() does not overwrite, so for a name in both maps the register's value stays.
    values.insert(video->begin(), video->end());
    return kept.Keep(identity, values);
}

HidStatus SyncCamera::Write(std::uint16_t regAddr, std::span<const std::uint8_t> bytes) {
    return WriteTransfer(m_bus, m_handle, regAddr, bytes);
}

HidStatus SyncCamera::Read(std::uint16_t regAddr, std::span<std::uint8_t> bytes) {
    return ReadTransfer(m_bus, m_handle, regAddr, bytes);
}

SyncCamera::ReadBackResult SyncCamera::ReadBack(const std::vector<std::string>& names) {
    ReadBackResult result;
    const int number = m_readBack.Begin(static_cast<int>(names.size()));
    for (const std::string& name : names) {
        const auto& registers = ReadBackRegisters();
        const auto setting = std::find_if(registers.begin(), registers.end(),
                                          [&](const SettingRegister& r) { return r.name == name; });
        if (setting == registers.end()) continue;
        const CameraState::Sequence seq = m_state.ReadQueued();
        std::uint8_t raw = 0;
        result.status = Read(setting->regAddr, {&raw, 1});
        if (!result.status) {
            result.failed = *setting;
            // The remaining reads will not be made, so the collector is told here; settings read
            // before the failure stay in the result.
            m_readBack.Abandon(number, result.status.reason);
            return result;
        }
        TakeReadBackRead(&m_state, m_readBack, number, seq, setting->regAddr, {raw});
        result.settings.push_back(DecodeSetting(name, raw));
    }
    return result;
}

SyncCamera::ApplyResult SyncCamera::Apply(const std::vector<ProfileEntry>& entries) {
    ApplyResult result;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RegisterWrite& write = entries[i].write;
        const CameraState::Sequence seq = m_state.WriteAsked(write.regAddr);
        result.status = Write(write.regAddr, write.bytes);
        // Runs before the failure check, so a refused write is ended in the state too.
        m_state.WriteEnded(seq, write.regAddr, write.bytes, result.status.ok);
        if (!result.status) {
            // If the second of three entries fails, this is 1: the first was written and the third
            // is not sent. On success it stays 0, so look at the status first.
            result.failed = i;
            return result;
        }
    }
    return result;
}

}  // namespace kamvio
