// Where a camera's kept settings live: one profile per camera identity, in the
// user's configuration folder, so that a replug or a reboot can restore them.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kamvio {

// The file name for a camera identity ("serial ABC123": "serial%20ABC123.kamvio"). Every
// character but letters, digits, '-' and '_' is written as %XX, so that no identity a device
// reports can name another folder or a hidden file. Empty for an empty identity.
std::string KeptFileName(std::string_view identity);

// The text kept for a camera: a profile of `values` (setting name to value) that names the
// camera in a comment (escaped, so that it stays one comment line).
std::string KeptProfile(std::string_view identity,
                        const std::map<std::string, std::string>& values);

// The whole path, in `folder`.
std::string KeptPath(std::string_view folder, std::string_view identity);

}  // namespace kamvio
