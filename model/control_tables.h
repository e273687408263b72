// Every control of the panel that writes a register, declared once. The panel, the
// command-line tool and profiles all look their rows up here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string_view>

namespace kamvio {

// Control numbers of the panel's controls that the code refers to.
enum ControlId : int {
    IDC_STATIC_DEV_ADDR = 1024,
    IDC_EDIT_DEV_ADDR = 1051,
    IDC_EDIT_REG_ADDR = 1040,
    IDC_EDIT_NUM_BYTES = 1041,
    IDC_EDIT_READ_DATA = 1042,
    IDC_EDIT_WRITE_DATA = 1043,
    IDC_BTN_READ = 1044,
    IDC_BTN_WRITE = 1045,
    IDC_BTN_TRIG = 1035,
    IDC_SLIDER_RED = 1036,
    IDC_SLIDER_BLUE = 1037,
    IDC_SLIDER_EXP_COMP = 1060,
    IDC_SLIDER_GAIN = 1062,
    IDC_SLIDER_AGC_LIMIT = 1064,
    IDC_SLIDER_SHUTTER = 1066,
    IDC_BTN_NORMAL = 1069,
    IDC_BTN_DEBLUR = 1070,
    IDC_SLIDER_CONTRAST = 1076,
    IDC_SLIDER_SATURATION = 1078,
    IDC_SLIDER_SHARPNESS = 1080,
    IDC_SLIDER_NOISE_REDUCTION = 1082,
    IDC_SLIDER_GAMMA = 1084,
    IDC_SLIDER_BLACK_LEVEL = 1086,
    IDC_CHECK_FLIP = 1056,
    IDC_CHECK_MIRROR = 1096,
    IDC_CHECK_DEFOG = 1097,
    IDC_CHECK_NEGATIVE = 1098,
    // The buttons that write when the mouse goes down.
    IDC_BTN_UP = 1047,
    IDC_BTN_DOWN = 1050,
    IDC_BTN_RIGHT = 1049,
    IDC_BTN_LEFT = 1048,
    IDC_BTN_MENU = 1046,
    IDC_BTN_AWB = 1030,
    IDC_BTN_ATW = 1032,
    IDC_BTN_PUSH = 1033,
    IDC_BTN_WB_MANUAL = 1034,
    IDC_BTN_EXP_AUTO = 1052,
    IDC_BTN_SHUT_PRI = 1054,
    IDC_BTN_EXP_MANUAL = 1055,
    IDC_BTN_BL_OFF = 1071,
    IDC_BTN_WDR = 1073,
    IDC_BTN_BLC = 1074,
    IDC_BTN_SPOT = 1075,
    IDC_BTN_COLOR = 1088,
    IDC_BTN_BW = 1090,
    IDC_BTN_DN_AUTO = 1091,
    IDC_BTN_DEFAULT = 1092,
    IDC_BTN_SAVE = 1095,
};

// What a row stands for: a setting the camera keeps, or an action (a key of the camera's
// menu, TRIG, Default, Save) that is pressed and not kept.
enum class RowUse { Setting, Action };
inline constexpr RowUse kSetting = RowUse::Setting;
inline constexpr RowUse kAction = RowUse::Action;

struct EnableChange {
    int controlId;
    bool enabled;
};

inline constexpr std::size_t kMaxEnableChanges = 6;

// A push button that writes at the moment the left mouse button goes down over it.
struct ButtonDownRow {
    int controlId;
    const char* caption;
    const char* regText;
    const char* dataText;
    RowUse use;
    const char* setting;  // command-line name of the setting; empty for an action
    const char* value;    // command-line name of this row's value, or the action's key
    std::size_t changeCount;
    std::array<EnableChange, kMaxEnableChanges> changes;  // applied in this order
};

// clang-format off
inline constexpr ButtonDownRow kButtonDownRows[] = {
    {IDC_BTN_UP, "Up",       "0x80", "0x01", kAction, "", "up",    0, {}},
    {IDC_BTN_DOWN, "Down",     "0x80", "0x02", kAction, "", "down",  0, {}},
    {IDC_BTN_RIGHT, "Right",    "0x80", "0x04", kAction, "", "right", 0, {}},
    {IDC_BTN_LEFT, "Left",     "0x80", "0x08", kAction, "", "left",  0, {}},
    {IDC_BTN_MENU, "Menu",     "0x80", "0x10", kAction, "", "menu",  0, {}},
    {IDC_BTN_AWB, "AWB",      "0x05", "0x01", kSetting, "white-balance", "awb",    3,
     {{{IDC_SLIDER_RED, false}, {IDC_SLIDER_BLUE, false}, {IDC_BTN_TRIG, false}}}},
    {IDC_BTN_ATW, "ATW",      "0x05", "0x02", kSetting, "white-balance", "atw",    3,
     {{{IDC_SLIDER_RED, false}, {IDC_SLIDER_BLUE, false}, {IDC_BTN_TRIG, false}}}},
    {IDC_BTN_PUSH, "PUSH",     "0x05", "0x03", kSetting, "white-balance", "push",   3,
     {{{IDC_SLIDER_RED, false}, {IDC_SLIDER_BLUE, false}, {IDC_BTN_TRIG, true}}}},
    {IDC_BTN_WB_MANUAL, "MANUAL",   "0x05", "0x00", kSetting, "white-balance", "manual", 3,
     {{{IDC_SLIDER_RED, true}, {IDC_SLIDER_BLUE, true}, {IDC_BTN_TRIG, false}}}},
    {IDC_BTN_EXP_AUTO, "AUTO",     "0x3C", "0x02", kSetting, "exposure", "auto", 6,
     {{{IDC_SLIDER_EXP_COMP, true}, {IDC_SLIDER_SHUTTER, false}, {IDC_SLIDER_GAIN, true},
       {IDC_SLIDER_AGC_LIMIT, true}, {IDC_BTN_NORMAL, true}, {IDC_BTN_DEBLUR, true}}}},
    {IDC_BTN_SHUT_PRI, "SHUT pri", "0x3C", "0x04", kSetting, "exposure", "shutter-priority", 6,
     {{{IDC_SLIDER_EXP_COMP, true}, {IDC_SLIDER_SHUTTER, true}, {IDC_SLIDER_GAIN, true},
       {IDC_SLIDER_AGC_LIMIT, true}, {IDC_BTN_NORMAL, false}, {IDC_BTN_DEBLUR, false}}}},
    {IDC_BTN_EXP_MANUAL, "MANUAL",   "0x3C", "0x01", kSetting, "exposure", "manual", 6,
     {{{IDC_SLIDER_EXP_COMP, false}, {IDC_SLIDER_SHUTTER, true}, {IDC_SLIDER_GAIN, true},
       {IDC_SLIDER_AGC_LIMIT, false}, {IDC_BTN_NORMAL, false}, {IDC_BTN_DEBLUR, false}}}},
    {IDC_BTN_BL_OFF, "OFF",      "0x14", "0x00", kSetting, "back-light", "off",  0, {}},
    {IDC_BTN_WDR, "WDR",      "0x14", "0x01", kSetting, "back-light", "wdr",  0, {}},
    {IDC_BTN_BLC, "BLC",      "0x14", "0x02", kSetting, "back-light", "blc",  0, {}},
    {IDC_BTN_SPOT, "SPOT",     "0x14", "0x03", kSetting, "back-light", "spot", 0, {}},
    {IDC_BTN_COLOR, "Color",    "0x26", "0x00", kSetting, "day-night", "color", 0, {}},
    {IDC_BTN_BW, "B/W",      "0x26", "0x01", kSetting, "day-night", "bw",    0, {}},
    {IDC_BTN_DN_AUTO, "AUTO",     "0x26", "0x02", kSetting, "day-night", "auto",  0, {}},
    {IDC_BTN_DEFAULT, "Default",  "0x9E", "0x00", kAction, "", "default", 0, {}},
    {IDC_BTN_SAVE, "Save",     "0x9E", "0x01", kAction, "", "save",    0, {}},
};

// Push buttons that write on a click (mouse or keyboard), only while enabled.
struct ClickRow {
    int controlId;
    const char* caption;
    const char* regText;
    const char* dataText;
    RowUse use;
    const char* setting;  // empty for an action
    const char* value;
};

inline constexpr ClickRow kClickRows[] = {
    {IDC_BTN_TRIG,   "TRIG",   "0x3B", "0x10", kAction, "",  "trig"},
    {IDC_BTN_NORMAL, "Normal", "0x71", "0x00", kSetting, "deblur", "off"},
    {IDC_BTN_DEBLUR, "Deblur", "0x71", "0x01", kSetting, "deblur", "on"},
};

// Image-effect check boxes: a click writes 0x01 when it checks the box, 0x00 when it clears it.
struct CheckRow {
    int controlId;
    const char* caption;
    const char* regText;
    const char* setting;
};

inline constexpr CheckRow kCheckRows[] = {
    {IDC_CHECK_FLIP,     "Flip",     "0x09", "flip"},
    {IDC_CHECK_MIRROR,   "Mirror",   "0x0B", "mirror"},
    {IDC_CHECK_DEFOG,    "Defog",    "0x7D", "defog"},
    {IDC_CHECK_NEGATIVE, "Negative", "0x15", "negative"},
};

// The twelve sliders, in the order a scroll notification looks them up. Each notification
// writes the slider's position as "%d"; the camera takes its low eight bits.
struct SliderRow {
    int controlId;
    const char* caption;  // the text of the slider's label
    const char* regText;
    int minimum;
    int maximum;
    int start;
    const char* setting;
};

inline constexpr SliderRow kSliderRows[] = {
    {IDC_SLIDER_RED,             "RED",             "0x06", 0,   255, 150, "red"},
    {IDC_SLIDER_BLUE,            "BLUE",            "0x07", 0,   255, 140, "blue"},
    {IDC_SLIDER_EXP_COMP,        "Exp.Comp",        "0x31", 0,   20,  10,  "exp-comp"},
    {IDC_SLIDER_GAIN,            "Gain",            "0x23", 0,   20,  0,   "gain"},
    {IDC_SLIDER_AGC_LIMIT,       "AGC Limit",       "0x04", 0,   20,  8,   "agc-limit"},
    {IDC_SLIDER_SHUTTER,         "Shutter",         "0x0F", 0,   20,  7,   "shutter"},
    {IDC_SLIDER_CONTRAST,        "Contrast",        "0x76", 0,   64,  32,  "contrast"},
    {IDC_SLIDER_SATURATION,      "Saturation",      "0x12", 0,   20,  10,  "saturation"},
    {IDC_SLIDER_SHARPNESS,       "Sharpness",       "0x2B", 0,   20,  8,   "sharpness"},
    {IDC_SLIDER_NOISE_REDUCTION, "Noise Reduction", "0x08", 0,   3,   1,   "noise-reduction"},
    {IDC_SLIDER_GAMMA,           "Gamma",           "0x45", 0,   10,  5,   "gamma"},
    {IDC_SLIDER_BLACK_LEVEL,     "Black Level",     "0x25", -32, 64,  1,   "black-level"},
};

// The order in which start-up gives the sliders their ranges and positions.
inline constexpr int kSliderInitOrder[] = {
    IDC_SLIDER_RED,      IDC_SLIDER_BLUE,       IDC_SLIDER_EXP_COMP,
    IDC_SLIDER_GAIN,     IDC_SLIDER_AGC_LIMIT,  IDC_SLIDER_SHUTTER,
    IDC_SLIDER_SATURATION, IDC_SLIDER_CONTRAST, IDC_SLIDER_SHARPNESS,
    IDC_SLIDER_NOISE_REDUCTION, IDC_SLIDER_GAMMA, IDC_SLIDER_BLACK_LEVEL,
};

// The modes a camera starts in (and returns to with "Default"): white balance AWB and
// exposure AUTO. The sliders start at their rows' start positions.
inline constexpr int kStartModes[] = {IDC_BTN_AWB, IDC_BTN_EXP_AUTO};

// Enabled states at start: those that white balance AWB and exposure AUTO set.
inline constexpr EnableChange kStartEnabled[] = {
    {IDC_SLIDER_RED, false},     {IDC_SLIDER_BLUE, false},     {IDC_BTN_TRIG, false},
    {IDC_SLIDER_EXP_COMP, true}, {IDC_SLIDER_SHUTTER, false},  {IDC_SLIDER_GAIN, true},
    {IDC_SLIDER_AGC_LIMIT, true}, {IDC_BTN_NORMAL, true},      {IDC_BTN_DEBLUR, true},
};
// clang-format on

// One row of any of the four tables, as the lookups below hand it out: the panel, the
// settings by name and profiles all find their rows through these.
enum class RowKind { ButtonDown, Click, Check, Slider };

struct ControlRow {
    RowKind kind;
    RowUse use;
    int controlId;
    std::string_view setting;  // empty for an action
    std::string_view value;    // a mode's or click's value, an action's key; else empty
    std::string_view regText;
    std::string_view dataText;  // empty for check boxes and sliders: their state is the data
    const void* row;            // the table row itself; read it with As<T>()

