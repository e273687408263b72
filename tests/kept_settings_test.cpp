// A camera's settings kept across replugs: the file per camera identity, and the window
// that restores them when the camera is plugged in and keeps them up to date.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <fstream>

#include "app/status_line.h"
#include "cameras/log_line.h"
#include "model/kept_files.h"
#include "model/kept_settings.h"
#include "model/profile.h"
#include "panel/dlg_cam_control.h"
#include "res/config_paths.h"
#include "tests/number_cases.h"
#include "tests/temp_dir.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

TEST(KeptFileNameTest, NoIdentityCanNameAnotherFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"serial KAMSIM0001", "serial%20KAMSIM0001.kamvio"},
        {"port 1-2.3", "port%201-2%2E3.kamvio"},
        {"serial ../../.bashrc", "serial%20%2E%2E%2F%2E%2E%2F%2Ebashrc.kamvio"},
        {"serial a/b", "serial%20a%2Fb.kamvio"},
        {"serial \xC3\xA9\n", "serial%20%C3%A9%0A.kamvio"},
        {"", ""},
    };
    for (const auto& [identity, name] : cases) {
        SCOPED_TRACE(identity);
        EXPECT_EQ(KeptFileName(identity), name);
    }
    EXPECT_EQ(KeptPath("/home/u/.config/kamvio/cameras", "serial X"),
              "/home/u/.config/kamvio/cameras/serial%20X.kamvio");
}

std::string Remembered(const std::string& identity) {
    return KeptPath(KeptSettingsFolder(), identity);
}

void Keep(const std::string& identity, const std::string& text) {
    QDir().mkpath(QString::fromStdString(KeptSettingsFolder()));
    std::ofstream(Remembered(identity)) << text;
}

std::string Contents(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A kept file is a profile, with its number rule: what the command line and a profile take,
// it takes with the same value; what they refuse makes the kept file unusable as a whole.
TEST(KeptNumbersTest, NumbersFollowTheRuleOfTheCommandLineAndProfiles) {
    const TempDir folder;
    const KeptSettings kept(folder.path());
    const std::string identity = "serial KAMSIM0001";
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE("'" + std::string(c.text) + "'");
        std::ofstream(kept.PathOf(identity))
            << "# Kamvio Cam Control profile\nblack-level = " << c.text << "\nflip = on\n";
        ParsedProfile profile;
        const FileError error = kept.Load(identity, profile);
        if (c.value) {
            ASSERT_EQ(error, "");
            ASSERT_EQ(profile.entries.size(), 2u);
            const auto level =
                std::find_if(profile.entries.begin(), profile.entries.end(),
                             [](const ProfileEntry& entry) { return entry.name == "black-level"; });
            ASSERT_NE(level, profile.entries.end());
            EXPECT_EQ(level->value, std::to_string(*c.value));
            EXPECT_EQ(level->write.bytes,
                      std::vector<std::uint8_t>{static_cast<std::uint8_t>(*c.value)});
        } else {
            EXPECT_NE(error.find("line 2:"), std::string::npos) << error;
            EXPECT_TRUE(profile.entries.empty());
        }
    }
}

class KeptSettingsWindowTest : public AppTest {
protected:
    void SetUp() override {
        QDir(QString::fromStdString(KeptSettingsFolder())).removeRecursively();
    }
    void StartWithReadBack() {
        CKamvioDlg::Options options;
        options.readBackOnChoice = true;
        Start(options);
    }
    // Where in the trace the first write and the first read request are.
    static std::ptrdiff_t FirstOf(const std::vector<std::string>& trace, const char* kind) {
        const auto found = std::find_if(trace.begin(), trace.end(), [&](const std::string& l) {
            return l.find(kind) != std::string::npos;
        });
        return found - trace.begin();
    }
};

TEST_F(KeptSettingsWindowTest, ARememberedCameraIsRestoredWhenPluggedInBeforeTheReadBack) {
    Keep("serial KAMSIM0001", FormatProfile({{"red", "180"}, {"white-balance", "manual"}}));
    StartWithReadBack();
    bus->Plug(kVendor, kProduct);
    Settle();
    EXPECT_EQ(Writes(),
              (std::vector<std::string>{WriteLine(1, 0x05, 0x00), WriteLine(1, 0x06, 180)}));
    const auto trace = Trace();
    EXPECT_LT(FirstOf(trace, "set-output 11 "), FirstOf(trace, "set-output 0f "))
        << "restored first, then read back";
    EXPECT_EQ(dlg->SelectedState()->KnownValues().at("red"), "180");
    EXPECT_TRUE(dlg->RestoreBox()->isChecked());
    EXPECT_EQ(dlg->CameraList()->itemData(0, Qt::ToolTipRole).toString(), "serial KAMSIM0001");
}

TEST_F(KeptSettingsWindowTest, OnlyTheCameraWithTheSameSerialGetsItsSettings) {
    Keep("serial KAMSIM0001", FormatProfile({{"red", "180"}, {"white-balance", "manual"}}));
    Keep("serial OTHER", FormatProfile({{"red", "20"}, {"white-balance", "manual"}}));
    StartWithReadBack();
    bus->Plug(kVendor, kProduct, "NEVER-SEEN");
    Settle();
    EXPECT_TRUE(Writes().empty()) << "a camera without remembered settings gets nothing";
    EXPECT_FALSE(dlg->RestoreBox()->isChecked());
    bus->Unplug(1);
    Settle();
    bus->Plug(kVendor, kProduct, "OTHER");
    Settle();
    EXPECT_EQ(Writes(),
              (std::vector<std::string>{WriteLine(2, 0x05, 0x00), WriteLine(2, 0x06, 20)}));
}

TEST_F(KeptSettingsWindowTest, ACorruptRememberedFileIsRefusedWithAStatusLineAndNothingSent) {
    Keep("serial KAMSIM0001", FormatProfile({{"red", "180"}}) + "gamma = 99\n");
    StartWithReadBack();
    bus->Plug(kVendor, kProduct);
    Settle();
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(Log().contains("The remembered settings were not restored: "));
    EXPECT_TRUE(Log().contains("'99' is not a value of gamma"));
    EXPECT_EQ(EnglishText({LogLineId::KeptNotRestored, "x"}),
              "The remembered settings were not restored: x.");
}

TEST_F(KeptSettingsWindowTest, TheBoxKeepsForgetsAndFollowsChanges) {
    StartWithReadBack();
    bus->Plug(kVendor, kProduct);
    Settle();
    QCheckBox* box = dlg->RestoreBox();
    ASSERT_TRUE(box->isEnabled());
    ASSERT_FALSE(box->isChecked());
    const std::string path = Remembered("serial KAMSIM0001");

    box->click();  // keeps the current state at once
    EXPECT_NE(Contents(path).find("red = 150\n"), std::string::npos) << Contents(path);
    EXPECT_NE(Contents(path).find("white-balance = awb\n"), std::string::npos);

    dlg->CamControl()->ApplySetting("gamma", "7");
    dlg->CamControl()->ApplySetting("red", "90");
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return Contents(path).find("gamma = 7\n") != std::string::npos; },
                          std::chrono::milliseconds(5000)));
    EXPECT_NE(Contents(path).find("red = 90\n"), std::string::npos);

    box->click();  // forgets
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    dlg->CamControl()->ApplySetting("gamma", "3");
    Settle();
    WaitUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "a later change keeps nothing";
}

}  // namespace
}  // namespace kamvio::test
