// The one way the program cuts text into pieces: at every separator, keeping empty pieces
// (so "a,,b," is "a", "", "b", ""). Callers that skip empty lines or words say so.
#pragma once

#include <string_view>
#include <vector>

namespace kamvio {

inline std::vector<std::string_view> SplitText(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

}  // namespace kamvio
