// The program's folders in the user's configuration directory ($XDG_CONFIG_HOME, else
// ~/.config), shared by the window and kamvio-ctl.
#pragma once

#include <string>

namespace kamvio {

// Where each camera's remembered settings are kept: .../kamvio/cameras.
std::string RememberedFolder();

}  // namespace kamvio
