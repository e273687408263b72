// The read-back decoder: a register's byte back to the setting's value, never guessed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "panel/model/readback.h"
#include "panel/model/settings.h"

namespace kamvio::test {
namespace {

TEST(ReadbackTest, BytesDecodeToTheirValuesOrToUnknown) {
    struct Row {
        const char* name;
        std::uint8_t raw;
        std::optional<std::string> value;
    };
    const Row rows[] = {
        {"white-balance", 0x00, "manual"},
        {"white-balance", 0x03, "push"},
        {"white-balance", 0x07, std::nullopt},
        {"exposure", 0x04, "shutter-priority"},
        {"exposure", 0x00, std::nullopt},
        {"back-light", 0x03, "spot"},
        {"day-night", 0x02, "auto"},
        {"flip", 0x01, "on"},
        {"negative", 0x00, "off"},
        {"mirror", 0x02, std::nullopt},
        {"deblur", 0x01, "on"},
        {"red", 180, "180"},
        {"gain", 20, "20"},
        {"gain", 21, std::nullopt},
        {"noise-reduction", 0xFF, std::nullopt},
        {"black-level", 0xE0, "-32"},
        {"black-level", 0xFF, "-1"},
        {"black-level", 0x40, "64"},
        {"black-level", 0x41, std::nullopt},
        {"black-level", 0xDF, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.raw));
        const DecodedSetting decoded = DecodeSetting(row.name, row.raw);
        EXPECT_EQ(decoded.name, row.name);
        EXPECT_EQ(decoded.raw, row.raw) << "the raw byte is kept";
        EXPECT_EQ(decoded.value, row.value);
    }
    EXPECT_TRUE(DecodeSetting("colour", 0).name.empty());
}

// Every value of every setting: the byte it writes reads back as that value, from the
// register it writes.
TEST(ReadbackTest, EveryValueWrittenReadsBackAsItself) {
    const auto registers = SettingRegisters();
    ASSERT_EQ(registers.size(), SettingNames().size());
    for (const SettingRegister& setting : registers) {
        const SettingChoices choices = ChoicesOf(setting.name);
        std::vector<std::string> values = choices.names;
        if (choices.names.empty()) {
            for (int p = choices.minimum; p <= choices.maximum; ++p) {
                values.push_back(std::to_string(p));
            }
        }
        for (const std::string& value : values) {
            const RegisterWrite write = *LookUpSetting(setting.name, value).write;
            EXPECT_EQ(write.regAddr, setting.regAddr) << setting.name;
            const DecodedSetting decoded = DecodeSetting(setting.name, write.bytes.at(0));
            EXPECT_EQ(decoded.value, value) << setting.name;
        }
    }
    EXPECT_EQ(registers.front().name, "white-balance");
    EXPECT_EQ(registers.front().regAddr, 0x05);
    EXPECT_EQ(registers.back().name, "black-level");
    EXPECT_EQ(registers.back().regAddr, 0x25);
}

}  // namespace
}  // namespace kamvio::test
