/*
 * Reads a decimal or hexadecimal number from a text as a whole, and reports a fault with value 0
 * for anything else.
 */
#include "model/number_text.h"

namespace kamvio {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above either base, so the test against `base` refuses the character.
    return 99;
}

}  // namespace

NumberText ReadNumberText(std::string_view text) {
    if (text.empty()) return {0, NumberFault::Empty};
    std::string_view digits = text;
    const bool negative = digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    int base = 10;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
        if (digits.empty()) return {0, NumberFault::NoDigits};
    } else if (digits.size() > 1 && digits[0] == '0') {
        return {0, NumberFault::LeadingZero};
    }
    // Digits only, checked here: a library's reader would take a second sign.
    if (digits.empty() || digits.size() > 8) return {0, NumberFault::NotANumber};
    // Eight digits reach at most 0xFFFFFFFF, so the sum cannot overflow and the sign can be
    // applied last. "-0x20" gives 2, then 2 * 16 + 0 = 32, then -32. The prefix and the sign do
    // not count towards the eight.
    std::int64_t value = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c);
        if (digit >= base) return {0, NumberFault::NotANumber};
        value = value * base + digit;
    }
    if (negative && value == 0) return {0, NumberFault::NegativeZero};
    return {negative ? -value : value, NumberFault::None};
}

}  // namespace kamvio
