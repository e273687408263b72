// What list, read, get and show print with --json: one JSON document for a script, ended by
// a new line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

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

}  // namespace kamvio
