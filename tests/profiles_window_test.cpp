// Profiles and presets in the window: the status line confirms what a save or an apply did,
// which names make presets, the Profiles menu saves, lists, applies, renames and deletes them,
// and it opens from the keyboard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "app/status_line.h"
#include "model/presets.h"
#include "res/config_paths.h"
#include "res/string_table.h"
#include "tests/comfort_fixture.h"
#include "tests/test_support.h"

namespace kamvio::test {
namespace {

// Saving and applying a profile say so in the status line once done; an apply says how many
// settings the camera took, and in red when some or all of them did not reach it.
TEST_F(ComfortTest, ProfilesConfirmWhatHappened) {
    QTemporaryDir dir;
    const QString path = dir.filePath("evening.kamvio");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("contrast = 40\ngamma = 3\nflip = on\n");
    file.close();
    StartShown();
    ASSERT_TRUE(dlg->SaveProfile(dir.filePath("saved.kamvio")));
    EXPECT_EQ(dlg->StatusText(), "Profile saved: saved.kamvio");
    EXPECT_FALSE(dlg->SaveProfile(dir.filePath("no/such/folder.kamvio")));
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_SAVED}) << "a failure keeps its box";
    EXPECT_EQ(dlg->StatusText(), "Profile saved: saved.kamvio") << "and confirms nothing";

    ASSERT_TRUE(dlg->ApplyProfile(path));
    Settle();
    EXPECT_EQ(Writes().size(), 3u);
    EXPECT_EQ(dlg->StatusText(), "Profile applied: 3 settings");
    EXPECT_FALSE(dlg->Status().IsWarning());

    // A camera that refuses every report: nothing reached it.
    SimFaults refusing;
    refusing.outputRefused = true;
    bus->SetFaults(1, refusing);
    ASSERT_TRUE(dlg->ApplyProfile(path));
    Settle();
    EXPECT_EQ(dlg->StatusText(), "Profile not applied: no setting reached the camera");
    EXPECT_TRUE(dlg->Status().IsWarning());

    // One that refuses the second: the rest went through.
    bus->SetFaults(1, {});
    SimFaults slow;
    slow.blockTransfers = true;
    bus->SetFaults(1, slow);
    bus->ClearTrace();
    ASSERT_TRUE(dlg->ApplyProfile(path));
    ASSERT_TRUE(WaitUntil([&] { return bus->BlockedCount() == 1; }));
    bus->ReleaseBlocked();
    ASSERT_TRUE(WaitUntil([&] { return Writes().size() == 1; }));
    bus->SetFaults(1, refusing);
    bus->ReleaseBlocked();
    Settle();
    EXPECT_EQ(dlg->StatusText(), "Profile applied in part: 2 settings did not reach the camera");
    EXPECT_TRUE(dlg->Status().IsWarning());
}

// Which names make presets, and what the folder lists: only usable names of regular files.
TEST(PresetNames, OnlyUsableNamesAreTakenAndListed) {
    struct Row {
        std::string name;
        bool usable;
    };
    const Row rows[] = {
        {"Evening", true},
        {"Büro & Home (2)", true},
        {"day-1", true},
        {"", false},
        {"   ", false},
        {".hidden", false},
        {"a/b", false},
        {"..", false},
        {"back\\slash", false},
        {"line\nbreak", false},
        {"esc\x1b[31m", false},
        {"\xff\xfe", false},
        {std::string(kMaxPresetNameBytes, 'x'), true},
        {std::string(kMaxPresetNameBytes + 1, 'x'), false},
        {"-", false},       // kamvio-ctl apply reads standard input for it
        {"-night", false},  // an option to kamvio-ctl
        {"night-", true},
        {"\u200b\u200b", false},      // zero-width spaces only: it looks blank
        {"\u00a0\u3000", false},      // other spaces only
        {"\u200bNight", true},        // something visible besides
        {"abc\u202egnp.exe", false},  // a right-to-left override shows it as "abcexe.png"
        {"x\u2066y\u2069", false},    // an isolate
        {"\u05d0\u05d1", true},       // right-to-left letters themselves are fine
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CheckPresetName(row.name).empty(), row.usable) << row.name;
    }

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    EXPECT_TRUE(ListPresets(folder + "/none").empty()) << "no folder, no presets";
    for (const char* file :
         {"b.kamvio", "A.kamvio", "c.txt", ".d.kamvio", ".kamvio", ".kamvio-1234abcd.tmp"}) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("folder.kamvio");
    QFile::link(dir.filePath("b.kamvio"), dir.filePath("linked.kamvio"));
    QFile::link(dir.filePath("nowhere"), dir.filePath("dangling.kamvio"));
    EXPECT_EQ(ListPresets(folder), (std::vector<std::string>{"A", "b", "linked"}));

    EXPECT_EQ(RenamePreset(folder, "A", "b"), "a profile named 'b' exists already");
    EXPECT_TRUE(QFile::exists(dir.filePath("A.kamvio"))) << "nothing replaced";
    EXPECT_EQ(RenamePreset(folder, "A", "../up"),
              "'../up': a profile's name cannot start with '.' or hold '/', '\\' or control "
              "characters");
    EXPECT_EQ(RenamePreset(folder, "A", "Z"), "");
    EXPECT_EQ(DeletePreset(folder, "linked"), "");
    EXPECT_TRUE(QFile::exists(dir.filePath("b.kamvio"))) << "a link goes, not what it names";
    EXPECT_EQ(ListPresets(folder), (std::vector<std::string>{"b", "Z"}));
}

