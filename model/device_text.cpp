#include "model/device_text.h"

#include <cstdint>
#include <utility>

#include "model/model_text.h"

namespace kamvio {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

// The length of the valid UTF-8 sequence at the start of `text` and its code point, or 0.
std::size_t Utf8Sequence(std::string_view text, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3F);
    }
    // Over-long forms, UTF-16 surrogates and code points past Unicode are no valid text.
    if (point < minimum || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string ShownDeviceText(std::string_view raw) {
    std::string shown;
    shown.reserve(raw.size());
    while (!raw.empty()) {
        char32_t point = 0;
        const std::size_t length = Utf8Sequence(raw, point);
        if (length == 0) {
            AppendEscaped(shown, static_cast<unsigned char>(raw[0]));
            raw.remove_prefix(1);
            continue;
        }
        if (point == '\n') {
            shown += "\\n";
        } else if (point == '\r') {
            shown += "\\r";
        } else if (point == '\t') {
            shown += "\\t";
        } else if (point == '\\') {
            shown += "\\\\";
        } else if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
            // C0 and C1 controls (a C1 control is a terminal escape of its own).
            for (std::size_t i = 0; i < length; ++i) {
                AppendEscaped(shown, static_cast<unsigned char>(raw[i]));
            }
        } else {
            shown.append(raw.substr(0, length));
        }
        raw.remove_prefix(length);
    }
    return shown;
}

std::string ShownIdentity(std::string_view identity) {
    // The kinds CameraIdentity makes; the kept files and names files keep them in English.
    constexpr std::pair<std::string_view, const char*> kKinds[] = {
        {"serial ", QT_TRANSLATE_NOOP("Model", "serial %1")},
        {"port ", QT_TRANSLATE_NOOP("Model", "port %1")},
    };
    for (const auto& [prefix, text] : kKinds) {
        if (identity.starts_with(prefix)) {
            return ModelText(text, {ShownDeviceText(identity.substr(prefix.size()))});
        }
    }
    return ShownDeviceText(identity);
}

std::string HexBytes(std::string_view raw) {
    std::string hex;
    hex.reserve(raw.size() * 2);
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0x0F];
    }
    return hex;
}

}  // namespace kamvio
