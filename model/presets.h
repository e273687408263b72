// Presets: profiles kept by name in the user's profile folder ("Evening" is
// PROFILES/Evening.kamvio), listed, applied, renamed and deleted by that name. The window's
// "Profiles" menu and `kamvio-ctl apply NAME` share them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/profile_file.h"

namespace kamvio {

inline constexpr std::string_view kPresetSuffix = ".kamvio";
inline constexpr std::size_t kMaxPresetNameBytes = 200;

// Why `name` cannot name a preset, or empty when it can: a name is 1 to 200 bytes of UTF-8
// with no control character, '/' or '\', does not start with '.' and is not blank.
FileError CheckPresetName(std::string_view name);

std::string PresetPath(const std::string& folder, std::string_view name);

// The presets in `folder` (regular files, or links to them, named NAME.kamvio with a usable
// NAME), sorted without regard to case. A folder that is not there holds none; one that cannot
// be read gives `why`.
std::vector<std::string> ListPresets(const std::string& folder, FileError* why = nullptr);

// Renames a preset; a preset already named `to` is never replaced.
FileError RenamePreset(const std::string& folder, std::string_view from, std::string_view to);
FileError DeletePreset(const std::string& folder, std::string_view name);

}  // namespace kamvio
