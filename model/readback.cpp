/*
 * Turns register bytes back into setting values and sums up a round of reads. The byte tables come
 * from trying each setting's choices through LookUpSetting, so decoding is the reverse of setting.
 * ReadBackCollector takes the decoded answers: Begin opens a numbered round, Take counts answers
 * down, Abandon ends it early, and Outcome reports once either has returned true.
 */
#include "model/readback.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "model/settings.h"

namespace kamvio {

// Reads the text of allowed values: "0..10" gives minimum 0 and maximum 10, "on|off" gives two
// names. Empty `names` is how the callers below recognise a range.
SettingChoices ChoicesOf(std::string_view name) {
    SettingChoices choices;
    const std::string values = SettingValues(name);
    if (const auto dots = values.find(".."); dots != std::string::npos) {
        choices.minimum = *ParseStrictInt(values.substr(0, dots));
        choices.maximum = *ParseStrictInt(values.substr(dots + 2));
        return choices;
    }
    std::size_t start = 0;
    while (start < values.size()) {
        // At the last word find gives npos, which min cuts to the text's length; `start` then
        // passes the end and the loop stops.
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
        // One acceptable value is enough, since only the address of the resulting write is used.
        const std::string any =
            choices.names.empty() ? std::to_string(choices.minimum) : choices.names.front();
        registers.push_back({name, LookUpSetting(name, any).value->regAddr});
    }
    return registers;
}

namespace {

// What each byte of each setting's register means, worked out once from the control tables:
// a value is recognised only when setting it would write that very byte.
struct SettingBytes {
    std::uint16_t regAddr = 0;
    std::array<std::optional<std::string>, 256> values;
};

std::map<std::string, SettingBytes, std::less<>> BuildByteTables() {
    std::map<std::string, SettingBytes, std::less<>> tables;
    for (const std::string& name : SettingNames()) {
        const SettingChoices choices = ChoicesOf(name);
        std::vector<std::string> candidates = choices.names;
        // Runs only for a range; a setting with named choices has its candidates already.
        for (int position = choices.minimum; choices.names.empty() && position <= choices.maximum;
             ++position) {
            candidates.push_back(std::to_string(position));
        }
        SettingBytes& table = tables[name];
        for (const std::string& value : candidates) {
            const SettingResult found = LookUpSetting(name, value);
            if (!found.value) continue;
            table.regAddr = found.value->regAddr;
            // A slider's range is at most 256 wide, so at most one position writes each byte.
            if (found.value->bytes.size() == 1 && !table.values[found.value->bytes[0]]) {
                // The first candidate to write a byte keeps it, so of two words for one byte the
                // earlier is shown.
                table.values[found.value->bytes[0]] = value;
            }
        }
    }
    return tables;
}

}  // namespace

DecodedSetting DecodeSetting(std::string_view name, std::uint8_t raw) {
    // Built on the first call and shared by later ones.
    static const auto tables = BuildByteTables();
    DecodedSetting decoded;
    const auto found = tables.find(name);
    // An unknown setting comes back with no name; a known one whose byte no choice writes has its
    // name and raw byte but no value.
    if (found == tables.end()) return decoded;
    decoded.name = name;
    decoded.regAddr = found->second.regAddr;
    decoded.raw = raw;
    decoded.value = found->second.values[raw];
    return decoded;
}

int ReadBackCollector::Begin(int reads) {
    // The new number makes answers still due from an earlier round stale: Take and Abandon ignore
    // them.
    ++m_number;
    m_pending = reads;
    m_failure.clear();
    m_abandoned.clear();
    m_unknown.clear();
    return m_number;
}

// Returns true only for the answer that completes the round: of three reads, the third. A failed
// read counts too, and only the first failure is kept.
bool ReadBackCollector::Take(int number, std::string_view setting, std::uint16_t regAddr,
                             const std::optional<DecodedSetting>& decoded) {
    if (number != m_number || m_pending <= 0) return false;
    if (!decoded && m_failure.empty()) {
        char where[64];
        std::snprintf(where, sizeof where, "register 0x%02x (", regAddr & 0xFF);
        m_failure = where + std::string(setting) + ")";
    } else if (decoded && !decoded->value) {
        char byte[32];
        std::snprintf(byte, sizeof byte, " (byte 0x%02x)", decoded->raw);
        m_unknown.push_back(std::string(setting) + byte);
    }
    return --m_pending == 0;
}

// `why` must not be empty, as Outcome knows an abandoned round by that text. A read failure noted
// earlier outranks it.
bool ReadBackCollector::Abandon(int number, std::string why) {
    if (number != m_number || m_pending <= 0) return false;
    m_pending = 0;
    if (m_failure.empty()) m_abandoned = std::move(why);
    return true;
}

ReadBackOutcome ReadBackCollector::Outcome() const {
    if (!m_failure.empty()) return {ReadBackOutcome::FailedAt, m_failure};
    if (!m_abandoned.empty()) return {ReadBackOutcome::Failed, m_abandoned};
    if (m_unknown.empty()) return {ReadBackOutcome::Read, {}};
    std::string names;
    for (std::size_t i = 0; i < m_unknown.size(); ++i) {
        if (i > 0) names += ", ";
        names += m_unknown[i];
    }
    return {ReadBackOutcome::ReadInPart, names};
}

}  // namespace kamvio
