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

// How a read-back went: every setting read, some left as they were (`detail` names them),
// a read that failed (`detail` names its register), or one that could not go on (`detail`
// says why).
struct ReadBackOutcome {
    enum Kind { Read, ReadInPart, FailedAt, Failed } kind = Read;
    std::string detail;
    bool operator==(const ReadBackOutcome&) const = default;
};

// One read-back of every setting at a time: counts its reads as they finish, keeps the first
// that failed and the bytes that are no value, and says how it went. A newer read-back
// replaces the one under way, whose remaining reads then count for nothing.
class ReadBackCollector {
public:
    // Starts a read-back of `reads` reads; returns its number (never 0).
    int Begin(int reads);
    // One read of read-back `number` finished: `decoded` is what it brought back, or nothing
    // when it failed. True when it was the last read of the read-back under way.
    bool Take(int number, std::string_view setting, std::uint16_t regAddr,
              const std::optional<DecodedSetting>& decoded);
    // The read-back under way cannot go on (its camera is gone, or cannot be opened):
    // it ends now as failed, with `why`. True when `number` was the one under way.
    bool Abandon(int number, std::string why);

    bool Running() const { return m_pending > 0; }
    bool Failed() const { return !m_failure.empty() || !m_abandoned.empty(); }
    // How the read-back that just ended went.
    ReadBackOutcome Outcome() const;

private:
    int m_number = 0;
    int m_pending = 0;
    std::string m_failure;    // the first read that failed
    std::string m_abandoned;  // why it could not go on
    std::vector<std::string> m_unknown;
};

}  // namespace kamvio
