#include "doc/command_doc.h"

#include <algorithm>
#include <cctype>

namespace kamvio {

namespace {

std::string Row(std::string left, std::string_view help, std::size_t column) {
    std::string text = "  ";
    text += left;
    if (text.size() + 1 < column) {
        text.append(column - text.size(), ' ');
    } else {
        text += '\n';
        text.append(column, ' ');
    }
    for (const char c : help) {
        text += c;
        if (c == '\n') text.append(column, ' ');
    }
    text += '\n';
    return text;
}

// The help on one line for the manual: roff fills the paragraph itself.
std::string OneLine(std::string_view help) {
    std::string line(help);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

std::string Bold(std::string_view flags) {
    // "-h, --help": each flag bold, the comma plain.
    std::string out;
    std::size_t start = 0;
    while (start < flags.size()) {
        const std::size_t comma = std::min(flags.find(", ", start), flags.size());
        if (!out.empty()) out += ", ";
        out += "\\fB";
        out += Roff(flags.substr(start, comma - start));
        out += "\\fR";
        start = comma + 2;
    }
    return out;
}

// One ".TP" paragraph: the names in bold, the argument in italics ("[=N]" joined on), the
// help below.
std::string ManRow(std::string_view names, std::string_view argument, std::string_view help) {
    std::string text = ".TP\n";
    text += Bold(names);
    if (!argument.empty()) {
        if (argument.front() != '[') text += ' ';
        text += "\\fI";
        text += Roff(argument);
        text += "\\fR";
    }
    text += '\n';
    text += Roff(OneLine(help));
    text += '\n';
    return text;
}

}  // namespace

std::string HelpRows(std::span<const CommandDoc> commands, std::size_t column) {
    std::string text;
    for (const CommandDoc& c : commands) {
        std::string left = c.name;
        if (*c.arguments) {
            left += ' ';
            left += c.arguments;
        }
        text += Row(left, c.help, column);
    }
    return text;
}

std::string HelpRows(std::span<const OptionDoc> options, std::size_t column) {
    std::string text;
    for (const OptionDoc& o : options) {
        std::string left = o.flags;
        if (*o.argument) {
            if (o.argument[0] != '[') left += ' ';
            left += o.argument;
        }
        text += Row(left, o.help, column);
    }
    return text;
}

std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        // A new line must not begin with a request or a control character.
        if (c == '\n') out += "\\&";
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string ManRows(std::span<const CommandDoc> commands) {
    std::string text;
    for (const CommandDoc& c : commands) text += ManRow(c.name, c.arguments, c.help);
    return text;
}

std::string ManRows(std::span<const OptionDoc> options) {
    std::string text;
    for (const OptionDoc& o : options) text += ManRow(o.flags, o.argument, o.help);
    return text;
}

std::string ManHeader(std::string_view program, std::string_view version,
                      std::string_view summary) {
    std::string upper(program);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Built by appending: g++ 12 at -O2 warns (-Wrestrict, wrongly) about operator+ chains.
    std::string header = ".TH ";
    header += Roff(upper);
    header += " 1 \"\" \"";
    header += Roff(program);
    header += ' ';
    header += Roff(version);
    header += "\" \"User Commands\"\n.SH NAME\n";
    header += Roff(program);
    header += " \\- ";
    header += Roff(summary);
    header += '\n';
    return header;
}

std::string FlagWords(std::span<const OptionDoc> options) {
    std::string words;
    for (const OptionDoc& o : options) {
        std::string_view flags = o.flags;
        std::size_t start = 0;
        while (start < flags.size()) {
            const std::size_t comma = std::min(flags.find(", ", start), flags.size());
            if (!words.empty()) words += ' ';
            words += flags.substr(start, comma - start);
            start = comma + 2;
        }
    }
    return words;
}

}  // namespace kamvio
