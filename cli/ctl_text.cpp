/*
 * Formats numbers as zero-padded hexadecimal, dropping the bits above the width: Hex2(0x1ff) gives
 * "ff".
 */
#include "cli/ctl_text.h"

#include <cstdio>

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

}  // namespace kamvio
