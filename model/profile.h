// Profiles: a small text file of `name = value` lines with the command-line tool's
// setting names, saved from the panel and applied to any camera.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"

namespace kamvio {

inline constexpr std::size_t kMaxProfileBytes = 64 * 1024;

struct ProfileEntry {
    std::string name;
    std::string value;
    RegisterWrite write;
};

struct ParsedProfile {
    std::vector<ProfileEntry> entries;  // in the panel's order, each setting once
    std::string error;                  // "line N: ...": the profile is refused as a whole
};

// Reads a profile. Blank lines and lines starting with # are skipped. An unknown name,
// a value out of range, a malformed line or a setting given twice refuses it all.
ParsedProfile ParseProfile(std::string_view text);

// The registers a profile's settings set, with their bytes, in the panel's order.
std::vector<std::pair<std::uint16_t, std::uint8_t>> RegistersOf(const ParsedProfile& profile);

// Writes the given settings, in the panel's order, after a comment line naming the program.
std::string FormatProfile(const std::map<std::string, std::string>& settings);

}  // namespace kamvio
