// How the panel turns typed text into numbers and bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kamvio {

// Numeric text rule: leading white space, an optional sign, then digits in the base the
// text names ("0x" hexadecimal, a leading 0 octal, else decimal) up to the first
// non-digit. The value is an unsigned 32-bit number: a magnitude above 4294967295 gives
// 4294967295 whatever the sign, otherwise a minus negates modulo 2^32. No digits give 0.
std::uint32_t ParseNumber(std::string_view text);

// Data text rule: tokens separated by runs of spaces and tabs (only those two), each token
// read by ParseNumber and cut to its low 8 bits. Every token gives exactly one byte.
std::vector<std::uint8_t> ParseDataBytes(std::string_view text);

}  // namespace kamvio
