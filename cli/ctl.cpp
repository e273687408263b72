#include "cli/ctl.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "cli/ctl_docs.h"
#include "cli/number_arg.h"
#include "kamvio_version.h"
#include "link/camera_ids.h"
#include "link/reports.h"
#include "model/control_tables.h"
#include "model/device_text.h"
#include "model/kept_settings.h"
#include "model/presets.h"
#include "model/profile.h"
#include "model/profile_file.h"
#include "model/readback.h"
#include "model/remembered.h"
#include "model/settings.h"
#include "model/split_text.h"
#include "model/text_rules.h"
#include "platform/hidraw_bus.h"
#include "platform/simulated_bus.h"
#include "res/config_paths.h"
#include "res/string_table.h"

namespace kamvio {

namespace {

// What `apply ARG` reads: the file ARG names; a name without '/' that is no file here is the
// preset of that name in the profile folder. Empty when it is neither.
std::string PresetOrFile(const std::string& arg) {
    struct stat st {};
    if (arg.find('/') != std::string::npos || ::lstat(arg.c_str(), &st) == 0 || errno != ENOENT ||
        !CheckPresetName(arg).empty()) {
        return arg;
    }
    const std::string folder = ProfilesFolder();
    const std::string preset = folder.empty() ? std::string() : PresetPath(folder, arg);
    return !preset.empty() && ::lstat(preset.c_str(), &st) == 0 ? preset : std::string();
}

// kamvio-ctl's own messages, in the user's language where the program has a translation.
// What the settings model and the system say comes in English.
struct Ctl {
    Q_DECLARE_TR_FUNCTIONS(KamvioCtl)
};

std::string Say(const QString& text) {
    return text.toStdString();
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

struct CtlLine {
    int camera = 1;
    std::string device;         // --device: the camera by its hidraw node instead of its number
    int simulate = 0;           // simulated cameras, 0 for the real ones
    std::string simulateState;  // --simulate-state
    bool json = false;
    bool help = false;
    bool version = false;
    std::string countText;  // -n, for read
    bool countGiven = false;
    std::vector<std::string> words;
};

// Something starting with '-' that is a number, like the -32 of `set black-level -32`.
bool LooksNegative(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9';
}

bool ParseLine(const std::vector<std::string>& args, CtlLine& line, std::string& error) {
    bool optionsEnded = false;
    std::set<std::string> given;  // options with a value: each at most once
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto takeValue = [&](const std::string& option, std::string& into) {
            if (!given.insert(option).second) {
                error = Say(Ctl::tr("%1 is given twice").arg(Q(option)));
                return false;
            }
            if (arg.size() > option.size() && arg[option.size()] == '=') {
                into = arg.substr(option.size() + 1);
                return true;
            }
            if (i + 1 >= args.size()) {
                error = Say(Ctl::tr("%1 needs a value").arg(Q(option)));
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
                error = Say(Ctl::tr("%1 is given twice").arg(Q("--simulate")));
                return false;
            }
            line.simulate = 1;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            std::string value;
            if (!takeValue("--simulate", value)) return false;
            const NumberArg n = ParseNumberArg("--simulate", value, 1, 16);
            if (!n.value) {
                error = Say(Q(n.error));
                return false;
            }
            line.simulate = *n.value;
        } else if (arg == "--simulate-state" || arg.rfind("--simulate-state=", 0) == 0) {
            if (!takeValue("--simulate-state", line.simulateState)) return false;
            if (line.simulateState.empty()) {
                error = Say(Ctl::tr("--simulate-state needs a profile file"));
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
                error = Say(Ctl::tr("--device needs a hidraw node, such as /dev/hidraw3"));
                return false;
            }
        } else if (arg == "-n" || arg.rfind("-n=", 0) == 0) {
            if (!takeValue("-n", line.countText)) return false;
            line.countGiven = true;
        } else {
            error = Say(Ctl::tr("unknown option '%1'").arg(Q(arg)));
            return false;
        }
    }
    // Each picks a camera: with both, one of them would be silently ignored.
    if (given.contains("--camera") && given.contains("--device")) {
        error = Say(Ctl::tr("--camera and --device both pick a camera; give one of them"));
        return false;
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

// `"name": "text"` for text from a device: escaped (ShownDeviceText), so the output is
// always valid JSON in UTF-8, and where that changed it, its bytes too as `"name_hex"`.
std::string JsonDeviceText(const char* name, const std::string& raw) {
    const std::string shown = ShownDeviceText(raw);
    std::string field = JsonString(name) + ": " + JsonString(shown);
    if (shown != raw)
        field += ", " + JsonString(std::string(name) + "_hex") + ": \"" + HexBytes(raw) + "\"";
    return field;
}

// `set NAME VALUE`, or `set NAME=VALUE...` with pairs also joined by commas: every pair
// checked, then put in the panel's order. A slider's value takes the same number forms as
// the other commands and reaches the setting in decimal.
bool ParseSettings(const std::vector<std::string>& args, std::vector<ProfileEntry>& entries,
                   std::string& error) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (args.size() == 2 && args[0].find('=') == std::string::npos) {
        pairs.emplace_back(args[0], args[1]);
    } else if (args.empty()) {
        error = Say(Ctl::tr("set takes a name and a value: set NAME VALUE, or set NAME=VALUE..."));
        return false;
    } else {
        for (const std::string& arg : args) {
            for (const std::string_view piece : SplitText(arg, ',')) {
                const std::string pair(piece);
                const std::size_t equals = pair.find('=');
                if (equals == std::string::npos) {
                    error = Say(
                        args.size() == 1
                            ? Ctl::tr("'%1' is no NAME=VALUE pair; set takes a name and a value")
                                  .arg(Q(pair))
                            : Ctl::tr("'%1' is no NAME=VALUE pair").arg(Q(pair)));
                    return false;
                }
                pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            }
        }
    }
    const auto names = SettingNames();
    for (auto& [name, value] : pairs) {
        const std::string given = name + "=" + value;
        if (const ControlRow* row = FindSetting(name); row && row->kind == RowKind::Slider) {
            const SliderRow& slider = row->As<SliderRow>();
            const NumberArg number = ParseNumberArg(name, value, slider.minimum, slider.maximum);
            if (!number.value) {
                error = number.error;
                return false;
            }
            value = std::to_string(*number.value);
        }
        SettingResult found = LookUpSetting(name, value);
        if (!found.write) {
            error = found.error;
            return false;
        }
        for (const ProfileEntry& entry : entries) {
            if (entry.name == name) {
                error = Say(Ctl::tr("%1 is given twice").arg(Q(name)));
                return false;
            }
        }
        entries.push_back({name, value, *found.write});
    }
    auto rank = [&names](const ProfileEntry& entry) {
        return std::find(names.begin(), names.end(), entry.name) - names.begin();
    };
    std::stable_sort(
        entries.begin(), entries.end(),
        [&](const ProfileEntry& a, const ProfileEntry& b) { return rank(a) < rank(b); });
    return true;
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
        m_err << "kamvio-ctl: " << why << "\n" << Say(Ctl::tr("Try 'kamvio-ctl --help'.")) << "\n";
        return CTL_USAGE;
    }
    int Fail(const std::string& why) {
        m_err << "kamvio-ctl: " << why << "\n";
        return CTL_FAILED;
    }
    std::vector<HidInterfaceInfo> Cameras();
    // The camera the command line names (--camera or --device), into m_camera.
    int SelectCamera();
    int OpenCamera();
    // Reads the named settings back from the open camera.
    int ReadSettings(const std::vector<std::string>& names, std::vector<DecodedSetting>& settings);
    int Remember();
    int Forget();
    int Restore();
    int List();
    int Read(std::uint16_t regAddr, int count);
    int Write(const RegisterWrite& write);
    // Writes in order; a failure names the entry it stopped at.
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
    HidInterfaceInfo m_camera;
};

std::vector<HidInterfaceInfo> Session::Cameras() {
    std::vector<HidInterfaceInfo> cameras;
    for (HidInterfaceInfo& info : m_bus->Enumerate()) {
        if (IsCamera(info)) cameras.push_back(std::move(info));
    }
    return cameras;
}

int Session::SelectCamera() {
    const auto cameras = Cameras();
    if (cameras.empty()) return Fail(Say(Ctl::tr("no camera is attached")));
    if (!m_line.device.empty()) {
        // A camera's own path (as `list` shows it) names it; else the node is looked at, links
        // followed, and it must be the very character device of a camera: a file that only
        // bears a camera node's name names none.
        auto found = std::find_if(cameras.begin(), cameras.end(), [&](const HidInterfaceInfo& c) {
            return c.path == m_line.device;
        });
        if (found == cameras.end()) {
            struct stat node {};
            if (::stat(m_line.device.c_str(), &node) != 0) {
                return Fail(
                    Say(Ctl::tr("%1 is none of the attached cameras: %2")
                            .arg(Q(m_line.device), QString::fromLocal8Bit(std::strerror(errno)))));
            }
            if (!S_ISCHR(node.st_mode)) {
                return Fail(Say(Ctl::tr("%1 is not a device node").arg(Q(m_line.device))));
            }
            found = std::find_if(cameras.begin(), cameras.end(), [&](const HidInterfaceInfo& c) {
                return c.devnum != 0 && c.devnum == static_cast<std::uint64_t>(node.st_rdev);
            });
        }
        if (found == cameras.end()) {
            return Fail(Say(Ctl::tr("%1 is none of the attached cameras").arg(Q(m_line.device))));
        }
        m_camera = *found;
        return CTL_OK;
    }
    if (m_line.camera > static_cast<int>(cameras.size())) {
        return Fail(Say(
            Ctl::tr("there is no camera %1; %2 attached").arg(m_line.camera).arg(cameras.size())));
    }
    m_camera = cameras[static_cast<std::size_t>(m_line.camera - 1)];
    return CTL_OK;
}

int Session::OpenCamera() {
    if (int status = SelectCamera(); status != CTL_OK) return status;
    HidOpenResult opened = m_bus->Open(m_camera.path);
    if (opened.handle == kInvalidHidHandle) {
        std::string why =
            Say(Ctl::tr("cannot open camera %1: %2").arg(m_line.camera).arg(Q(opened.reason)));
        if (const std::string hint = AccessHint(opened.error); !hint.empty()) why += "\n" + hint;
        return Fail(why);
    }
    m_handle = opened.handle;
    return CTL_OK;
}

int Session::Remember() {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    const std::string identity = CameraIdentity(m_camera);
    if (identity.empty()) {
        return Fail(Say(Ctl::tr("camera %1 has neither a serial number nor a USB port to be "
                                "known by; its settings cannot be remembered")
                            .arg(m_line.camera)));
    }
    std::vector<DecodedSetting> settings;
    if (int status = ReadSettings(SettingNames(), settings); status != CTL_OK) return status;
    std::map<std::string, std::string> values;
    for (const DecodedSetting& s : settings) {
        // A byte that is no value of its setting is left out: restoring leaves it alone.
        if (s.value) values[s.name] = *s.value;
    }
    KeptSettings kept = UsersKeptSettings();
    if (FileError error = kept.Keep(identity, values); !error.empty()) {
        return Fail(Say(Ctl::tr("cannot remember the settings: %1").arg(Q(error))));
    }
    return CTL_OK;
}

int Session::Forget() {
    if (int status = SelectCamera(); status != CTL_OK) return status;
    KeptSettings kept = UsersKeptSettings();
    if (FileError error = kept.Forget(CameraIdentity(m_camera)); !error.empty()) {
        return Fail(Say(Ctl::tr("cannot forget the settings: %1").arg(Q(error))));
    }
    return CTL_OK;
}

int Session::Restore() {
    if (int status = SelectCamera(); status != CTL_OK) return status;
    const KeptSettings kept = UsersKeptSettings();
    const std::string identity = CameraIdentity(m_camera);
    FileError error;
    // Nothing remembered for this camera: nothing to do, and nothing is sent.
    if (kept.State(identity, error) == KeptFileState::None) return CTL_OK;
    ParsedProfile profile;
    if (error.empty()) error = kept.Load(identity, profile);
    if (!error.empty()) {
        // A profile that cannot be used, as for apply: nothing is sent.
        Fail(Say(Ctl::tr("the remembered settings cannot be used: %1").arg(Q(error))));
        return CTL_USAGE;
    }
    return profile.entries.empty() ? CTL_OK : Apply(profile.entries);
}

int Session::List() {
    const auto cameras = Cameras();
    // The names given in the window; the list goes on without them when they cannot be read.
    CameraNames names = UsersCameraNames();
    if (const FileError error = names.Load(); !error.empty()) {
        m_err << "kamvio-ctl: " << Say(Ctl::tr("camera names: %1").arg(Q(error))) << "\n";
    }
    if (m_line.json) {
        m_out << "[";
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            m_out << (i ? ", " : "") << "{\"index\": " << i + 1 << ", \"vendor\": \""
                  << Hex4(cameras[i].vendorId) << "\", \"product\": \""
                  << Hex4(cameras[i].productId) << "\", " << JsonDeviceText("path", cameras[i].path)
                  << ", " << JsonDeviceText("serial", cameras[i].serial) << ", "
                  << JsonDeviceText("port", cameras[i].port) << ", "
                  << JsonDeviceText("name", names.NameOf(CameraIdentity(cameras[i]))) << ", "
                  << JsonDeviceText("video", m_bus->VideoNodeOf(cameras[i].path)) << "}";
        }
        m_out << "]\n";
        return CTL_OK;
    }
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        m_out << i + 1 << "  " << Hex4(cameras[i].vendorId) << ":" << Hex4(cameras[i].productId)
              << "  " << ShownDeviceText(cameras[i].path);
        const std::string identity = CameraIdentity(cameras[i]);
        if (!identity.empty()) m_out << "  " << ShownDeviceText(identity);
        if (const std::string name = names.NameOf(identity); !name.empty()) {
            m_out << "  \"" << name << "\"";
        }
        if (const std::string video = m_bus->VideoNodeOf(cameras[i].path); !video.empty()) {
            m_out << "  video " << ShownDeviceText(video);
        }
        m_out << "\n";
    }
    return CTL_OK;
}

