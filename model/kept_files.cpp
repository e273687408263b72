/*
 * Turns a camera identity into the file name, path and text of its kept profile, as plain string
 * work that leaves the disk alone; an empty identity gives an empty name, and from that an empty
 * path.
 */
#include "model/kept_files.h"

#include <cstdio>

#include "model/device_text.h"
#include "model/profile.h"

namespace kamvio {

std::string KeptFileName(std::string_view identity) {
    if (identity.empty()) return {};
    std::string name;
    for (const char c : identity) {
        // Unsigned, so that a byte above 0x7F prints as two hex digits: 0xE9 becomes "%E9", which
        // with its end mark just fills `escaped`.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_') {
            name += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            name += escaped;
        }
    }
    return name + ".kamvio";
}

std::string KeptProfile(std::string_view identity,
                        const std::map<std::string, std::string>& values) {
    std::string text = FormatProfile(values);
    // Escaped: a newline in a serial number must never make a line of the profile.
    text += "# ";
    text += ShownDeviceText(identity);
    text += '\n';
    return text;
}

std::string KeptPath(std::string_view folder, std::string_view identity) {
    const std::string name = KeptFileName(identity);
    if (name.empty()) return {};
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

}  // namespace kamvio
