// A camera's standard video controls as the program shows them: the driver's list with its
// names made safe to show, each control's key (video.brightness) and its value as last read
// or heard of. And the text forms of a value, which kamvio-ctl reads and prints: the same
// number rules and refusals as the camera's own settings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/checked.h"
#include "model/profile.h"
#include "platform/video_controls.h"

namespace kamvio {

struct VideoControl {
    VideoControlInfo info;              // names made safe to show
    std::string key;                    // "video.brightness"
    std::optional<std::int64_t> value;  // unknown until read; a button has none
    // The word each menu entry is known by ("50-hz"), made from the driver's own text; empty
    // where the name gives none (the entry is then known by its index alone).
    std::vector<std::string> menuWords;

    // Whether the control takes a value now, and if not, why: decided once, in this order,
    // for the window's greyed row and tooltip and kamvio-ctl's refusal (WhyNotSettable: the
    // flag's name, "read-only", "grabbed", "inactive").
    enum class Block { None, ReadOnly, Grabbed, Inactive };
    Block Blocked() const;
    bool Settable() const { return Blocked() == Block::None; }
    std::string WhyNotSettable() const;
    // Whether it has a value to read at all (a button, a write-only control has none).
    bool Readable() const;
    // Whether profiles and kept settings hold its value: one that can be read and given back.
    // A read-only control has nothing to give back, and an inactive one's value is its
    // automatic partner's choice (the partner's own value is kept instead).
    bool Keepable() const;
};

struct VideoControlSet {
    std::vector<VideoControlClass> classes;  // names made safe to show
    std::vector<VideoControl> controls;

    VideoControl* Find(std::uint32_t id);
    const VideoControl* Find(std::uint32_t id) const;
    const VideoControl* FindKey(std::string_view key) const;
    std::vector<std::string> Keys() const;
    // The class's name as the driver gives it, else the usual name of a known class
    // ("User Controls", "Camera Controls"), else its number.
    std::string ClassName(std::uint32_t classId) const;
    // A short title of the classes the kernel defines ("User", "Camera"...), untranslated
    // (marked for the window's translation); null for another class.
    static const char* ClassTitle(std::uint32_t classId);
};

// The driver's list made into the program's: names made safe (untrusted text), keys given.
VideoControlSet MakeVideoControlSet(VideoControlList list);

// Applies an event to a control: its value, flags and range as the event gives them.
void ApplyVideoEvent(VideoControl& control, const VideoControlEvent& event);

// `text` as a value of `control`: a number within the range and on its steps (an integer),
// on|off or 1|0 (a boolean), an entry's word or index (a menu: "50-hz" or "1"), an entry's
// number (an integer menu: "150"). The number forms are those of the camera's own settings.
Checked<std::int64_t> VideoValueFromText(const VideoControl& control, std::string_view text);
// The one rule of an integer control's steps: the value of its range on a step nearest to
// `value` (a step taken as 1 where the driver says less). The window's typed number snaps to it
// as its slider does; text from outside (kamvio-ctl, profiles) is refused when it differs.
std::int64_t VideoValueOnStep(const VideoControlInfo& info, std::int64_t value);
// The value as VideoValueFromText takes it back: "140", "on", "50-hz", "150".
std::string VideoValueText(const VideoControl& control, std::int64_t value);
// What it takes, for messages and listings: "0..255", "2800..6500 step 10", "on|off",
// "disabled|50-hz|auto".
std::string VideoValuesText(const VideoControl& control);

// The values profiles and kept settings hold of a camera's controls (Keepable, value known):
// key to value text, as VideoValueFromText takes them back.
std::map<std::string, std::string> VideoValuesToKeep(const VideoControlSet& set);

// A profile's video line that was not applied, and why.
struct VideoPassedOver {
    enum Reason {
        NoControls,     // the camera has no video controls to use (`detail`: why)
        NoSuchControl,  // the camera has no control of that key
        NotSettable,    // a button, or a read-only control
        NotAValue,      // the text is no value of the control (`detail`: what it takes)
        Refused,        // the camera refused the value (`detail`: the system's words)
    };
    Reason reason = NoSuchControl;
    std::string key;
    std::string value;
    std::string detail;
};
// "video.zoom-absolute = 3: the camera has no such control"; in English for logs and scripts
// when `translated` is false.
std::string PassedOverText(const VideoPassedOver& passed, bool translated = true);

// A profile's video lines as changes for a camera with the controls `set`, in the camera's
// order of its controls, so that an automatic control is set before the one it governs (the
// manual one may be inactive until then, so that is left for the camera to decide). A value
// the control holds already is no change; what cannot be applied to this camera is passed
// over.
struct VideoChange {
    const VideoControl* control = nullptr;
    std::int64_t value = 0;
};
struct VideoPlan {
    std::vector<VideoChange> changes;
    std::vector<VideoPassedOver> passedOver;  // in the profile's order
};
VideoPlan PlanVideoEntries(const VideoControlSet& set,
                           const std::vector<VideoProfileEntry>& entries);

}  // namespace kamvio
