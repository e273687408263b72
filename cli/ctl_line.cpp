#include "cli/ctl_line.h"

#include <set>

#include "cli/ctl_text.h"
#include "cli/number_arg.h"
#include "startup/startup.h"

namespace kamvio {

namespace {

// Something starting with '-' that is a number, like the -32 of `set black-level -32`.
bool LooksNegative(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

}  // namespace

bool ParseLine(const std::vector<std::string>& args, CtlLine& line, std::string& error) {
    bool optionsEnded = false;
    std::set<std::string> given;  // options with a value: each at most once
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](const std::string& option, std::string& into) {
            if (!given.insert(option).second) {
                error = Say(KamvioCtl::tr("%1 is given twice").arg(Q(option)));
                return false;
            }
            if (arg.size() > option.size() && arg[option.size()] == '=') {
                into = arg.substr(option.size() + 1);
                return true;
            }
            if (i + 1 >= args.size()) {
                error = Say(KamvioCtl::tr("%1 needs a value").arg(Q(option)));
                return false;
            }
            into = args[++i];
            return true;
        };
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" || LooksNegative(arg)) {
            line.words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg == "-V" || arg == "--version") {
            line.version = true;
        } else if (arg == "--simulate") {
            if (!given.insert("--simulate").second) {
                error = Say(KamvioCtl::tr("%1 is given twice").arg(Q("--simulate")));
                return false;
            }
            line.simulate = 1;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            std::string value;
            if (!takeValue("--simulate", value)) return false;
            const NumberArg n = ParseNumberArg("--simulate", value, 1, kMaxSimulatedCameras);
            if (!n.value) {
                error = Say(Q(n.error));
                return false;
            }
            line.simulate = *n.value;
        } else if (arg == "--simulate-state" || arg.rfind("--simulate-state=", 0) == 0) {
            if (!takeValue("--simulate-state", line.simulateState)) return false;
            if (line.simulateState.empty()) {
                error = Say(KamvioCtl::tr("--simulate-state needs a profile file"));
                return false;
            }
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--camera" || arg.rfind("--camera=", 0) == 0) {
            std::string value;
            if (!takeValue("--camera", value)) return false;
            const NumberArg k = ParseNumberArg("--camera", value, 1, 1'000'000);
            if (!k.value) {
                error = Say(Q(k.error));
                return false;
            }
            line.camera = *k.value;
        } else if (arg == "--device" || arg.rfind("--device=", 0) == 0) {
            if (!takeValue("--device", line.device)) return false;
            if (line.device.empty()) {
                error = Say(KamvioCtl::tr("--device needs a hidraw node, such as /dev/hidraw3"));
                return false;
            }
        } else if (arg == "-n" || arg.rfind("-n=", 0) == 0) {
            if (!takeValue("-n", line.countText)) return false;
            line.countGiven = true;
        } else {
            error = Say(KamvioCtl::tr("unknown option '%1'").arg(Q(arg)));
            return false;
        }
    }
    // Each picks a camera: with both, one of them would be silently ignored.
    if (given.contains("--camera") && given.contains("--device")) {
        error = Say(KamvioCtl::tr("--camera and --device both pick a camera; give one of them"));
        return false;
    }
    return true;
}

}  // namespace kamvio