int Session::Read(std::uint16_t regAddr, int count) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    HidStatus read = ReadTransfer(*m_bus, m_handle, regAddr, bytes);
    if (!read) return Fail(Say(Ctl::tr("transfer failed: %1").arg(Q(read.reason))));
    if (m_line.json) {
        m_out << "{\"camera\": " << m_line.camera << ", \"register\": " << (regAddr & 0xFF)
              << ", \"bytes\": [";
        for (std::size_t i = 0; i < bytes.size(); ++i) m_out << (i ? ", " : "") << +bytes[i];
        m_out << "]}\n";
    } else {
        // The console's form, without its trailing space: a script splits it cleanly.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            m_out << (i ? " 0x" : "0x") << Hex2(bytes[i]);
        m_out << "\n";
    }
    return CTL_OK;
}

int Session::Write(const RegisterWrite& write) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    HidStatus wrote = WriteTransfer(*m_bus, m_handle, write.regAddr, write.bytes);
    if (!wrote) return Fail(Say(Ctl::tr("transfer failed: %1").arg(Q(wrote.reason))));
    return CTL_OK;
}

int Session::Apply(const std::vector<ProfileEntry>& entries) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    for (const ProfileEntry& entry : entries) {
        HidStatus wrote = WriteTransfer(*m_bus, m_handle, entry.write.regAddr, entry.write.bytes);
        if (!wrote) {
            return Fail(Say(Ctl::tr("transfer failed at %1=%2: %3")
                                .arg(Q(entry.name), Q(entry.value), Q(wrote.reason))));
        }
    }
    return CTL_OK;
}

