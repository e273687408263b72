#include "doc/command_doc.h"

#include <algorithm>
#include <cctype>

namespace kamvio {

namespace {

// How many columns a UTF-8 text takes on a terminal: one per character.
std::size_t Columns(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Row(std::string left, std::string_view help, std::size_t column) {
    std::string text = "  ";
    text += left;
    if (text.size() + 1 < column) {
        text.append(column - text.size(), ' ');
    } else {
        text += '\n';
        text.append(column, ' ');
    }
    // Filled anew to the terminal's width: a translation is longer or shorter than the
    // English the line breaks were made for.
    text += WrapParagraph(help, kHelpWidth - column, column);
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

std::string WrapParagraph(std::string_view text, std::size_t width, std::size_t indent) {
    std::string out;
    std::size_t used = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // Words are split at spaces and the line breaks of the source text alike.
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        const std::size_t columns = Columns(word);
        if (used > 0 && used + 1 + columns > width) {
            out += '\n';
            out.append(indent, ' ');
            used = 0;
        } else if (used > 0) {
            out += ' ';
            ++used;
        }
        out += word;
        used += columns;
    }
    return out;
}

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
