#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/number_text.h"
#include "model/settings.h"
#include "model/split_text.h"
#include "model/text_rules.h"
#include "tests/number_cases.h"

namespace kamvio {
namespace {

TEST(NumericTextRuleTest, Table) {
    struct Row {
        std::string text;
        std::uint32_t value;
    };
    const Row rows[] = {
        {"0x05", 5},
        {"0X1f", 31},
        {"010", 8},  // octal
        {"08", 0},   // 8 is no octal digit: only the leading zero is read
        {"09", 0},
        {"256", 256},
        {"300", 300},
        {"0x1FF", 0x1FF},
        {"0x1234", 0x1234},
        {"abc", 0},
        {"0x", 0},  // a bare prefix
        {"0xg", 0},
        {"", 0},
        {"   42", 42},
        {"\t\n 7", 7},
        {"+9", 9},
        {"-1", 4294967295u},
        {"-0x10", 0xFFFFFFF0u},
        {"  -5", 0xFFFFFFFBu},
        {"0x01,0x02", 1},
        {"12abc", 12},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},  // saturates
        {"-4294967295", 1},
        {"-4294967296", 4294967295u},  // saturates whatever the sign
        {"99999999999", 4294967295u},
        {"-99999999999", 4294967295u},
        {"0xFFFFFFFFF", 4294967295u},
        {"- 5", 0},
        {"--5", 0},
        {std::string(4096, '7'), 4294967295u},
        {"\xc3\xa9"
         "5",
         0},  // non-ASCII is no digit
        {std::string("1\0"
                     "2",
                     3),
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        EXPECT_EQ(ParseNumber(row.text), row.value);
    }
}

TEST(DataTextRuleTest, Table) {
    using Bytes = std::vector<std::uint8_t>;
    struct Row {
        std::string text;
        Bytes bytes;
    };
    const Row rows[] = {
        {"0x01", {0x01}},
        {" 0x10\t 0x20  ", {0x10, 0x20}},
        {"0x01,0x02", {0x01}},  // the comma is no separator and ends the number
        {"010", {0x08}},
        {"08", {0x00}},
        {"09", {0x00}},
        {"256", {0x00}},
        {"300", {0x2C}},
        {"0x1FF", {0xFF}},
        {"-1", {0xFF}},
        {"-32", {0xE0}},
        {"99999999999", {0xFF}},
        {"abc", {0x00}},
        {"", {}},
        {" \t \t", {}},
        {"1;2 3", {0x01, 0x03}},
        {"1\n2", {0x01}},  // a line break is no separator either
        {"1  2\t\t3", {1, 2, 3}},
        {std::string(10000, ' '), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        EXPECT_EQ(ParseDataBytes(row.text), row.bytes);
    }
}

TEST(DataTextRuleTest, EveryTokenGivesOneByte) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "x ";
    EXPECT_EQ(ParseDataBytes(text), std::vector<std::uint8_t>(5000, 0));
}

// Every piece between separators is kept, the empty ones too, so that a trailing separator
// means the same in every file and argument that is cut this way.
TEST(SplitTextTest, KeepsEveryPieceBetweenSeparators) {
    using Pieces = std::vector<std::string_view>;
    const std::pair<std::string_view, Pieces> cases[] = {
        {"", {""}},        {"a", {"a"}},      {"a,b", {"a", "b"}},
        {"a,", {"a", ""}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}},
        {",", {"", ""}},
    };
    for (const auto& [text, pieces] : cases) EXPECT_EQ(SplitText(text, ','), pieces) << text;
}

// The number rule itself, on the table that every boundary's tests share.
TEST(NumberTextTest, TheSharedTableIsTheRule) {
    for (const test::NumberCase& c : test::kNumberCases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        const NumberText read = ReadNumberText(c.text);
        EXPECT_EQ(read.fault == NumberFault::None, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(read.value, *c.value);
        }
        EXPECT_EQ(ParseSettingNumber(c.text), c.value);
    }
}

}  // namespace
}  // namespace kamvio