int Session::ReadSettings(const std::vector<std::string>& names,
                          std::vector<DecodedSetting>& settings) {
    const auto registers = SettingRegisters();
    for (const std::string& name : names) {
        const auto found = std::find_if(registers.begin(), registers.end(),
                                        [&](const SettingRegister& r) { return r.name == name; });
        std::uint8_t raw = 0;
        HidStatus read = ReadTransfer(*m_bus, m_handle, found->regAddr, {&raw, 1});
        if (!read) {
            return Fail(Say(Ctl::tr("cannot read register 0x%1 (%2): %3")
                                .arg(Q(Hex2(found->regAddr)), Q(name), Q(read.reason))));
        }
        settings.push_back(DecodeSetting(name, raw));
    }
    return CTL_OK;
}

int Session::Get(const std::vector<std::string>& names, bool profile) {
    if (int status = OpenCamera(); status != CTL_OK) return status;
    std::vector<DecodedSetting> settings;
    if (int status = ReadSettings(names, settings); status != CTL_OK) return status;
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
    if (words.empty()) return Usage(Say(Ctl::tr("a command is needed")));
    const std::string& command = words[0];
    if (command != "list" && command != "read" && command != "write" && command != "set" &&
        command != "press" && command != "apply" && command != "get" && command != "show" &&
        command != "remember" && command != "forget" && command != "restore") {
        return Usage(Say(Ctl::tr("unknown command '%1'").arg(Q(command))));
    }
    if (m_line.countGiven && command != "read") return Usage(Say(Ctl::tr("-n belongs to read")));
    if (m_line.json && command != "list" && command != "read" && command != "get" &&
        command != "show") {
        return Usage(Say(Ctl::tr("--json belongs to list, read, get and show")));
    }

    // Everything is checked before the bus is touched: a wrong line sends nothing.
    RegisterWrite write;
    ParsedProfile profile;
    std::uint16_t readAddr = 0;
    int readCount = 1;
    if (command == "apply") {
        if (words.size() != 2 || words[1].empty())
            return Usage(Say(Ctl::tr("apply takes one profile file or preset: apply FILE|PRESET")));
        // "-" is standard input, so that `kamvio-ctl show | ... | kamvio-ctl apply -` works.
        FileError error;
        if (words[1] == "-") {
            std::string text;
            error = ReadAllFrom(STDIN_FILENO, kMaxProfileBytes + 1, text, ::read);
            if (!error.empty()) {
                error = "standard input: " + error;
            } else if (profile = ParseProfile(text); !profile.error.empty()) {
                error = "standard input: " + profile.error;
            }
        } else if (const std::string path = PresetOrFile(words[1]); path.empty()) {
            error = Say(Ctl::tr("%1: no such profile file here, and no preset of that name")
                            .arg(Q(words[1])));
        } else {
            error = LoadProfileFile(path, profile);
        }
        if (!error.empty()) return Usage(error);
    } else if (command == "get" || command == "show") {
        if (command == "show" && words.size() != 1)
            return Usage(Say(Ctl::tr("show takes no arguments")));
        if (command == "get" && words.size() < 2)
            return Usage(Say(Ctl::tr("get takes setting names: get NAME...")));
        const auto known = SettingNames();
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (std::find(known.begin(), known.end(), words[i]) == known.end()) {
                return Usage(LookUpSetting(words[i], "").error);
            }
        }
    } else if (command == "list" || command == "remember" || command == "forget" ||
               command == "restore") {
        if (words.size() != 1) {
            return Usage(Say(Ctl::tr("%1 takes no arguments").arg(Q(command))));
        }
    } else if (command == "read") {
        if (words.size() != 2)
            return Usage(Say(Ctl::tr("read takes one register: read REG [-n COUNT]")));
        const NumberArg reg = ParseNumberArg("register", words[1], 0, 0xFF);
        if (!reg.value) return Usage(reg.error);
        readAddr = static_cast<std::uint16_t>(*reg.value);
        if (m_line.countGiven) {
            const NumberArg n = ParseNumberArg("-n", m_line.countText, 1, MAX_TRANSFER_BYTES);
            if (!n.value) return Usage(n.error);
            readCount = *n.value;
        }
    } else if (command == "write") {
        if (words.size() < 3)
            return Usage(Say(Ctl::tr("write takes a register and bytes: write REG BYTE...")));
        if (words.size() - 2 > MAX_TRANSFER_BYTES) {
            return Usage(
                Say(Ctl::tr("at most 32 bytes fit in one write, not %1").arg(words.size() - 2)));
        }
        const NumberArg reg = ParseNumberArg("register", words[1], 0, 0xFF);
        if (!reg.value) return Usage(reg.error);
        write.regAddr = static_cast<std::uint16_t>(*reg.value);
        for (std::size_t i = 2; i < words.size(); ++i) {
            const NumberArg byte =
                ParseNumberArg("data byte " + std::to_string(i - 1), words[i], 0, 0xFF);
            if (!byte.value) return Usage(byte.error);
            write.bytes.push_back(static_cast<std::uint8_t>(*byte.value));
        }
    } else if (command == "set") {
        std::string error;
        if (!ParseSettings({words.begin() + 1, words.end()}, profile.entries, error)) {
            return Usage(error);
        }
    } else {
        if (words.size() != 2) return Usage(Say(Ctl::tr("press takes one key: press KEY")));
        SettingResult found = LookUpAction(words[1]);
        if (!found.write) return Usage(found.error);
        write = *found.write;
    }
    ParsedProfile state;
    if (!m_line.simulateState.empty()) {
        if (m_line.simulate == 0)
            return Usage(Say(Ctl::tr("--simulate-state goes with --simulate")));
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
    if (command == "remember") return Remember();
    if (command == "forget") return Forget();
    if (command == "restore") return Restore();
    if (command == "read") return Read(readAddr, readCount);
    if (command == "apply" || command == "set") return Apply(profile.entries);
    if (command == "show") return Get(SettingNames(), true);
    if (command == "get") return Get({words.begin() + 1, words.end()}, false);
    return Write(write);
}

}  // namespace

