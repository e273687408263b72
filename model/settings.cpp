/*
 * Turns setting and action names into register writes by finding their row in the control tables
 * and parsing that row's texts. LookUpSetting and LookUpAction return either a write or the words
 * of a refusal, with a near name added when NearestName finds one. The listing functions and
 * StartState walk the same rows, so help texts, refusals and writes agree. RowForValue runs
 * LookUpSetting first and gives out a row only for a value that passes. Nothing here sends a write
 * or keeps state between calls.
 */
#include "model/settings.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "model/control_tables.h"
#include "model/model_text.h"
#include "model/number_text.h"
#include "model/split_text.h"
#include "model/text_rules.h"

namespace kamvio {

namespace {

// The panel's WriteRegister parse, without the window.
RegisterWrite Parse(std::string_view regText, std::string_view dataText) {
    // The register keeps the low 16 bits of its number. Neither parser reports an error: register
    // text without digits gives 0 and empty data text gives no bytes, so the table texts have to
    // be well formed.
    return {static_cast<std::uint16_t>(ParseNumber(regText)), ParseDataBytes(dataText)};
}

// " (did you mean 'x'?)" when a known name is near `word`, else nothing.
std::string Suggestion(std::string_view word, const std::vector<std::string>& known) {
    const auto nearest = NearestName(word, known);
    return nearest ? ModelText(QT_TRANSLATE_NOOP("Model", " (did you mean '%1'?)"), {*nearest})
                   : std::string();
}

SettingResult Refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

// "'VALUE' is not a value of NAME (VALUES)".
SettingResult NotAValue(std::string_view name, std::string_view value, std::string_view values) {
    std::string why = ModelText(QT_TRANSLATE_NOOP("Model", "'%1' is not a value of %2 (%3)"),
                                {value, name, values});
    // Only a list such as "on|off" has pieces to compare with. The slider's wording has no bar, so
    // a wrong number gets its range but no suggestion.
    if (values.find('|') != std::string_view::npos) {
        const std::vector<std::string_view> pieces = SplitText(values, '|');
        why += Suggestion(value, std::vector<std::string>(pieces.begin(), pieces.end()));
    }
    return Refuse(std::move(why));
}

// The values of a mode group or click pair, as "a|b|c", in table order.
std::string ValuesOf(std::string_view setting) {
    std::string values;
    for (const ControlRow& row : ControlRows()) {
        if (row.use != kSetting || row.setting != setting || row.value.empty()) continue;
        // The bar goes in front of each value but the first, so SplitText finds no empty piece at
        // either end when NotAValue cuts the list up again.
        if (!values.empty()) values += '|';
        values += row.value;
    }
    return values;
}

}  // namespace

std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& known) {
    // Edit distance (insert, delete, replace, swap of two neighbours), short words only.
    if (word.empty() || word.size() > 64) return std::nullopt;
    std::optional<std::string> best;
    // Starts one above the largest distance accepted, because the test below is a strict "less
    // than". A word of 5 letters allows 2 edits (starts at 3), one of 12 allows 4 (starts at 5).
    std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const std::string& name : known) {
        const std::size_t n = word.size(), m = name.size();
        // d[i][j] is the number of edits between the first i characters of `word` and the first j
        // of `name`. Row 0 and column 0 are pure inserts and deletes.
        std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
        for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
        for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
        for (std::size_t i = 1; i <= n; ++i) {
            for (std::size_t j = 1; j <= m; ++j) {
                const std::size_t cost = word[i - 1] == name[j - 1] ? 0 : 1;
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                // Two swapped neighbours cost one edit instead of two replacements: for "filp" and
                // "flip", d[3][3] becomes d[1][1] + 1 = 1.
                if (i > 1 && j > 1 && word[i - 1] == name[j - 2] && word[i - 2] == name[j - 1]) {
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
                }
            }
        }
        // The second test drops names that share nothing with the word: "ab" and "xy" are 2 edits
        // apart, within the limit, but that replaces every character. Among equally near names the
        // first in `known` stays.
        if (d[n][m] < bestDistance && d[n][m] < std::max(n, m)) {
            bestDistance = d[n][m];
            best = name;
        }
    }
    return best;
}

std::optional<int> ParseStrictInt(std::string_view text) {
    // 11 characters are just enough for "-2147483648".
    if (text.empty() || text.size() > 11) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12x" is caught by `ptr`, and a
    // number beyond int by `ec`.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<int> ParseSettingNumber(std::string_view text, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<int> {
        if (why) *why = ModelText(reason);
        return std::nullopt;
    };
    const NumberText number = ReadNumberText(text);
    switch (number.fault) {
        case NumberFault::None:
            break;
        case NumberFault::NoDigits:
            return refuse(QT_TRANSLATE_NOOP("Model", "it has no digits"));
        case NumberFault::LeadingZero:
            // Read as octal by the console and as decimal elsewhere: refused rather than guessed.
            return refuse(QT_TRANSLATE_NOOP("Model", "it has a leading zero"));
        case NumberFault::NegativeZero:
            return refuse(QT_TRANSLATE_NOOP("Model", "it is a negative zero"));
        case NumberFault::Empty:
        case NumberFault::NotANumber:
            return refuse(QT_TRANSLATE_NOOP("Model", "it is not a number"));
    }
    // Checked before the cast below, which would otherwise turn a number too large for int into
    // some other value that might fall inside a slider's range.
    if (number.value < std::numeric_limits<int>::min() ||
        number.value > std::numeric_limits<int>::max()) {
        return refuse(QT_TRANSLATE_NOOP("Model", "it is not a number"));
    }
    return static_cast<int>(number.value);
}

