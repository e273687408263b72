/*
 * Decides from the mode buttons' table which settings a mode lets through, and words the reason
 * for those it does not. GateOf finds a setting's mode and the values that enable it, and
 * AllowedUnder tests a mode's value against that gate. FollowModes applies the test to a list of
 * entries and sorts out the refused ones, which LeftOutText turns into a message;
 * FormatProfileFollowingModes applies the same test while writing a profile. The gate is worked
 * out from the table at each call, so a change to kButtonDownRows reaches them all.
 */
#include "model/mode_rule.h"

#include <algorithm>

#include "model/control_tables.h"
#include "model/model_text.h"
#include "model/video_control_names.h"

namespace kamvio {

namespace {

// The modes' names for people; a mode without a row here is named by its setting's name.
struct ModeName {
    std::string_view mode;
    const char* text;
};
constexpr ModeName kModeNames[] = {
    {"white-balance", QT_TRANSLATE_NOOP("Model", "white balance")},
    {"exposure", QT_TRANSLATE_NOOP("Model", "exposure")},
};

// A mode without a row is given with its dashes as spaces, and is not translated.
std::string ModeNameText(std::string_view mode, bool translated) {
    for (const ModeName& name : kModeNames) {
        if (name.mode == mode) return ModelText(name.text, {}, translated);
    }
    std::string text(mode);
    std::replace(text.begin(), text.end(), '-', ' ');
    return text;
}

// The captions of the mode's buttons for `values`: "AUTO or SHUT pri".
std::string CaptionsText(std::string_view mode, const std::vector<std::string_view>& values,
                         bool translated) {
    // The text grows from the left: A, B and C become "A", then "A, B", then "A, B or C". A single
    // value stays bare, and the "or" template receives the whole list so far as %1. A value that
    // FindChoice does not know stands for its own caption.
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const ControlRow* row = FindChoice(mode, values[i]);
        const std::string caption =
            row ? std::string(row->As<ButtonDownRow>().caption) : std::string(values[i]);
        if (i == 0) {
            text = caption;
        } else if (i + 1 == values.size()) {
            text = ModelText(QT_TRANSLATE_NOOP("Model", "%1 or %2"), {text, caption}, translated);
        } else {
            text += ", " + caption;
        }
    }
    return text;
}

}  // namespace

// A mode's own rows are ButtonDown rows and get no gate, so FollowModes never leaves out a mode
// entry.
std::optional<ModeGate> GateOf(std::string_view setting) {
    const ControlRow* row = FindSetting(setting);
    if (!row || row->kind == RowKind::ButtonDown) return std::nullopt;
    return GateOfControl(row->controlId);
}

// Collects the values of the mode whose rows change this control. A row that disables the control
// still creates the gate but adds no value, so a control that is disabled everywhere has a gate
// that allows nothing. The gate's mode is taken from the first matching row, while values are
// added from each one: a control must therefore be changed by the rows of a single mode. The views
// point into the table, not into an argument.
std::optional<ModeGate> GateOfControl(int controlId) {
    std::optional<ModeGate> gate;
    for (const ButtonDownRow& mode : kButtonDownRows) {
        if (mode.use != kSetting) continue;
        for (std::size_t i = 0; i < mode.changeCount; ++i) {
            if (mode.changes[i].controlId != controlId) continue;
            if (!gate) gate = ModeGate{mode.setting, {}};
            if (mode.changes[i].enabled) gate->allowing.push_back(mode.value);
        }
    }
    return gate;
}

bool AllowedUnder(std::string_view setting, const std::optional<std::string>& modeValue) {
    const std::optional<ModeGate> gate = GateOf(setting);
    if (!gate) return true;
    if (modeValue) {
        return std::find(gate->allowing.begin(), gate->allowing.end(), *modeValue) !=
               gate->allowing.end();
    }
    // Whatever the mode is, it allows a setting that every value of it allows.
    const auto values =
        std::count_if(std::begin(kButtonDownRows), std::end(kButtonDownRows),
                      [&](const ButtonDownRow& row) { return row.setting == gate->mode; });
    return static_cast<std::size_t>(values) == gate->allowing.size();
}