namespace {

int RunLine(const std::vector<std::string>& args, const BusFactory& makeBus, std::ostream& out,
            std::ostream& err) {
    CtlLine line;
    std::string error;
    if (!ParseLine(args, line, error)) {
        err << "kamvio-ctl: " << error << "\n" << Say(Ctl::tr("Try 'kamvio-ctl --help'.")) << "\n";
        return CTL_USAGE;
    }
    if (line.help) {
        out << CtlHelp();
        return CTL_OK;
    }
    if (line.version) {
        out << "kamvio-ctl " << kVersionText << "\n";
        return CTL_OK;
    }
    Session session(line, makeBus, out, err);
    return session.Run();
}

}  // namespace

int RunCtl(const std::vector<std::string>& args, const BusFactory& makeBus, std::ostream& out,
           std::ostream& err) {
    int status = RunLine(args, makeBus, out, err);
    // Output that did not reach its file (a full disk, a closed pipe) is a failure, never a
    // silent success.
    errno = 0;
    out.flush();
    if (!out) {
        const int error = errno;
        err << "kamvio-ctl: "
            << Say(error ? Ctl::tr("cannot write the output: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(error)))
                         : Ctl::tr("cannot write the output"))
            << "\n";
        status = CTL_FAILED;
    }
    return status;
}

std::shared_ptr<HidBus> DefaultBus(int simulatedCameras) {
    if (simulatedCameras > 0) {
        return SimulatedBus::WithTracedCameras(simulatedCameras, kCameraVendorId,
                                               kCameraProductIds[0]);
    }
    return std::make_shared<HidrawBus>();
}

}  // namespace kamvio
