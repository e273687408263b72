#include "panel/model/settings.h"

#include <charconv>

#include "panel/model/control_tables.h"
#include "panel/model/text_rules.h"

namespace kamvio {

namespace {

constexpr std::string_view kPress = "press";

// The panel's WriteRegister parse, without the window.
RegisterWrite Parse(std::string_view regText, std::string_view dataText) {
    return {static_cast<std::uint16_t>(ParseNumber(regText)), ParseDataBytes(dataText)};
}

SettingResult Refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

// "'VALUE' is not a value of NAME (VALUES)". Built by appending: g++ 12 at -O2 warns
// (-Wrestrict, wrongly) about the same text built with operator+ on temporaries.
SettingResult NotAValue(std::string_view name, std::string_view value, std::string_view values) {
    std::string why = "'";
    why += value;
    why += "' is not a value of ";
    why += name;
    why += " (";
    why += values;
    why += ")";
    return Refuse(std::move(why));
}

// The mode and click rows of one setting, in table order.
template <typename Row, std::size_t N>
const Row* FindRow(const Row (&rows)[N], std::string_view setting, std::string_view value) {
    for (const Row& row : rows) {
        if (row.setting == setting && row.value == value) return &row;
    }
    return nullptr;
}

template <typename Row, std::size_t N>
bool HasSetting(const Row (&rows)[N], std::string_view setting) {
    for (const Row& row : rows) {
        if (row.setting == setting) return true;
    }
    return false;
}

template <typename Row, std::size_t N>
std::string ValuesOf(const Row (&rows)[N], std::string_view setting) {
    std::string values;
    for (const Row& row : rows) {
        if (row.setting != setting) continue;
        if (!values.empty()) values += '|';
        values += row.value;
    }
    return values;
}

}  // namespace

std::optional<int> ParseStrictInt(std::string_view text) {
    if (text.empty() || text.size() > 11) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

SettingResult LookUpSetting(std::string_view name, std::string_view value) {
    if (name != kPress && HasSetting(kButtonDownRows, name)) {
        if (const auto* row = FindRow(kButtonDownRows, name, value)) {
            return {Parse(row->regText, row->dataText), {}};
        }
        return NotAValue(name, value, ValuesOf(kButtonDownRows, name));
    }
    if (name != kPress && HasSetting(kClickRows, name)) {
        if (const auto* row = FindRow(kClickRows, name, value)) {
            return {Parse(row->regText, row->dataText), {}};
        }
        return NotAValue(name, value, ValuesOf(kClickRows, name));
    }
    for (const CheckRow& row : kCheckRows) {
        if (row.setting != name) continue;
        if (value != "on" && value != "off") return NotAValue(name, value, "on|off");
        return {Parse(row.regText, value == "on" ? "0x01" : "0x00"), {}};
    }
    for (const SliderRow& row : kSliderRows) {
        if (row.setting != name) continue;
        const auto number = ParseStrictInt(value);
        if (!number || *number < row.minimum || *number > row.maximum) {
            return NotAValue(name, value,
                             "a whole number from " + std::to_string(row.minimum) + " to " +
                                 std::to_string(row.maximum));
        }
        // The slider's data text: its position as "%d".
        return {Parse(row.regText, std::to_string(*number)), {}};
    }
    return Refuse("unknown setting '" + std::string(name) + "'");
}

SettingResult LookUpAction(std::string_view key) {
    if (const auto* row = FindRow(kButtonDownRows, kPress, key)) {
        return {Parse(row->regText, row->dataText), {}};
    }
    if (const auto* row = FindRow(kClickRows, kPress, key)) {
        return {Parse(row->regText, row->dataText), {}};
    }
    return Refuse("unknown key '" + std::string(key) + "'");
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    auto add = [&](std::string_view name) {
        if (name == kPress) return;
        for (const auto& known : names) {
            if (known == name) return;
        }
        names.emplace_back(name);
    };
    for (const auto& row : kButtonDownRows) add(row.setting);
    for (const auto& row : kCheckRows) add(row.setting);
    for (const auto& row : kClickRows) add(row.setting);
    for (const auto& row : kSliderRows) add(row.setting);
    return names;
}

std::string SettingValues(std::string_view name) {
    if (HasSetting(kButtonDownRows, name)) return ValuesOf(kButtonDownRows, name);
    if (HasSetting(kClickRows, name)) return ValuesOf(kClickRows, name);
    for (const auto& row : kCheckRows) {
        if (row.setting == name) return "on|off";
    }
    for (const auto& row : kSliderRows) {
        if (row.setting == name) {
            return std::to_string(row.minimum) + ".." + std::to_string(row.maximum);
        }
    }
    return {};
}

std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    for (const auto& row : kButtonDownRows) {
        if (row.setting == kPress) names.emplace_back(row.value);
    }
    for (const auto& row : kClickRows) {
        if (row.setting == kPress) names.emplace_back(row.value);
    }
    return names;
}

}  // namespace kamvio
