// kamvio-ctl's command line: the options taken apart, the command and its words kept.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kamvio {

struct CtlLine {
    int camera = 1;
    std::string device;         // --device: the camera by its hidraw node instead of its number
    int simulate = 0;           // simulated cameras, 0 for the real ones
    std::string simulateState;  // --simulate-state
    bool json = false;
    bool force = false;  // --force: set and apply write what the modes would leave out
    bool help = false;
    bool version = false;
    std::string countText;  // -n, for read
    bool countGiven = false;
    std::vector<std::string> words;  // the command and its arguments
};

// Whether an option takes a value: none (--json), one in the next word or after '='
// (--camera K, --camera=K), or one only after '=' (--simulate, --simulate=N).
enum class OptionValue { None, Required, Optional };

// What the bash completion offers for the word after an option whose value follows it:
// nothing (a number), the hidraw nodes, or file names.
enum class ValueWords { None, HidrawNodes, Files };

// kamvio-ctl's options, one row each: the parser, --help, the manual page and the completion
// all read the same row.
struct CtlOption {
    const char* flags;     // "-h, --help": its spellings, the long one last
    const char* argument;  // what --help shows after the flags: "K", "[=N]", or empty
    const char* help;      // untranslated; nullptr for an option documented with its command
    OptionValue value = OptionValue::None;
    ValueWords valueWords = ValueWords::None;
    // Takes the option into `line`; `value` is empty for an option given without one.
    // Returns why the value is refused, or nothing.
    std::string (*store)(std::string_view name, const std::optional<std::string>& value,
                         CtlLine& line) = nullptr;
};

std::span<const CtlOption> CtlOptionTable();

// The spellings of an option: "-h", "--help". Its messages name it by the last.
std::vector<std::string_view> OptionSpellings(const CtlOption& option);

// Takes the options of `args` (args[0] is the program name) into `line`; false with the
// reason in `error` for an unknown option, a missing or repeated value, or a value out of
// range. The command's own arguments are checked by the command.
bool ParseLine(const std::vector<std::string>& args, CtlLine& line, std::string& error);

}  // namespace kamvio
