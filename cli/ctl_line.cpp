/*
 * Sorts the argument list into a CtlLine. ParseLine walks the words in order, FindOption looks
 * each option up in kOptions, and the row's store function checks the value and fills its field;
 * what is no option is kept as a word for the command. CtlOptionTable hands out the same rows that
 * the parser uses. Parsing stops at the first error, and the CtlLine then still holds what was
 * stored before it.
 */
#include "cli/ctl_line.h"

#include <algorithm>
#include <set>
#include <utility>

#include "cli/ctl_text.h"
#include "cli/number_arg.h"
#include "startup/startup.h"

namespace kamvio {

namespace {

// --json, --help, --version: the flag set.
template <bool CtlLine::*kFlag>
std::string SetFlag(std::string_view, const std::optional<std::string>&, CtlLine& line) {
    // The member pointer is a template argument, so each flag gets a plain function that fits the
    // row's store pointer.
    line.*kFlag = true;
    return {};
}

std::string StoreCamera(std::string_view name, const std::optional<std::string>& value,
                        CtlLine& line) {
    // ParseLine refuses a Required option without a value before it calls store, so the value can
    // be dereferenced here. Whether a K-th camera exists is checked later, in
    // Session::SelectCamera.
    const NumberArg k = ParseNumberArg(name, *value, 1, 1'000'000);
    if (!k.value) return k.error;
    line.camera = *k.value;
    return {};
}

std::string StoreDevice(std::string_view, const std::optional<std::string>& value, CtlLine& line) {
    // An empty device means "not given" to Session::SelectCamera, so `--device=` would otherwise
    // quietly fall back to the camera number.
    if (value->empty())
        return Say(KamvioCtl::tr("--device needs a hidraw node, such as /dev/hidraw3"));
    line.device = *value;
    return {};
}

// --simulate alone is one camera.
std::string StoreSimulate(std::string_view name, const std::optional<std::string>& value,
                          CtlLine& line) {
    // Only a joined value arrives here: `--simulate 3` gives one camera and leaves 3 as a word,
    // `--simulate=3` gives three. `--simulate=` has a value, the empty text, which ParseNumberArg
    // refuses.
    if (!value) {
        line.simulate = 1;
        return {};
    }
    const NumberArg n = ParseNumberArg(name, *value, 1, kMaxSimulatedCameras);
    if (!n.value) return n.error;
    line.simulate = *n.value;
    return {};
}

std::string StoreSimulateState(std::string_view, const std::optional<std::string>& value,
                               CtlLine& line) {
    if (value->empty()) return Say(KamvioCtl::tr("--simulate-state needs a profile file"));
    line.simulateState = *value;
    return {};
}

// The count is checked by read, the one command that takes it.
std::string StoreCount(std::string_view, const std::optional<std::string>& value, CtlLine& line) {
    line.countText = *value;
    line.countGiven = true;
    return {};
}

// The last spelling of a row is the name ParseLine uses in messages and as its key for repeats,
// and it looks up "--camera" and "--device" by that name. Renaming either means changing that
// check too.
constexpr CtlOption kOptions[] = {
    {.flags = "--camera",
     .argument = "K",
     .help = QT_TRANSLATE_NOOP("KamvioCtl", "use the K-th attached camera (default 1)"),
     .value = OptionValue::Required,
     .store = StoreCamera},
    {.flags = "--device",
     .argument = "NODE",
     .help = QT_TRANSLATE_NOOP("KamvioCtl", "use the camera at this hidraw node (/dev/hidraw3)"),
     .value = OptionValue::Required,
     .valueWords = ValueWords::HidrawNodes,
     .store = StoreDevice},
    {.flags = "--simulate",
     .argument = "[=N]",
     .help = QT_TRANSLATE_NOOP("KamvioCtl",
                               "use N simulated cameras (default 1, at most 16); their reports\n"
                               "go to standard error"),
     .value = OptionValue::Optional,
     .store = StoreSimulate},
    {.flags = "--simulate-state",
     .argument = "FILE",
     .help = QT_TRANSLATE_NOOP("KamvioCtl",
                               "start the simulated cameras in the state a profile describes"),
     .value = OptionValue::Required,
     .valueWords = ValueWords::Files,
     .store = StoreSimulateState},
    {.flags = "--json",
     .argument = "",
     .help = QT_TRANSLATE_NOOP("KamvioCtl", "print list, read, get and show results as JSON"),
     .store = SetFlag<&CtlLine::json>},
    {.flags = "--force",
     .argument = "",
     .help = QT_TRANSLATE_NOOP("KamvioCtl",
                               "set and apply: write values that the camera's modes leave out\n"
                               "(red and blue outside MANUAL white balance, say)"),
     .store = SetFlag<&CtlLine::force>},
    {.flags = "-h, --help",
     .argument = "",
     .help = QT_TRANSLATE_NOOP("KamvioCtl", "show this help and exit"),
     .store = SetFlag<&CtlLine::help>},
    {.flags = "-V, --version",
     .argument = "",
     .help = QT_TRANSLATE_NOOP("KamvioCtl", "show the version and exit"),
     .store = SetFlag<&CtlLine::version>},
    // Documented with read, the command it belongs to.
    {.flags = "-n",
     .argument = "COUNT",
     .help = nullptr,
     .value = OptionValue::Required,
     .store = StoreCount},
};

// The help's argument says how the value is given: "K" for one that must follow, "[=N]" for
// one that may, nothing for none. Only a value that must follow has words to complete.
constexpr bool ArgumentMatchesValue(const CtlOption& option) {
    const std::string_view argument = option.argument;
    switch (option.value) {
        case OptionValue::None:
            return argument.empty() && option.valueWords == ValueWords::None;
        case OptionValue::Required:
            // The test for empty comes first, as an empty view has no character 0 to look at.
            return !argument.empty() && argument[0] != '[';
        case OptionValue::Optional:
            return argument.starts_with("[=") && option.valueWords == ValueWords::None;
    }
    return false;
}

// A row whose argument text contradicts its value kind stops the build instead of giving wrong
// help.
static_assert(std::ranges::all_of(kOptions, ArgumentMatchesValue));

// Something starting with '-' that is a number, like the -32 of `set black-level -32`.
bool LooksNegative(const std::string& arg) {
    // One digit after the minus is enough: -32 and -0x10 count, while "-" and -n do not.
    return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

// The row `arg` spells, with the value joined to it by '=' (--camera=2) if any; nullptr for
// no option of the table.
const CtlOption* FindOption(const std::string& arg, std::optional<std::string>& joined) {
    for (const CtlOption& option : kOptions) {
        for (const std::string_view spelling : OptionSpellings(option)) {
            if (arg == spelling) return &option;
            // The exact match has failed by now, so an argument that starts with the spelling is
            // longer than it and the index is in range. The '=' keeps prefixes apart:
            // `--simulate-state=f` also starts with `--simulate`, but a '-' follows there. A flag
            // takes no joined value, so `--json=1` is an unknown option.
            if (option.value != OptionValue::None && arg.starts_with(spelling) &&
                arg[spelling.size()] == '=') {
                joined = arg.substr(spelling.size() + 1);
                return &option;
            }
        }
    }
    return nullptr;
}

}  // namespace

std::span<const CtlOption> CtlOptionTable() {
    return kOptions;
}

// For "-h, --help" the separator is found at 2, giving "-h"; the next start is 4, no separator is
// left, and the text's end at 10 gives "--help". The views point into the row's own text, not into
// the returned vector.
std::vector<std::string_view> OptionSpellings(const CtlOption& option) {
    std::vector<std::string_view> spellings;
    const std::string_view flags = option.flags;
    for (std::size_t start = 0; start < flags.size();) {
        const std::size_t comma = std::min(flags.find(", ", start), flags.size());
        spellings.push_back(flags.substr(start, comma - start));
        start = comma + 2;
    }
    return spellings;
}

bool ParseLine(const std::vector<std::string>& args, CtlLine& line, std::string& error) {
    bool optionsEnded = false;
    std::set<std::string_view> given;  // options with a value: each at most once
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This test comes before the one for "--", so a second "--" is kept as a word.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || LooksNegative(arg)) {
            line.words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> value;
        const CtlOption* option = FindOption(arg, value);
        if (!option) {
            error = Say(KamvioCtl::tr("unknown option '%1'").arg(Q(arg)));
            return false;
        }
        // The vector is gone after this statement, but the view refers to the table's string
        // literal and stays valid, also as a key in `given`.
        const std::string_view name = OptionSpellings(*option).back();
        // Both spellings share one key, so -V followed by --version counts as given twice.
        if (!given.insert(name).second) {
            error = Say(KamvioCtl::tr("%1 is given twice").arg(Q(std::string(name))));
            return false;
        }
        // The next word is taken whatever it looks like: in `--camera --json` the value is
        // "--json", which is then refused as a number. The increment keeps the loop from reading
        // that word again.
        if (option->value == OptionValue::Required && !value) {
            if (i + 1 >= args.size()) {
                error = Say(KamvioCtl::tr("%1 needs a value").arg(Q(std::string(name))));
                return false;
            }
            value = args[++i];
        }
        if (std::string why = option->store(name, value, line); !why.empty()) {
            error = std::move(why);
            return false;
        }
    }
    // Each picks a camera: with both, one of them would be silently ignored.
    if (given.contains("--camera") && given.contains("--device")) {
        // This has to be asked of `given`: line.camera is 1 by default as well as after `--camera
        // 1`.
        error = Say(KamvioCtl::tr("--camera and --device both pick a camera; give one of them"));
        return false;
    }
    return true;
}

}  // namespace kamvio
