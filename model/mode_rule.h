// The one rule by which the modes decide what else may be set. The panel enables RED and BLUE
// only in MANUAL white balance, Deblur only in AUTO exposure, and so on (the mode buttons'
// enable changes); profiles, kept settings, Undo and the command line write a value only
// where the panel could have, so that every way of setting a camera leaves it the same.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile.h"

namespace kamvio {

// The mode that decides whether a setting may be set, and the mode's values that allow it.
struct ModeGate {
    std::string_view mode;                   // "white-balance"
    std::vector<std::string_view> allowing;  // its values that enable the setting, in order
};

// The gate of `setting`, or nothing for a setting that every mode leaves to the user (and for
// the modes themselves).
std::optional<ModeGate> GateOf(std::string_view setting);
// The same for a control of the panel by its number (a key such as TRIG too).
std::optional<ModeGate> GateOfControl(int controlId);

// Whether `setting` may be set while the mode of its gate has `modeValue` (unknown: nothing).
// A setting without a gate always may; one with a gate only where the known mode allows it.
bool AllowedUnder(std::string_view setting, const std::optional<std::string>& modeValue);

// Settings left out because a mode does not allow them, by the mode that decided it.
struct LeftOut {
    std::string mode;                // "white-balance"
    bool modeUnknown = false;        // the mode was not known (not set, not read)
    std::vector<std::string> names;  // in the panel's order
};

struct ModeFiltered {
    std::vector<ProfileEntry> entries;  // what is written, in the given (panel's) order
    std::vector<LeftOut> leftOut;       // empty when nothing was left out
};

// The mode a camera holds, by the mode's name; nothing when it is not known.
using ModeLookup = std::function<std::optional<std::string>(std::string_view mode)>;

// Modes first, then the values that the resulting modes allow: a mode the entries set
// counts over the camera's (`cameraMode`), and a value that is not allowed is left out.
ModeFiltered FollowModes(const std::vector<ProfileEntry>& entries, const ModeLookup& cameraMode);

// Why the mode leaves `setting` out, for people: "white balance is not MANUAL" ("... is not
// known to be MANUAL" where the mode was not known); empty for a setting without a gate.
std::string WhyLeftOut(std::string_view setting, bool modeUnknown, bool translated = true);

// A profile's text as FormatProfile writes it, with each value that the profile's own modes
// leave out written as a comment that says why: applied again, the profile writes what the
// panel could, and the value stays in sight.
std::string FormatProfileFollowingModes(const std::map<std::string, std::string>& settings);

// Why a group was left out, for people: "white balance is not MANUAL: red, blue", with the
// mode buttons' captions ("... is not known to be MANUAL" where the mode was not known).
// `translated` in the user's language (model_text.h).
std::string LeftOutText(const LeftOut& group, bool translated = true);
// Every group, joined by "; ".
std::string LeftOutText(const std::vector<LeftOut>& groups, bool translated = true);

}  // namespace kamvio
