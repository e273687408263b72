// What the program keeps in the user's files for the window, tested below it: the preview's
// format per camera, the watch on the kept folder and the presets' folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "cameras/kept_folder_watch.h"
#include "cameras/preset_folder.h"
#include "cameras/preview_formats.h"
#include "model/presets.h"
#include "res/config_paths.h"
#include "tests/temp_dir.h"

namespace kamvio::test {
namespace {

QSettings ProgramSettings() {
    return QSettings("kamvio", "kamvio-cam-control");
}

// What users already have in their settings is read as it was written: the key is the
// identity percent-encoded under preview/format/, the value "WxH FOURCC N/D".
TEST(PreviewFormatChoices, AKeptValueIsReadInItsStoredForm) {
    const std::string identity = "usb 04b4:00d0 serial A/1";
    const QString key = "preview/format/usb%2004b4%3A00d0%20serial%20A%2F1";
    struct Row {
        const char* kept;
        VideoFormat format;
    };
    const Row rows[] = {
        {"1280x720 MJPG 1/30", {kFourccMjpeg, 1280, 720, {1, 30}}},
        {"640x480 YUYV 2/30", {kFourccYuyv, 640, 480, {1, 15}}},
        {"320x240 YUYV 1/0", {kFourccYuyv, 320, 240, {0, 0}}},  // the driver's rate
        {"1280x720 H264 1/30", {}},
        {"1280x720 MJPG", {}},
        {"123456x720 MJPG 1/30", {}},
        {" 1280x720 MJPG 1/30", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        ProgramSettings().setValue(key, row.kept);
        EXPECT_EQ(PreviewFormatChoices().For(identity), row.format) << row.kept;
    }
    ProgramSettings().remove("preview/format");
}

TEST(PreviewFormatChoices, AChoiceIsKeptPerCameraInTheStoredForm) {
    PreviewFormatChoices choices;
    choices.Keep("serial A", {kFourccMjpeg, 1920, 1080, {1, 30}});
    choices.Keep("serial B", {kFourccYuyv, 640, 480, {1, 15}});
    choices.Keep("", {kFourccYuyv, 320, 240, {1, 30}});  // no identity: nothing to keep it by
    EXPECT_EQ(ProgramSettings().value("preview/format/serial%20A").toString(),
              "1920x1080 MJPG 1/30");
    EXPECT_EQ(ProgramSettings().value("preview/format/serial%20B").toString(), "640x480 YUYV 1/15");
    EXPECT_EQ(ProgramSettings().allKeys().filter("preview/format/").size(), 2);
    // The next start reads each camera's own choice, and none for a camera without one.
    const PreviewFormatChoices next;
    EXPECT_EQ(next.For("serial A"), (VideoFormat{kFourccMjpeg, 1920, 1080, {1, 30}}));
    EXPECT_EQ(next.For("serial B"), (VideoFormat{kFourccYuyv, 640, 480, {1, 15}}));
    EXPECT_EQ(next.For("serial C"), VideoFormat{});
    EXPECT_EQ(next.For(""), VideoFormat{});
    ProgramSettings().remove("preview/format");
}

// Handles events until `done` holds, at most `bound`.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > bound.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(500);
    }
    return true;
}

bool Write(const std::string& path, const char* text) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) > 0;
}

// The folder is not there yet: the nearest folder above it tells when it is made; then what is
// kept and forgotten in it is told, and the selected camera's file written over in place too,
// which changes no folder.
TEST(KeptFolderWatch, FollowsTheFolderFromBeforeItIsMadeAndTheSelectedFile) {
    const TempDir home;
    const std::string folder = home.path() + "/kamvio/cameras";
    KeptFolderWatch watch(folder);
    QSignalSpy changed(&watch, &KeptFolderWatch::Changed);
    watch.Follow("");
    EXPECT_EQ(changed.count(), 0) << "what changed before is told in its turn, not at once";
    ASSERT_TRUE(WaitUntil([&] { return changed.count() == 1; })) << "the folder above, watched";

    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    ASSERT_TRUE(WaitUntil([&] { return changed.count() >= 2; })) << "the folder made";
    watch.Follow("");  // as the camera layer's answer to that change does
    ASSERT_TRUE(WaitUntil([&] { return changed.count() >= 3; })) << "the folder itself, watched";

    const std::string kept = folder + "/serial-A.kamvio";
    changed.clear();
    ASSERT_TRUE(Write(kept, "gamma = 2\n"));
    ASSERT_TRUE(WaitUntil([&] { return changed.count() >= 1; })) << "kept by another program";

    watch.Follow(kept);
    WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    changed.clear();
    ASSERT_TRUE(Write(kept, "gamma = 3\n"));
    ASSERT_TRUE(WaitUntil([&] { return changed.count() >= 1; })) << "written over in place";

    // Another camera selected: its file is watched in place of the first one's.
    const std::string other = folder + "/serial-B.kamvio";
    ASSERT_TRUE(Write(other, "gamma = 1\n"));
    watch.Follow(other);
    WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    changed.clear();
    ASSERT_TRUE(Write(kept, "gamma = 4\n"));
    WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(changed.count(), 0) << "the first camera's file is no longer watched";
    ASSERT_TRUE(Write(other, "gamma = 5\n"));
    EXPECT_TRUE(WaitUntil([&] { return changed.count() >= 1; }));

    ASSERT_TRUE(QFile::remove(QString::fromStdString(other)));
    changed.clear();
    EXPECT_TRUE(WaitUntil([&] { return changed.count() >= 1; })) << "forgotten";
}

