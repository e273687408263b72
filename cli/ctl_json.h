// What list, read, get and show print with --json: one JSON document for a script, ended by
// a new line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "cameras/video_control_set.h"
#include "model/readback.h"
#include "platform/hid_bus.h"

namespace kamvio {

// One camera as list shows it: its ids and path, and what else is known of it.
struct ListEntry {
    HidInterfaceInfo info;
    std::string name;   // given in the window; empty for none
    std::string video;  // the video node that shows its picture; empty for none
};

// [{"index": 1, "vendor": "04b4", ...}]: the cameras, numbered as --camera counts them.
std::string CamerasJson(std::span<const ListEntry> cameras);
// {"camera": K, "register": REG, "bytes": [...]}
std::string RegisterJson(int camera, std::uint16_t regAddr, std::span<const std::uint8_t> bytes);
// [{"name": ..., "value": ..., "register": ..., "raw": ..., and the range or the choices}]
std::string SettingsJson(std::span<const DecodedSetting> settings);

// [{"name": "video.brightness", "value": 128, "label": "Brightness", "class": ..., "kind":
// "integer", the range and default or the choices, "flags": [...]}]: a number's value is a
// number, a boolean's or a menu's a name, as set takes them back. `classes` names each class.
std::string VideoControlsJson(const VideoControlSet& classes,
                              std::span<const VideoControl* const> controls);
// Two JSON arrays as one: get prints the settings and the video controls it was asked for.
std::string JoinJsonArrays(const std::string& first, const std::string& second);

}  // namespace kamvio
