// The program's folders in the user's configuration directory, shared by the window and
// kamvio-ctl, found by the XDG base directory rules.
#pragma once

#include <string>

#include "model/camera_names.h"
#include "model/kept_settings.h"

namespace kamvio {

// The user's home folder: $HOME when it is an absolute path, else the password database's;
// empty when neither.
std::string HomeFolder();

// The program's own settings (QSettings): the window's size, the parts shown beside the panel,
// the last profile folder, the preview's format per camera.
inline constexpr char kSettingsOrganization[] = "kamvio";
inline constexpr char kSettingsApplication[] = "kamvio-cam-control";

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path (a relative
// one is ignored, as the rules say), else ~/.config, the home taken from $HOME when that is
// an absolute path, else from the password database. Empty, with `why`, when there is none.
std::string ConfigHome(std::string* why = nullptr);

// Where each camera's kept settings are: CONFIG/kamvio/cameras; empty (with why) as above.
std::string KeptSettingsFolder(std::string* why = nullptr);
// The settings kept in the user's folder, or, without one, saying why wherever it matters.
KeptSettings UsersKeptSettings();
// The names the user gave cameras (CONFIG/kamvio/camera-names), or, without a configuration
// folder, saying why when one is set.
CameraNames UsersCameraNames();
// The presets' folder, where the profile dialogs start the first time: CONFIG/kamvio/profiles;
// empty (with why) as above.
std::string ProfilesFolder(std::string* why = nullptr);

}  // namespace kamvio
