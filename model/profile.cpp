/*
 * Turns profile text into checked settings and back. ParseProfile cuts the text into lines and
 * sends each either to the form checks for video controls or to the settings lookup; the first
 * fault ends the parse with both lists emptied and the error set. Accepted settings are then
 * sorted into the order of SettingNames, which RegistersOf passes on and FormatProfile also writes
 * in.
 */
#include "model/profile.h"

#include <algorithm>

#include "kamvio_version.h"
#include "model/control_tables.h"
#include "model/model_text.h"
#include "model/split_text.h"
#include "model/video_control_names.h"

namespace kamvio {

namespace {

// '\r' counts as blank, so a file with CRLF line ends parses like one with LF. The result is a
// view into `text` and lives no longer than it.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    // Without this an all-blank text would reach substr with npos as its start, which throws.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// No setting's line is longer; a longer one is refused without being quoted, so that every
// reason can be shown whole.
constexpr std::size_t kLongestSettingLine = 100;

// The user's text as it can be shown in a message: control characters become '?'.
std::string Printable(std::string_view text) {
    std::string shown;
    // The cast matters where char is signed: bytes of UTF-8 letters, 0x80 and up, would be
    // negative there and turn into '?'.
    for (char c : text) shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return shown;
}

std::string NotALine(std::string_view line) {
    return ModelText(QT_TRANSLATE_NOOP("Model", "'%1' is not a 'name = value' line"),
                     {Printable(line)});
}

// A video control's value is one word: a number, on|off or a menu entry's word. Which word
// fits is for the control to say when the profile is applied.
bool IsVideoValueForm(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '+' || c == '.';
    });
}

}  // namespace

bool IsVideoKeyForm(std::string_view name) {
    if (!name.starts_with(kVideoKeyPrefix)) return false;
    const std::string_view word = name.substr(kVideoKeyPrefix.size());
    // The test for an empty word must come first, as front() and back() need a character.
    // "video.white-balance" passes; "video.", "video.-gain" and "video.a--b" do not.
    if (word.empty() || word.front() == '-' || word.back() == '-') return false;
    if (word.find("--") != std::string_view::npos) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

ParsedProfile ParseProfile(std::string_view text) {
    ParsedProfile parsed;
    // Exactly 65536 bytes still pass; the reader hands over up to one more, which is refused here.
    if (text.size() > kMaxProfileBytes) {
        parsed.error =
            ModelText(QT_TRANSLATE_NOOP("Model", "the file is too large to be a profile"));
        return parsed;
    }
    // A byte order mark, as some editors write at the start of UTF-8, is no part of the text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::vector<std::string> order = SettingNames();
    std::size_t lineNumber = 0;
    for (const std::string_view piece : SplitText(text, '\n')) {
        const std::string_view line = Trim(piece);
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the file.
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        // Empties both lists before setting the error, so that a caller who overlooks the error
        // finds no half-read profile to apply.
        auto fail = [&](const std::string& why) {
            parsed.entries.clear();
            parsed.video.clear();
            parsed.error = ModelText(QT_TRANSLATE_NOOP("Model", "line %1: %2"),
                                     {std::to_string(lineNumber), why});
            return parsed;
        };
        // Measured after trimming: blanks around a line do not count, 100 bytes pass and 101 are
        // refused.
        if (line.size() > kLongestSettingLine) {
            return fail(ModelText(
                QT_TRANSLATE_NOOP("Model", "a line of %1 characters is too long to be a setting"),
                {std::to_string(line.size())}));
        }
        // The first '=' divides the line; later ones stay in the value, so "a = b = c" gives the
        // name "a" and the value "b = c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return fail(NotALine(line));
        }
        const std::string name(Trim(line.substr(0, equals)));
        std::string value(Trim(line.substr(equals + 1)));
        if (name.empty() || value.empty()) {
            return fail(NotALine(line));
        }
        if (name.starts_with(kVideoKeyPrefix)) {
            if (!IsVideoKeyForm(name)) {
                return fail(ModelText(QT_TRANSLATE_NOOP("Model", "'%1' is no video control's name"),
                                      {Printable(name)}));
            }
            if (!IsVideoValueForm(value)) {
                return fail(
                    ModelText(QT_TRANSLATE_NOOP("Model", "'%1' is no value of a video control"),
                              {Printable(value)}));
            }
            const bool twice =
                std::any_of(parsed.video.begin(), parsed.video.end(),
                            [&](const VideoProfileEntry& e) { return e.key == name; });
            // The name needs no Printable here: the form check has let through only lower-case
            // letters, digits, dashes and the prefix.
            if (twice)
                return fail(ModelText(QT_TRANSLATE_NOOP("Model", "%1 is set twice"), {name}));
            parsed.video.push_back({name, value});
            continue;
        }
        // The lookup checks name and value together and yields the register write kept with the
        // entry.
        SettingResult found = LookUpSetting(name, value);
        if (!found.value) return fail(Printable(found.error));
        // A slider's number is kept in decimal, whichever form it was written in.
        if (const ControlRow* row = FindSetting(name); row && row->kind == RowKind::Slider) {
            // The dereference relies on the lookup above having accepted this value as a number.
            value = std::to_string(*ParseSettingNumber(value));
        }
        // A repeated name is refused even when both lines give the same value.
        const bool twice = std::any_of(parsed.entries.begin(), parsed.entries.end(),
                                       [&](const ProfileEntry& e) { return e.name == name; });
        if (twice) return fail(ModelText(QT_TRANSLATE_NOOP("Model", "%1 is set twice"), {name}));
        parsed.entries.push_back({name, value, *found.value});
    }
    // A setting's place in the panel: the third name in `order` ranks 2. A name not found there
    // would rank last.
    auto rank = [&](const ProfileEntry& entry) {
        return std::find(order.begin(), order.end(), entry.name) - order.begin();
    };
    std::stable_sort(
        parsed.entries.begin(), parsed.entries.end(),
        [&](const ProfileEntry& a, const ProfileEntry& b) { return rank(a) < rank(b); });
    return parsed;
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> RegistersOf(const ParsedProfile& profile) {
    std::vector<std::pair<std::uint16_t, std::uint8_t>> registers;
    for (const ProfileEntry& entry : profile.entries) {
        // Takes the first byte of each write; at() throws if an entry has none. A refused profile
        // has no entries and so gives no registers.
        registers.emplace_back(entry.write.regAddr, entry.write.bytes.at(0));
    }
    return registers;
}

std::string FormatProfile(const std::map<std::string, std::string>& settings) {
    std::string text = "# Kamvio Cam Control " + std::string(kVersionText) + " profile\n";
    // Walks the names rather than the map, whose own order is alphabetical. A key that is neither
    // a setting's name nor a video key is left out without notice, and values are written
    // unchecked.
    for (const std::string& name : SettingNames()) {
        const auto found = settings.find(name);
        if (found != settings.end()) text += name + " = " + found->second + "\n";
    }
    // Keys sharing a prefix lie side by side in a sorted map, so the walk starts at the first key
    // not below "video." and stops at the first without the prefix.
    for (auto it = settings.lower_bound(std::string(kVideoKeyPrefix));
         it != settings.end() && it->first.starts_with(kVideoKeyPrefix); ++it) {
        text += it->first + " = " + it->second + "\n";
    }
    return text;
}

}  // namespace kamvio
