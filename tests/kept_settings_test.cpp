// A camera's settings kept across replugs: the file per camera identity, and the window
// that restores them when the camera is plugged in and keeps them up to date.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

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
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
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
    // The read-back that followed does not hide it: the file and its line stay in sight.
    ASSERT_TRUE(Log().contains("Settings read from the camera."));
    const QString path = QString::fromStdString(Remembered("serial KAMSIM0001"));
    const QString said = "The remembered settings were not restored: " + path + ": line 3: '99' ";
    EXPECT_TRUE(dlg->StatusText().startsWith(said)) << dlg->StatusText().toStdString();
    EXPECT_TRUE(dlg->Status().IsWarning());
    EXPECT_TRUE(dlg->RestoreBox()->toolTip().contains(path + ": line 3: '99' "))
        << "and in the tooltip";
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

// The window with a camera that was plugged in before it started (so nothing is restored on
// its own), read back when chosen.
class KeptCameraWindowTest : public KeptSettingsWindowTest {
protected:
    void StartWithCamera() {
        k = bus->Plug(kVendor, kProduct);
        StartWithReadBack();
        ASSERT_TRUE(Log().contains("Settings read from the camera."));
        bus->ClearTrace();
    }
    // The user picks the camera in the list again: it is read back.
    void ChooseAgain() {
        dlg->CameraList()->setCurrentIndex(0);
        emit dlg->CameraList()->activated(0);
        Settle();
    }
    bool Offered() const { return !dlg->RestoreOfferButton()->isHidden(); }
    QString KeptPathText() const { return QString::fromStdString(Remembered("serial KAMSIM0001")); }
    int k = 0;
};

// The camera holds white balance MANUAL, red 150, blue 140, gamma 5. When it is chosen and
// read back, the settings that Restore now would write differently are named, and Restore now
// is offered beside the status line; nothing is written.
TEST_F(KeptCameraWindowTest, TheSettingsThatDifferFromTheKeptOnesAreNamedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> kept;
        const char* line;  // nullptr: the camera holds what is kept
    };
    const Case cases[] = {
        {"the same", {{"white-balance", "manual"}, {"red", "150"}, {"blue", "140"}}, nullptr},
        {"blue and gamma",
         {{"white-balance", "manual"}, {"red", "150"}, {"blue", "60"}, {"gamma", "7"}},
         "The camera differs from its kept settings: blue, gamma."},
        // Kept in AWB, blue is left out as Restore now leaves it out: only the mode differs.
        {"a mode",
         {{"white-balance", "awb"}, {"blue", "60"}, {"gamma", "5"}},
         "The camera differs from its kept settings: white-balance."},
    };
    bus->Plug(kVendor, kProduct);
    bus->SetRegister(1, 0x05, 0x00);  // white balance MANUAL
    StartWithReadBack();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Keep("serial KAMSIM0001", FormatProfile(c.kept));
        bus->ClearTrace();
        const int reads = Log().count("Settings read from the camera.");
        dlg->CameraList()->setCurrentIndex(0);
        emit dlg->CameraList()->activated(0);
        Settle();
        ASSERT_EQ(Log().count("Settings read from the camera."), reads + 1) << "read back";
        EXPECT_TRUE(Writes().empty()) << "nothing is written without the user asking";
        if (c.line) {
            EXPECT_EQ(dlg->StatusText(), QString(c.line));
            EXPECT_TRUE(Log().endsWith(QString(c.line) + "\n"));
            EXPECT_FALSE(dlg->RestoreOfferButton()->isHidden());
        } else {
            EXPECT_EQ(dlg->StatusText(), "Settings read from the camera.");
            EXPECT_TRUE(dlg->RestoreOfferButton()->isHidden());
        }
        EXPECT_TRUE(dlg->RestoreBox()->isChecked());
    }
}

