/*
 * Turns the text that SettingValues gives into choices, and decodes a register byte by passing
 * candidate values through LookUpSetting until one would write that same byte. Nothing is kept
 * between calls, so each decode starts its search afresh.
 */
#include "panel/model/readback.h"

#include <algorithm>

#include "panel/model/settings.h"

namespace kamvio {

SettingChoices ChoicesOf(std::string_view name) {
    SettingChoices choices;
    const std::string values = SettingValues(name);
    // "0..255" splits into 0 and 255; the dereferences rely on SettingValues writing both ends
    // with std::to_string.
    if (const auto dots = values.find(".."); dots != std::string::npos) {
        choices.minimum = *ParseStrictInt(values.substr(0, dots));
        choices.maximum = *ParseStrictInt(values.substr(dots + 2));
        return choices;
    }
    std::size_t start = 0;
    while (start < values.size()) {
        // For "on|off" the bar is at 2, then capped to the size 6, so start becomes 7 and the loop
        // ends.
        const std::size_t bar = std::min(values.find('|', start), values.size());
        choices.names.push_back(values.substr(start, bar - start));
        start = bar + 1;
    }
    return choices;
}

std::vector<SettingRegister> SettingRegisters() {
    std::vector<SettingRegister> registers;
    for (const std::string& name : SettingNames()) {
        const SettingChoices choices = ChoicesOf(name);
        const std::string any =
            choices.names.empty() ? std::to_string(choices.minimum) : choices.names.front();
        registers.push_back({name, LookUpSetting(name, any).write->regAddr});
    }
    return registers;
}

DecodedSetting DecodeSetting(std::string_view name, std::uint8_t raw) {
    DecodedSetting decoded;
    const SettingChoices choices = ChoicesOf(name);
    std::vector<std::string> candidates = choices.names;
    for (int position = choices.minimum; choices.names.empty() && position <= choices.maximum;
         ++position) {
        candidates.push_back(std::to_string(position));
    }
    for (const std::string& value : candidates) {
        const SettingResult found = LookUpSetting(name, value);
        // An unknown name yields the lone candidate "0", which is refused here, so the result's
        // name stays empty.
        if (!found.write) continue;
        // Set before the byte is compared, so that an unmatched byte still comes back with its
        // name and address.
        decoded.name = name;
        decoded.regAddr = found.write->regAddr;
        decoded.raw = raw;
        // The value whose write carries this very byte (a slider's range is at most 256
        // wide, so at most one position does).
        if (found.write->bytes.size() == 1 && found.write->bytes[0] == raw) {
            decoded.value = value;
            break;
        }
    }
    return decoded;
}

}  // namespace kamvio
