// Settings and actions of the panel by name, for the command-line tool and profiles.
// Every name and value comes from the panel's own control tables, so a setting made by
// name sends exactly the bytes that the panel's control sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/checked.h"

namespace kamvio {

// One register write, as the panel's WriteRegister would carry it.
struct RegisterWrite {
    std::uint16_t regAddr = 0;
    std::vector<std::uint8_t> bytes;
};

// The write a setting's name and value stand for (`value`), or why they were refused.
using SettingResult = Checked<RegisterWrite>;

// `set NAME VALUE`: white-balance, exposure, back-light, day-night, flip, mirror, defog,
// negative, deblur and the twelve sliders.
SettingResult LookUpSetting(std::string_view name, std::string_view value);
// `press KEY`: the menu keys, trig, default and save.
SettingResult LookUpAction(std::string_view key);

struct ControlRow;
// The panel's control that takes `value` for setting `name`: a mode's own button, else the
// setting's one check box or slider; null when the value is none the setting takes.
const ControlRow* RowForValue(std::string_view name, std::string_view value);

// What a camera holds at start, as the panel would write it: every slider at its start
// position, then the start modes, in the panel's order.
std::vector<RegisterWrite> StartState();

// The names in the panel's order, with the values each takes, for help texts.
std::vector<std::string> SettingNames();
std::string SettingValues(std::string_view name);
std::vector<std::string> ActionNames();

// The known name nearest to a mistyped one ("whitebalance": "white-balance"), when one is
// near enough to be what was meant.
std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& known);

// A whole number in decimal with an optional minus sign, nothing else.
std::optional<int> ParseStrictInt(std::string_view text);

// A slider's number as the command line and profiles alike take it (ReadNumberText's rule),
// or nothing, with `why` saying what is wrong.
std::optional<int> ParseSettingNumber(std::string_view text, std::string* why = nullptr);

}  // namespace kamvio
