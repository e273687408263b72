#include "cli/number_arg.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace kamvio {

namespace {

std::string Range(int minimum, int maximum) {
    std::string range =
        "a number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
    if (minimum >= 0 && maximum > 9) {
        char hex[32];
        std::snprintf(hex, sizeof hex, " (0x%02x to 0x%02x)", minimum, maximum);
        range += hex;
    }
    return range;
}

}  // namespace

NumberArg ParseNumberArg(std::string_view what, std::string_view text, int minimum, int maximum) {
    // Built by appending: g++ 12 at -O2 warns (-Wrestrict, wrongly) about operator+ chains.
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    auto refuse = [&](const std::string& why) {
        std::string error(what);
        error += ": ";
        error += why;
        error += "; it takes ";
        error += Range(minimum, maximum);
        error += ", in decimal (17) or hexadecimal (0x11)";
        return NumberArg{std::nullopt, std::move(error)};
    };
    if (text.empty()) return refuse("the number is empty");
    std::string_view digits = text;
    const bool negative = digits.front() == '-';
    if (negative) {
        if (minimum >= 0) return refuse(quoted + " has a minus sign");
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
        // The panel's console reads 017 as octal; here that form is refused rather than
        // guessed, so that a script never sends 15 where it meant 17.
        return refuse(quoted + " has a leading zero");
    }
    // Digits only: from_chars alone would take a second sign or stop at trailing garbage.
    for (const char c : digits) {
        const bool ok =
            base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
        if (!ok) return refuse(quoted + " is not a number");
    }
    if (digits.empty()) return refuse(quoted + " is not a number");
    long long value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 1'000'000'000LL) {
        return refuse(quoted + " is out of range");
    }
    if (negative) value = -value;
    if (value < minimum || value > maximum) return refuse(quoted + " is out of range");
    return {static_cast<int>(value), {}};
}

}  // namespace kamvio