// Entries keep their given order. A mode is looked up in the whole list, so it counts wherever it
// stands, and the first entry of that name wins; the camera is asked only when the list does not
// set the mode. An empty `cameraMode` leaves the mode unknown.
ModeFiltered FollowModes(const std::vector<ProfileEntry>& entries, const ModeLookup& cameraMode) {
    auto modeAfter = [&](std::string_view mode) -> std::optional<std::string> {
        for (const ProfileEntry& entry : entries) {
            if (entry.name == mode) return entry.value;
        }
        return cameraMode ? cameraMode(mode) : std::nullopt;
    };
    ModeFiltered filtered;
    for (const ProfileEntry& entry : entries) {
        const std::optional<ModeGate> gate = GateOf(entry.name);
        if (!gate || AllowedUnder(entry.name, modeAfter(gate->mode))) {
            filtered.entries.push_back(entry);
            continue;
        }
        // One group for each reason: the same mode, allowing the same values.
        auto group =
            std::find_if(filtered.leftOut.begin(), filtered.leftOut.end(), [&](const LeftOut& g) {
                return g.mode == gate->mode && GateOf(g.names.front())->allowing == gate->allowing;
            });
        if (group == filtered.leftOut.end()) {
            group = filtered.leftOut.insert(
                filtered.leftOut.end(),
                LeftOut{std::string(gate->mode), !modeAfter(gate->mode).has_value(), {}});
        }
        group->names.push_back(entry.name);
    }
    return filtered;
}

// For a setting allowed under MANUAL alone this gives "white balance is not MANUAL".
std::string WhyLeftOut(std::string_view setting, bool modeUnknown, bool translated) {
    const std::optional<ModeGate> gate = GateOf(setting);
    if (!gate) return {};
    return ModelText(modeUnknown ? QT_TRANSLATE_NOOP("Model", "%1 is not known to be %2")
                                 : QT_TRANSLATE_NOOP("Model", "%1 is not %2"),
                     {ModeNameText(gate->mode, translated),
                      CaptionsText(gate->mode, gate->allowing, translated)},
                     translated);
}

std::string FormatProfileFollowingModes(const std::map<std::string, std::string>& settings) {
    // The empty profile supplies the opening line. Settings then follow in the order of
    // SettingNames; a name that is neither listed there nor a video key is not written.
    std::string text = FormatProfile({});
    for (const std::string& name : SettingNames()) {
        const auto found = settings.find(name);
        if (found == settings.end()) continue;
        const std::optional<ModeGate> gate = GateOf(name);
        const auto mode = gate ? settings.find(std::string(gate->mode)) : settings.end();
        // The profile's own mode decides, not the camera's: without a white-balance line the mode
        // is unknown, and a value that depends on it becomes a comment.
        const std::optional<std::string> modeValue =
            mode != settings.end() ? std::optional(mode->second) : std::nullopt;
        if (AllowedUnder(name, modeValue)) {
            text += name + " = " + found->second + "\n";
        } else {
            // Files are read by scripts as well as people: their comments stay English.
            text += "# " + name + " = " + found->second + " (" +
                    WhyLeftOut(name, !modeValue, false) + ")\n";
        }
    }
    // The video controls: the modes are the camera's own and decide none of them.
    std::map<std::string, std::string> video;
    for (const auto& [name, value] : settings) {
        if (name.starts_with(kVideoKeyPrefix)) video.emplace(name, value);
    }
    // FormatProfile opens with its first line again, which is already in `text`: everything up to
    // the first newline is cut off.
    const std::string videoLines = FormatProfile(video);
    text += videoLines.substr(videoLines.find('\n') + 1);
    return text;
}

std::string LeftOutText(const LeftOut& group, bool translated) {
    // Every setting of one group shares its gate: the first one's says why.
    if (group.names.empty()) return {};
    std::string names;
    for (const std::string& name : group.names) names += (names.empty() ? "" : ", ") + name;
    return WhyLeftOut(group.names.front(), group.modeUnknown, translated) + ": " + names;
}

std::string LeftOutText(const std::vector<LeftOut>& groups, bool translated) {
    std::string text;
    for (const LeftOut& group : groups) {
        text += (text.empty() ? "" : "; ") + LeftOutText(group, translated);
    }
    return text;
}

}  // namespace kamvio
