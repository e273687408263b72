/*
 * Defines the commands of kamvio-ctl as rows of one table, each pairing a check with a run. The
 * check works on the words of the line, and for apply on the profile it names, and fills a
 * CtlArgs; the run gets that CtlArgs with a Session and does the work on the camera. Names split
 * in two early on: panel settings become register entries that are fully checked without the
 * camera, while video keys are kept as text until CheckVideo or PlanVideoEntries can compare them
 * with the camera's own controls. Commands that write both kinds send the settings first and the
 * video controls after them. Results go to the session's Out, while warnings and errors go to Err,
 * so that the output can be piped.
 */
#include "cli/ctl_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <ostream>

#include "cameras/settings_apply.h"
#include "cameras/video_control_set.h"
#include "cli/ctl_json.h"
#include "cli/ctl_text.h"
#include "cli/number_arg.h"
#include "link/camera_ids.h"
#include "link/report_layout.h"
#include "model/camera_names.h"
#include "model/control_tables.h"
#include "model/device_text.h"
#include "model/kept_files.h"
#include "model/kept_settings.h"
#include "model/mode_rule.h"
#include "model/presets.h"
#include "model/profile_file.h"
#include "model/split_text.h"
#include "model/text_rules.h"
#include "model/video_control_names.h"
#include "platform/simulated_bus.h"
#include "preview/simulated_frame.h"
#include "preview/snapshot.h"
#include "res/config_paths.h"

