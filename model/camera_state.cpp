/*
 * Tracks what is known of one camera's settings while reads and writes of its registers overlap.
 * WriteAsked and ReadQueued draw numbers from one counter, so a later request has the greater
 * number; the caller hands that number back to WriteEnded or ReadSucceeded with the result. Per
 * register, the newest write asked for decides whether a read still counts, and comparing it with
 * the newest one ended tells whether a write is pending.
 */
#include "model/camera_state.h"

#include <algorithm>

#include "model/readback.h"

namespace kamvio {

CameraState::CameraState() {
    for (const SettingRegister& setting : SettingRegisters()) {
        m_settings.push_back({setting.name, setting.regAddr, ValueSource::Unknown, {}, {}});
    }
}

CameraState::Sequence CameraState::WriteAsked(std::uint16_t regAddr) {
    const Sequence seq = ++m_next;
    // Numbers start at 1, so 0 in a register means no write yet.
    m_registers[regAddr].lastWriteAsked = seq;
    return seq;
}

CameraState::Sequence CameraState::ReadQueued() {
    return ++m_next;
}

SettingState* CameraState::SettingOn(std::uint16_t regAddr) {
    const auto found = std::find_if(m_settings.begin(), m_settings.end(),
                                    [&](const SettingState& s) { return s.regAddr == regAddr; });
    return found == m_settings.end() ? nullptr : &*found;
}

void CameraState::Take(SettingState& setting, std::uint8_t raw, ValueSource source) {
    setting.source = source;
    setting.raw = raw;
    // The value can be empty for a byte that stands for none; the source is set all the same, so
    // Complete counts the setting while KnownValues leaves it out.
    setting.value = DecodeSetting(setting.name, raw).value;
}

std::string CameraState::WriteEnded(Sequence seq, std::uint16_t regAddr,
                                    const std::vector<std::uint8_t>& bytes, bool succeeded) {
    Register& reg = m_registers[regAddr];
    // Failed writes count as ended too, or WritePending would stay true. The larger number is kept
    // in case ends arrive out of order: after 5, a late 3 leaves 5.
    reg.lastWriteEnded = std::max(reg.lastWriteEnded, seq);
    SettingState* setting = SettingOn(regAddr);
    if (!setting) return {};
    // A camera takes one byte per setting; a longer write is not one the panel makes.
    if (succeeded && bytes.size() == 1) Take(*setting, bytes[0], ValueSource::Written);
    return setting->name;
}

bool CameraState::ReadSucceeded(Sequence seq, std::uint16_t regAddr, std::uint8_t raw) {
    SettingState* setting = SettingOn(regAddr);
    if (!setting) return false;
    // With a read queued as 4 and a write asked for as 5, 5 > 4 drops the read, even if that write
    // failed.
    if (const auto reg = m_registers.find(regAddr);
        reg != m_registers.end() && reg->second.lastWriteAsked > seq) {
        return false;  // superseded: a newer write of this register was asked for
    }
    Take(*setting, raw, ValueSource::Read);
    return true;
}

void CameraState::ForgetValues() {
    for (SettingState& setting : m_settings) {
        setting.source = ValueSource::Unknown;
        setting.raw.reset();
        setting.value.reset();
    }
}

bool CameraState::WritePending(std::string_view name) const {
    const SettingState* setting = Find(name);
    if (!setting) return false;
    const auto reg = m_registers.find(setting->regAddr);
    return reg != m_registers.end() && reg->second.lastWriteAsked > reg->second.lastWriteEnded;
}

const SettingState* CameraState::Find(std::string_view name) const {
    const auto found = std::find_if(m_settings.begin(), m_settings.end(),
                                    [&](const SettingState& s) { return s.name == name; });
    return found == m_settings.end() ? nullptr : &*found;
}

std::map<std::string, std::string> CameraState::KnownValues() const {
    std::map<std::string, std::string> values;
    for (const SettingState& setting : m_settings) {
        if (setting.value) values.emplace(setting.name, *setting.value);
    }
    return values;
}

bool CameraState::Complete() const {
    return std::all_of(m_settings.begin(), m_settings.end(),
                       [](const SettingState& s) { return s.source != ValueSource::Unknown; });
}

}  // namespace kamvio
