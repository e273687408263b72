// The one number rule for text from outside: the command line, profiles and kept files read
// numbers through it, so that the same text never means two numbers.
#pragma once

#include <cstdint>
#include <string_view>

namespace kamvio {

// Why a text is no number, or None when it is one.
enum class NumberFault { None, Empty, NoDigits, LeadingZero, NotANumber, NegativeZero };

struct NumberText {
    std::int64_t value = 0;  // with its sign; at most 0xFFFFFFFF either way
    NumberFault fault = NumberFault::None;
};

// Decimal without a leading zero ("17", "-32") or hexadecimal after 0x or 0X ("0x11",
// "-0x20"), at most eight digits, a minus sign the one sign; nothing around it. A leading
// zero is refused rather than read (the register console reads it as octal), and so is a
// negative zero, so that one text always means one byte.
NumberText ReadNumberText(std::string_view text);

}  // namespace kamvio
