/*
 * Turns a driver's list of video controls into keyed entries, and converts their values to text
 * and back. MakeVideoControlSet builds the set, ApplyVideoEvent keeps its values, flags and ranges
 * current, and the text functions work from that state. PlanVideoEntries joins the two sides: it
 * finds each profile line's control by key, parses the text with VideoValueFromText, and yields
 * either a change or a refusal for PassedOverText to word. For both menu kinds the value held is
 * the entry's index, whatever text stands for it.
 */
#include "cameras/video_control_set.h"

#include <algorithm>
#include <cstdio>

#include "model/device_text.h"
#include "model/model_text.h"
#include "model/settings.h"
#include "model/video_control_names.h"

namespace kamvio {

namespace {

// Menu and menuWords run in parallel by position, not by the entry's index, which may have gaps. A
// position past the words gives an empty word, so the entry is then known by its index.
std::string EntryWord(const VideoControl& control, std::size_t i) {
    return i < control.menuWords.size() ? control.menuWords[i] : std::string();
}

std::string NotAValue(const VideoControl& control, std::string_view text) {
    return ModelText(QT_TRANSLATE_NOOP("Model", "'%1' is not a value of %2 (%3)"),
                     {ShownDeviceText(text), control.key, VideoValuesText(control)});
}

}  // namespace

// The first flag that matches wins: a control both grabbed and inactive is reported as grabbed.
VideoControl::Block VideoControl::Blocked() const {
    if (info.Has(kVideoFlagReadOnly)) return Block::ReadOnly;
    if (info.Has(kVideoFlagGrabbed)) return Block::Grabbed;
    if (info.Has(kVideoFlagInactive)) return Block::Inactive;
    return Block::None;
}

std::string VideoControl::WhyNotSettable() const {
    switch (Blocked()) {
        case Block::ReadOnly:
            return "read-only";
        case Block::Grabbed:
            return "grabbed";
        case Block::Inactive:
            return "inactive";
        case Block::None:
            break;
    }
    return {};
}

bool VideoControl::Readable() const {
    return info.kind != VideoControlKind::Button && !info.Has(kVideoFlagWriteOnly);
}

bool VideoControl::Keepable() const {
    // Grabbed is not tested here, unlike in Blocked(): a control that is only held for the moment
    // still has its value kept.
    return Readable() && !info.Has(kVideoFlagReadOnly) && !info.Has(kVideoFlagInactive);
}

// The pointer leads into the controls vector, so it lasts only until that vector grows or is
// replaced. Null when no control has this id.
VideoControl* VideoControlSet::Find(std::uint32_t id) {
    for (VideoControl& control : controls) {
        if (control.info.id == id) return &control;
    }
    return nullptr;
}

const VideoControl* VideoControlSet::Find(std::uint32_t id) const {
    // The other overload only reads, and the result becomes const again on return, so one loop
    // serves both.
    return const_cast<VideoControlSet*>(this)->Find(id);
}

const VideoControl* VideoControlSet::FindKey(std::string_view key) const {
    for (const VideoControl& control : controls) {
        if (control.key == key) return &control;
    }
    return nullptr;
}

std::vector<std::string> VideoControlSet::Keys() const {
    std::vector<std::string> keys;
    for (const VideoControl& control : controls) keys.push_back(control.key);
    return keys;
}

std::string VideoControlSet::ClassName(std::uint32_t classId) const {
    for (const VideoControlClass& c : classes) {
        // A listed class with an empty name goes on to the fallbacks below, as an unlisted one
        // does.
        if (c.id == classId && !c.name.empty()) return c.name;
    }
    if (classId == kVideoClassUser) return "User Controls";
    if (classId == kVideoClassCamera) return "Camera Controls";
    char number[32];
    std::snprintf(number, sizeof number, "Controls 0x%08x", classId);
    return number;
}

const char* VideoControlSet::ClassTitle(std::uint32_t classId) {
    struct Title {
        std::uint32_t classId;
        const char* text;
    };
    // QT_TRANSLATE_NOOP only marks the text for Qt's translation tools and returns it as it is, so
    // the entries must stay string literals, and whoever shows a title translates it in the same
    // context.
    static constexpr Title kTitles[] = {
        {kVideoClassUser, QT_TRANSLATE_NOOP("VideoControlsPane", "User")},
        {kVideoClassCamera, QT_TRANSLATE_NOOP("VideoControlsPane", "Camera")},
        {kVideoClassCodec, QT_TRANSLATE_NOOP("VideoControlsPane", "Codec")},
        {kVideoClassFlash, QT_TRANSLATE_NOOP("VideoControlsPane", "Flash")},
        {kVideoClassImageSource, QT_TRANSLATE_NOOP("VideoControlsPane", "Image source")},
        {kVideoClassImageProcessing, QT_TRANSLATE_NOOP("VideoControlsPane", "Image processing")},
        {kVideoClassDetection, QT_TRANSLATE_NOOP("VideoControlsPane", "Detection")},
    };
    for (const Title& title : kTitles) {
        if (title.classId == classId) return title.text;
    }
    return nullptr;
}

VideoControlSet MakeVideoControlSet(VideoControlList list) {
    VideoControlSet set;
    std::vector<std::string> names;
    std::vector<unsigned> ids;
    for (const VideoControlInfo& info : list.controls) {
        names.push_back(info.name);
        ids.push_back(info.id);
    }
    // The keys are made from all the names in one call and from the driver's own text, so this
    // must come before the loops below move the controls out and replace their names.
    const std::vector<std::string> keys = VideoControlKeys(names, ids);
    for (VideoControlClass& c : list.classes) {
        c.name = ShownDeviceText(c.name);
        set.classes.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < list.controls.size(); ++i) {
        VideoControl control{std::move(list.controls[i]), keys[i], std::nullopt, {}};
        control.info.name = ShownDeviceText(control.info.name);
        for (VideoMenuItem& item : control.info.menu) {
            // The word is taken from the driver's text before the next line replaces it. One word
            // is added for each entry, even an empty one, which keeps the positions EntryWord
            // relies on.
            control.menuWords.push_back(VideoWordKey(item.name));
            item.name = ShownDeviceText(item.name);
        }
        set.controls.push_back(std::move(control));
    }
    return set;
}

void ApplyVideoEvent(VideoControl& control, const VideoControlEvent& event) {
    // The change bits are independent, so one event may update several parts; a part whose bit is
    // clear keeps what it had. A new range leaves the held value alone until an event carries a
    // value too.
    if (event.changes & kVideoChangedValue) control.value = event.value;
    if (event.changes & kVideoChangedFlags) control.info.flags = event.flags;
    if (event.changes & kVideoChangedRange) {
        control.info.minimum = event.minimum;
        control.info.maximum = event.maximum;
        control.info.step = event.step;
        control.info.defaultValue = event.defaultValue;
    }
}

Checked<std::int64_t> VideoValueFromText(const VideoControl& control, std::string_view text) {
    const VideoControlInfo& info = control.info;
    switch (info.kind) {
        case VideoControlKind::Boolean:
            if (text == "on" || text == "1") return {1, {}};
            if (text == "off" || text == "0") return {0, {}};
            return {std::nullopt, NotAValue(control, text)};
        case VideoControlKind::Menu:
            for (std::size_t i = 0; i < info.menu.size(); ++i) {
                const std::string word = EntryWord(control, i);
                // An entry without a word must not match empty text, hence the first test. The
                // index is accepted even where there is a word, and the first entry that matches
                // wins.
                if ((!word.empty() && word == text) || std::to_string(info.menu[i].index) == text) {
                    return {info.menu[i].index, {}};
                }
            }
            return {std::nullopt, NotAValue(control, text)};
        case VideoControlKind::IntegerMenu:
            for (const VideoMenuItem& item : info.menu) {
                // The text is compared with the number the entry stands for, but its index is
                // returned, since that is what the control is set to: with "150" at index 3, the
                // text "150" gives 3.
                if (std::to_string(item.value) == text) return {item.index, {}};
            }
            return {std::nullopt, NotAValue(control, text)};
        case VideoControlKind::Button:
            return {std::nullopt,
                    ModelText(QT_TRANSLATE_NOOP("Model", "%1 is a button and takes no value"),
                              {control.key})};
        case VideoControlKind::Integer:
            break;
    }
    std::string why;
    const auto number = ParseSettingNumber(text, &why);
    // A number that the step rule would move is refused, not rounded: in 0..10 with step 4, 6 is
    // within the range but would become 8. The test of `number` comes first, as there is nothing
    // to read when parsing failed.
    const bool onStep = number && VideoValueOnStep(info, *number) == *number;
    if (!number || *number < info.minimum || *number > info.maximum || !onStep) {
        std::string refused = NotAValue(control, text);
        // Only a parsing failure adds its reason; for a number out of range or off the steps, the
        // allowed values already in the message say enough.
        if (!why.empty()) refused += ": " + why;
        return {std::nullopt, refused};
    }
    return {*number, {}};
}

std::int64_t VideoValueOnStep(const VideoControlInfo& info, std::int64_t value) {
    // Offsets from the minimum in unsigned 64 bits: a broken driver's range may span every
    // 64-bit value, which no signed difference holds.
    using U = std::uint64_t;
    // A maximum below the minimum is taken as the minimum, since std::clamp requires ordered
    // bounds; the range then holds a single value.
    const std::int64_t maximum = std::max(info.maximum, info.minimum);
    const U step = static_cast<U>(std::max<std::int64_t>(info.step, 1));
    // The number of whole steps that fit, so the top of the range is not reached when it lies off
    // the steps: 0..10 with step 4 gives 2, and the highest value is 8.
    const U last = (static_cast<U>(maximum) - static_cast<U>(info.minimum)) / step;
    const U offset =
        static_cast<U>(std::clamp(value, info.minimum, maximum)) - static_cast<U>(info.minimum);
    // Halves round up, and the half is found by subtraction because doubling the remainder could
    // overflow. In 0..10 with step 4, 5 leaves 1, less than 2, and gives 4; 6 leaves 2 and gives
    // 8; 10 would round to a third step, which `last` holds at 8.
    const U steps = std::min(last, offset / step + (offset % step >= step - step / 2 ? 1 : 0));
    return static_cast<std::int64_t>(static_cast<U>(info.minimum) + steps * step);
}

std::string VideoValueText(const VideoControl& control, std::int64_t value) {
    const VideoControlInfo& info = control.info;
    switch (info.kind) {
        case VideoControlKind::Boolean:
            return value ? "on" : "off";
        case VideoControlKind::Menu:
            for (std::size_t i = 0; i < info.menu.size(); ++i) {
                const std::string word = EntryWord(control, i);
                // An index that no entry has leaves the loop and is written as a plain number at
                // the end.
                if (info.menu[i].index == value) return word.empty() ? std::to_string(value) : word;
            }
            break;
        case VideoControlKind::IntegerMenu:
            for (const VideoMenuItem& item : info.menu) {
                if (item.index == value) return std::to_string(item.value);
            }
            break;
        case VideoControlKind::Integer:
        case VideoControlKind::Button:
            break;
    }
    return std::to_string(value);
}

std::string VideoValuesText(const VideoControl& control) {
    const VideoControlInfo& info = control.info;
    std::string values;
    switch (info.kind) {
        case VideoControlKind::Boolean:
            return "on|off";
        case VideoControlKind::Button:
            return {};
        case VideoControlKind::Menu:
        case VideoControlKind::IntegerMenu:
            for (const VideoMenuItem& item : info.menu) {
                // Each entry is written by VideoValueText, so the list shows the same words that
                // VideoValueFromText accepts.
                if (!values.empty()) values += '|';
                values += VideoValueText(control, item.index);
            }
            return values;
        case VideoControlKind::Integer:
            break;
    }
    values = std::to_string(info.minimum) + ".." + std::to_string(info.maximum);
    if (info.step > 1) values += " step " + std::to_string(info.step);
    return values;
}

std::map<std::string, std::string> VideoValuesToKeep(const VideoControlSet& set) {
    std::map<std::string, std::string> values;
    for (const VideoControl& control : set.controls) {
        if (control.Keepable() && control.value) {
            values[control.key] = VideoValueText(control, *control.value);
        }
    }
    return values;
}

std::string PassedOverText(const VideoPassedOver& passed, bool translated) {
    // Each text is both the English message and the key of its translation. All of them get the
    // same three arguments, and a text without %3 simply has no place for the detail.
    const char* why = "";
    switch (passed.reason) {
        case VideoPassedOver::NoControls:
            why = QT_TRANSLATE_NOOP("Model", "%1 = %2: the camera has no video controls (%3)");
            break;
        case VideoPassedOver::NoSuchControl:
            why = QT_TRANSLATE_NOOP("Model", "%1 = %2: the camera has no such control");
            break;
        case VideoPassedOver::NotSettable:
            why = QT_TRANSLATE_NOOP("Model", "%1 = %2: the control takes no value (%3)");
            break;
        case VideoPassedOver::NotAValue:
            why = QT_TRANSLATE_NOOP("Model", "%1 = %2: no value of the control (%3)");
            break;
        case VideoPassedOver::Refused:
            why = QT_TRANSLATE_NOOP("Model", "%1 = %2: the camera refused it: %3");
            break;
    }
    return ModelText(why, {passed.key, ShownDeviceText(passed.value), passed.detail}, translated);
}

// The changes point into `set`, so it must outlive the plan and its controls must not be moved
// meanwhile.
VideoPlan PlanVideoEntries(const VideoControlSet& set,
                           const std::vector<VideoProfileEntry>& entries) {
    VideoPlan plan;
    for (const VideoProfileEntry& entry : entries) {
        const VideoControl* control = set.FindKey(entry.key);
        VideoPassedOver passed{VideoPassedOver::NoSuchControl, entry.key, entry.value, {}};
        if (!control) {
            plan.passedOver.push_back(passed);
            continue;
        }
        // Only what can never take a value is refused here. A grabbed or inactive control goes
        // through, though Settable() is false for it, as an earlier change may free it.
        if (control->info.kind == VideoControlKind::Button ||
            control->info.Has(kVideoFlagReadOnly)) {
            passed.reason = VideoPassedOver::NotSettable;
            passed.detail = control->info.kind == VideoControlKind::Button ? "button" : "read-only";
            plan.passedOver.push_back(passed);
            continue;
        }
        const Checked<std::int64_t> value = VideoValueFromText(*control, entry.value);
        if (!value.value) {
            passed.reason = VideoPassedOver::NotAValue;
            passed.detail = VideoValuesText(*control);
            plan.passedOver.push_back(passed);
            continue;
        }
        // A value the camera holds already needs no request.
        if (control->value != *value.value) plan.changes.push_back({control, *value.value});
    }
    // The distance from the first control is the position in the set, which works because each
    // pointer came from that same vector. Lines for one control keep the profile's order, as the
    // sort is stable.
    auto rank = [&set](const VideoChange& change) { return change.control - set.controls.data(); };
    std::stable_sort(plan.changes.begin(), plan.changes.end(),
                     [&](const VideoChange& a, const VideoChange& b) { return rank(a) < rank(b); });
    return plan;
}

}  // namespace kamvio