QString Profiles() {
    return QString::fromStdString(ProfilesFolder());
}

// The names follow the folder: none while it is not there, then what another program puts in
// it once it is made (looked at again before the menu shows), and every change after that.
TEST(PresetFolder, TheNamesFollowTheFolder) {
    QDir(Profiles()).removeRecursively();
    PresetFolder presets;
    QSignalSpy told(&presets, &PresetFolder::NamesChanged);
    EXPECT_TRUE(presets.Names().isEmpty());

    ASSERT_TRUE(QDir().mkpath(Profiles()));
    ASSERT_TRUE(Write(PresetPath(ProfilesFolder(), "evening"), "gamma = 2\n"));
    presets.ReloadUnlessWatched();
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.takeFirst().at(0).toStringList(), QStringList{"evening"});
    presets.ReloadUnlessWatched();
    EXPECT_EQ(told.count(), 0) << "watched now: nothing to look at";

    ASSERT_TRUE(Write(PresetPath(ProfilesFolder(), "Day"), "gamma = 1\n"));
    ASSERT_TRUE(WaitUntil([&] { return presets.Names().size() == 2; }));
    EXPECT_EQ(presets.Names(), (QStringList{"Day", "evening"}));
    EXPECT_EQ(told.last().at(0).toStringList(), presets.Names());
    QDir(Profiles()).removeRecursively();
}

// Where a new preset is saved: its folder made first, or why not, and nothing made then.
TEST(PresetFolder, ANewPresetsPathMakesItsFolderOrSaysWhyNot) {
    const QString config = QString::fromStdString(ConfigHome());
    struct Row {
        const char* name;
        bool fileInPlaceOfTheFolder;
        std::string error;
    };
    const Row rows[] = {
        {"Evening", false, ""},
        {"a/b", false, CheckPresetName("a/b")},
        {"  ", false, CheckPresetName("  ")},
        {"Evening", true, ProfilesFolder() + ": the folder cannot be made"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(config + "/kamvio").removeRecursively();
        if (row.fileInPlaceOfTheFolder) {
            ASSERT_TRUE(QDir().mkpath(config + "/kamvio"));
            ASSERT_TRUE(Write(ProfilesFolder(), "not a folder\n"));
        }
        const Checked<QString> path = PresetFolder().PathForNew(row.name);
        EXPECT_EQ(path.error, row.error);
        EXPECT_EQ(QFileInfo(Profiles()).isDir(), row.error.empty());
        if (row.error.empty()) {
            ASSERT_TRUE(path);
            EXPECT_EQ(*path.value, Profiles() + "/" + row.name + ".kamvio");
        }
    }
    QDir(config + "/kamvio").removeRecursively();
}

// A rename or a delete tells the names that follow, also when it failed.
TEST(PresetFolder, RenameAndDeleteTellTheNamesThatFollow) {
    QDir(Profiles()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Profiles()));
    for (const char* name : {"Day", "Night"}) {
        ASSERT_TRUE(Write(PresetPath(ProfilesFolder(), name), "gamma = 1\n"));
    }
    PresetFolder presets;
    QSignalSpy told(&presets, &PresetFolder::NamesChanged);
    EXPECT_TRUE(presets.Exists("Day"));
    EXPECT_FALSE(presets.Exists("Evening"));

    EXPECT_EQ(presets.Rename("Day", "Evening"), "");
    EXPECT_EQ(presets.Names(), (QStringList{"Evening", "Night"}));
    EXPECT_EQ(told.last().at(0).toStringList(), presets.Names());
    EXPECT_EQ(presets.Rename("Evening", "Night"), "a profile named 'Night' exists already");
    EXPECT_EQ(told.count(), 2);
    EXPECT_TRUE(QFile::exists(presets.PathOf("Evening"))) << "nothing replaced";

    EXPECT_EQ(presets.Delete("Evening"), "");
    EXPECT_EQ(told.last().at(0).toStringList(), QStringList{"Night"});
    EXPECT_NE(presets.Delete("Evening"), "");
    EXPECT_EQ(told.count(), 4);
    QDir(Profiles()).removeRecursively();
}

}  // namespace
}  // namespace kamvio::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The user's settings and folders go to a folder of the test's own.
    const kamvio::test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
