// One number rule for every text that becomes a number: the command line (a slider's value, a
// register, a data byte), a profile and a kept file. Each boundary's tests run this one table,
// so a case added here is checked on all of them.
#pragma once

#include <optional>

namespace kamvio::test {

struct NumberCase {
    const char* text;
    std::optional<int> value;  // what it means, or nothing when it is refused
};

// The values lie within black-level's range (-32 to 64), which every boundary can take; a
// boundary that takes no sign refuses the negative ones as well.
inline constexpr NumberCase kNumberCases[] = {
    // Decimal without a leading zero, hexadecimal after 0x or 0X in either case.
    {"17", 17},
    {"0", 0},
    {"64", 64},
    {"-32", -32},
    {"-1", -1},
    {"0x11", 17},
    {"0X11", 17},
    {"0x1f", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {"0x0", 0},
    {"0x00", 0},
    {"-0x20", -32},
    {"-0X20", -32},
    {"0x00000011", 17},  // eight digits after 0x: still one number
    // A leading zero: octal to the console, decimal elsewhere, so refused.
    {"017", std::nullopt},
    {"08", std::nullopt},
    {"00", std::nullopt},
    {"-017", std::nullopt},
    {"000000017", std::nullopt},
    // A zero with a minus sign.
    {"-0", std::nullopt},
    {"-0x0", std::nullopt},
    {"-0x00", std::nullopt},
    // More than eight digits.
    {"0x000000001", std::nullopt},
    {"123456789", std::nullopt},
    {"99999999999999999999", std::nullopt},
    // Signs where none belongs.
    {"+5", std::nullopt},
    {"+0x5", std::nullopt},
    {"--5", std::nullopt},
    {"-+5", std::nullopt},
    {"0x-5", std::nullopt},
    {"0x+5", std::nullopt},
    {"-0x-5", std::nullopt},
    {"5-", std::nullopt},
    {"-", std::nullopt},
    // No digits, other digits, other notations.
    {"", std::nullopt},
    {"0x", std::nullopt},
    {"-0x", std::nullopt},
    {"0xx5", std::nullopt},
    {"0x5g", std::nullopt},
    {"x5", std::nullopt},
    {"5x", std::nullopt},
    {"1e1", std::nullopt},
    {"5.0", std::nullopt},
    {"5,0", std::nullopt},
    {"0b1", std::nullopt},
    {"0o7", std::nullopt},
    {"\xef\xbc\x95", std::nullopt},  // a full-width 5
    {"\xd9\xa5", std::nullopt},      // an Arabic-Indic 5
    // Spaces within the number (those around it belong to each boundary's own syntax).
    {"1 7", std::nullopt},
    {"- 5", std::nullopt},
    {"0x 5", std::nullopt},
    {"1\t7", std::nullopt},
};

}  // namespace kamvio::test
