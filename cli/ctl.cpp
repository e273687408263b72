#include "cli/ctl.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "kamvio_version.h"
#include "link/camera_ids.h"
#include "link/reports.h"
#include "panel/model/profile.h"
#include "panel/model/profile_file.h"
#include "panel/model/readback.h"
#include "panel/model/settings.h"
#include "panel/model/text_rules.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "res/string_table.h"

namespace kamvio {

namespace {

constexpr char kUsage[] =
    "Usage: kamvio-ctl [OPTIONS] COMMAND [ARGS]\n"
    "Sets and reads Kamvio cameras from the command line.\n"
    "\n"
    "Commands:\n"
    "  list                     the attached cameras: index, vendor:product, device path\n"
    "  read REG [-n COUNT]      read COUNT bytes (1 to 32, default 1) from register REG\n"
    "  write REG BYTE...        write bytes to register REG\n"
    "  set NAME VALUE           change one setting (see below)\n"
    "  press KEY                up, down, left, right, menu, trig, default or save\n"
    "  apply FILE               every setting of a profile saved by the program\n"
    "  get NAME...              read settings back from the camera: name = value\n"
    "  show                     read every setting back, as a profile (show > FILE)\n"
    "\n"
    "Numbers are read as the panel reads them: 0x1f hexadecimal, 017 octal, else decimal.\n"
    "\n"
    "Options:\n"
    "  --camera K     use the K-th attached camera (default 1)\n"
    "  --simulate[=N] use N simulated cameras (default 1, at most 16); their reports go to\n"
    "                 standard error\n"
    "  --simulate-state FILE\n"
    "                 start the simulated cameras in the state a profile describes\n"
    "  --json         print list, read, get and show results as JSON\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 the camera or a transfer failed, 2 wrong command line.\n"
    "\n"
    "Settings:\n";

struct CtlLine {
    int camera = 1;
    int simulate = 0;           // simulated cameras, 0 for the real ones
    std::string simulateState;  // --simulate-state
    bool json = false;
    bool help = false;
    bool version = false;
    std::string countText;  // -n, for read
    std::vector<std::string> words;
};

// Something starting with '-' that is a number, like the -32 of `set black-level -32`.
bool LooksNegative(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

bool ParseLine(const std::vector<std::string>& args, CtlLine& line, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](const std::string& option, std::string& into) {
            if (arg.size() > option.size() && arg[option.size()] == '=') {
                into = arg.substr(option.size() + 1);
                return true;
            }
            if (i + 1 >= args.size()) {
                error = option + " needs a value";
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
            line.simulate = 1;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            const auto n = ParseStrictInt(arg.substr(11));
            if (!n || *n < 1 || *n > 16) {
                error = "--simulate takes a number of cameras from 1 to 16, not '" +
                        arg.substr(11) + "'";
                return false;
            }
            line.simulate = *n;
        } else if (arg == "--simulate-state" || arg.rfind("--simulate-state=", 0) == 0) {
            if (!takeValue("--simulate-state", line.simulateState)) return false;
            if (line.simulateState.empty()) {
                error = "--simulate-state needs a profile file";
                return false;
            }
        } else if (arg == "--json") {
            line.json = true;
        } else if (arg == "--camera" || arg.rfind("--camera=", 0) == 0) {
            std::string value;
            if (!takeValue("--camera", value)) return false;
            const auto k = ParseStrictInt(value);
            if (!k || *k < 1) {
                error = "--camera takes a camera number from 1 on, not '" + value + "'";
                return false;
            }
            line.camera = *k;
        } else if (arg == "-n" || arg.rfind("-n=", 0) == 0) {
            if (!takeValue("-n", line.countText)) return false;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string Hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            quoted += "\\u00" + Hex2(c);
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

class Session {
public:
    Session(const CtlLine& line, const BusFactory& makeBus, std::ostream& out, std::ostream& err)
        : m_line(line), m_makeBus(makeBus), m_out(out), m_err(err) {}
    ~Session() {
        if (m_handle != kInvalidHidHandle) m_bus->Close(m_handle);
    }

    int Run();

private:
    int Usage(const std::string& why) {
        m_err << "kamvio-ctl: " << why << "\nTry 'kamvio-ctl --help'.\n";
        return CTL_USAGE;
    }
    int Fail(const std::string& why) {
        m_err << "kamvio-ctl: " << why << "\n";
        return CTL_FAILED;
    }
    std::vector<HidInterfaceInfo> Cameras();
    int OpenCamera();
    int List();
    int Read();
    int Write(const RegisterWrite& write);
    int Apply(const std::vector<ProfileEntry>& entries);
    // Reads the settings back from their registers and prints them; `profile` adds the
    // profile's first line, so that the output can be applied again.
    int Get(const std::vector<std::string>& names, bool profile);

    const CtlLine& m_line;
    const BusFactory& m_makeBus;
    std::ostream& m_out;
    std::ostream& m_err;
    std::shared_ptr<HidBus> m_bus;
    HidHandle m_handle = kInvalidHidHandle;
};

std::vector<HidInterfaceInfo> Session::Cameras() {
    std::vector<HidInterfaceInfo> cameras;
    for (HidInterfaceInfo& info : m_bus->Enumerate()) {
        if (IsCamera(info)) cameras.push_back(std::move(info));
    }
    return cameras;
}

int Session::OpenCamera() {
    const auto cameras = Cameras();
    if (cameras.empty()) return Fail("no camera is attached");
    if (m_line.camera > static_cast<int>(cameras.size())) {
        return Fail("there is no camera " + std::to_string(m_line.camera) + "; " +
                    std::to_string(cameras.size()) + " attached");
    }
    HidOpenResult opened = m_bus->Open(cameras[static_cast<std::size_t>(m_line.camera - 1)].path);
    if (opened.handle == kInvalidHidHandle) {
        std::string why =
            "cannot open camera " + std::to_string(m_line.camera) + ": " + opened.reason;
        if (const std::string hint = AccessHint(opened.error); !hint.empty()) why += "\n" + hint;
        return Fail(why);
    }
    m_handle = opened.handle;
    return CTL_OK;
}

int Session::List() {
    const auto cameras = Cameras();
    if (m_line.json) {
        m_out << "[";
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            m_out << (i ? ", " : "") << "{\"index\": " << i + 1 << ", \"vendor\": \""
                  << Hex4(cameras[i].vendorId) << "\", \"product\": \""
                  << Hex4(cameras[i].productId) << "\", \"path\": " << JsonString(cameras[i].path)
                  << "}";
        }
        m_out << "]\n";
        return CTL_OK;
    }
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        m_out << i + 1 << "  " << Hex4(cameras[i].vendorId) << ":" << Hex4(cameras[i].productId)
              << "  " << cameras[i].path << "\n";
    }
    return CTL_OK;
}

int Session::Read() {
    if (m_line.words.size() != 2) return Usage("read takes one register: read REG [-n COUNT]");
    const auto regAddr = static_cast<std::uint16_t>(ParseNumber(m_line.words[1]));
    const std::uint32_t count = m_line.countText.empty() ? 1 : ParseNumber(m_line.countText);
    if (count < 1 || count > MAX_TRANSFER_BYTES) {
        return Usage("-n takes a byte count from 1 to 32, not '" + m_line.countText + "'");
    }
    if (int status = OpenCamera(); status != CTL_OK) return status;
    std::vector<std::uint8_t> bytes(count);
    HidStatus read = ReadTransfer(*m_bus, m_handle, regAddr, bytes);
    if (!read) return Fail("transfer failed: " + read.reason);
    if (m_line.json) {
        m_out << "{\"camera\": " << m_line.camera << ", \"register\": " << (regAddr & 0xFF)
              << ", \"bytes\": [";
        for (std::size_t i = 0; i < bytes.size(); ++i) m_out << (i ? ", " : "") << +bytes[i];
        m_out << "]}\n";
    } else {
        for (std::uint8_t byte : bytes) m_out << "0x" << Hex2(byte) << " ";
        m_out << "\n";
    }
    return CTL_OK;
}

int Session::Write(const RegisterWrite& write) {
    if (write.bytes.empty()) return Usage("no data byte to write");
    if (write.bytes.size() > MAX_TRANSFER_BYTES) return Usage("at most 32 bytes fit in one write");
    if (int status = OpenCamera(); status != CTL_OK) return status;
    HidStatus wrote = WriteTransfer(*m_bus, m_handle, write.regAddr, write.bytes);
    if (!wrote) return Fail("transfer failed: " + wrote.reason);
    return CTL_OK;
}

int Session::Apply(const std::vector<ProfileEntry>& entries) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    for (const ProfileEntry& entry : entries) {
        HidStatus wrote = WriteTransfer(*m_bus, m_handle, entry.write.regAddr, entry.write.bytes);
        if (!wrote) return Fail("transfer failed at " + entry.name + ": " + wrote.reason);
    }
    return CTL_OK;
}

int Session::Get(const std::vector<std::string>& names, bool profile) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    std::vector<DecodedSetting> settings;
    const auto registers = SettingRegisters();
    for (const std::string& name : names) {
        const auto found = std::find_if(registers.begin(), registers.end(),
                                        [&](const SettingRegister& r) { return r.name == name; });
        std::uint8_t raw = 0;
        HidStatus read = ReadTransfer(*m_bus, m_handle, found->regAddr, {&raw, 1});
        if (!read) {
            return Fail("cannot read register 0x" + Hex2(found->regAddr) + " (" + name +
                        "): " + read.reason);
        }
        settings.push_back(DecodeSetting(name, raw));
    }
    if (m_line.json) {
        m_out << "[";
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const DecodedSetting& s = settings[i];
            const SettingChoices choices = ChoicesOf(s.name);
            m_out << (i ? ",\n " : "") << "{\"name\": " << JsonString(s.name)
                  << ", \"value\": " << (s.value ? JsonString(*s.value) : "null")
                  << ", \"register\": " << (s.regAddr & 0xFF) << ", \"raw\": " << +s.raw;
            if (choices.names.empty()) {
                m_out << ", \"minimum\": " << choices.minimum
                      << ", \"maximum\": " << choices.maximum;
            } else {
                m_out << ", \"choices\": [";
                for (std::size_t c = 0; c < choices.names.size(); ++c) {
                    m_out << (c ? ", " : "") << JsonString(choices.names[c]);
                }
                m_out << "]";
            }
            m_out << "}";
        }
        m_out << "]\n";
        return CTL_OK;
    }
    if (profile) m_out << FormatProfile({});
    for (const DecodedSetting& s : settings) {
        if (s.value) {
            m_out << s.name << " = " << *s.value << "\n";
        } else {
            // Never a setting: applied again, the profile leaves this one as it is.
            m_out << "# " << s.name << ": unknown byte 0x" << Hex2(s.raw) << " in register 0x"
                  << Hex2(s.regAddr) << "\n";
        }
    }
    return CTL_OK;
}