namespace kamvio {

namespace {

using VideoValues = std::map<std::string, std::string>;

// ---- list: the attached cameras

// list, remember, forget and restore: the command alone, no arguments.
std::string CheckNoArguments(const CtlLine& line, CtlArgs&) {
    // words[0] is the command itself, so a line without arguments has exactly one word.
    if (line.words.size() != 1)
        return Say(KamvioCtl::tr("%1 takes no arguments").arg(Q(line.words[0])));
    return {};
}

int RunList(Session& session, const CtlArgs&) {
    std::ostream& out = session.Out();
    const auto cameras = session.Cameras();
    // The names given in the window; the list goes on without them when they cannot be read.
    CameraNames names = UsersCameraNames();
    // A failed load is told on standard error and changes neither the listing nor the CTL_OK at
    // the end, so JSON on standard output stays parseable.
    if (const FileError error = names.Load(); !error.empty()) {
        session.Err() << "kamvio-ctl: " << Say(KamvioCtl::tr("camera names: %1").arg(Q(error)))
                      << "\n";
    }
    std::vector<ListEntry> listed;
    for (const HidInterfaceInfo& camera : cameras) {
        // Name and video node are looked up once here, so that the JSON and the text form below
        // show the same data.
        listed.push_back(
            {camera, names.NameOf(CameraIdentity(camera)), session.Bus().VideoNodeOf(camera.path)});
    }
    if (session.Line().json) {
        out << CamerasJson(listed);
        return CTL_OK;
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const HidInterfaceInfo& camera = listed[i].info;
        // The index counts from 1: listed[0] is printed as camera 1.
        out << i + 1 << "  " << Hex4(camera.vendorId) << ":" << Hex4(camera.productId) << "  "
            << ShownDeviceText(camera.path);
        const std::string identity = CameraIdentity(camera);
        // Identity, name and video node are left out when empty, so lines can differ in their
        // number of columns; a reader of the text form must not count on fixed positions.
        if (!identity.empty()) out << "  " << ShownIdentity(identity);
        if (!listed[i].name.empty()) out << "  \"" << listed[i].name << "\"";
        if (!listed[i].video.empty()) out << "  video " << ShownDeviceText(listed[i].video);
        out << "\n";
    }
    return CTL_OK;
}

// ---- read and write: registers by number

std::string CheckRead(const CtlLine& line, CtlArgs& args) {
    if (line.words.size() != 2)
        return Say(KamvioCtl::tr("read takes one register: read REG [-n COUNT]"));
    // A register number must fit one byte, 0 to 255, although regAddr is 16 bits wide; the cast
    // below therefore loses nothing.
    const NumberArg reg = ParseNumberArg("register", line.words[1], 0, 0xFF);
    if (!reg.value) return reg.error;
    args.regAddr = static_cast<std::uint16_t>(*reg.value);
    // Without -n, args.count keeps the default that CtlArgs gives it. A count of 0 is refused, so
    // RunRead's buffer has at least one byte when -n is given.
    if (line.countGiven) {
        const NumberArg n = ParseNumberArg("-n", line.countText, 1, MAX_TRANSFER_BYTES);
        if (!n.value) return n.error;
        args.count = *n.value;
    }
    return {};
}

int RunRead(Session& session, const CtlArgs& args) {
    // Sized before the call, because the length of this buffer is what tells Read how many bytes
    // are wanted.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(args.count));
    HidStatus read = session.Read(args.regAddr, bytes);
    if (!read) return session.Fail(Say(KamvioCtl::tr("transfer failed: %1").arg(Q(read.reason))));
    std::ostream& out = session.Out();
    if (session.Line().json) {
        out << RegisterJson(session.Line().camera, args.regAddr, bytes);
    } else {
        // The console's form, without its trailing space: a script splits it cleanly.
        for (std::size_t i = 0; i < bytes.size(); ++i) out << (i ? " 0x" : "0x") << Hex2(bytes[i]);
        out << "\n";
    }
    return CTL_OK;
}

std::string CheckWrite(const CtlLine& line, CtlArgs& args) {
    const auto& words = line.words;
    // The command, the register and at least one byte make three words. This test also keeps the
    // subtraction of 2 below from wrapping around, since size() is unsigned.
    if (words.size() < 3)
        return Say(KamvioCtl::tr("write takes a register and bytes: write REG BYTE..."));
    // The command and the register are not data: 34 words carry 32 bytes and pass, 35 words carry
    // 33 and are refused.
    if (words.size() - 2 > MAX_TRANSFER_BYTES)
        return Say(
            KamvioCtl::tr("at most 32 bytes fit in one write, not %1").arg(words.size() - 2));
    const NumberArg reg = ParseNumberArg("register", words[1], 0, 0xFF);
    if (!reg.value) return reg.error;
    args.write.regAddr = static_cast<std::uint16_t>(*reg.value);
    for (std::size_t i = 2; i < words.size(); ++i) {
        // Bytes are numbered from 1 in messages: words[2] is "data byte 1", so i - 1 is the number
        // the user would count.
        const NumberArg byte =
            ParseNumberArg("data byte " + std::to_string(i - 1), words[i], 0, 0xFF);
        if (!byte.value) return byte.error;
        // The range check above makes the narrowing exact. A bad byte further on leaves the
        // earlier ones in args.write, which does no harm because RunCommand drops args when a
        // check returns an error.
        args.write.bytes.push_back(static_cast<std::uint8_t>(*byte.value));
    }
    return {};
}

// Declared ahead of their definitions, because RunWrite below needs both for a video button.
int CheckVideo(Session& session, const CtlArgs& args,
               std::vector<std::pair<const VideoControl*, std::int64_t>>& checked);
int SetVideo(Session& session,
             const std::vector<std::pair<const VideoControl*, std::int64_t>>& checked);

// write and press: one register write (or, for press, a video control's button).
int RunWrite(Session& session, const CtlArgs& args) {
    // CheckPress fills either args.video or args.write, and CheckWrite fills just args.write, so
    // this test tells a video button from a register write.
    if (!args.video.empty()) {
        std::vector<std::pair<const VideoControl*, std::int64_t>> checked;
        if (int status = CheckVideo(session, args, checked); status != CTL_OK) return status;
        return SetVideo(session, checked);
    }
    HidStatus wrote = session.Write(args.write.regAddr, args.write.bytes);
    if (!wrote) return session.Fail(Say(KamvioCtl::tr("transfer failed: %1").arg(Q(wrote.reason))));
    return CTL_OK;
}

// ---- set, press and apply: settings and keys by name, profiles

bool IsVideoKey(std::string_view name) {
    // Looks at the prefix alone. A key that passes may still be unknown to the camera; CheckVideo
    // decides that later.
    return name.starts_with(kVideoKeyPrefix);
}

// The video controls that `args` names, each looked up in the camera's list and its value
// checked, before anything is sent: CTL_OK, or the failure said.
int CheckVideo(Session& session, const CtlArgs& args,
               std::vector<std::pair<const VideoControl*, std::int64_t>>& checked) {
    // Returns before the controls are asked for, so a command that names no video key does not
    // depend on the camera's video device.
    if (args.video.empty()) return CTL_OK;
    const VideoControlSet* set = session.VideoControlsOf();
    if (!set) return CTL_FAILED;
    for (const auto& [key, text] : args.video) {
        // The list built here holds the pointers that FindKey returns, not copies of the controls,
        // so the session's set has to stay in place until the caller is done with the list.
        const VideoControl* control = set->FindKey(key);
        if (!control) {
            std::string why = Say(KamvioCtl::tr("camera %1 has no video control '%2'")
                                      .arg(session.Line().camera)
                                      .arg(Q(key)));
            // The suggestion is drawn from the controls of this very camera, and is left out when
            // no key is near enough.
            if (const auto nearest = NearestName(key, set->Keys())) {
                why += Say(KamvioCtl::tr("; did you mean '%1'?").arg(Q(*nearest)));
            }
            session.Err() << "kamvio-ctl: " << why << "\n";
            return CTL_USAGE;
        }
        // Stays 0 for get, which ignores it, and for press, where SetVideo sends this 0 to the
        // button.
        std::int64_t value = 0;
        // The command word decides how much is checked. For get it is enough that the control
        // exists, so a control that cannot be set now can still be read; press also needs a
        // button, and set needs a value that the control takes.
        if (session.Line().words[0] != "get") {
            const bool button = control->info.kind == VideoControlKind::Button;
            if (session.Line().words[0] == "press" && !button) {
                session.Err()
                    << "kamvio-ctl: "
                    << Say(KamvioCtl::tr("%1 is no button; set gives it a value").arg(Q(key)))
                    << "\n";
                return CTL_USAGE;
            }
            // A button is pressed by press; set refuses it a value.
            if (session.Line().words[0] == "set") {
                // The text is checked here rather than in CheckSet, because the limits of a video
                // control come from the camera and are not known while the line is parsed.
                const Checked<std::int64_t> taken = VideoValueFromText(*control, text);
                if (!taken.value) {
                    session.Err() << "kamvio-ctl: " << taken.error << "\n";
                    return CTL_USAGE;
                }
                value = *taken.value;
            }
            // Tested after the value, so that a wrong value is reported as a usage error even
            // while the control is unavailable. A right value on such a control is a failure of
            // the session, not of the line.
            if (!control->Settable()) {
                return session.Fail(Say(KamvioCtl::tr("%1 cannot be set now: it is %2")
                                            .arg(Q(key), Q(control->WhyNotSettable()))));
            }
        }
        // Keeps the order of args.video. A key given twice to get is added twice and printed
        // twice; CheckSet has already refused that for set.
        checked.emplace_back(control, value);
    }
    return CTL_OK;
}

// Sends each checked change as one request, in the order given.
int SetVideo(Session& session,
             const std::vector<std::pair<const VideoControl*, std::int64_t>>& checked) {
    // Stops at the first refusal. With three changes and the second refused, the first has been
    // sent and is not undone, and the third is not sent.
    for (const auto& [control, value] : checked) {
        const VideoStatus set = session.SetVideo(control->info.id, value);
        if (!set) {
            return session.Fail(
                Say(KamvioCtl::tr("the camera refused %1=%2: %3")
                        .arg(Q(control->key), Q(VideoValueText(*control, value)), Q(set.reason))));
        }
    }
    return CTL_OK;
}

// Declared here because RunSet needs it before its definition, which stands beside PlanOnCamera.
int CheckModes(Session& session, const std::vector<ProfileEntry>& entries);

// A profile's video lines (apply, restore), after its settings: each one the camera cannot
// take is passed over with a line on standard error, and is no failure of the command.
void ApplyVideoLines(Session& session, const std::vector<VideoProfileEntry>& entries) {
    // A profile without video lines ends here, so the camera's video controls are not asked for
    // and no warning about them can appear.
    if (entries.empty()) return;
    // One wording for three cases: the controls cannot be read, the plan left the line out, or the
    // camera refused the change.
    auto passOver = [&session](const VideoPassedOver& passed) {
        session.Err() << "kamvio-ctl: "
                      << Say(KamvioCtl::tr("passed over: %1").arg(Q(PassedOverText(passed))))
                      << "\n";
    };
    // Handing over a string gets the reason back here, so that it can be put into the line for
    // each entry.
    std::string failure;
    const VideoControlSet* set = session.VideoControlsOf(&failure);
    if (!set) {
        // Every entry gets its own line with the same reason, so the user sees which values were
        // not set.
        for (const VideoProfileEntry& entry : entries) {
            passOver({VideoPassedOver::NoControls, entry.key, entry.value, failure});
        }
        return;
    }
    const VideoPlan plan = PlanVideoEntries(*set, entries);
    for (const VideoPassedOver& passed : plan.passedOver) passOver(passed);
    // Goes on after a refusal, unlike SetVideo, which gives up: a profile may come from another
    // camera state, and the remaining lines can still fit.
    for (const VideoChange& change : plan.changes) {
        const VideoStatus status = session.SetVideo(change.control->info.id, change.value);
        if (!status) {
            passOver({VideoPassedOver::Refused, change.control->key,
                      VideoValueText(*change.control, change.value), status.reason});
        }
    }
}

// set: the video controls are checked against the camera first, then the settings written
// and the video controls set.
int RunSet(Session& session, const CtlArgs& args) {
    // Both checks come before the first write. In "set red=180 video.brightness=140", a camera
    // without that video control ends the command here, and red keeps its old value.
    std::vector<std::pair<const VideoControl*, std::int64_t>> checked;
    if (int status = CheckVideo(session, args, checked); status != CTL_OK) return status;
    if (int status = CheckModes(session, args.entries); status != CTL_OK) return status;
    // A line with video keys alone has no entries, and then Apply is not called.
    if (!args.entries.empty()) {
        if (int status = session.Apply(args.entries); status != CTL_OK) return status;
    }
    // Comes last, so a control refused here leaves the settings written above in force although
    // the command fails.
    return SetVideo(session, checked);
}

// `set NAME VALUE`, or `set NAME=VALUE...` with pairs also joined by commas: every pair
// checked, then put in the panel's order. A slider's value takes the same number forms as
// the other commands and reaches the setting in decimal.
std::string CheckSet(const CtlLine& line, CtlArgs& args) {
    // Taking begin() + 1 needs at least one word; RunCommand has made sure of that by finding the
    // command in words[0].
    const std::vector<std::string> words(line.words.begin() + 1, line.words.end());
    std::vector<std::pair<std::string, std::string>> pairs;
    // Just the first word is searched for '=', so in the NAME VALUE form the value may contain '='
    // or a comma and is taken whole. "set red=180 blue=90" also has two words, but the '=' in the
    // first sends it to the pair form.
    if (words.size() == 2 && words[0].find('=') == std::string::npos) {
        pairs.emplace_back(words[0], words[1]);
    } else if (words.empty()) {
        return Say(
            KamvioCtl::tr("set takes a name and a value: set NAME VALUE, or set NAME=VALUE..."));
    } else {
        for (const std::string& word : words) {
            // "red=180,blue=90" gives the pieces "red=180" and "blue=90", the same as two separate
            // words would.
            for (const std::string_view piece : SplitText(word, ',')) {
                const std::string pair(piece);
                // The first '=' divides the pair: "a=b=c" gives the name "a" and the value "b=c".
                const std::size_t equals = pair.find('=');
                if (equals == std::string::npos) {
                    // A single word without '=' most likely lacks its value, so that message also
                    // says what set takes.
                    return Say(
                        words.size() == 1
                            ? KamvioCtl::tr("'%1' is no NAME=VALUE pair; set takes a name and "
                                            "a value")
                                  .arg(Q(pair))
                            : KamvioCtl::tr("'%1' is no NAME=VALUE pair").arg(Q(pair)));
                }
                pairs.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
            }
        }
    }
    std::vector<ProfileEntry>& entries = args.entries;
    // Bound by reference, because the slider branch rewrites value in place before it is looked up
    // and stored.
    for (auto& [name, value] : pairs) {
        if (IsVideoKey(name)) {
            // Refusing a repeated name avoids having to choose between two values; the search is
            // linear over the few keys of one line.
            for (const auto& [given, unused] : args.video) {
                if (given == name) return Say(KamvioCtl::tr("%1 is given twice").arg(Q(name)));
            }
            // Stored as typed. CheckVideo turns it into a number once the camera's controls are
            // known.
            args.video.emplace_back(name, value);
            continue;
        }
        // Sliders alone are parsed as numbers, within the limits of their own row; settings of
        // other kinds, and names that FindSetting does not know, go to LookUpSetting unchanged.
        if (const ControlRow* row = FindSetting(name); row && row->kind == RowKind::Slider) {
            const SliderRow& slider = row->As<SliderRow>();
            const NumberArg number = ParseNumberArg(name, value, slider.minimum, slider.maximum);
            if (!number.value) return number.error;
            value = std::to_string(*number.value);
        }
        // Gives the register write for this name and value, or the error text. An unknown name is
        // reported before a repeated one, because the search for duplicates comes after this.
        SettingResult found = LookUpSetting(name, value);
        if (!found.value) return found.error;
        for (const ProfileEntry& entry : entries) {
            if (entry.name == name) return Say(KamvioCtl::tr("%1 is given twice").arg(Q(name)));
        }
        entries.push_back({name, value, *found.value});
    }
    const auto names = SettingNames();
    // The rank is the position in SettingNames. A name at position 3 is written before one at
    // position 5, whichever was typed first; a name not in the list would get names.size() and
    // come last.
    auto rank = [&names](const ProfileEntry& entry) {
        return std::find(names.begin(), names.end(), entry.name) - names.begin();
    };
    // Video keys are not sorted: they were put aside in args.video and keep the order in which
    // they were typed.
    std::stable_sort(
        entries.begin(), entries.end(),
        [&](const ProfileEntry& a, const ProfileEntry& b) { return rank(a) < rank(b); });
    return {};
}

std::string CheckPress(const CtlLine& line, CtlArgs& args) {
    if (line.words.size() != 2) return Say(KamvioCtl::tr("press takes one key: press KEY"));
    if (IsVideoKey(line.words[1])) {
        // The value is left empty because a button has none; CheckVideo does not read it for
        // press.
        args.video.emplace_back(line.words[1], std::string());
        return {};
    }
    // A panel key is no more than a fixed register write, so it goes into args.write and RunWrite
    // sends it as it would for the write command.
    SettingResult found = LookUpAction(line.words[1]);
    if (!found.value) return found.error;
    args.write = *found.value;
    return {};
}

// What `apply ARG` reads: the file ARG names; a name without '/' that is no file here is the
// preset of that name in the profile folder. Empty when it is neither.
std::string PresetOrFile(const std::string& arg) {
    struct stat st {};
    // The order of the tests matters: errno is read just after lstat has failed. Only ENOENT leads
    // on to the presets; any other failure returns the name, so that opening it reports the real
    // reason. lstat does not follow links, so a dangling link counts as a file here. "evening" may
    // become a preset, while "./evening" is taken as a path.
    if (arg.find('/') != std::string::npos || ::lstat(arg.c_str(), &st) == 0 || errno != ENOENT ||
        !CheckPresetName(arg).empty()) {
        return arg;
    }
    // An empty folder name means there is no place to look, and the result is then empty as well.
    const std::string folder = ProfilesFolder();
    const std::string preset = folder.empty() ? std::string() : PresetPath(folder, arg);
    // The preset is returned just when something exists at its path; otherwise CheckApply gets an
    // empty string and says that neither was found.
    return !preset.empty() && ::lstat(preset.c_str(), &st) == 0 ? preset : std::string();
}

std::string CheckApply(const CtlLine& line, CtlArgs& args) {
    const auto& words = line.words;
    if (words.size() != 2 || words[1].empty())
        return Say(KamvioCtl::tr("apply takes one profile file or preset: apply FILE|PRESET"));
    // "-" is standard input, so that `kamvio-ctl show | ... | kamvio-ctl apply -` works.
    ParsedProfile profile;
    FileError error;
    if (words[1] == "-") {
        std::string text;
        // One byte more than the limit is allowed in, so that input that is too long can be told
        // from input that fills the limit exactly.
        error = ReadAllFrom(STDIN_FILENO, kMaxProfileBytes + 1, text, ::read);
        if (!error.empty()) {
            error = Say(KamvioCtl::tr("standard input: %1").arg(Q(error)));
        } else if (profile = ParseProfile(text); !profile.error.empty()) {
            error = Say(KamvioCtl::tr("standard input: %1").arg(Q(profile.error)));
        }
    } else if (const std::string path = PresetOrFile(words[1]); path.empty()) {
        // Reached for a plain name that is neither a file here nor a preset; other paths go to
        // LoadProfileFile, which reports its own errors.
        error = Say(KamvioCtl::tr("%1: no such profile file here, and no preset of that name")
                        .arg(Q(words[1])));
    } else {
        error = LoadProfileFile(path, profile);
    }
    // Moved whether or not there was an error; RunCommand uses args only when the returned text is
    // empty.
    args.entries = std::move(profile.entries);
    args.videoLines = std::move(profile.video);
    return error;
}

// The plan for `entries`, as the window's would be (settings_apply.h): a mode the entries set
// counts, else the camera's, read for this (nothing else is sent).
int PlanOnCamera(Session& session, const std::vector<ProfileEntry>& entries,
                 std::vector<VideoProfileEntry> video, ApplyPlan& plan) {
    // When the entries depend on no mode that must come from the camera, nothing is read and the
    // plan is made from the entries alone.
    const std::vector<std::string> needed = ModesNeeded(entries);
    std::vector<DecodedSetting> read;
    if (!needed.empty()) {
        // Needed for restore, whose row only selects the camera. For set and apply, RunCommand has
        // opened it already and this is a repeated call.
        if (int status = session.OpenCamera(); status != CTL_OK) return status;
        if (int status = session.ReadSettings(needed, read); status != CTL_OK) return status;
    }
    // The lambda answers with the mode read from the camera. It gives no value both for a mode
    // that was not read and for one whose register held an unknown byte. It refers to the local
    // vector, so it must not be used after this function returns.
    plan = PlanApply(entries, std::move(video),
                     [&read](std::string_view mode) -> std::optional<std::string> {
                         for (const DecodedSetting& setting : read) {
                             if (setting.name == mode) return setting.value;
                         }
                         return std::nullopt;
                     });
    return CTL_OK;
}

// set and apply: a value that the modes leave out refuses the whole line before anything is
// written, unless --force asks for every value as it stands. CTL_OK when it may go on.
int CheckModes(Session& session, const std::vector<ProfileEntry>& entries) {
    // With --force the modes are not read at all, as their verdict would not matter.
    if (session.Line().force || entries.empty()) return CTL_OK;
    ApplyPlan plan;
    // The video lines are passed as an empty list: modes are checked for settings only, and the
    // plan made here serves for the verdict and is then dropped.
    if (int status = PlanOnCamera(session, entries, {}, plan); status != CTL_OK) return status;
    // One value left out is enough to refuse the line: of five entries with one not allowed, none
    // is written.
    if (plan.leftOut.empty()) return CTL_OK;
    session.Err() << "kamvio-ctl: "
                  << Say(KamvioCtl::tr("nothing written, because %1 (--force writes them anyway)")
                             .arg(Q(LeftOutText(plan.leftOut))))
                  << "\n";
    return CTL_USAGE;
}

// apply: the entries in order.
int RunApply(Session& session, const CtlArgs& args) {
    if (int status = CheckModes(session, args.entries); status != CTL_OK) return status;
    // Writes the entries as given and not a plan's selection, since CheckModes has either found
    // them all allowed or been told to force them. A failure here returns before the video lines
    // are touched.
    if (int status = session.Apply(args.entries); status != CTL_OK) return status;
    ApplyVideoLines(session, args.videoLines);
    return CTL_OK;
}

// ---- get and show: settings read back

std::string CheckGet(const CtlLine& line, CtlArgs& args) {
    if (line.words.size() < 2) return Say(KamvioCtl::tr("get takes setting names: get NAME..."));
    const auto known = SettingNames();
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        // A video key is taken on trust at this point, since only the camera's list can tell
        // whether it exists; CheckVideo looks it up before anything is printed.
        if (IsVideoKey(line.words[i])) {
            args.video.emplace_back(line.words[i], std::string());
            continue;
        }
        if (std::find(known.begin(), known.end(), line.words[i]) == known.end()) {
            // Called for its error text: the name is already known to be missing from
            // SettingNames.
            return LookUpSetting(line.words[i], "").error;
        }
        args.names.push_back(line.words[i]);
    }
    return {};
}

std::string CheckShow(const CtlLine& line, CtlArgs& args) {
    if (line.words.size() != 1) return Say(KamvioCtl::tr("show takes no arguments"));
    // Asks for every setting by name, so that PrintSettings works the same way for show as for
    // get.
    args.names = SettingNames();
    return {};
}

// Reads the settings back from their registers and prints them; `profile` adds the
// profile's first line, so that the output can be applied again.
int PrintSettings(Session& session, const std::vector<std::string>& names, bool profile) {
    std::vector<DecodedSetting> settings;
    // All registers are read before the first line is printed, so a failed read does not leave
    // half a profile on standard output.
    if (int status = session.ReadSettings(names, settings); status != CTL_OK) return status;
    std::ostream& out = session.Out();
    if (session.Line().json) {
        // The JSON form is the same for get and show; the handling of modes below concerns the
        // text form alone.
        out << SettingsJson(settings);
        return CTL_OK;
    }
    if (profile) out << FormatProfile({});
    // Finds a mode among the settings just read, without another transfer. No value means either
    // that the mode was not among the names or that its byte was not understood.
    auto valueOf = [&settings](std::string_view name) -> std::optional<std::string> {
        for (const DecodedSetting& s : settings) {
            if (s.name == name) return s.value;
        }
        return std::nullopt;
    };
    for (const DecodedSetting& s : settings) {
        // Gates are looked up for a profile only. get prints each known value plainly, even one
        // that the current mode leaves out.
        const std::optional<ModeGate> gate = profile ? GateOf(s.name) : std::nullopt;
        const std::optional<std::string> mode = gate ? valueOf(gate->mode) : std::nullopt;
        if (s.value && gate && !AllowedUnder(s.name, mode)) {
            // As a profile, a value that the camera's modes leave out is a comment: applied
            // again, the profile writes what the panel could (FormatProfileFollowingModes).
            out << "# " << s.name << " = " << *s.value << " ("
                << WhyLeftOut(s.name, !mode.has_value(), false) << ")\n";
        } else if (s.value) {
            // The "name = value" form is what both get and show print, for example "red = 180".
            out << s.name << " = " << *s.value << "\n";
        } else {
            // Never a setting: applied again, the profile leaves this one as it is.
            out << "# " << s.name << ": unknown byte 0x" << Hex2(s.raw) << " in register 0x"
                << Hex2(s.regAddr) << "\n";
        }
    }
    return CTL_OK;
}

int RunGet(Session& session, const CtlArgs& args) {
    std::vector<std::pair<const VideoControl*, std::int64_t>> checked;
    // Runs before any setting is printed, so an unknown video key ends get with nothing on
    // standard output.
    if (int status = CheckVideo(session, args, checked); status != CTL_OK) return status;
    if (args.video.empty()) return PrintSettings(session, args.names, false);
    // Holds the settings as a JSON array until the video controls are ready, and stays empty when
    // the line names no settings.
    std::string settings;
    if (!args.names.empty()) {
        // In text form the settings are printed at once and the video controls after the loop
        // below, so "get video.brightness red" prints red first.
        if (!session.Line().json) {
            if (int status = PrintSettings(session, args.names, false); status != CTL_OK)
                return status;
        } else {
            std::vector<DecodedSetting> decoded;
            if (int status = session.ReadSettings(args.names, decoded); status != CTL_OK)
                return status;
            settings = SettingsJson(decoded);
        }
    }
    std::vector<const VideoControl*> controls;
    for (const auto& [control, unused] : checked) controls.push_back(control);
    if (session.Line().json) {
        // Two arrays printed one after the other would not be one JSON document, so they are
        // joined. VideoControlsOf can be dereferenced here because CheckVideo has already got a
        // set from it; with no video keys the function returned earlier.
        session.Out() << JoinJsonArrays(settings,
                                        VideoControlsJson(*session.VideoControlsOf(), controls));
        return CTL_OK;
    }
    for (const VideoControl* control : controls) {
        // A control without a readable value is printed with nothing after the equals sign, where
        // controls shows "?".
        session.Out() << control->key << " = "
                      << (control->value ? VideoValueText(*control, *control->value) : "") << "\n";
    }
    return CTL_OK;
}

// ---- controls: the camera's standard video controls

int RunControls(Session& session, const CtlArgs&) {
    const VideoControlSet* set = session.VideoControlsOf();
    if (!set) return CTL_FAILED;
    std::ostream& out = session.Out();
    std::vector<const VideoControl*> all;
    // Collects pointers into the set, the form VideoControlsJson takes in RunGet too, so both
    // commands share one JSON writer.
    for (const VideoControl& control : set->controls) all.push_back(&control);
    if (session.Line().json) {
        out << VideoControlsJson(*set, all);
        return CTL_OK;
    }
    std::uint32_t shownClass = 0;
    for (const VideoControl* control : all) {
        const VideoControlInfo& info = control->info;
        // A heading is printed whenever the class differs from that of the control before. It
        // relies on controls of one class standing together; a class that came up again later
        // would get its heading again.
        if (info.ClassId() != shownClass) {
            shownClass = info.ClassId();
            out << "# " << set->ClassName(shownClass) << "\n";
        }
        out << control->key;
        // Both branches open a parenthesis that the last line of the loop closes, after the reason
        // for a control that cannot be set. A button has no value or default to show; another
        // control may read: video.brightness = 140  (its values, default 128)  "Brightness".
        if (info.kind == VideoControlKind::Button) {
            out << "  (button";
        } else {
            out << " = " << (control->value ? VideoValueText(*control, *control->value) : "?")
                << "  (" << VideoValuesText(*control) << ", default "
                << VideoValueText(*control, info.defaultValue);
        }
        if (!control->Settable()) out << "; " << control->WhyNotSettable();
        out << ")  \"" << info.name << "\"\n";
    }
    return CTL_OK;
}

// The camera's video controls that a profile holds, as its lines; nothing (with why) for a
// camera whose controls cannot be read now.
std::optional<std::map<std::string, std::string>> VideoValuesOf(Session& session,
                                                                std::string* failure = nullptr) {
    // The reason is collected even when the caller passes no string, so VideoControlsOf is called
    // in the same way for show and for remember.
    std::string why;
    const VideoControlSet* set = session.VideoControlsOf(&why);
    if (failure) *failure = why;
    // No result means that the controls could not be read, while an empty map means that they were
    // read and none is to be kept. RunRemember depends on this difference.
    if (!set) return std::nullopt;
    return VideoValuesToKeep(*set);
}

int RunShow(Session& session, const CtlArgs& args) {
    if (int status = PrintSettings(session, args.names, true); status != CTL_OK) return status;
    // The JSON output of show holds the settings alone; the video lines belong to the profile
    // form.
    if (session.Line().json) return CTL_OK;
    // When the controls cannot be read, the loop runs over an empty map and show still succeeds.
    // value_or returns the map by value, so it lives as long as the loop even though the optional
    // it came from does not.
    for (const auto& [key, value] : VideoValuesOf(session).value_or(VideoValues{})) {
        session.Out() << key << " = " << value << "\n";
    }
    return CTL_OK;
}

// ---- remember, forget, restore: the settings kept for a camera

int RunRemember(Session& session, const CtlArgs&) {
    const std::string identity = CameraIdentity(session.Camera());
    // Kept settings are filed under the identity, so without one there is nothing to file them
    // under; this is found out before any register is read.
    if (identity.empty()) {
        return session.Fail(
            Say(KamvioCtl::tr("camera %1 has neither a serial number nor a USB port to "
                              "be known by; its settings cannot be remembered")
                    .arg(session.Line().camera)));
    }
    std::vector<DecodedSetting> settings;
    // The decoded list is not used further: KeepState takes session.State(), so this read has to
    // come before it.
    if (int status = session.ReadSettings(SettingNames(), settings); status != CTL_OK)
        return status;
    KeptSettings kept = UsersKeptSettings();
    std::string failure;
    const std::optional<VideoValues> video = VideoValuesOf(session, &failure);
    // Video lines kept before stay when the controls cannot be read now (a node this user
    // may not open): said, so that nobody takes them for what the camera holds.
    ParsedProfile before;
    // Worked out before KeepState, which may rewrite the kept file. It is true when the controls
    // could not be read now but a usable kept file holds video lines; a kept file that does not
    // load counts as having none.
    const bool keepsVideo = !video && kept.IsKept(identity) &&
                            kept.Load(identity, before).empty() && !before.video.empty();
    // A null pointer says that the video controls were not read, and the kept lines then stay; a
    // pointer to an empty map says that they were read and there are none.
    if (FileError error = KeepState(kept, identity, session.State(), video ? &*video : nullptr);
        !error.empty()) {
        return session.Fail(Say(KamvioCtl::tr("cannot remember the settings: %1").arg(Q(error))));
    }
    // Told after the file has been kept, so the message describes what is really there; the
    // command still ends with CTL_OK.
    if (keepsVideo) {
        session.Err() << "kamvio-ctl: "
                      << Say(KamvioCtl::tr("the video controls cannot be read (%1); their %2 "
                                           "remembered values stay as they were")
                                 .arg(Q(failure))
                                 .arg(before.video.size()))
                      << "\n";
    }
    return CTL_OK;
}

int RunForget(Session& session, const CtlArgs&) {
    KeptSettings kept = UsersKeptSettings();
    // The camera is only selected and not opened for this, so its kept settings can be forgotten
    // even when it cannot be opened.
    if (FileError error = kept.Forget(CameraIdentity(session.Camera())); !error.empty()) {
        return session.Fail(Say(KamvioCtl::tr("cannot forget the settings: %1").arg(Q(error))));
    }
    return CTL_OK;
}

int RunRestore(Session& session, const CtlArgs&) {
    const KeptSettings kept = UsersKeptSettings();
    const std::string identity = CameraIdentity(session.Camera());
    // Filled first by State and then by Load, so that one test below covers both.
    FileError error;
    // Nothing remembered for this camera: nothing to do, and nothing is sent.
    if (kept.State(identity, error) == KeptFileState::None) return CTL_OK;
    ParsedProfile profile;
    // Load runs only if State found no error, which keeps the first reason from being overwritten.
    if (error.empty()) error = kept.Load(identity, profile);
    if (!error.empty()) {
        // A profile that cannot be used, as for apply: nothing is sent.
        session.Fail(
            Say(KamvioCtl::tr("the remembered settings cannot be used: %1").arg(Q(error))));
        // Returned instead of the status that Fail gives, so scripts see the same status as for an
        // unusable profile in apply.
        return CTL_USAGE;
    }
    // Kept settings hold every value the camera had; those its modes leave out are passed
    // over, as the panel would: the same plan as the window's Restore now.
    ApplyPlan plan;
    // Unlike CheckModes, which refuses the whole line, restore uses the plan itself: the allowed
    // entries are in plan.writes and the others are dropped.
    if (int status = PlanOnCamera(session, profile.entries, std::move(profile.video), plan);
        status != CTL_OK)
        return status;
    // If the modes leave every setting out, there is nothing to write, but the video lines are
    // still tried.
    if (!plan.writes.empty()) {
        if (int status = session.Apply(plan.writes); status != CTL_OK) return status;
    }
    // Passing a video control over is no failure: the kept file may come from a time when the
    // camera had it, and the settings that fit are restored.
    ApplyVideoLines(session, plan.video);
    return CTL_OK;
}

// ---- snapshot: one picture from the camera's video device

std::string CheckSnapshot(const CtlLine& line, CtlArgs& args) {
    if (line.words.size() > 2)
        return Say(KamvioCtl::tr("snapshot takes at most one file: snapshot [FILE]"));
    if (line.words.size() == 2) {
        // An empty name given on purpose is refused, because an empty args.file would look the
        // same as no file name at all.
        if (line.words[1].empty()) return Say(KamvioCtl::tr("snapshot needs a file name"));
        args.file = line.words[1];
    }
    return {};
}

int RunSnapshot(Session& session, const CtlArgs& args) {
    const std::string& camera = session.Camera().path;
    const std::string node = session.Bus().VideoNodeOf(camera);
    // Null for a real bus, so the cast also serves as the test for simulated cameras.
    auto* simulated = dynamic_cast<SimulatedBus*>(&session.Bus());
    SnapshotFrame frame;
    // A camera with a video node is captured below even on a simulated bus; the drawn picture is
    // for a simulated camera that has none.
    if (node.empty() && simulated) {
        const int k = simulated->NumberOf(camera);
        // Keeps its default brightness and contrast when the simulated camera has no video device.
        VideoAdjust video;
        if (const auto controls = simulated->VideoDevice(k)) {
            video = {static_cast<int>(controls->Value(kSimBrightness)),
                     static_cast<int>(controls->Value(kSimContrast))};
        }
        // Drawn from the camera's current registers and video values, so a change made to the
        // simulated camera can show in the picture.
        frame = SimulatedFrame(simulated->Registers(k), video.brightness, video.contrast);
    } else if (node.empty()) {
        return session.Fail(
            Say(KamvioCtl::tr("camera %1 has no video device: there is no picture to take")
                    .arg(session.Line().camera)));
    } else if (const VideoStatus taken = CaptureFrame(node, frame); !taken) {
        // The capture itself runs in the condition above; on success control leaves the chain with
        // frame filled. A busy device gets its own message, since the user can act on it by
        // closing the other program.
        return session.Fail(
            Say(taken.error == EBUSY
                    ? KamvioCtl::tr("%1 is busy: another program is showing the camera's picture")
                          .arg(Q(node))
                    : KamvioCtl::tr("no picture from %1: %2").arg(Q(node), Q(taken.reason))));
    }
    // An empty args.file leaves the choice of the place and name to SaveSnapshot.
    const SnapshotResult saved = SaveSnapshot(frame, args.file);
    if (!saved)
        return session.Fail(Say(KamvioCtl::tr("picture not saved: %1").arg(Q(saved.error))));
    // Prints the path alone on its line, so a script can take it as it is.
    session.Out() << saved.path << "\n";
    return CTL_OK;
}

// A row states what RunCommand must know before it calls run: which options are allowed, and
// whether the camera is to be selected or opened first. Options not mentioned in a row are
// refused, so a command that starts to use one needs its flag here. press shares RunWrite with
// write, since its check has already turned the key into a write or a video key. QT_TRANSLATE_NOOP
// only marks the texts for translation; they have to be translated where they are shown.
constexpr CtlCommand kCommands[] = {
    {.name = "list",
     .usages = {{{"",
                  QT_TRANSLATE_NOOP("KamvioCtl",
                                    "the attached cameras: index, vendor:product, device path,\n"
                                    "serial number or USB port, the name given in the window,\n"
                                    "and the video device that shows the camera's picture")}}},
     .camera = CameraUse::None,
     .takesJson = true,
     .check = CheckNoArguments,
     .run = RunList},
    {.name = "read",
     .usages = {{{"REG [-n COUNT]",
                  QT_TRANSLATE_NOOP("KamvioCtl",
                                    "read COUNT bytes (default 1) from register REG")}}},
     .camera = CameraUse::Opened,
     .takesJson = true,
     .takesCount = true,
     .check = CheckRead,
     .run = RunRead},
    {.name = "write",
     .usages = {{{"REG BYTE...",
                  QT_TRANSLATE_NOOP("KamvioCtl", "write up to 32 bytes to register REG")}}},
     .camera = CameraUse::Opened,
     .check = CheckWrite,
     .run = RunWrite},
    {.name = "set",
     .usages = {{{"NAME VALUE", QT_TRANSLATE_NOOP("KamvioCtl", "change one setting (see below)")},
                 {"NAME=VALUE...",
                  QT_TRANSLATE_NOOP(
                      "KamvioCtl",
                      "change several settings, written in the panel's order; pairs may\n"
                      "also be joined by commas: set red=180,blue=90; a video control\n"
                      "by its name from 'controls': set video.brightness=140")}}},
     .camera = CameraUse::Opened,
     .takesForce = true,
     .check = CheckSet,
     .run = RunSet},
    {.name = "press",
     .usages = {{{"KEY", QT_TRANSLATE_NOOP(
                             "KamvioCtl",
                             "press a key: up, down, left, right, menu, trig, default or save;\n"
                             "or a video control's button: press video.pan-reset")}}},
     .camera = CameraUse::Opened,
     .check = CheckPress,
     .run = RunWrite},
    {.name = "apply",
     .usages = {{{"FILE|PRESET",
                  QT_TRANSLATE_NOOP(
                      "KamvioCtl",
                      "every setting of a profile saved by the program, read from\n"
                      "standard input when FILE is -; a name without '/' that is no file\n"
                      "here is a preset of the profile folder")}}},
     .camera = CameraUse::Opened,
     .takesForce = true,
     .check = CheckApply,
     .run = RunApply},
    {.name = "get",
     .usages = {{{"NAME...",
                  QT_TRANSLATE_NOOP("KamvioCtl",
                                    "read settings back from the camera: name = value")}}},
     .camera = CameraUse::Opened,
     .takesJson = true,
     .check = CheckGet,
     .run = RunGet},
    {.name = "controls",
     .usages = {{{"", QT_TRANSLATE_NOOP(
                          "KamvioCtl",
                          "the camera's standard video controls (brightness, power-line\n"
                          "frequency, focus...): name = value, what it takes and its default;\n"
                          "get, set and press take them by these names")}}},
     .camera = CameraUse::Selected,
     .takesJson = true,
     .check = CheckNoArguments,
     .run = RunControls},
    {.name = "show",
     .usages = {{{"", QT_TRANSLATE_NOOP("KamvioCtl",
                                        "read every setting back, as a profile (show > FILE)")}}},
     .camera = CameraUse::Opened,
     .takesJson = true,
     .check = CheckShow,
     .run = RunShow},
    {.name = "remember",
     .usages = {{{"",
                  QT_TRANSLATE_NOOP("KamvioCtl",
                                    "read every setting back and keep it for this camera (by its\n"
                                    "serial number, else its USB port)")}}},
     .camera = CameraUse::Opened,
     .check = CheckNoArguments,
     .run = RunRemember},
    {.name = "forget",
     .usages = {{{"", QT_TRANSLATE_NOOP("KamvioCtl", "forget the settings kept for this camera")}}},
     .camera = CameraUse::Selected,
     .check = CheckNoArguments,
     .run = RunForget},
    {.name = "restore",
     .usages = {{{"", QT_TRANSLATE_NOOP(
                          "KamvioCtl",
                          "write the settings kept for this camera; nothing when none are kept")}}},
     .camera = CameraUse::Selected,
     .check = CheckNoArguments,
     .run = RunRestore},
    {.name = "snapshot",
     .usages = {{{"[FILE]",
                  QT_TRANSLATE_NOOP(
                      "KamvioCtl",
                      "take one picture from the camera's video device at its largest size\n"
                      "and print the file's path: an MJPEG picture as it came (.jpg), any\n"
                      "other as PNG; in the Kamvio folder of the Pictures folder, or in\n"
                      "FILE, which must not exist yet")}}},
     .camera = CameraUse::Selected,
     .check = CheckSnapshot,
     .run = RunSnapshot},
};

}  // namespace

// The table has static storage, so the span and the pointers from FindCtlCommand stay valid for
// the whole run.
std::span<const CtlCommand> CtlCommandTable() {
    return kCommands;
}

// The whole name must match, case included; a shortened form gives null, which RunCommand answers
// with a usage error.
const CtlCommand* FindCtlCommand(std::string_view name) {
    for (const CtlCommand& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

}  // namespace kamvio
