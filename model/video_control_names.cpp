/*
 * Makes typeable, distinct keys from driver names: VideoWordKey reduces one name to words and
 * dashes, and VideoControlKeys adds the prefix and settles empty and repeated names.
 */
#include "model/video_control_names.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kamvio {

std::string VideoWordKey(std::string_view driverName) {
    std::string key;
    bool dash = false;
    for (const char c : driverName) {
        const auto byte = static_cast<unsigned char>(c);
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        const bool digit = byte >= '0' && byte <= '9';
        if (!letter && !digit) {
            // The dash is only noted here and written before the next letter or digit, so none
            // appears at either end.
            dash = !key.empty();
            continue;
        }
        if (dash) key += '-';
        dash = false;
        // Setting bit 0x20 lowers an ASCII capital: 'A' (0x41) becomes 'a' (0x61).
        key += letter ? static_cast<char>(byte | 0x20) : c;
    }
    return key;
}

std::vector<std::string> VideoControlKeys(const std::vector<std::string>& driverNames,
                                          const std::vector<unsigned>& ids) {
    std::vector<std::string> keys;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < driverNames.size(); ++i) {
        std::string word = VideoWordKey(driverNames[i]);
        if (word.empty()) {
            char number[16];
            std::snprintf(number, sizeof number, "%08x", i < ids.size() ? ids[i] : 0U);
            word = std::string("control-") + number;
        }
        std::string key = std::string(kVideoKeyPrefix) + word;
        // Numbered keys are checked too: "Gain 2", "Gain", "Gain" give video.gain-2, video.gain,
        // video.gain-3.
        for (int n = 2; taken.count(key); ++n) {
            key = std::string(kVideoKeyPrefix) + word + "-" + std::to_string(n);
        }
        taken.insert(key);
        keys.push_back(std::move(key));
    }
    return keys;
}

}  // namespace kamvio
