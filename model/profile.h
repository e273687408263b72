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

// A line for one of the camera's standard video controls ("video.brightness = 140"). Which
// controls a camera has is known only once it is at hand: here the line is checked for its
// form alone, and against the camera's controls when it is applied.
struct VideoProfileEntry {
    std::string key;    // "video.brightness"
    std::string value;  // as written: "140", "on", "50-hz"
    friend bool operator==(const VideoProfileEntry&, const VideoProfileEntry&) = default;
};

struct ParsedProfile {
    std::vector<ProfileEntry> entries;     // in the panel's order, each setting once
    std::vector<VideoProfileEntry> video;  // in the file's order, each control once
    std::string error;                     // "line N: ...": the profile is refused as a whole
};

// Reads a profile. Blank lines and lines starting with # are skipped. An unknown name,
// a value out of range, a malformed line or a setting given twice refuses it all. A video
// control's line is refused only for its form: a key that no control name can give, a value
// that is no single word, or the same control twice.
ParsedProfile ParseProfile(std::string_view text);

// Whether `name` is a video control's key by its form: "video." and lower-case words of
// letters and digits joined by single dashes.
bool IsVideoKeyForm(std::string_view name);

// The registers a profile's settings set, with their bytes, in the panel's order.
std::vector<std::pair<std::uint16_t, std::uint8_t>> RegistersOf(const ParsedProfile& profile);

// Writes the given settings, in the panel's order, after a comment line naming the program;
// video controls' keys among them follow, by their keys' order.
std::string FormatProfile(const std::map<std::string, std::string>& settings);

}  // namespace kamvio
