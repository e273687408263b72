// What one camera holds, setting by setting, as far as this program has seen it. Only the
// results of that camera's own transfers change it: a write once it succeeded, a read only
// if no write of its register was asked for after the read was queued (the newer request
// wins). The panel shows it; profiles and kept settings are made from it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kamvio {

enum class ValueSource { Unknown, Read, Written };

struct SettingState {
    std::string name;
    std::uint16_t regAddr = 0;
    ValueSource source = ValueSource::Unknown;
    std::optional<std::uint8_t> raw;   // the byte the camera holds, when it was seen
    std::optional<std::string> value;  // its value; nothing when unknown or no value's byte
};

class CameraState {
public:
    using Sequence = std::uint64_t;

    CameraState();

    // A write of `regAddr` is asked for (queued): its number. Reads queued before it no
    // longer count for that register.
    Sequence WriteAsked(std::uint16_t regAddr);
    // A read is queued: its number.
    Sequence ReadQueued();

    // A write asked for as `seq` ended: on success the setting on `regAddr` takes the value of
    // `bytes`; a failed or dropped write changes no value. Returns the setting's name, or
    // empty when the register is no setting's.
    std::string WriteEnded(Sequence seq, std::uint16_t regAddr,
                           const std::vector<std::uint8_t>& bytes, bool succeeded);
    // A read queued as `seq` brought back `raw` from `regAddr`. False, with nothing changed,
    // when a write of that register was asked for after the read was queued, or the register
    // is no setting's.
    bool ReadSucceeded(Sequence seq, std::uint16_t regAddr, std::uint8_t raw);

    // Every value unknown again (the camera returned to its defaults, say). Writes still
    // pending stay pending.
    void ForgetValues();

    // Whether a write of the setting was asked for and has not ended yet: the control shows
    // the user's newest choice until it has.
    bool WritePending(std::string_view name) const;
    // Every setting, in the panel's order.
    const std::vector<SettingState>& Settings() const { return m_settings; }
    const SettingState* Find(std::string_view name) const;
    // The settings whose value is known, by name (bytes that are no value are left out).
    std::map<std::string, std::string> KnownValues() const;
    // Whether every setting was read or written at least once.
    bool Complete() const;

private:
    struct Register {
        Sequence lastWriteAsked = 0;
        Sequence lastWriteEnded = 0;
    };
    SettingState* SettingOn(std::uint16_t regAddr);
    void Take(SettingState& setting, std::uint8_t raw, ValueSource source);

    std::vector<SettingState> m_settings;
    std::map<std::uint16_t, Register> m_registers;
    Sequence m_next = 0;
};

}  // namespace kamvio
