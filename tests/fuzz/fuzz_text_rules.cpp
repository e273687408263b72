// Differential fuzzing of the panel's text rules against a reference model built on the
// C library's strtoull, written apart from the code under test. Any difference crashes.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/split_text.h"
#include "model/text_rules.h"

namespace {

// The numeric text rule, the C library's way: strtoull reads the same syntax, then the
// 64-bit result is folded into 32 bits as the rule says.
std::uint32_t ReferenceNumber(const std::string& text) {
    const char* s = text.c_str();  // the C library stops at an embedded NUL, as the rule does
    const char* p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    errno = 0;
    const unsigned long long raw = std::strtoull(s, nullptr, 0);
    if (errno == ERANGE) return 0xFFFFFFFFu;
    const unsigned long long magnitude = negative ? 0ULL - raw : raw;
    if (magnitude > 0xFFFFFFFFULL) return 0xFFFFFFFFu;
    const auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

std::vector<std::uint8_t> ReferenceBytes(std::string text) {
    for (char& c : text) {
        if (c == '\t') c = ' ';
    }
    std::vector<std::uint8_t> bytes;
    for (const std::string_view word : kamvio::SplitText(text, ' ')) {
        if (!word.empty()) {
            bytes.push_back(static_cast<std::uint8_t>(ReferenceNumber(std::string(word))));
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::uint32_t number = kamvio::ParseNumber(text);
    const std::uint32_t expected = ReferenceNumber(text);
    if (number != expected) {
        std::fprintf(stderr, "ParseNumber: got %u, reference %u\n", number, expected);
        std::abort();
    }
    // Embedded NULs end the C library's string; the data rule sees the whole text, so
    // compare it only on NUL-free input.
    if (std::memchr(data, 0, size) == nullptr &&
        kamvio::ParseDataBytes(text) != ReferenceBytes(text)) {
        std::fprintf(stderr, "ParseDataBytes differs from the reference\n");
        std::abort();
    }
    return 0;
}
