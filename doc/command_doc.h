// The commands and options of a program, written once as data: its --help, its manual
// page and its shell completion are all made from the same rows, so they cannot drift.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kamvio {

// A help text may run over several lines: "\n" in it starts a new, indented one.
struct CommandDoc {
    const char* name;       // "read"
    const char* arguments;  // "REG [-n COUNT]"
    const char* help;
};

struct OptionDoc {
    const char* flags;     // "-h, --help" (the long form last)
    const char* argument;  // "K", "[=N]", "FILE" or empty
    const char* help;
};

// The width --help fills: a terminal's 80 columns.
inline constexpr std::size_t kHelpWidth = 80;

// `text` as one paragraph filled to `width` columns (a UTF-8 character is one), each line
// after the first indented by `indent` spaces; a word longer than the width stays whole.
std::string WrapParagraph(std::string_view text, std::size_t width, std::size_t indent = 0);

// "  read REG [-n COUNT]      read COUNT bytes ...", the help in a column of its own,
// filled to kHelpWidth.
std::string HelpRows(std::span<const CommandDoc> commands, std::size_t column);
std::string HelpRows(std::span<const OptionDoc> options, std::size_t column);

// Both manual pages' entry for the udev rule, in roff: what it gives and when it applies.
inline constexpr char kRulesFileEntry[] =
    ".TP\n"
    "\\fI/usr/lib/udev/rules.d/70\\-kamvio\\-cam.rules\\fR\n"
    "gives the user logged in at the seat access to the cameras' hidraw nodes. udev applies it "
    "when it handles a camera's node: when the camera is plugged in, or when asked with "
    "\\fBudevadm trigger \\-\\-subsystem\\-match=hidraw \\-\\-action=change\\fR (as root, "
    "after \\fBudevadm control \\-\\-reload\\-rules\\fR). Installing the package does both, "
    "so a camera plugged in already need not be plugged in again.\n";

// Text for roff: backslashes and minus signs escaped, a line never starting with a
// control character.
std::string Roff(std::string_view text);
// ".TP" paragraphs, one per row: the name (and arguments) in bold (italic) above its help.
std::string ManRows(std::span<const CommandDoc> commands);
std::string ManRows(std::span<const OptionDoc> options);
// The manual page's heading: ".TH NAME 1 ..." and the NAME section.
std::string ManHeader(std::string_view program, std::string_view version, std::string_view summary);

// Every flag of the options, as a shell word list ("-h --help --camera ...").
std::string FlagWords(std::span<const OptionDoc> options);

}  // namespace kamvio