SettingResult LookUpSetting(std::string_view name, std::string_view value) {
    const ControlRow* row = FindSetting(name);
    if (!row) {
        return Refuse(ModelText(QT_TRANSLATE_NOOP("Model", "unknown setting '%1'"), {name}) +
                      Suggestion(name, SettingNames()));
    }
    switch (row->kind) {
        case RowKind::ButtonDown:
        case RowKind::Click:
            // `row` only tells the kind here. A mode group has one row for each value, and the
            // write must come from the row of the chosen one.
            if (const ControlRow* choice = FindChoice(name, value)) {
                return {Parse(choice->regText, choice->dataText), {}};
            }
            return NotAValue(name, value, ValuesOf(name));
        case RowKind::Check:
            // The match is exact: "On" or "1" is refused.
            if (value != "on" && value != "off") return NotAValue(name, value, "on|off");
            return {Parse(row->regText, value == "on" ? "0x01" : "0x00"), {}};
        case RowKind::Slider: {
            const SliderRow& slider = row->As<SliderRow>();
            std::string why;
            const auto number = ParseSettingNumber(value, &why);
            if (!number || *number < slider.minimum || *number > slider.maximum) {
                SettingResult refused = NotAValue(
                    name, value,
                    ModelText(QT_TRANSLATE_NOOP("Model", "a whole number from %1 to %2"),
                              {std::to_string(slider.minimum), std::to_string(slider.maximum)}));
                // `why` is filled only when the text was no number. A number out of range leaves
                // it empty, and the message ends with the range.
                if (!why.empty()) refused.error += ": " + why;
                return refused;
            }
            // The slider's data text: its position as "%d".
            return {Parse(row->regText, std::to_string(*number)), {}};
        }
    }
    return Refuse(ModelText(QT_TRANSLATE_NOOP("Model", "unknown setting '%1'"), {name}));
}

SettingResult LookUpAction(std::string_view key) {
    if (const ControlRow* row = FindAction(key)) return {Parse(row->regText, row->dataText), {}};
    return Refuse(ModelText(QT_TRANSLATE_NOOP("Model", "unknown key '%1'"), {key}) +
                  Suggestion(key, ActionNames()));
}

std::vector<RegisterWrite> StartState() {
    std::vector<RegisterWrite> writes;
    for (const ControlRow& row : ControlRows()) {
        const bool startMode = std::find(std::begin(kStartModes), std::end(kStartModes),
                                         row.controlId) != std::end(kStartModes);
        // Sliders are written from their start position, whether or not kStartModes lists them.
        // Other rows count only when listed, and the writes keep the order of ControlRows.
        if (row.kind == RowKind::Slider) {
            writes.push_back(Parse(row.regText, std::to_string(row.As<SliderRow>().start)));
        } else if (startMode) {
            writes.push_back(Parse(row.regText, row.dataText));
        }
    }
    return writes;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const ControlRow& row : ControlRows()) {
        // A mode group has several rows with the same setting name. Comparing addresses keeps just
        // the row that FindSetting returns, so each name is listed once.
        if (row.use == kSetting && FindSetting(row.setting) == &row) {
            names.emplace_back(row.setting);
        }
    }
    return names;
}

std::string SettingValues(std::string_view name) {
    const ControlRow* row = FindSetting(name);
    if (!row) return {};
    switch (row->kind) {
        case RowKind::ButtonDown:
        case RowKind::Click:
            return ValuesOf(name);
        case RowKind::Check:
            return "on|off";
        case RowKind::Slider: {
            const SliderRow& slider = row->As<SliderRow>();
            return std::to_string(slider.minimum) + ".." + std::to_string(slider.maximum);
        }
    }
    return {};
}

std::vector<std::string> ActionNames() {
    std::vector<std::string> names;
    for (const ControlRow& row : ControlRows()) {
        if (row.use == kAction) names.emplace_back(row.value);
    }
    return names;
}

const ControlRow* RowForValue(std::string_view name, std::string_view value) {
    // Callers rely on this check: the panel dereferences ParseSettingNumber(value) for a slider
    // row without testing it again.
    if (!LookUpSetting(name, value).value) return nullptr;
    // Modes have a row for the value itself. A check box or slider has none, so its single row is
    // found by name below.
    if (const ControlRow* choice = FindChoice(name, value)) return choice;
    return FindSetting(name);
}

}  // namespace kamvio
