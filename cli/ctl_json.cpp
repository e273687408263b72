/*
 * Builds the --json output by joining strings, without a JSON library. The functions for cameras,
 * settings and video controls each return an array ended by a newline, and the register function
 * returns a single object. Text passes through JsonString, and text from a device first through
 * JsonDeviceText, while numbers are written bare. JoinJsonArrays depends on the exact brackets and
 * newline that the array functions write, so the two must change together.
 */
#include "cli/ctl_json.h"

#include "cli/ctl_text.h"
#include "model/device_text.h"

namespace kamvio {

namespace {

// `text` as a JSON string, quotes and control characters escaped.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    // Unsigned, so that bytes of 0x80 and above, which make up UTF-8 characters, are copied. As a
    // signed char they would be negative and pass the test for control characters below.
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
    // The second field is there only when the shown text differs, so a script must treat a key
    // such as serial_hex as optional.
    if (shown != raw)
        field += ", " + JsonString(std::string(name) + "_hex") + ": \"" + HexBytes(raw) + "\"";
    return field;
}

// The range a slider takes, or the names of a setting's values.
std::string ChoicesJson(const SettingChoices& choices) {
    // No names means a slider. Both forms begin with a comma, as they follow other fields in an
    // open object.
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
        // The index is the position in the span plus one, so the caller must pass the cameras in
        // the order --camera counts them. The ids are strings because JSON has no hexadecimal
        // numbers.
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
    // Only the low byte of the address is shown: 0x0106 gives 6.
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

std::string VideoControlsJson(const VideoControlSet& classes,
                              std::span<const VideoControl* const> controls) {
    // Indexed by the value of VideoControlKind, so the order must match the enum and a new kind
    // needs a new text here.
    static constexpr const char* kKinds[] = {"integer", "boolean", "menu", "integer-menu",
                                             "button"};
    static constexpr std::pair<std::uint32_t, const char*> kFlags[] = {
        {kVideoFlagInactive, "inactive"}, {kVideoFlagReadOnly, "read-only"},
        {kVideoFlagGrabbed, "grabbed"},   {kVideoFlagWriteOnly, "write-only"},
        {kVideoFlagVolatile, "volatile"}, {kVideoFlagUpdate, "update"}};
    std::string json = "[";
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const VideoControl& c = *controls[i];
        const VideoControlInfo& info = c.info;
        const bool named =
            info.kind == VideoControlKind::Boolean || info.kind == VideoControlKind::Menu;
        // Used for the current value, the choices and the default alike, so that a script can
        // compare them directly. An integer menu's values stay numbers.
        auto valueJson = [&](std::int64_t value) {
            const std::string text = VideoValueText(c, value);
            return named ? JsonString(text) : text;
        };
        json += (i ? ",\n " : "");
        json += "{\"name\": " + JsonString(c.key) +
                ", \"value\": " + (c.value ? valueJson(*c.value) : std::string("null")) +
                ", \"label\": " + JsonString(info.name) +
                ", \"class\": " + JsonString(classes.ClassName(info.ClassId())) + ", \"kind\": \"" +
                kKinds[static_cast<int>(info.kind)] + "\"";
        // Integers give a range, buttons neither range nor default, and the remaining kinds list
        // the values in info.menu.
        if (info.kind == VideoControlKind::Integer) {
            json += ", \"minimum\": " + std::to_string(info.minimum) +
                    ", \"maximum\": " + std::to_string(info.maximum) +
                    ", \"step\": " + std::to_string(info.step);
        } else if (info.kind != VideoControlKind::Button) {
            json += ", \"choices\": [";
            for (std::size_t m = 0; m < info.menu.size(); ++m) {
                json += (m ? ", " : "") + valueJson(info.menu[m].index);
            }
            json += "]";
        }
        if (info.kind != VideoControlKind::Button) {
            json += ", \"default\": " + valueJson(info.defaultValue);
        }
        json += ", \"flags\": [";
        bool first = true;
        for (const auto& [flag, name] : kFlags) {
            // Flags that aren't set are skipped, so `first` and not the position decides where a
            // comma goes.
            if (!info.Has(flag)) continue;
            json += (first ? "\"" : ", \"") + std::string(name) + "\"";
            first = false;
        }
        json += "]}";
    }
    return json + "]\n";
}

std::string JoinJsonArrays(const std::string& first, const std::string& second) {
    // Each is "[...]\n"; an empty one is "[]\n".
    if (first.size() <= 3) return second;
    if (second.size() <= 3) return first;
    // Drops "]" and the newline from the first and "[" from the second: "[1]\n" and "[2]\n" become
    // "[1,\n 2]\n". Without its final newline, the first array would lose part of its last
    // element. When both are empty, the first test has already returned "[]\n".
    return first.substr(0, first.size() - 2) + ",\n " + second.substr(1);
}

}  // namespace kamvio