int Session::Run() {
    const auto& words = m_line.words;
    if (words.empty()) return Usage("a command is needed");
    const std::string& command = words[0];
    if (command != "list" && command != "read" && command != "write" && command != "set" &&
        command != "press" && command != "apply" && command != "get" && command != "show") {
        return Usage("unknown command '" + command + "'");
    }
    if (!m_line.countText.empty() && command != "read") return Usage("-n belongs to read");
    if (m_line.json && command != "list" && command != "read" && command != "get" &&
        command != "show") {
        return Usage("--json belongs to list, read, get and show");
    }

    // Everything is checked before the bus is touched: a wrong line sends nothing.
    RegisterWrite write;
    ParsedProfile profile;
    if (command == "apply") {
        if (words.size() != 2) return Usage("apply takes one profile file: apply FILE");
        if (FileError error = LoadProfileFile(words[1], profile); !error.empty()) {
            return Usage(error);
        }
    } else if (command == "get" || command == "show") {
        if (command == "show" && words.size() != 1) return Usage("show takes no arguments");
        if (command == "get" && words.size() < 2)
            return Usage("get takes setting names: get NAME...");
        const auto known = SettingNames();
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (std::find(known.begin(), known.end(), words[i]) == known.end()) {
                return Usage("unknown setting '" + words[i] + "'");
            }
        }
    } else if (command == "list" || command == "read") {
        if (command == "list" && words.size() != 1) return Usage("list takes no arguments");
    } else if (command == "write") {
        if (words.size() < 3) return Usage("write takes a register and bytes: write REG BYTE...");
        std::string data;
        for (std::size_t i = 2; i < words.size(); ++i) data += words[i] + " ";
        write = {static_cast<std::uint16_t>(ParseNumber(words[1])), ParseDataBytes(data)};
    } else {
        const bool set = command == "set";
        if (words.size() != (set ? 3u : 2u)) {
            return Usage(set ? "set takes a name and a value: set NAME VALUE"
                             : "press takes one key: press KEY");
        }
        SettingResult found = set ? LookUpSetting(words[1], words[2]) : LookUpAction(words[1]);
        if (!found.write) return Usage(found.error);
        write = *found.write;
    }
    ParsedProfile state;
    if (!m_line.simulateState.empty()) {
        if (m_line.simulate == 0) return Usage("--simulate-state goes with --simulate");
        if (FileError error = LoadProfileFile(m_line.simulateState, state); !error.empty()) {
            return Usage(error);
        }
    }
    m_bus = m_makeBus(m_line.simulate);
    if (auto* simulated = dynamic_cast<SimulatedBus*>(m_bus.get())) {
        for (const auto& [address, value] : RegistersOf(state)) {
            simulated->SetRegisterInEvery(static_cast<std::uint8_t>(address), value);
        }
    }
    if (command == "list") return List();
    if (command == "read") return Read();
    if (command == "apply") return Apply(profile.entries);
    if (command == "show") return Get(SettingNames(), true);
    if (command == "get") return Get({words.begin() + 1, words.end()}, false);
    return Write(write);
}

std::string SettingsHelp() {
    std::string help;
    for (const std::string& name : SettingNames()) {
        help += "  " + name + std::string(name.size() < 18 ? 18 - name.size() : 1, ' ') +
                SettingValues(name) + "\n";
    }
    return help;
}

}  // namespace

int RunCtl(const std::vector<std::string>& args, const BusFactory& makeBus, std::ostream& out,
           std::ostream& err) {
    CtlLine line;
    std::string error;
    if (!ParseLine(args, line, error)) {
        err << "kamvio-ctl: " << error << "\nTry 'kamvio-ctl --help'.\n";
        return CTL_USAGE;
    }
    if (line.help) {
        out << kUsage << SettingsHelp();
        return CTL_OK;
    }
    if (line.version) {
        out << "kamvio-ctl " << kVersionText << "\n";
        return CTL_OK;
    }
    Session session(line, makeBus, out, err);
    return session.Run();
}

std::shared_ptr<HidBus> DefaultBus(int simulatedCameras) {
    if (simulatedCameras > 0) {
        return SimulatedBus::WithTracedCameras(simulatedCameras, kCameraVendorId,
                                               kCameraProductIds[0]);
    }
    return std::make_shared<HidrawBus>();
}

}  // namespace kamvio
