// What the program keeps about a camera, below the window: the camera's state (only its own
// transfer results change it, a newer request wins), the read-back collector and the kept
// settings (changed only by the user). The model alone: no Qt.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "model/camera_names.h"
#include "model/camera_state.h"
#include "model/device_text.h"
#include "model/kept_files.h"
#include "model/kept_settings.h"
#include "model/profile.h"
#include "model/readback.h"
#include "tests/temp_dir.h"

namespace kamvio {
namespace {

using test::TempDir;

constexpr std::uint16_t kRed = 0x06;
constexpr std::uint16_t kGamma = 0x45;

std::optional<std::string> ValueOf(const CameraState& state, std::string_view name) {
    return state.Find(name)->value;
}

// A read counts only if no write of its register was asked for after it was queued; a write
// counts once it succeeded. Each row is a sequence of events on one camera's state.
TEST(CameraStateTest, OnlyTransferResultsChangeItAndTheNewerRequestWins) {
    struct Row {
        const char* name;
        std::function<void(CameraState&)> events;
        std::optional<std::string> red;
        ValueSource source;
        bool pending;
    };
    const Row rows[] = {
        {"nothing seen", [](CameraState&) {}, std::nullopt, ValueSource::Unknown, false},
        {"read", [](CameraState& s) { s.ReadSucceeded(s.ReadQueued(), kRed, 180); }, "180",
         ValueSource::Read, false},
        {"write asked, not yet ended", [](CameraState& s) { s.WriteAsked(kRed); }, std::nullopt,
         ValueSource::Unknown, true},
        {"write succeeded",
         [](CameraState& s) { s.WriteEnded(s.WriteAsked(kRed), kRed, {37}, true); }, "37",
         ValueSource::Written, false},
        {"write failed keeps the value read",
         [](CameraState& s) {
             s.ReadSucceeded(s.ReadQueued(), kRed, 32);
             s.WriteEnded(s.WriteAsked(kRed), kRed, {37}, false);
         },
         "32", ValueSource::Read, false},
        {"read queued, then a write asked: the read's old value does not count",
         [](CameraState& s) {
             const auto read = s.ReadQueued();
             const auto write = s.WriteAsked(kRed);
             EXPECT_FALSE(s.ReadSucceeded(read, kRed, 32));
             s.WriteEnded(write, kRed, {37}, true);
         },
         "37", ValueSource::Written, false},
        {"read queued, write asked, read back before the write ran",
         [](CameraState& s) {
             const auto read = s.ReadQueued();
             s.WriteAsked(kRed);
             s.ReadSucceeded(read, kRed, 32);
         },
         std::nullopt, ValueSource::Unknown, true},
        {"write asked before the read was queued: the read counts",
         [](CameraState& s) {
             const auto write = s.WriteAsked(kRed);
             const auto read = s.ReadQueued();
             s.WriteEnded(write, kRed, {37}, true);
             EXPECT_TRUE(s.ReadSucceeded(read, kRed, 38));
         },
         "38", ValueSource::Read, false},
        {"a write of another register does not stop the read",
         [](CameraState& s) {
             const auto read = s.ReadQueued();
             s.WriteAsked(kGamma);
             s.ReadSucceeded(read, kRed, 32);
         },
         "32", ValueSource::Read, false},
        {"two writes: the first ending leaves the second pending",
         [](CameraState& s) {
             const auto first = s.WriteAsked(kRed);
             s.WriteAsked(kRed);
             s.WriteEnded(first, kRed, {36}, true);
         },
         "36", ValueSource::Written, true},
        {"forgotten after the camera's Default",
         [](CameraState& s) {
             s.ReadSucceeded(s.ReadQueued(), kRed, 32);
             s.ForgetValues();
         },
         std::nullopt, ValueSource::Unknown, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CameraState state;
        row.events(state);
        EXPECT_EQ(ValueOf(state, "red"), row.red);
        EXPECT_EQ(state.Find("red")->source, row.source);
        EXPECT_EQ(state.WritePending("red"), row.pending);
        EXPECT_EQ(ValueOf(state, "gamma"), std::nullopt) << "nothing else changes";
    }
}

TEST(CameraStateTest, AByteThatIsNoValueIsSeenButNotKnown) {
    CameraState state;
    state.ReadSucceeded(state.ReadQueued(), 0x05, 0x07);  // white balance: no such mode
    const SettingState* balance = state.Find("white-balance");
    EXPECT_EQ(balance->source, ValueSource::Read);
    EXPECT_EQ(balance->raw, 0x07);
    EXPECT_EQ(balance->value, std::nullopt);
    EXPECT_TRUE(state.KnownValues().empty()) << "never filled from anything else";
    EXPECT_FALSE(state.Complete());
    EXPECT_EQ(state.WriteEnded(state.WriteAsked(0x80), 0x80, {0x10}, true), "")
        << "a menu key is no setting";
    for (const SettingState& setting : state.Settings()) {
        state.ReadSucceeded(state.ReadQueued(), setting.regAddr, 0);
    }
    EXPECT_TRUE(state.Complete());
}

TEST(ReadBackCollectorTest, CountsItsReadsAndSaysHowItWent) {
    ReadBackCollector collector;
    auto read = [&](int number, const char* name, std::uint16_t reg, std::optional<int> raw) {
        std::optional<DecodedSetting> decoded;
        if (raw) decoded = DecodeSetting(name, static_cast<std::uint8_t>(*raw));
        return collector.Take(number, name, reg, decoded);
    };
    int first = collector.Begin(3);
    EXPECT_FALSE(read(first, "white-balance", 0x05, 0x07));
    EXPECT_FALSE(read(first, "red", 0x06, 180));
    EXPECT_TRUE(read(first, "gamma", 0x45, 11)) << "the last read";
    EXPECT_FALSE(collector.Failed());
    EXPECT_EQ(collector.Outcome(),
              (ReadBackOutcome{ReadBackOutcome::ReadInPart,
                               "white-balance (byte 0x07), gamma (byte 0x0b)"}));

    first = collector.Begin(2);
    const int second = collector.Begin(2);
    EXPECT_FALSE(read(first, "red", 0x06, 1)) << "a replaced read-back counts for nothing";
    EXPECT_FALSE(read(second, "red", 0x06, std::nullopt));
    EXPECT_TRUE(read(second, "gamma", 0x45, 5));
    EXPECT_EQ(collector.Outcome(),
              (ReadBackOutcome{ReadBackOutcome::FailedAt, "register 0x06 (red)"}));

    const int third = collector.Begin(21);
    EXPECT_FALSE(collector.Abandon(second, "the camera is gone"));
    EXPECT_TRUE(collector.Abandon(third, "the camera is gone"));
    EXPECT_FALSE(collector.Running());
    EXPECT_TRUE(collector.Failed());
    EXPECT_EQ(collector.Outcome(),
              (ReadBackOutcome{ReadBackOutcome::Failed, "the camera is gone"}));
}

std::string Contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Kept settings change only by the user: keeping, forgetting, and the user's changes that
// reached a kept camera, laid over what the kept file holds when they are written.
TEST(KeptSettingsTest, ChangeOnlyThroughTheUsersOwnChanges) {
    TempDir folder;
    KeptSettings kept(folder.path() + "/cameras");
    EXPECT_FALSE(kept.IsKept("serial A"));
    EXPECT_TRUE(kept.Change("serial A", "red", "37"));
    EXPECT_EQ(kept.WriteChanges("serial A", kept.TakeChanges()["serial A"]).error, "");
    EXPECT_FALSE(kept.IsKept("serial A")) << "a change keeps no camera that is not kept";

    ASSERT_EQ(kept.Keep("serial A", {{"red", "32"}, {"gamma", "5"}}), "");
    ASSERT_TRUE(kept.IsKept("serial A"));
    const std::string path = kept.PathOf("serial A");
    EXPECT_TRUE(kept.Change("serial A", "red", "37"));
    EXPECT_FALSE(kept.Change("serial A", "red", "37")) << "the same change again";
    EXPECT_TRUE(kept.Change("serial A", "contrast", "10"));
    EXPECT_TRUE(kept.HasChanges());
    KeptSettings::Changes changes = kept.TakeChanges();
    EXPECT_FALSE(kept.HasChanges());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(kept.WriteChanges("serial A", changes["serial A"]).error, "");
    EXPECT_EQ(Contents(path),
              FormatProfile({{"red", "37"}, {"gamma", "5"}, {"contrast", "10"}}) + "# serial A\n");

    // A kept file that cannot be read is left as it is, and the write says why.
    std::ofstream(path) << "red = 999\n";
    const KeptSettings::Written refused = kept.WriteChanges("serial A", {{"gamma", "6"}});
    EXPECT_TRUE(refused.unusable);
    EXPECT_NE(refused.error.find("'999' is not a value of red"), std::string::npos)
        << refused.error;
    EXPECT_EQ(Contents(path), "red = 999\n");

    EXPECT_EQ(kept.Forget("serial A"), "");
    EXPECT_FALSE(kept.IsKept("serial A"));
    EXPECT_EQ(kept.Forget("serial A"), "") << "forgetting twice is quiet";
    EXPECT_EQ(kept.WriteChanges("serial A", {{"gamma", "6"}}).error, "");
    EXPECT_FALSE(kept.IsKept("serial A")) << "a forgotten camera is not kept again by a change";
}

// What another program keeps between a change and its write stays: only the changed
// settings are laid over the file as it is then (kamvio-ctl remember, or a hand edit).
TEST(KeptSettingsTest, AChangeIsLaidOverWhatAnotherProgramKeptMeanwhile) {
    TempDir folder;
    KeptSettings window(folder.path() + "/cameras");
    KeptSettings other(folder.path() + "/cameras");
    ASSERT_EQ(window.Keep("serial A", {{"red", "32"}, {"gamma", "5"}, {"blue", "90"}}), "");
    EXPECT_TRUE(window.Change("serial A", "red", "37"));
    // Meanwhile another program keeps the camera anew, with a value of its own.
    ASSERT_EQ(
        other.Keep("serial A",
                   {{"red", "32"}, {"gamma", "7"}, {"blue", "90"}, {"video.brightness", "140"}}),
        "");
    EXPECT_EQ(window.WriteChanges("serial A", window.TakeChanges()["serial A"]).error, "");
    ParsedProfile profile;
    ASSERT_EQ(window.Load("serial A", profile), "");
    std::map<std::string, std::string> values;
    for (const ProfileEntry& entry : profile.entries) values[entry.name] = entry.value;
    for (const VideoProfileEntry& entry : profile.video) values[entry.key] = entry.value;
    EXPECT_EQ(values,
              (std::map<std::string, std::string>{
                  {"red", "37"}, {"gamma", "7"}, {"blue", "90"}, {"video.brightness", "140"}}));
}

// The kept folder is the program's own: whatever is in a kept file's place that is no
// regular file (a link planted there, a folder, a FIFO), or a folder that is a link, is
// refused with a message naming it; nothing is followed, read through or replaced.
TEST(KeptFilesTest, NothingInAKeptFilesPlaceIsFollowedOrReplaced) {
    struct Row {
        const char* name;
        std::function<void(const std::string& folder, const std::string& file,
                           const std::string& target)>
            plant;
        const char* why;
    };
    const Row rows[] = {
        {"a link to another file",
         [](const std::string&, const std::string& file, const std::string& target) {
             ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
         },
         ": is a symbolic link"},
        {"a folder",
         [](const std::string&, const std::string& file, const std::string&) {
             ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
         },
         ": is a directory"},
        {"a FIFO",
         [](const std::string&, const std::string& file, const std::string&) {
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         ": is not a regular file"},
        {"the folder is a link",
         [](const std::string& folder, const std::string&, const std::string& target) {
             const std::string elsewhere = target + ".folder";
             ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
             ASSERT_EQ(::rmdir(folder.c_str()), 0);
             ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
         },
         "cameras: is a symbolic link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir home;
        const std::string folder = home.path() + "/cameras";
        const std::string target = home.path() + "/secret";
        std::ofstream(target) << "root:first line of a file nobody else may read\n";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        KeptSettings kept(folder);
        row.plant(folder, kept.PathOf("serial A"), target);

        FileError why;
        EXPECT_EQ(kept.State("serial A", why), KeptFileState::Unusable);
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
        EXPECT_FALSE(kept.IsKept("serial A"));
        const FileError kept1 = kept.Keep("serial A", {{"red", "37"}});
        EXPECT_NE(kept1.find(row.why), std::string::npos) << kept1;
        ParsedProfile profile;
        const FileError loaded = kept.Load("serial A", profile);
        EXPECT_NE(loaded.find(row.why), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("root:"), std::string::npos) << "nothing of the target is shown";
        const KeptSettings::Written changed = kept.WriteChanges("serial A", {{"red", "38"}});
        EXPECT_NE(changed.error.find(row.why), std::string::npos) << changed.error;
        EXPECT_EQ(Contents(target), "root:first line of a file nobody else may read\n");
    }
}

// Kept files are written beside a short temporary name: a name that fits is never too long.
TEST(KeptFilesTest, TheLongestNamesThatFitAreKept) {
    TempDir home;
    KeptSettings kept(home.path() + "/cameras");
    for (std::size_t length : {std::size_t{230}, std::size_t{239}}) {
        // "serial " is escaped to 9 characters, ".kamvio" adds 7: names of 246 and 255.
        const std::string identity = "serial " + std::string(length, 'S');
        SCOPED_TRACE(identity.size());
        EXPECT_EQ(kept.Keep(identity, {{"red", "37"}}), "");
        EXPECT_TRUE(kept.IsKept(identity));
        ParsedProfile profile;
        EXPECT_EQ(kept.Load(identity, profile), "");
        EXPECT_EQ(profile.entries.size(), 1u);
    }
}

// The names file as another editor may leave it: CRLF endings, a byte order mark, lines this
// program cannot read. Names are read from it, and naming a camera changes only that camera's
// line, so nothing it could not read is lost.
TEST(CameraNamesTest, TheFileIsReadAsWrittenAndKeptWhatItCannotRead) {
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"CRLF", "serial%20A Front door\r\nserial%20B Garden\r\n"},
        {"byte order mark", "\xEF\xBB\xBFserial%20A Front door\nserial%20B Garden\n"},
        {"no newline at the end", "serial%20A Front door\nserial%20B Garden"},
        {"unreadable lines between",
         "# mine\nserial%20A Front door\nno-name-here\nserial%20C bad\x01name\n"
         "serial%20B Garden\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir home;
        std::ofstream(home.path() + "/" + kCameraNamesFile, std::ios::binary) << row.text;
        CameraNames names(home.path());
        ASSERT_EQ(names.Load(), "");
        EXPECT_EQ(names.NameOf("serial A"), "Front door");
        EXPECT_EQ(names.NameOf("serial B"), "Garden");
        ASSERT_EQ(names.SetName("serial A", "Porch"), "");
        CameraNames again(home.path());
        ASSERT_EQ(again.Load(), "");
        EXPECT_EQ(again.NameOf("serial A"), "Porch");
        EXPECT_EQ(again.NameOf("serial B"), "Garden");
        const std::string written = Contents(home.path() + "/" + kCameraNamesFile);
        if (row.text.find("no-name-here") != std::string::npos) {
            EXPECT_NE(written.find("# mine\n"), std::string::npos) << written;
            EXPECT_NE(written.find("no-name-here\n"), std::string::npos) << written;
            EXPECT_NE(written.find("serial%20C bad\x01name\n"), std::string::npos) << written;
        }
    }
}

TEST(CameraNamesTest, AFileTooLargeToReadWholeIsRefusedNeverCut) {
    TempDir home;
    const std::string path = home.path() + "/" + kCameraNamesFile;
    std::string text;
    for (int i = 0; text.size() <= kMaxProfileBytes; ++i) {
        text += "serial%20N" + std::to_string(i) + " Camera number " + std::to_string(i) + "\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    CameraNames names(home.path());
    EXPECT_NE(names.Load().find("larger than"), std::string::npos);
    EXPECT_NE(names.SetName("serial A", "Porch").find("larger than"), std::string::npos);
    EXPECT_EQ(Contents(path), text) << "left as it was";
}

// Two programs naming cameras at once: each reads, changes and writes the file with the
// folder locked, so neither loses the other's names.
TEST(CameraNamesTest, TwoProgramsNamingAtOnceLoseNoName) {
    TempDir home;
    auto name = [&](char who) {
        CameraNames names(home.path());
        for (int i = 0; i < 100; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_EQ(names.SetName(std::string("serial ") + who + n, std::string("Cam ") + n), "");
        }
    };
    std::thread first(name, 'A');
    std::thread second(name, 'B');
    first.join();
    second.join();
    CameraNames names(home.path());
    ASSERT_EQ(names.Load(), "");
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(names.NameOf("serial A" + std::to_string(i)), "Cam " + std::to_string(i)) << i;
        EXPECT_EQ(names.NameOf("serial B" + std::to_string(i)), "Cam " + std::to_string(i)) << i;
    }
}

TEST(DeviceTextTest, ControlCharactersAndBytesThatAreNoTextAreEscaped) {
    const std::pair<std::string, std::string> rows[] = {
        {"KAMSIM0001", "KAMSIM0001"},
        {"A\nB\r\tC", "A\\nB\\r\\tC"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},
        {"\xc2\x9b"
         "2J",
         "\\xc2\\x9b"
         "2J"},                               // a C1 control: a terminal escape
        {"a\\b", "a\\\\b"},                   // the escape character itself
        {"\xc0\xaf", "\\xc0\\xaf"},           // an over-long '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a UTF-16 surrogate
        {"\xe2\x82", "\\xe2\\x82"},           // cut short
        {std::string("\0\x7f", 2), "\\x00\\x7f"},
        {"", ""},
    };
    for (const auto& [raw, shown] : rows) {
        SCOPED_TRACE(HexBytes(raw));
        EXPECT_EQ(ShownDeviceText(raw), shown);
    }
    EXPECT_EQ(HexBytes("\xff\xfe"
                       "A"),
              "fffe41");
}

// A serial number with a newline stays one comment line of a kept file.
TEST(DeviceTextTest, AnIdentityNeverBecomesASettingOfItsKeptFile) {
    const ParsedProfile kept =
        ParseProfile(KeptProfile("serial X\nwhite-balance = manual\r\nred = 1", {{"gamma", "5"}}));
    EXPECT_TRUE(kept.error.empty()) << kept.error;
    ASSERT_EQ(kept.entries.size(), 1u);
    EXPECT_EQ(kept.entries[0].name, "gamma");
}

}  // namespace
}  // namespace kamvio