// Presets from the "Profiles" menu: saved under a name, listed, applied with one click,
// renamed and deleted; the menu follows the folder when another program changes it.
TEST_F(ComfortTest, PresetsAreSavedListedAppliedRenamedAndDeleted) {
    QDir(QString::fromStdString(ProfilesFolder())).removeRecursively();
    StartShown(CKamvioDlg::Options{});
    std::vector<QString> answers;
    std::vector<QString> asked;
    dlg->SetNameAsker([&](const QString&, const QString& label, const QString&) {
        asked.push_back(label);
        QString answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    bool confirm = true;
    dlg->SetConfirmer([&](const QString& question) {
        asked.push_back(question);
        return confirm;
    });
    auto entries = [&] {
        QStringList texts;
        for (QAction* action : dlg->ProfilesMenu()->actions()) {
            if (!action->isSeparator()) texts << action->text();
        }
        return texts.join('|').toStdString();
    };
    EXPECT_EQ(entries(), "No profiles yet|&Save as profile...|&Rename profile|&Delete profile");

    // Saved from what the camera holds.
    Panel()->ApplySetting("contrast", "50");
    Settle();
    answers = {"  Evening  "};
    ASSERT_TRUE(dlg->SaveAsPreset());
    EXPECT_EQ(dlg->StatusText(), "Profile saved: Evening");
    EXPECT_EQ(dlg->PresetNames(), QStringList{"Evening"});
    EXPECT_EQ(entries(), "Evening|&Save as profile...|&Rename profile|&Delete profile");

    // Applied with one click from the menu.
    Panel()->ApplySetting("contrast", "10");
    Settle();
    bus->ClearTrace();
    dlg->ProfilesMenu()->actions().front()->trigger();
    Settle();
    EXPECT_EQ(bus->Register(1, 0x76), 50);
    EXPECT_TRUE(dlg->StatusText().startsWith("Profile applied: "))
        << dlg->StatusText().toStdString();

    // Saving again under the same name asks first; "no" keeps the old one.
    answers = {"Evening"};
    confirm = false;
    EXPECT_FALSE(dlg->SaveAsPreset());
    EXPECT_EQ(asked.back(), "A profile named \"Evening\" exists already. Replace it?");
    confirm = true;

    // A name that cannot be one: a box, nothing saved.
    answers = {"a/b"};
    EXPECT_FALSE(dlg->SaveAsPreset());
    EXPECT_EQ(boxes.Ids(), std::vector<int>{IDS_PROFILE_NOT_SAVED});

    // Another program adds one: the menu follows.
    QFile other(QString::fromStdString(PresetPath(ProfilesFolder(), "Day")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("gamma = 2\n");
    other.close();
    ASSERT_TRUE(WaitUntil([&] { return dlg->PresetNames().size() == 2; }));
    EXPECT_EQ(dlg->PresetNames(), (QStringList{"Day", "Evening"}));

    // Renamed from its menu entry, which the rename takes away.
    answers = {"Night"};
    QMenu* rename = nullptr;
    for (QAction* action : dlg->ProfilesMenu()->actions()) {
        if (action->text() == "&Rename profile") rename = action->menu();
    }
    ASSERT_NE(rename, nullptr);
    ASSERT_EQ(rename->actions().size(), 2);
    rename->actions().at(1)->trigger();
    ASSERT_TRUE(WaitUntil([&] { return answers.empty(); }));
    EXPECT_EQ(dlg->PresetNames(), (QStringList{"Day", "Night"}));
    EXPECT_EQ(entries(), "Day|Night|&Save as profile...|&Rename profile|&Delete profile");
    // The menus are made again on every change, and nothing of the old ones stays.
    const auto menus = dlg->ProfilesMenu()->findChildren<QObject*>().size();
    for (int i = 0; i < 20; ++i) dlg->ReloadPresets();
    EXPECT_EQ(dlg->ProfilesMenu()->findChildren<QObject*>().size(), menus);
    answers = {"Day"};
    EXPECT_FALSE(dlg->RenamePreset("Night")) << "no preset is replaced by a rename";
    EXPECT_EQ(boxes.Ids().back(), IDS_PRESET_NOT_CHANGED);

    confirm = false;
    EXPECT_FALSE(dlg->DeletePreset("Day"));
    confirm = true;
    ASSERT_TRUE(dlg->DeletePreset("Day"));
    EXPECT_EQ(dlg->PresetNames(), QStringList{"Night"});
    EXPECT_EQ(asked.back(), "Delete the profile \"Day\"?");
}

// The menu opens from the keyboard: Tab to it and press Space, or Alt+O.
TEST_F(ComfortTest, TheProfilesMenuOpensFromTheKeyboard) {
    StartShown();
    auto* button = dlg->findChild<QPushButton*>("btnProfiles");
    bool opened = false;
    QObject::connect(dlg->ProfilesMenu(), &QMenu::aboutToShow, dlg.get(), [&] {
        opened = true;
        QMetaObject::invokeMethod(dlg->ProfilesMenu(), &QMenu::close, Qt::QueuedConnection);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] { return opened; }));
    opened = false;
    ASSERT_TRUE(WaitUntil([&] { return !dlg->ProfilesMenu()->isVisible(); }));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return opened; }));
}

}  // namespace
}  // namespace kamvio::test
