// Fuzzes the profile parser: it must never crash, and whatever it accepts must format and
// parse back to the same settings, each carrying the bytes its name and value stand for.
// The camera names file, read from the same bytes, must round-trip too.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "model/camera_names.h"
#include "model/presets.h"
#include "model/profile.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kamvio::fuzz::Check;

bool SameEntries(const kamvio::ParsedProfile& a, const kamvio::ParsedProfile& b) {
    if (a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& x = a.entries[i];
        const auto& y = b.entries[i];
        if (x.name != y.name || x.value != y.value || x.write.regAddr != y.write.regAddr ||
            x.write.bytes != y.write.bytes) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Every name read from a names file is one a user could give, and the file written from them
// reads back the same.
void CheckCameraNames(std::string_view text) {
    const auto names = kamvio::CameraNames::Parse(text);
    for (const auto& [key, name] : names) {
        Check(kamvio::CheckCameraName(name).empty(), "a names file gave a name that is none");
        Check(key.find_first_of(" \n") == std::string::npos, "an identity with a space");
    }
    Check(kamvio::CameraNames::Parse(kamvio::CameraNames::Format(names)) == names,
          "a names file reads back other names");
    (void)kamvio::CheckPresetName(text);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckCameraNames(text);
    const kamvio::ParsedProfile parsed = kamvio::ParseProfile(text);
    if (!parsed.error.empty()) {
        Check(parsed.entries.empty(), "a refused profile kept settings");
        return 0;
    }
    std::map<std::string, std::string> settings;
    for (const auto& entry : parsed.entries) {
        const kamvio::SettingResult found = kamvio::LookUpSetting(entry.name, entry.value);
        Check(found.value && found.value->regAddr == entry.write.regAddr &&
                  found.value->bytes == entry.write.bytes,
              "a setting carries other bytes than its name and value");
        Check(settings.emplace(entry.name, entry.value).second, "a setting accepted twice");
    }
    const kamvio::ParsedProfile again = kamvio::ParseProfile(kamvio::FormatProfile(settings));
    Check(again.error.empty(), "a formatted profile is refused");
    Check(SameEntries(parsed, again), "a formatted profile parses to other settings");
    return 0;
}
