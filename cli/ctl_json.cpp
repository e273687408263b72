#include "cli/ctl_json.h"

#include "cli/ctl_text.h"
#include "model/device_text.h"

namespace kamvio {

namespace {

// `text` as a JSON string, quotes and control characters escaped.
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

// `"name": "text"` for text from a device: escaped (ShownDeviceText), so the output is
// always valid JSON in UTF-8, and where that changed it, its bytes too as `"name_hex"`.
std::string JsonDeviceText(const char* name, const std::string& raw) {
    const std::string shown = ShownDeviceText(raw);
    std::string field = JsonString(name) + ": " + JsonString(shown);
    if (shown != raw)
        field += ", " + JsonString(std::string(name) + "_hex") + ": \"" + HexBytes(raw) + "\"";
    return field;
}

// The range a slider takes, or the names of a setting's values.
std::string ChoicesJson(const SettingChoices& choices) {
    if (choices.names.empty()) {
        return ", \"minimum\": " + std::to_string(choices.minimum) +
               ", \"maximum\": " + std::to_string(choices.maximum);
    }
    std::string json = ", \"choices\": [";
    for (std::size_t c = 0; c < choices.names.size(); ++c) {
        json += (c ? ", " : "") + JsonString(choices.names[c]);
    }
    return json + "]";
}

}  // namespace

std::string CamerasJson(std::span<const ListEntry> cameras) {
    std::string json = "[";
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const HidInterfaceInfo& info = cameras[i].info;
        json += (i ? ", " : "");
        json += "{\"index\": " + std::to_string(i + 1) + ", \"vendor\": \"" + Hex4(info.vendorId) +
                "\", \"product\": \"" + Hex4(info.productId) + "\", " +
                JsonDeviceText("path", info.path) + ", " + JsonDeviceText("serial", info.serial) +
                ", " + JsonDeviceText("port", info.port) + ", " +
                JsonDeviceText("name", cameras[i].name) + ", " +
                JsonDeviceText("video", cameras[i].video) + "}";
    }
    return json + "]\n";
}

std::string RegisterJson(int camera, std::uint16_t regAddr, std::span<const std::uint8_t> bytes) {
    std::string json = "{\"camera\": " + std::to_string(camera) +
                       ", \"register\": " + std::to_string(regAddr & 0xFF) + ", \"bytes\": [";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        json += (i ? ", " : "") + std::to_string(bytes[i]);
    }
    return json + "]}\n";
}

std::string SettingsJson(std::span<const DecodedSetting> settings) {
    std::string json = "[";
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const DecodedSetting& s = settings[i];
        const SettingChoices choices = ChoicesOf(s.name);
        // A slider's value is a number, a mode's a name.
        const std::string value = !s.value                ? "null"
                                  : choices.names.empty() ? *s.value
                                                          : JsonString(*s.value);
        json += (i ? ",\n " : "");
        json += "{\"name\": " + JsonString(s.name) + ", \"value\": " + value +
                ", \"register\": " + std::to_string(s.regAddr & 0xFF) +
                ", \"raw\": " + std::to_string(s.raw) + ChoicesJson(choices) + "}";
    }
    return json + "]\n";
}

}  // namespace kamvio
