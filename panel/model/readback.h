// Reading settings back: each setting is one register that the panel writes, so the byte
// read from that register tells the setting's value. The decoder is driven by the same
// tables as the writes: a value is recognised only when setting it would write that byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kamvio {

struct SettingRegister {
    std::string name;
    std::uint16_t regAddr = 0;
};

// Every setting with the register it is read from, in the panel's order.
std::vector<SettingRegister> SettingRegisters();

struct DecodedSetting {
    std::string name;
    std::uint16_t regAddr = 0;
    std::uint8_t raw = 0;
    // The setting's value, or nothing when the byte matches none of its values: an unknown
    // byte is kept as it is and never guessed.
    std::optional<std::string> value;
};

// What `raw`, read from the register of setting `name`, means. An unknown name gives an
// empty name back.
DecodedSetting DecodeSetting(std::string_view name, std::uint8_t raw);

// The values a setting takes: its value names, or for a slider its range.
struct SettingChoices {
    std::vector<std::string> names;  // empty for a slider
    int minimum = 0;
    int maximum = 0;
};
SettingChoices ChoicesOf(std::string_view name);

}  // namespace kamvio
