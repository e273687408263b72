/*
 * Turns the window's arguments into a CommandLine, and builds the bus that the chosen number of
 * simulated cameras calls for. Parsing opens no device and reads no file; it only records choices
 * and the first error. Both ways of making a simulated bus take their registers from the control
 * table, and a profile can be laid over them afterwards, once the bus exists.
 */
#include "startup/startup.h"

#include <string_view>

#include <cstdint>

#include "link/camera_ids.h"
#include "model/settings.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"

namespace kamvio {

namespace {

// The options that QGuiApplication and QApplication take themselves, with one or two dashes;
// true for those that take a value (the next word, or after '=').
struct QtOption {
    const char* name;
    bool value;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"style", true},
    {"stylesheet", true},      {"session", true},
    {"display", true},         {"qmljsdebugger", true},
    {"reverse", false},        {"widgetcount", false},
    {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// Strips one or two dashes and splits at the first '=': "--style=Fusion" looks up "style" with the
// value "Fusion". `value` points into the caller's text, which must outlive it. Both outputs may
// be set even when the result is null, so they count only with a match.
const QtOption* FindQtOption(std::string_view arg, std::string_view& value, bool& hasValue) {
    if (!arg.starts_with('-') || arg == "-" || arg == "--") return nullptr;
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const std::size_t equals = arg.find('=');
    hasValue = equals != std::string_view::npos;
    value = hasValue ? arg.substr(equals + 1) : std::string_view();
    const std::string_view name = arg.substr(0, equals);
    for (const QtOption& option : kQtOptions) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

// Stops at the first error and returns what was gathered so far, so `error` has to be looked at
// before the other fields. The loop starts at 1 because args[0] is the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string_view qtValue;
        bool qtHasValue = false;
        if (const QtOption* qt = FindQtOption(arg, qtValue, qtHasValue)) {
            // Qt's own: handed to the application object as they were given.
            if (qt->value && !qtHasValue) {
                // The next word is taken as the value whatever it looks like, even with a leading
                // dash.
                if (i + 1 >= args.size()) {
                    line.error = arg + " needs a value";
                    return line;
                }
                qtValue = args[i + 1];
                line.qtArgs.push_back(arg);
                line.qtArgs.push_back(args[++i]);
            } else if (!qt->value && qtHasValue) {
                // A switch given a value, such as -reverse=1, is refused.
                line.error = "unknown argument '" + arg + "'";
                return line;
            } else {
                line.qtArgs.push_back(arg);
            }
            // When the option is repeated, the last one wins here, while qtArgs keeps them all.
            if (std::string_view(qt->name) == "platform") line.qtPlatform = qtValue;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            line.showHelp = true;
        } else if (arg == "-V" || arg == "--version") {
            line.showVersion = true;
        } else if (arg == "--simulate") {
            line.simulatedCameras = 1;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            const std::string count = arg.substr(11);
            // At most two digits reach std::stoi, so it can neither throw nor overflow. Anything
            // else becomes 0 and fails the range check: "16" passes, while "17", "007" and "-1"
            // are refused.
            const bool digits = !count.empty() && count.size() <= 2 &&
                                count.find_first_not_of("0123456789") == std::string::npos;
            const int n = digits ? std::stoi(count) : 0;
            if (n < 1 || n > kMaxSimulatedCameras) {
                line.error =
                    "--simulate takes a number of cameras from 1 to 16, not '" + count + "'";
                return line;
            }
            line.simulatedCameras = n;
        } else if (arg == "--simulate-state" || arg.rfind("--simulate-state=", 0) == 0) {
            // The bare option is 16 characters long, so a longer argument has the '=' form and its
            // value starts at 17. "--simulate-state=" therefore gives an empty value and the error
            // below, without taking the next word.
            if (arg.size() > 16) {
                line.simulatedState = arg.substr(17);
            } else if (i + 1 < args.size()) {
                line.simulatedState = args[++i];
            }
            if (line.simulatedState.empty()) {
                line.error = "--simulate-state needs a profile file";
                return line;
            }
        } else {
            line.error = "unknown argument '" + arg + "'";
            return line;
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (!line.simulatedState.empty() && line.simulatedCameras == 0) {
        line.error = "--simulate-state goes with --simulate";
    }
    return line;
}

StartRegisters ControlTableStartRegisters() {
    StartRegisters registers;
    // The reports name a register by its low byte; a later write to one wins, as on a camera.
    for (const RegisterWrite& write : StartState()) {
        // Only the first byte of a write is kept, and the mask makes 0x0106 and 0x06 the same key.
        registers[static_cast<std::uint8_t>(write.regAddr & 0xFF)] = write.bytes.at(0);
    }
    return registers;
}

std::shared_ptr<SimulatedBus> MakeTracedSimulatedBus(int cameras) {
    return SimulatedBus::WithTracedCameras(cameras, kCameraVendorId, kCameraProductIds[0],
                                           ControlTableStartRegisters());
}

std::shared_ptr<HidBus> MakeBus(int simulatedCameras) {
    if (simulatedCameras > 0) return MakeTracedSimulatedBus(simulatedCameras);
    return std::make_shared<HidrawBus>();
}

std::shared_ptr<SimulatedBus> MakeSimulatedBus() {
    return std::make_shared<SimulatedBus>(ControlTableStartRegisters());
}

// The cast gives null for any other kind of bus, which makes the call do nothing there.
void StartSimulatedCamerasIn(HidBus& bus, const ParsedProfile& state) {
    if (auto* simulated = dynamic_cast<SimulatedBus*>(&bus)) {
        for (const auto& [address, value] : RegistersOf(state)) {
            simulated->SetRegisterInEvery(static_cast<std::uint8_t>(address), value);
        }
    }
}

}  // namespace kamvio
