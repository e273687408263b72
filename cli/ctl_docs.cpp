/*
 * Turns the command table, the option table and the lists of settings and actions into the help,
 * the manual page and the bash completion script. CtlCommands and CtlOptions flatten the two
 * tables once into rows, which the help and the manual page both lay out. The help is translated
 * at each call, while the manual page and the script keep the source texts. The completion also
 * reads the option table directly, to learn which options take the next word, and puts its lists
 * into a script template.
 */
#include "cli/ctl_docs.h"

#include <QCoreApplication>

#include <deque>
#include <optional>
#include <utility>

#include "cli/ctl_commands.h"
#include "cli/ctl_line.h"
#include "kamvio_version.h"
#include "model/presets.h"
#include "model/settings.h"

namespace kamvio {

namespace {

// QT_TRANSLATE_NOOP only marks a text for the translation files; the lookup happens in CtlHelp.
// The context "KamvioCtl" must be the same in both places, or the lookup finds nothing and returns
// the English text.
constexpr const char* kUsage =
    QT_TRANSLATE_NOOP("KamvioCtl",
                      "Usage: kamvio-ctl [OPTIONS] COMMAND [ARGS]\n"
                      "Sets and reads Kamvio cameras from the command line.\n"
                      "\n"
                      "Commands:\n");
constexpr const char* kOptionsHeading = QT_TRANSLATE_NOOP("KamvioCtl", "Options:\n");
constexpr const char* kSettingsHeading = QT_TRANSLATE_NOOP("KamvioCtl", "Settings:\n");

// Shared by two layouts: CtlHelp translates and rewraps it, and the manual page joins it to one
// line with Paragraph. The line breaks here therefore don't decide how the manual page looks.
constexpr const char* kNumbers = QT_TRANSLATE_NOOP(
    "KamvioCtl",
    "Numbers: REG and BYTE are 0 to 255, COUNT 1 to 32 and a slider's VALUE within its\n"
    "range (below), each in decimal (17) or hexadecimal (0x11); a leading zero is refused.\n");

constexpr const char* kExitStatus = QT_TRANSLATE_NOOP(
    "KamvioCtl",
    "Exit status: 0 done; 1 no such camera, it cannot be opened, a transfer failed, a\n"
    "picture could not be taken or saved or the output could not be written; 2 a wrong\n"
    "command line or a profile that cannot be used (nothing is sent).\n");

// `column` counts from the start of the line, indent included. With 20, a name of 13 characters
// makes a row of 15 and gets 5 spaces; a name that reaches the column still gets one, so it never
// runs into its values.
std::string SettingRows(std::size_t column) {
    std::string rows;
    for (const std::string& name : SettingNames()) {
        std::string row = "  " + name;
        row += std::string(row.size() < column ? column - row.size() : 1, ' ');
        rows += row + SettingValues(name) + "\n";
    }
    return rows;
}

std::string Words(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// A paragraph of the help texts above, for roff: one line, escaped.
std::string Paragraph(std::string_view text) {
    // A copy, because the text is edited. The newline that ends a help text turns into a space
    // here too, and the loop below trims it, so the result ends in exactly one newline and a roff
    // request may follow directly.
    std::string line(text);
    for (char& c : line) {
        if (c == '\n') c = ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return Roff(line) + "\n";
}

// The spellings of the options whose value is the next word, as a case pattern
// ("--camera|--device"): all of them, or those whose value is completed with `words`.
std::string ValueOptions(std::optional<ValueWords> words = std::nullopt) {
    std::string pattern;
    for (const CtlOption& option : CtlOptionTable()) {
        // Without `words` the second test is skipped and every option with a required value
        // counts. This walks the option table and not CtlOptions(), so options without a help text
        // are included.
        if (option.value != OptionValue::Required || (words && option.valueWords != *words))
            continue;
        for (const std::string_view spelling : OptionSpellings(option)) {
            if (!pattern.empty()) pattern += '|';
            pattern += spelling;
        }
    }
    return pattern;
}

// The completion's case for the word after an option that takes one: what it offers there.
std::string ValueCases() {
    // Each offer ends in `return`, so that the script doesn't go on to complete the option's value
    // as a command or an argument. For None it returns with COMPREPLY still empty, which offers
    // nothing.
    constexpr std::pair<ValueWords, const char*> kOffers[] = {
        {ValueWords::None, "return ;;"},
        {ValueWords::HidrawNodes,
         R"(COMPREPLY=($(compgen -G "/dev/hidraw*" -- "$cur")); return ;;)"},
        {ValueWords::Files, R"(COMPREPLY=($(compgen -f -- "$cur")); return ;;)"},
    };
    std::string cases;
    for (const auto& [words, offer] : kOffers) {
        const std::string pattern = ValueOptions(words);
        // A kind that no option uses must be left out: a case with an empty pattern is a syntax
        // error in bash, and the script would not load.
        if (!pattern.empty()) cases += "        " + pattern + ") " + offer + "\n";
    }
    return cases;
}

}  // namespace

std::span<const CommandDoc> CtlCommands() {
    // The rows of the command table, one per way to call a command.
    static const std::vector<CommandDoc> docs = [] {
        std::vector<CommandDoc> rows;
        for (const CtlCommand& command : CtlCommandTable()) {
            for (const CtlUsage& usage : command.usages) {
                // A command with one form has a null help in its second usage, which gives no row.
                // `set` has two forms and so gives two rows with the same name.
                if (usage.help) rows.push_back({command.name, usage.arguments, usage.help});
            }
        }
        return rows;
    }();
    return docs;
}

std::span<const OptionDoc> CtlOptions() {
    // The rows of the option table that have a help text of their own.
    static const std::vector<OptionDoc> docs = [] {
        std::vector<OptionDoc> rows;
        for (const CtlOption& option : CtlOptionTable()) {
            // An option without a help text is missing from the help, the manual page and the
            // completion's list of options, since all three use these rows.
            if (option.help) rows.push_back({option.flags, option.argument, option.help});
        }
        return rows;
    }();
    return docs;
}

std::string CtlHelp() {
    // The help in the user's language; the rows' texts are kept here while they are used.
    std::deque<std::string> texts;
    // The rows hold bare pointers, so the strings must stay where they are. A deque doesn't move
    // its elements when it grows at the end; a vector would, and the pointers returned earlier
    // would dangle.
    auto translated = [&texts](const char* text) {
        return texts.emplace_back(QCoreApplication::translate("KamvioCtl", text).toStdString())
            .c_str();
    };
    // Copies, because the shared rows must keep their source texts for the manual page and for the
    // next call to translate.
    std::vector<CommandDoc> commands(CtlCommands().begin(), CtlCommands().end());
    for (CommandDoc& c : commands) c.help = translated(c.help);
    std::vector<OptionDoc> options(CtlOptions().begin(), CtlOptions().end());
    for (OptionDoc& o : options) o.help = translated(o.help);
    std::string help = translated(kUsage);
    help += HelpRows(commands, 27);
    help += '\n';
    help += WrapParagraph(translated(kNumbers), kHelpWidth) + "\n\n";
    help += translated(kOptionsHeading);
    help += HelpRows(options, 27);
    help += '\n';
    help += WrapParagraph(translated(kExitStatus), kHelpWidth) + "\n\n";
    help += translated(kSettingsHeading);
    help += SettingRows(20);
    return help;
}

std::string CtlManPage() {
    // The literal pieces below are roff already and are appended as they are. Only text from the
    // tables and the help constants goes through escaping, and escaping the literals too would
    // print their font codes as text.
    std::string page =
        ManHeader("kamvio-ctl", kVersionText, "set and read Kamvio cameras from the command line");
    page +=
        ".SH SYNOPSIS\n"
        "\\fBkamvio\\-ctl\\fR [\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]\n"
        ".SH DESCRIPTION\n"
        "\\fBkamvio\\-ctl\\fR sets and reads the USB cameras with a vendor\\-specific HID "
        "interface (vendor 04b4, products 00d0, 01d0, 00d1, 01d1) from a script, with the same "
        "code and the same bytes as the window of \\fBkamvio\\-cam\\-control\\fR(1). Every "
        "setting is one register write in a HID output report through the kernel's hidraw "
        "driver.\n"
        ".PP\n"
        "Every argument is checked before the first report is sent: a wrong command line "
        "sends nothing.\n"
        ".SH COMMANDS\n";
    page += ManRows(CtlCommands());
    page +=
        ".SH SETTINGS\nThe names that \\fBset\\fR, \\fBget\\fR and profiles take, with "
        "their values:\n";
    for (const std::string& name : SettingNames()) {
        page += ".TP\n\\fB" + Roff(name) + "\\fR\n" + Roff(SettingValues(name)) + "\n";
    }
    page += ".SH KEYS\nThe keys that \\fBpress\\fR takes: " + Roff(Words(ActionNames())) +
            ". They are actions, never part of a profile.\n";
    // Every piece must end in a newline before the next section is added, because roff recognizes
    // a request such as .SH only at the start of a line.
    page += ".SH NUMBERS\n" + Paragraph(kNumbers);
    page += ".SH OPTIONS\n" + ManRows(CtlOptions());
    page += ".SH EXIT STATUS\n" + Paragraph(kExitStatus);
    page +=
        ".SH EXAMPLES\n"
        ".nf\n"
        "kamvio\\-ctl list\n"
        "kamvio\\-ctl set white\\-balance manual\n"
        "kamvio\\-ctl set red=180 blue=90 flip=on\n"
        "kamvio\\-ctl set black\\-level \\-32\n"
        "kamvio\\-ctl press menu\n"
        "kamvio\\-ctl read 0x06 \\-n 2\n"
        "kamvio\\-ctl show > room.kamvio\n"
        "kamvio\\-ctl apply room.kamvio\n"
        "kamvio\\-ctl snapshot\n"
        "kamvio\\-ctl \\-\\-simulate=2 \\-\\-camera 2 get red\n"
        ".fi\n"
        ".SH FILES\n"
        ".TP\n"
        "\\fI~/Pictures/Kamvio/\\fR\n"
        "the pictures saved by \\fBsnapshot\\fR without a file and by the window's Save "
        "picture: the Kamvio folder of the Pictures folder that \\fBxdg\\-user\\-dir "
        "PICTURES\\fR names, or of the home folder when it names none.\n"
        ".TP\n"
        "\\fI~/.config/kamvio/cameras/\\fR\n"
        "the settings kept for each camera by \\fBremember\\fR and the window, one profile "
        "per camera, named after its serial number or USB port (\\fB$XDG_CONFIG_HOME\\fR "
        "in place of \\fI~/.config\\fR where it is set).\n"
        ".TP\n"
        "\\fI~/.config/kamvio/profiles/\\fR\n"
        "the presets: profiles named \\fINAME\\fR.kamvio, listed by the window's Profiles menu "
        "and applied by \\fBapply\\fR \\fINAME\\fR; the window's profile dialogs start here.\n"
        ".TP\n"
        "\\fI~/.config/kamvio/camera\\-names\\fR\n"
        "the names given to cameras in the window, by serial number or USB port, shown by "
        "\\fBlist\\fR.\n"
        ".TP\n"
        "\\fIkamvio\\-restore@.service\\fR\n"
        "the user unit (in \\fI/usr/lib/systemd/user\\fR) that the udev rule asks for when a "
        "camera is plugged in; it runs \\fBkamvio\\-ctl \\-\\-device /dev/hidrawN "
        "restore\\fR for a user who can open the node, never for root.\n";
    page += kRulesFileEntry;
    page +=
        ".PP\n"
        "A profile is a text file of \\fIname\\fR = \\fIvalue\\fR lines with the setting "
        "names above; blank lines and lines starting with # are skipped. A profile with an "
        "unknown name, a value out of range or any other line is refused as a whole.\n"
        ".SH SEE ALSO\n"
        "\\fBkamvio\\-cam\\-control\\fR(1), \\fBudev\\fR(7)\n";
    return page;
}

// The script cuts the line at the cursor and splits it at blanks; after a trailing blank it adds
// an empty word, so a new word is being completed. The word before the cursor's is tried first as
// an option that takes a value. Then a scan finds the command and its arguments, where -32 counts
// as an argument and other words with a dash as options. For `set flip=o`, compgen yields
// `flip=on`, and the last step cuts that to `on` when bash itself breaks words at '='.
std::string CtlBashCompletion() {
    // The words come from the same tables as the tool's own; the script around them reads
    // the line itself, because bash splits words at '=' (NAME=VALUE) on its own.
    constexpr char kScript[] = R"sh(# bash completion for kamvio-ctl
_kamvio_ctl_values() {
    case $1 in
@VALUES@    esac
}

# What apply takes: a file, or a preset by name (NAME.kamvio in the profile folder, found as
# the tool finds it: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config).
_kamvio_ctl_profiles() {
    local config=$XDG_CONFIG_HOME preset name
    [[ $config == /* ]] || config=$HOME/.config
    COMPREPLY=($(compgen -f -- "$1"))
    [[ $1 == */* ]] && return
    for preset in "$config/kamvio/profiles/"*@SUFFIX@; do
        [[ -f $preset ]] || continue
        name=${preset##*/}
        name=${name%@SUFFIX@}
        # A name that apply would take as standard input or an option is no preset.
        [[ -n $name && $name != -* && $name == "$1"* ]] && COMPREPLY+=("$name")
    done
    # Quoted as file names are: a name may hold spaces.
    compopt -o filenames 2>/dev/null
}

_kamvio_ctl() {
    local line=${COMP_LINE:0:COMP_POINT}
    local -a words
    read -ra words <<< "$line"
    if [[ -z $line || $line == *[[:space:]] ]]; then words+=(""); fi
    local cur=${words[-1]} prev=
    ((${#words[@]} > 1)) && prev=${words[-2]}
    COMPREPLY=()
    case $prev in
@VALUE_CASES@    esac
    # The command and its arguments so far; options and their values left out.
    local command= i args=()
    for ((i = 1; i < ${#words[@]} - 1; i++)); do
        case ${words[i]} in
            @VALUE_OPTIONS@) ((i++)) ;;
            -[0-9]*) [[ -n $command ]] && args+=("${words[i]}") ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; else args+=("${words[i]}"); fi ;;
        esac
    done
    if [[ $cur == -* && $cur != -[0-9]* ]]; then
        COMPREPLY=($(compgen -W "@OPTIONS@" -- "$cur"))
        return
    fi
    case $command in
        '') COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur")) ;;
        press) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -W "@KEYS@" -- "$cur")) ;;
        get) COMPREPLY=($(compgen -W "@SETTINGS@" -- "$cur")) ;;
        apply) ((${#args[@]} == 0)) && _kamvio_ctl_profiles "$cur" ;;
        snapshot) ((${#args[@]} == 0)) && COMPREPLY=($(compgen -f -- "$cur")) ;;
        set)
            if [[ $cur == *=* ]]; then
                local name=${cur%%=*}
                COMPREPLY=($(compgen -P "$name=" -W "$(_kamvio_ctl_values "$name")" -- "${cur#*=}"))
            elif ((${#args[@]} >= 1)) && [[ ${args[0]} != *=* ]]; then
                # The old form, set NAME VALUE: a value, then nothing more.
                ((${#args[@]} == 1)) || return
                COMPREPLY=($(compgen -W "$(_kamvio_ctl_values "${args[0]}")" -- "$cur"))
            elif ((${#args[@]} >= 1)); then
                # Pairs: the next is a pair too, NAME= and its value after it.
                COMPREPLY=($(compgen -S "=" -W "@SETTINGS@" -- "$cur"))
                compopt -o nospace 2>/dev/null
            else
                COMPREPLY=($(compgen -W "@SETTINGS@" -- "$cur"))
            fi ;;
    esac
    # bash completes only what follows the last '=' of the word.
    if [[ $cur == *=* && $COMP_WORDBREAKS == *=* ]]; then
        COMPREPLY=("${COMPREPLY[@]#*=}")
    fi
}
complete -F _kamvio_ctl kamvio-ctl
)sh";
    std::string values;
    for (const std::string& name : SettingNames()) {
        std::string list = SettingValues(name);
        // The test relies on SettingValues writing a range with ".." and names with '|' between
        // them. A slider gets no case, so the script offers no values for it; for the others, '|'
        // becomes the blank that compgen splits at.
        if (list.find("..") != std::string::npos) continue;  // a slider: any number
        for (char& c : list) {
            if (c == '|') c = ' ';
        }
        values += "        " + name + ") echo \"" + list + "\" ;;\n";
    }
    std::vector<std::string> commands;
    // Taken from the command table and not from CtlCommands(), which would list `set` twice.
    for (const CtlCommand& c : CtlCommandTable()) commands.emplace_back(c.name);
    std::string script = kScript;
    // Replaces every occurrence, as @SETTINGS@ stands in the script three times. The search starts
    // from the beginning each time, so a text that contained its own field would never let the
    // loop end. The closing '@' keeps @VALUES@ from matching @VALUE_CASES@.
    auto fill = [&script](const std::string& field, const std::string& text) {
        for (auto at = script.find(field); at != std::string::npos; at = script.find(field)) {
            script.replace(at, field.size(), text);
        }
    };
    fill("@VALUES@", values);
    fill("@VALUE_CASES@", ValueCases());
    // Lets the scan step over an option's value: in `--camera 2 get`, the 2 is skipped and `get`
    // is found as the command. The option table must hold at least one option with a required
    // value, or this pattern would be empty and the script invalid.
    fill("@VALUE_OPTIONS@", ValueOptions());
    fill("@OPTIONS@", FlagWords(CtlOptions()));
    fill("@COMMANDS@", Words(commands));
    fill("@KEYS@", Words(ActionNames()));
    fill("@SETTINGS@", Words(SettingNames()));
    fill("@SUFFIX@", std::string(kPresetSuffix));
    return script;
}

}  // namespace kamvio
