/*
 * Reads numbers and byte lists from text without ever refusing any. ParseDataBytes cuts the text
 * into tokens and hands each to ParseNumber, which stops at the first character that is no digit
 * of its base. Callers that must reject bad input have to check it beforehand.
 */
#include "model/text_rules.h"

namespace kamvio {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Above every base used here, so any other character ends the number.
    return 99;
}

bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::uint32_t ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    // "0x" counts only with a hexadecimal digit after it. "0xg" is read as octal and gives 0.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        i + 2 < text.size() && DigitValue(text[i + 2]) < 16) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == '0') {
        // The zero is itself read as a digit: "010" gives 8, "08" gives 0.
        base = 8;
    }
    constexpr std::uint64_t kMax = 0xFFFFFFFFu;
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= static_cast<int>(base)) break;
        value = value * base + static_cast<unsigned>(digit);
        // Clamping at each step keeps the 64-bit product from overflowing, however many digits
        // follow.
        if (value > kMax) {
            overflow = true;
            value = kMax;  // keep reading digits, the result is already decided
        }
    }
    if (overflow) return static_cast<std::uint32_t>(kMax);
    const auto magnitude = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - magnitude) : magnitude;
}

std::vector<std::uint8_t> ParseDataBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    for (;;) {
        while (pos < text.size() && IsSeparator(text[pos])) ++pos;
        if (pos >= text.size()) break;
        const std::size_t start = pos;
        while (pos < text.size() && !IsSeparator(text[pos])) ++pos;
        // "-1" becomes 0xFF, "256" becomes 0.
        bytes.push_back(static_cast<std::uint8_t>(ParseNumber(text.substr(start, pos - start))));
    }
    return bytes;
}

}  // namespace kamvio
