#include "cli/ctl_text.h"

#include <cstdio>

#include "model/device_text.h"

namespace kamvio {

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            quoted += "\\u00" + Hex2(c);
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

std::string JsonDeviceText(const char* name, const std::string& raw) {
    const std::string shown = ShownDeviceText(raw);
    std::string field = JsonString(name) + ": " + JsonString(shown);
    if (shown != raw)
        field += ", " + JsonString(std::string(name) + "_hex") + ": \"" + HexBytes(raw) + "\"";
    return field;
}

}  // namespace kamvio
