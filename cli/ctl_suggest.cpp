#include "cli/ctl_suggest.h"

#include <algorithm>
#include <vector>

#include "cli/ctl_commands.h"

namespace kamvio {

namespace {

// Edits (a letter added, left out, changed, or two swapped) that turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string NearestCtlCommand(std::string_view name) {
    // A word far longer than any command is no typo of one; this also bounds the work.
    constexpr std::size_t kLongest = 16;
    if (name.empty() || name.size() > kLongest) return {};
    std::string nearest;
    std::size_t best = 3;  // at most two edits away
    for (const CtlCommand& command : CtlCommandTable()) {
        const std::size_t distance = EditDistance(name, command.name);
        // A short word is close only when it is one edit away.
        if (distance < best && distance < std::string_view(command.name).size() / 2 + 1) {
            best = distance;
            nearest = command.name;
        }
    }
    return nearest;
}

}  // namespace kamvio
