/*
 * Translates setting names and values, and action keys, into register writes by way of the control
 * tables, without touching the window or the camera. LookUpSetting finds the row for a name, and
 * the row's kind decides how the value is checked and which data text is parsed; a refusal carries
 * a reason and no write. SettingNames, SettingValues and ActionNames list what the same tables
 * hold, and ChoicesOf takes apart the text that SettingValues returns.
 */
#include "panel/model/settings.h"

#include <charconv>

#include "panel/model/control_tables.h"
#include "panel/model/text_rules.h"

namespace kamvio {

namespace {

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

// The values of a mode group or click pair, as "a|b|c", in table order.
std::string ValuesOf(std::string_view setting) {
    std::string values;
    for (const ControlRow& row : ControlRows()) {
        // A row with an empty value offers no choice, so it is skipped rather than leaving an
        // empty name between bars.
        if (row.use != kSetting || row.setting != setting || row.value.empty()) continue;
        if (!values.empty()) values += '|';
        values += row.value;
    }
    return values;
}

}  // namespace

std::optional<int> ParseStrictInt(std::string_view text) {
    // Eleven characters fit the longest int, "-2147483648".
    if (text.empty() || text.size() > 11) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of end and
    // is refused; a leading space or plus sign fails outright.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

SettingResult LookUpSetting(std::string_view name, std::string_view value) {
    const ControlRow* row = FindSetting(name);
    if (!row) return Refuse("unknown setting '" + std::string(name) + "'");
    switch (row->kind) {
        case RowKind::ButtonDown:
        case RowKind::Click:
            // The first row found only tells the kind; the register and data come from the row of
            // the chosen value.
            if (const ControlRow* choice = FindChoice(name, value)) {
                return {Parse(choice->regText, choice->dataText), {}};
            }
            return NotAValue(name, value, ValuesOf(name));
        case RowKind::Check:
            if (value != "on" && value != "off") return NotAValue(name, value, "on|off");
            // One row serves both states, so the data text is made from the value instead of taken
            // from the row.
            return {Parse(row->regText, value == "on" ? "0x01" : "0x00"), {}};
        case RowKind::Slider: {
            const SliderRow& slider = row->As<SliderRow>();
            // Only the parsed number is used from here on, so "007" is written as 7.
            const auto number = ParseStrictInt(value);
            if (!number || *number < slider.minimum || *number > slider.maximum) {
                return NotAValue(name, value,
                                 "a whole number from " + std::to_string(slider.minimum) + " to " +
                                     std::to_string(slider.maximum));
            }
            // The slider's data text: its position as "%d".
            return {Parse(row->regText, std::to_string(*number)), {}};
        }
    }
    return Refuse("unknown setting '" + std::string(name) + "'");
}

SettingResult LookUpAction(std::string_view key) {
    if (const ControlRow* row = FindAction(key)) return {Parse(row->regText, row->dataText), {}};
    return Refuse("unknown key '" + std::string(key) + "'");
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const ControlRow& row : ControlRows()) {
        // A mode group has a row for each value; comparing addresses keeps only the one
        // FindSetting returns, so the name is listed once.
        if (row.use == kSetting && FindSetting(row.setting) == &row) {
            names.emplace_back(row.setting);
        }
    }
    return names;
}

std::string SettingValues(std::string_view name) {
    const ControlRow* row = FindSetting(name);
    if (!row) return {};
    switch (row->kind) {
        case RowKind::ButtonDown:
        case RowKind::Click:
            return ValuesOf(name);
        case RowKind::Check:
            return "on|off";
        case RowKind::Slider: {
            const SliderRow& slider = row->As<SliderRow>();
            return std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum);
        }
    }
    return {};
}

std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    for (const ControlRow& row : ControlRows()) {
        if (row.use == kAction) names.emplace_back(row.value);
    }
    return names;
}

}  // namespace kamvio