    template <typename T>
    const T& As() const;
};

namespace detail {

template <typename T>
inline constexpr RowKind kKindOf = RowKind::ButtonDown;
template <>
inline constexpr RowKind kKindOf<ClickRow> = RowKind::Click;
template <>
inline constexpr RowKind kKindOf<CheckRow> = RowKind::Check;
template <>
inline constexpr RowKind kKindOf<SliderRow> = RowKind::Slider;

inline constexpr std::size_t kRowCount = std::size(kButtonDownRows) + std::size(kClickRows) +
                                         std::size(kCheckRows) + std::size(kSliderRows);

// The panel's order: the mode buttons, the check boxes, the click buttons, the sliders.
consteval std::array<ControlRow, kRowCount> AllRows() {
    std::array<ControlRow, kRowCount> rows{};
    std::size_t n = 0;
    for (const auto& r : kButtonDownRows) {
        rows[n++] = {RowKind::ButtonDown, r.use,      r.controlId, r.setting, r.value,
                     r.regText,           r.dataText, &r};
    }
    for (const auto& r : kCheckRows) {
        rows[n++] = {RowKind::Check, kSetting, r.controlId, r.setting, {}, r.regText, {}, &r};
    }
    for (const auto& r : kClickRows) {
        rows[n++] = {RowKind::Click, r.use,     r.controlId, r.setting,
                     r.value,        r.regText, r.dataText,  &r};
    }
    for (const auto& r : kSliderRows) {
        rows[n++] = {RowKind::Slider, kSetting, r.controlId, r.setting, {}, r.regText, {}, &r};
    }
    return rows;
}

inline constexpr std::array<ControlRow, kRowCount> kAllRows = AllRows();

}  // namespace detail

template <typename T>
const T& ControlRow::As() const {
    // A row read as another kind than its own is a programming error, caught here.
    if (kind != detail::kKindOf<T>) std::abort();
    return *static_cast<const T*>(row);
}

// Every row, in the panel's order.
constexpr std::span<const ControlRow> ControlRows() {
    return detail::kAllRows;
}

// The row that `key` presses, or null.
constexpr const ControlRow* FindAction(std::string_view key) {
    for (const ControlRow& row : ControlRows()) {
        if (row.use == kAction && row.value == key) return &row;
    }
    return nullptr;
}

// The first row of a setting (a mode group's first button, or the one check box or
// slider), or null for a name that is no setting.
constexpr const ControlRow* FindSetting(std::string_view setting) {
    for (const ControlRow& row : ControlRows()) {
        if (row.use == kSetting && row.setting == setting) return &row;
    }
    return nullptr;
}

// The row of a mode group or click pair that stands for `value`, or null.
constexpr const ControlRow* FindChoice(std::string_view setting, std::string_view value) {
    for (const ControlRow& row : ControlRows()) {
        if (row.use == kSetting && row.setting == setting && !row.value.empty() &&
            row.value == value) {
            return &row;
        }
    }
    return nullptr;
}

// The row of control `controlId`, or null.
constexpr const ControlRow* FindControl(int controlId) {
    for (const ControlRow& row : ControlRows()) {
        if (row.controlId == controlId) return &row;
    }
    return nullptr;
}

// The camera's "Default" and "Save" change (or store) what it holds beyond one register:
// once a press of either reached the camera, its settings are read again.
constexpr bool ReadBackAfter(int controlId) {
    return controlId == IDC_BTN_DEFAULT || controlId == IDC_BTN_SAVE;
}

}  // namespace kamvio