// Restore now (beside the box, and as offered beside the status line) writes the kept values
// through the modes' rule as one batch, whose line says how many the camera took.
TEST_F(KeptCameraWindowTest, RestoreNowWritesTheKeptSettingsAsOneBatch) {
    Keep("serial KAMSIM0001",
         FormatProfile({{"white-balance", "manual"}, {"red", "180"}, {"blue", "60"}}));
    StartWithCamera();
    ASSERT_EQ(dlg->StatusText(),
              "The camera differs from its kept settings: white-balance, red, "
              "blue.");
    ASSERT_TRUE(Offered());
    ASSERT_TRUE(Writes().empty());
    for (QPushButton* button : {dlg->RestoreOfferButton(), dlg->RestoreNowButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        bus->SetRegister(k, 0x05, 0x01);  // back to AWB, as another program might
        ChooseAgain();
        ASSERT_TRUE(Offered());
        bus->ClearTrace();
        ASSERT_TRUE(button->isEnabled());
        button->click();
        Settle();
        EXPECT_EQ(Writes(),
                  (std::vector<std::string>{WriteLine(k, 0x05, 0x00), WriteLine(k, 0x06, 180),
                                            WriteLine(k, 0x07, 60)}));
        EXPECT_EQ(dlg->StatusText(), "Kept settings restored: 3 settings");
        EXPECT_FALSE(Offered()) << "the offer ends once it was taken";
        EXPECT_EQ(dlg->SelectedState()->KnownValues().at("blue"), "60");
    }
}

// What another program keeps or forgets (kamvio-ctl remember, forget) shows in the box at
// once; forgotten while ticked, a change the user makes afterwards keeps nothing.
TEST_F(KeptCameraWindowTest, TheBoxFollowsTheKeptFolder) {
    StartWithCamera();  // the kept folder is not even there yet
    QCheckBox* box = dlg->RestoreBox();
    const std::string path = Remembered("serial KAMSIM0001");
    ASSERT_FALSE(box->isChecked());
    EXPECT_FALSE(dlg->RestoreNowButton()->isEnabled());

    Keep("serial KAMSIM0001", FormatProfile({{"red", "180"}}));
    EXPECT_TRUE(WaitUntil([&] { return box->isChecked(); })) << "remembered";
    EXPECT_TRUE(dlg->RestoreNowButton()->isEnabled());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    EXPECT_TRUE(WaitUntil([&] { return !box->isChecked(); })) << "forgotten";
    EXPECT_FALSE(dlg->RestoreNowButton()->isEnabled());

    box->click();  // kept by the window
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
    dlg->CamControl()->ApplySetting("gamma", "7");
    Settle();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));  // forgotten meanwhile
    EXPECT_TRUE(WaitUntil([&] { return !box->isChecked(); }));
    ChooseAgain();  // writes what is still to be written
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)))
        << "a change made before the forget keeps nothing";
    dlg->CamControl()->ApplySetting("gamma", "3");
    Settle();
    ChooseAgain();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "nor one after it";
    EXPECT_FALSE(box->isChecked());
}

// A kept file that cannot be used says so where the user looks, naming the file and its line:
// on the status line in red, which the read-back that follows does not replace, and in the
// box's tooltip. Nothing is written; the next thing the user does takes the line's place.
TEST_F(KeptCameraWindowTest, AnUnusableKeptFileStaysInSightWithItsFileAndLine) {
    std::string lines;
    while (lines.size() <= 10 * 1024 * 1024) lines += "red = 180\n";
    const std::pair<std::string, std::string> cases[] = {
        {"# kept\nthis is no setting\n", ": line 2: 'this is no setting' is not a"},
        {"red = 180\nred = 90\n", ": line 2: red is set twice"},
        {"gamma = 99\n", ": line 1: '99' is not a value of gamma"},
        {lines, ": the file is too large to be a profile"},
    };
    StartWithCamera();
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(why);
        Keep("serial KAMSIM0001", text);
        ChooseAgain();
        ASSERT_TRUE(Log().endsWith("Settings read from the camera.\n")) << "read back since";
        const QString said =
            "The kept settings cannot be used: " + KeptPathText() + QString::fromStdString(why);
        EXPECT_TRUE(dlg->StatusText().startsWith(said)) << dlg->StatusText().toStdString();
        EXPECT_TRUE(dlg->Status().IsWarning());
        EXPECT_TRUE(dlg->RestoreBox()->toolTip().contains(said))
            << dlg->RestoreBox()->toolTip().toStdString();
        EXPECT_FALSE(dlg->RestoreBox()->isChecked());
        EXPECT_FALSE(dlg->RestoreNowButton()->isEnabled());
        EXPECT_TRUE(Writes().empty());
        dlg->findChild<QPushButton*>("btnReadCamera")->click();  // the user acts
        Settle();
        EXPECT_EQ(dlg->StatusText(), "Settings read from the camera.");
        EXPECT_TRUE(dlg->RestoreBox()->toolTip().contains(said)) << "the tooltip keeps it";
    }
}

}  // namespace
}  // namespace kamvio::test
