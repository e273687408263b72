// Snapshots: where they go (the Pictures folder, the name by the time, -2, -3...), that a
// file is written whole or not at all, what goes into it (an MJPEG frame's own bytes, a PNG
// of the frame's size), the window's "Save picture" and `kamvio-ctl snapshot`.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/kamvio_dlg.h"
#include "app/status_line.h"
#include "cli/ctl.h"
#include "preview/frame_convert.h"
#include "preview/frame_source.h"
#include "preview/preview_pane.h"
#include "preview/simulated_picture.h"
#include "preview/snapshot.h"
#include "startup/startup.h"
#include "test_support.h"
#include "tests/jpeg_frames.h"
#include "tests/temp_dir.h"

namespace kamvio::test {
namespace {

namespace fs = std::filesystem;

// A stream does not make folders, so they are made first. The unnamed stream closes at the end of
// its statement, so the text is in the file when this returns.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails
// instead of the test stopping with an exception. The buffer iterators keep white space and zero
// bytes as they are.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of one folder without those in its subfolders, hidden names included, so a leftover
// temporary file shows as well. They are sorted because a directory is listed in no fixed order.
// The folder must exist, or the iterator throws.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // outlast the change.
        if (const char* old = std::getenv(name)) m_old = old;
        // Tells a variable that was unset from one that was empty: the first has to be removed
        // again, the second set back to the empty string.
        m_had = std::getenv(name) != nullptr;
        ::setenv(name, value.c_str(), 1);
    }
    // Nested objects for one variable undo their changes from the inside out, so each puts back
    // what it found.
    ~ScopedEnv() { m_had ? ::setenv(m_name, m_old.c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// A fixed time, so that several saves want the same name. tm_year counts from 1900 and tm_mon from
// 0, so month 11 is December and the name reads 2026-12-18_10-00-00.
std::tm TenOClock() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 18;
    local.tm_hour = 10;
    return local;
}

// The first bytes of a PNG are enough here, because the tests using it look at where and how bytes
// are saved and never decode them.
SnapshotFile PngFile() {
    return {{0x89, 'P', 'N', 'G'}, ".png", {}};
}

// --- Where ----------------------------------------------------------------------------------

TEST(SnapshotPlaceTest, ThePicturesFolderFollowsUserDirsOrIsHome) {
    struct Case {
        const char* name;
        const char* dirs;  // user-dirs.dirs; nullptr for none
        std::string pictures;
    };
    // In the last case the C++ text and the file each have their own escapes: the file holds a
    // backslash before each quote, backslash and dollar sign, and the folder's name is expected
    // without those. An escaped $x must stay as text.
    const Case cases[] = {
        {"no user-dirs.dirs", nullptr, "/home/u"},
        {"$HOME/Pictures", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"as xdg-user-dirs writes it",
         "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         "/home/u/Bilder"},
        {"$HOME itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
        {"$HOME/ with a slash", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u"},
        {"an absolute path", "XDG_PICTURES_DIR=\"/data/pictures/\"\n", "/data/pictures"},
        {"a relative path is ignored", "XDG_PICTURES_DIR=\"Pictures\"\n", "/home/u"},
        {"$HOMEX is no $HOME", "XDG_PICTURES_DIR=\"$HOMEX/p\"\n", "/home/u"},
        {"a comment", "# XDG_PICTURES_DIR=\"/x\"\n", "/home/u"},
        {"without quotes", "XDG_PICTURES_DIR=/x\n", "/home/u"},
        {"unclosed quote", "XDG_PICTURES_DIR=\"/x\n", "/home/u"},
        {"another name", "XDG_PICTURES_DIRS=\"/x\"\nXDG_DOCUMENTS_DIR=\"/y\"\n", "/home/u"},
        {"the last line counts",
         "XDG_PICTURES_DIR=\"/first\"\n  XDG_PICTURES_DIR = \"$HOME/second\"\n", "/home/u/second"},
        {"escaped characters", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\\\ \\$x\"\n",
         "/home/u/My \"Pics\" \\ $x"},
    };
    for (const Case& c : cases) {
        TempDir config;
        // Without text no file is written at all, which is the case of a user who has no
        // user-dirs.dirs.
        if (c.dirs) WriteText(config.path() + "/user-dirs.dirs", c.dirs);
        EXPECT_EQ(PicturesFolder("/home/u", config.path()), c.pictures) << c.name;
    }
}

TEST(SnapshotPlaceTest, TheFolderComesFromHomeAndTheConfigurationFolder) {
    TempDir home;
    // HOME ends with a slash here, while the expected paths have a single one, so the slash must
    // be dropped before names are joined to it.
    const ScopedEnv homeEnv("HOME", home.path() + "/");
    {
        const ScopedEnv configEnv("XDG_CONFIG_HOME", home.path() + "/elsewhere");
        // The entry lies in the folder that XDG_CONFIG_HOME names, so finding Bilder proves that
        // the variable was followed.
        WriteText(home.path() + "/elsewhere/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
        EXPECT_EQ(SnapshotFolder(), home.path() + "/Bilder/Kamvio");
    }
    {
        const ScopedEnv configEnv("XDG_CONFIG_HOME", "relative");  // ignored: ~/.config
        EXPECT_EQ(SnapshotFolder(), home.path() + "/Kamvio") << "no user-dirs.dirs: $HOME";
        // The variable counts only where the file names no folder, and only as an absolute path.
        const ScopedEnv picturesEnv("XDG_PICTURES_DIR", home.path() + "/FromEnv");
        EXPECT_EQ(SnapshotFolder(), home.path() + "/FromEnv/Kamvio");
        {
            // Hides the absolute path for this block. When it ends, /FromEnv is in force again.
            const ScopedEnv relative("XDG_PICTURES_DIR", "FromEnv");
            EXPECT_EQ(SnapshotFolder(), home.path() + "/Kamvio");
        }
        // The variable still names /FromEnv here, so getting Pics shows that the file goes before
        // the variable. It also shows that the relative XDG_CONFIG_HOME was replaced by ~/.config.
        WriteText(home.path() + "/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Pics\"\n");
        EXPECT_EQ(SnapshotFolder(), home.path() + "/Pics/Kamvio");
    }
}

TEST(SnapshotPlaceTest, NamesFollowTheLocalTimeAndTakenNamesGetANumber) {
    EXPECT_EQ(SnapshotBaseName(TenOClock()), "Kamvio_2026-12-18_10-00-00");
    TempDir temp;
    const std::string folder = temp.path() + "/Pictures/Kamvio";  // neither exists yet
    const std::string base = folder + "/Kamvio_2026-12-18_10-00-00";
    // Saving has to make both missing folders, the outer one first.
    SnapshotResult first = SaveInFolder(folder, TenOClock(), PngFile());
    ASSERT_TRUE(first) << first.error;
    EXPECT_EQ(first.path, base + ".png");
    // Another program's file (or a save of the same second) is never written over.
    WriteText(base + "-2.png", "theirs");
    // The plain name and -2 are taken by now, so the count goes on to the first free number, 3.
    // Numbers start at 2 because the first file has none.
    const SnapshotResult third = SaveInFolder(folder, TenOClock(), PngFile());
    EXPECT_EQ(third.path, base + "-3.png");
    const SnapshotResult fourth = SaveInFolder(folder, TenOClock(), PngFile());
    EXPECT_EQ(fourth.path, base + "-4.png");
    const SnapshotResult jpeg = SaveInFolder(folder, TenOClock(), {{0xFF, 0xD8}, ".jpg", {}});
    EXPECT_EQ(jpeg.path, base + ".jpg") << "the name is taken per ending";
    const std::vector<std::uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    // Reading both files back shows that the new picture went into -3 and left the other program's
    // bytes alone.
    EXPECT_EQ(ReadBytes(base + "-2.png"), theirs);
    EXPECT_EQ(ReadBytes(base + "-3.png"), PngFile().bytes);
}

// --- Written whole or not at all ------------------------------------------------------------

TEST(SnapshotWriteTest, AFolderThatCannotBeUsedSaysWhyAndChangesNothing) {
    struct Case {
        const char* name;
        // Puts the obstacle in place and returns the folder to save in. It must run before the
        // listing is taken, or the obstacle itself would look like a change.
        std::function<std::string(const std::string& temp)> make;  // returns the folder
        int error;
        const char* says;
    };
    const Case cases[] = {
        {"Kamvio is a file",
         [](const std::string& temp) {
             WriteText(temp + "/Kamvio", "a file");
             return temp + "/Kamvio";
         },
         ENOTDIR, "Kamvio is a file, not a folder"},
        {"the Pictures folder is a file",
         [](const std::string& temp) {
             WriteText(temp + "/Pictures", "a file");
             return temp + "/Pictures/Kamvio";
         },
         ENOTDIR, "cannot make"},
        {"a folder without write permission",
         [](const std::string& temp) {
             // Mode 0555 lets the folder be listed and entered, but no file can be made in it.
             fs::create_directories(temp + "/Kamvio");
             ::chmod((temp + "/Kamvio").c_str(), 0555);
             return temp + "/Kamvio";
         },
         EACCES, "Permission denied"},
    };
    for (const Case& c : cases) {
        // Permission bits don't hold root back: the save would succeed and the case would fail for
        // no reason.
        if (c.error == EACCES && ::geteuid() == 0) continue;  // root writes anyway
        TempDir temp;
        const std::string folder = c.make(temp.path());
        const auto before = FilesIn(temp.path());
        const SnapshotResult result = SaveInFolder(folder, TenOClock(), PngFile());
        EXPECT_FALSE(result) << c.name;
        // The number is for code and the text for people, so both are checked. The text has to say
        // what is in the way, not just that saving failed.
        EXPECT_EQ(result.errorNumber, c.error) << c.name << ": " << result.error;
        EXPECT_NE(result.error.find(c.says), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ(FilesIn(temp.path()), before) << c.name;
    }
}

// A full disk, a failing sync or close: the call fails, its reason is told, and no part of
// the picture stays behind; the pictures saved before are untouched.
TEST(SnapshotWriteTest, AFailedWriteRemovesThePartAndKeepsTheOthers) {
    struct Case {
        const char* name;
        FileCalls calls;
        int error;
    };
    const FileCalls& system = SystemFileCalls();
    const auto halfThenFull = [](int fd, const void* data, std::size_t size) -> long {
        // The count lives on between calls. An odd call writes half and the next one reports a
        // full disk, so of 100000 bytes 50000 are on the disk when the failure comes. A save that
        // stops there leaves the count even, ready for another.
        static thread_local int calls = 0;
        if (++calls % 2 == 1) return ::write(fd, data, std::max<std::size_t>(size / 2, 1));
        errno = ENOSPC;
        return -1;
    };
    // Each row replaces one of the three calls and leaves the other two real, so the failure comes
    // from that step alone. A write that takes 0 bytes sets no error of its own; it must end as
    // ENOSPC and not be tried for ever.
    const Case cases[] = {
        {"the disk is full after half", {halfThenFull, system.fsync, system.close}, ENOSPC},
        {"a write that takes nothing",
         {[](int, const void*, std::size_t) -> long { return 0; }, system.fsync, system.close},
         ENOSPC},
        {"fsync fails",
         {system.write,
          [](int) {
              errno = EIO;
              return -1;
          },
          system.close},
         EIO},
        {"close fails",
         {system.write, system.fsync,
          [](int fd) {
              ::close(fd);
              // The descriptor is really closed first, so the test leaks none. errno is set
              // afterwards because the real close may change it.
              errno = EDQUOT;
              return -1;
          }},
         EDQUOT},
    };
    SnapshotFile big = PngFile();
    big.bytes.resize(100000, 7);
    for (const Case& c : cases) {
        TempDir temp;
        // Saved with the system's own calls and so under the plain name. The failing save of the
        // same second then tries for -2, which is the name its error has to give.
        const SnapshotResult kept = SaveInFolder(temp.path(), TenOClock(), big);
        ASSERT_TRUE(kept) << kept.error;
        const SnapshotResult result = SaveInFolder(temp.path(), TenOClock(), big, c.calls);
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(result.errorNumber, c.error) << c.name;
        // The system's own words for the error must be part of the message.
        EXPECT_NE(result.error.find(std::strerror(c.error)), std::string::npos)
            << c.name << ": " << result.error;
        EXPECT_NE(result.error.find("Kamvio_2026-12-18_10-00-00-2.png"), std::string::npos)
            << c.name << ": the file is named: " << result.error;
        // Neither -2 nor a partly written file under some other name may be left.
        EXPECT_EQ(FilesIn(temp.path()), std::vector<std::string>{"Kamvio_2026-12-18_10-00-00.png"})
            << c.name;
        EXPECT_EQ(ReadBytes(kept.path), big.bytes) << c.name;
    }
}

// A picture has its name only once it is whole: while it is written (and so when the program
// is killed then) nothing is under the name, and a name taken meanwhile is never written over.
TEST(SnapshotWriteTest, APictureHasItsNameOnlyOnceItIsWhole) {
    TempDir temp;
    const std::string path = temp.path() + "/picture.png";
    std::vector<std::vector<std::string>> seen;  // the folder's names at each write
    const FileCalls& system = SystemFileCalls();
    // Looks into the folder at each write, and then takes at most 1000 bytes. Short writes are
    // normal for the system call, so the writer must go on with the rest.
    const FileCalls watching{[&](int fd, const void* data, std::size_t size) -> long {
                                 seen.push_back(FilesIn(temp.path()));
                                 return ::write(fd, data, std::min<std::size_t>(size, 1000));
                             },
                             system.fsync, system.close};
    SnapshotFile big = PngFile();
    big.bytes.resize(10000, 7);
    const SnapshotResult saved = WriteNewFile(path, big.bytes, watching);
    ASSERT_TRUE(saved) << saved.error;
    // 10000 bytes in steps of 1000 make ten writes. Another number would mean that the rest after
    // a short write was skipped or sent twice.
    ASSERT_EQ(seen.size(), 10u);
    // The folder is empty during each write: the growing file has no name there, not even a
    // temporary one, so a killed program leaves nothing to clear up.
    for (const auto& names : seen) EXPECT_EQ(names, std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(path), big.bytes);

    // Taken while the picture was written: the other file stays as it is.
    const std::string theirs = "another program's";
    const FileCalls takenMeanwhile{[&](int fd, const void* data, std::size_t size) -> long {
                                       // The other file appears at the first write, after any
                                       // check for a free name at the start. Giving the picture
                                       // its name must therefore fail by itself when the name
                                       // exists, instead of replacing the file.
                                       if (!std::filesystem::exists(path + ".2")) {
                                           WriteText(path + ".2", theirs);
                                       }
                                       return ::write(fd, data, size);
                                   },
                                   system.fsync, system.close};
    // WriteNewFile is given one exact path and reports EEXIST. Going on to the next number is left
    // to SaveInFolder.
    const SnapshotResult refused = WriteNewFile(path + ".2", big.bytes, takenMeanwhile);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.errorNumber, EEXIST) << refused.error;
    EXPECT_EQ(ReadBytes(path + ".2"), std::vector<std::uint8_t>(theirs.begin(), theirs.end()));
}

// --- What goes in ---------------------------------------------------------------------------

TEST(SnapshotEncodeTest, AnMjpegFrameIsSavedAsItCame) {
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 90));
    // The bytes are a real JPEG, so the saved file can be decoded below. The line length of 0 fits
    // a compressed frame, which has no lines of fixed size.
    SnapshotFrame frame{{kFourccMjpeg, 160, 120}, 0, EncodeJpeg(image, 80)};
    frame.bytes.insert(frame.bytes.end(), {0, 0, 0});  // padding after the end, as cameras send
    TempDir temp;
    const SnapshotResult saved = SaveInFolder(temp.path(), TenOClock(), EncodeSnapshot(frame));
    ASSERT_TRUE(saved) << saved.error;
    EXPECT_TRUE(saved.path.ends_with(".jpg"));
    // The three bytes of padding are kept too: nothing is decoded, packed again or cut off. The
    // next check shows that the file still opens at its full size.
    EXPECT_EQ(ReadBytes(saved.path), frame.bytes);
    EXPECT_EQ(QImage(QString::fromStdString(saved.path)).size(), QSize(160, 120));

    // A JPEG starts with 0xFF 0xD8. This frame does not, so it must give an error although its
    // format says MJPEG.
    SnapshotFrame notJpeg{{kFourccMjpeg, 160, 120}, 0, {0x00, 0xD8, 0xFF}};
    EXPECT_FALSE(EncodeSnapshot(notJpeg).error.empty());
}

// A YUYV frame with padded lines, its colours known: the PNG has the stream's size and the
// reference conversion's colours; a frame too short for its size is refused.
TEST(SnapshotEncodeTest, OtherFramesAreSavedAsAPngOfTheirSize) {
    struct Pixel {
        std::uint8_t y, u, v;
    };
    // In the usual BT.601 video range these are red, green, blue and white, far enough apart that
    // mixed-up channels can't stay within the tolerance.
    const Pixel colours[] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {235, 128, 128}};
    // 66 pixels of 2 bytes and 12 of padding make a line of 144 bytes, so the frame has 144 * 40 =
    // 5760.
    const int width = 66, height = 40, line = width * 2 + 12;
    SnapshotFrame frame{{kFourccYuyv, width, height}, line, {}};
    // The padding keeps this value. Code that took the line to be 132 bytes would read it as
    // picture and shift each following line.
    frame.bytes.assign(static_cast<std::size_t>(line) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 2) {
            // The colour changes with each pair of pixels and moves on by one every 10 lines. At x
            // = 2, y = 10 it is (1 + 1) % 4 = 2, the blue one. Lines or columns in the wrong place
            // show up this way.
            const Pixel& p = colours[(x / 2 + y / 10) % 4];
            std::uint8_t* at = frame.bytes.data() + y * line + x * 2;
            // Four bytes hold two pixels with one shared U and V. Both get the same Y, so the pair
            // has a single colour.
            at[0] = p.y, at[1] = p.u, at[2] = p.y, at[3] = p.v;
        }
    }
    const SnapshotFile file = EncodeSnapshot(frame);
    ASSERT_EQ(file.error, "");
    EXPECT_EQ(file.extension, ".png");
    const QImage png =
        QImage::fromData(file.bytes.data(), static_cast<int>(file.bytes.size()), "PNG");
    ASSERT_EQ(png.size(), QSize(width, height));
    const QImage reference =
        YuyvToImage(frame.bytes.data(), frame.bytes.size(), width, height, line).image;
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb a = png.pixel(x, y), b = reference.pixel(x, y);
            // Keeps the largest difference of any channel in the whole picture, so one wrong pixel
            // is enough to fail.
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // Two conversions may round differently; a step of 2 in 255 allows for that and not for a
    // wrong colour formula.
    EXPECT_LE(worst, 2);

    // The simulated camera's drawn picture, exactly.
    auto bus = MakeSimulatedBus();
    const QImage drawn = SimulatedPicture(bus->Registers(bus->Plug(kVendor, kProduct)), 96, 54, 3);
    // The bytes are copied with the image's own line length, 96 * 4 = 384, so nothing is converted
    // on the way in.
    SnapshotFrame xrgb{{kFourccXrgb, 96, 54},
                       static_cast<int>(drawn.bytesPerLine()),
                       {drawn.constBits(), drawn.constBits() + drawn.sizeInBytes()}};
    const SnapshotFile drawnFile = EncodeSnapshot(xrgb);
    const QImage drawnPng =
        QImage::fromData(drawnFile.bytes.data(), static_cast<int>(drawnFile.bytes.size()), "PNG");
    // Comparing images also compares their formats, and a PNG may load in another one than RGB32,
    // so it is converted first.
    EXPECT_EQ(drawnPng.convertToFormat(QImage::Format_RGB32), drawn);

    // The last line ends with 12 bytes of padding, so cutting 13 takes one byte of the picture
    // itself.
    frame.bytes.resize(frame.bytes.size() - 13);
    EXPECT_EQ(EncodeSnapshot(frame).error, "the frame is shorter than its size");
}

// --- The window -----------------------------------------------------------------------------

class SnapshotWindowTest : public AppTest {
protected:
    // The camera and the stored setting have to be there before Start, so that the window comes up
    // with its preview on. Waiting for the first picture means that each test begins with a
    // running stream.
    void SetUp() override {
        bus->Plug(kVendor, kProduct);
        QSettings("kamvio", "kamvio-cam-control").setValue("preview/shown", true);
        Start();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        ASSERT_TRUE(WaitUntil([&] { return dlg->Preview()->PicturesShown() > 0; }));
    }
    // A save ends some time after the click, so the status line is watched until it changes or the
    // wait runs out.
    bool WaitForStatus(const QString& start) {
        return WaitUntil([&] { return dlg->Status().Text().startsWith(start); });
    }

    TempDir home;
    // Declared after `home`, so the variable is put back before the folder it names is removed.
    // Both exist before SetUp starts the window, which keeps pictures out of the real home.
    ScopedEnv homeEnv{"HOME", home.path()};
};

TEST_F(SnapshotWindowTest, SavePictureWritesThePictureAndTheStatusLineNamesIt) {
    QPushButton* save = dlg->Preview()->SaveButton();
    ASSERT_TRUE(save->isEnabled()) << "enabled while pictures come";
    // Read before the click, as the size that the saved file must have. The preview in the window
    // may be drawn smaller.
    const VideoFormat format = dlg->Preview()->Format();
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitForStatus("Picture saved: ")) << dlg->Status().Text().toStdString();
    EXPECT_FALSE(dlg->Status().IsWarning());
    // Without the words in front, the status text is the path itself, so it can be opened as a
    // file.
    const QString first = dlg->Status().Text().mid(QString("Picture saved: ").size());
    EXPECT_TRUE(first.startsWith(QString::fromStdString(home.path() + "/Kamvio/Kamvio_")));
    EXPECT_TRUE(first.endsWith(".png")) << first.toStdString();
    const QImage picture(first);
    EXPECT_EQ(picture.size(), QSize(format.width, format.height)) << "the full size";

    // Alt with the underlined letter saves another one, in a file of its own.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // The key goes to the widget that has the focus, as a real one would. There is none until the
    // window is active, hence the wait before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(WaitUntil([&] {
        // The line already starts with "Picture saved: " from the first save, so only a different
        // path shows that the second one is done.
        return dlg->Status().Text().startsWith("Picture saved: ") &&
               !dlg->Status().Text().endsWith(first);
    })) << dlg->Status().Text().toStdString();
    // Holds whether or not both saves fall into the same second: if they do, the second file gets
    // a number.
    EXPECT_EQ(FilesIn(home.path() + "/Kamvio").size(), 2u);
    EXPECT_TRUE(QFile::exists(first));
}

TEST_F(SnapshotWindowTest, AFolderThatCannotBeUsedIsToldOnTheStatusLine) {
    // A file with the folder's name makes it impossible to create the folder, also for root, so
    // this test needs no permissions.
    WriteText(home.path() + "/Kamvio", "in the way");
    QTest::mouseClick(dlg->Preview()->SaveButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForStatus("Picture not saved: ")) << dlg->Status().Text().toStdString();
    EXPECT_TRUE(dlg->Status().IsWarning());
    EXPECT_TRUE(dlg->Status().Text().contains("Kamvio is a file, not a folder"))
        << dlg->Status().Text().toStdString();
    // A failed save must not leave the button off: the user can clear the way and try again.
    EXPECT_TRUE(dlg->Preview()->SaveButton()->isEnabled());
}

TEST_F(SnapshotWindowTest, TheButtonIsOffWhileNoPicturesCome) {
    bus->Unplug(1);
    // The loss of the camera is noticed with a delay, so the button is looked at only after the
    // pane has left the streaming state.
    ASSERT_TRUE(WaitUntil([&] { return dlg->Preview()->State() != PreviewState::Streaming; }));
    EXPECT_FALSE(dlg->Preview()->SaveButton()->isEnabled());
}

// A source whose pictures come but whose frames are never kept: a snapshot asked for waits.
class SourceWithoutFrames : public FrameSource {
public:
    std::string Name() const override { return "/dev/video9"; }
    VideoStatus Open() override { return VideoStatus::Success(); }
    std::vector<VideoFormat> Formats() override {
        // Two sizes, so that the pane has another one to change to while a snapshot is waiting.
        return {{kFourccYuyv, 1280, 720}, {kFourccYuyv, 640, 480}};
    }
    VideoStatus Start(const VideoFormat& format) override {
        // Remembered so that Current gives back the format the pane asked for.
        m_current = format;
        return VideoStatus::Success();
    }
    VideoFormat Current() const override { return m_current; }
    VideoStatus NextPicture(std::chrono::milliseconds, QSize, QImage& picture, QString&) override {
        // Paces the pictures a little, since nothing else here would hold up a loop that asks for
        // the next one.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Just the picture for the screen is filled in. No frame is handed over, so a waiting
        // snapshot can end only by the stream stopping.
        picture = QImage(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        return VideoStatus::Success();
    }

private:
    VideoFormat m_current;
};

// What stops the stream before the frame came says so once, as a failure on the status line.
TEST(SnapshotPaneTest, ASnapshotWhoseStreamStopsIsToldAsNotSaved) {
    struct Case {
        const char* name;
        std::function<void(PreviewPane&)> stop;
    };
    // Three ways to end a stream. The signal of the size list is sent directly, which acts like a
    // user's choice without opening the list.
    const Case cases[] = {
        {"another size", [](PreviewPane& pane) { emit pane.SizeList()->activated(0); }},
        {"another camera", [](PreviewPane& pane) { pane.SetCamera("b"); }},
        {"the pane hidden", [](PreviewPane& pane) { pane.hide(); }},
    };
    for (const Case& c : cases) {
        PreviewPane pane(
            [](const std::string&) { return std::make_unique<SourceWithoutFrames>(); });
        pane.resize(400, 360);
        pane.SetCamera("a");
        pane.show();
        // The save button needs pictures to be coming, so the click has to wait for the first one.
        ASSERT_TRUE(WaitUntil([&] { return pane.PicturesShown() > 0; })) << c.name;
        // Set up before the click, so that a message sent at once would be counted too.
        QSignalSpy said(&pane, &PreviewPane::SnapshotSaid);
        QTest::mouseClick(pane.SaveButton(), Qt::LeftButton);
        ProcessEvents();
        EXPECT_EQ(said.count(), 0) << c.name << ": the frame is still awaited";
        c.stop(pane);
        // No events are processed between the stop and this check, so the pane has to report the
        // failure within the call that stops the stream.
        ASSERT_EQ(said.count(), 1) << c.name;
        EXPECT_EQ(said[0][0].toString(), "Picture not saved: the camera's picture stopped.");
        // The second value of the signal marks the text as a warning.
        EXPECT_TRUE(said[0][1].toBool()) << c.name;
        // Gives a late message from the stopped stream the chance to arrive, so that a second
        // report would be seen.
        ProcessEvents();
        EXPECT_EQ(said.count(), 1) << c.name << ": said once";
    }
}

// --- kamvio-ctl -----------------------------------------------------------------------------

struct CtlRun {
    int status;
    std::string out;
    std::string err;
};

CtlRun Ctl(std::vector<std::string> words, std::shared_ptr<SimulatedBus> bus) {
    // The first word is the program's own name, as in argv, so the tests list only what follows
    // it.
    words.insert(words.begin(), "kamvio-ctl");
    std::ostringstream out, err;
    // RunCtl asks for its bus through a function. It gets the same one whatever the number, so
    // several runs see the same camera and registers.
    const int status = RunCtl(
        words, [&](int) { return bus; }, out, err);
    return {status, out.str(), err.str()};
}

// A simulated camera whose video device is at a given node.
class BusWithVideoNode : public SimulatedBus {
public:
    explicit BusWithVideoNode(std::string node)
        : SimulatedBus(ControlTableStartRegisters()), m_node(std::move(node)) {}
    // The same node for each device asked about; a test chooses it to decide at which step taking
    // a picture fails.
    std::string VideoNodeOf(const std::string&) override { return m_node; }

private:
    std::string m_node;
};

TEST(SnapshotCtlTest, TakesTheSimulatedPictureIntoTheGivenFileOrThePicturesFolder) {
    TempDir home;
    const ScopedEnv homeEnv("HOME", home.path());
    auto bus = MakeSimulatedBus();
    bus->Plug(kVendor, kProduct);

    const std::string file = home.path() + "/shot.png";
    const CtlRun given = Ctl({"snapshot", file}, bus);
    ASSERT_EQ(given.status, CTL_OK) << given.err;
    // On success the path and a line end are the whole output, so a script can use it as it is.
    EXPECT_EQ(given.out, file + "\n");
    EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(1280, 720));
    const auto bytes = ReadBytes(file);

    // A file named by the user gets no number when it is taken: the command fails and leaves the
    // file alone.
    const CtlRun again = Ctl({"snapshot", file}, bus);
    EXPECT_EQ(again.status, CTL_FAILED);
    EXPECT_NE(again.err.find("File exists"), std::string::npos) << again.err;
    EXPECT_EQ(ReadBytes(file), bytes) << "never written over";

    const CtlRun folder = Ctl({"snapshot"}, bus);
    ASSERT_EQ(folder.status, CTL_OK) << folder.err;
    EXPECT_TRUE(folder.out.starts_with(home.path() + "/Kamvio/Kamvio_")) << folder.out;
    EXPECT_TRUE(folder.out.ends_with(".png\n")) << folder.out;
    // Cuts the line end off to get the path.
    const std::string saved = folder.out.substr(0, folder.out.size() - 1);
    // Equal bytes from two runs also show that the simulated picture does not depend on when it is
    // taken or where it is saved.
    EXPECT_EQ(ReadBytes(saved), bytes) << "the same picture as the simulated camera's";

    EXPECT_EQ(Ctl({"snapshot", "a", "b"}, bus).status, CTL_USAGE);
}

TEST(SnapshotCtlTest, ANodeThatCannotBeOpenedFailsWithItsReason) {
    struct Case {
        const char* node;
        const char* says;
    };
    // The first node fails to open. /dev/null opens but is no video device, so it fails at the
    // first question put to it; the message must name the step as well as the node.
    const Case cases[] = {
        {"/nonexistent/video7", "no picture from /nonexistent/video7: open: No such file"},
        {"/dev/null", "no picture from /dev/null: ioctl (VIDIOC_QUERYCAP)"},
    };
    for (const Case& c : cases) {
        TempDir home;
        const ScopedEnv homeEnv("HOME", home.path());
        auto bus = std::make_shared<BusWithVideoNode>(c.node);
        bus->Plug(kVendor, kProduct);
        const CtlRun run = Ctl({"snapshot"}, bus);
        EXPECT_EQ(run.status, CTL_FAILED) << c.node;
        EXPECT_EQ(run.out, "") << c.node;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The folder is made only when there is a picture to put in it, so a failed try leaves no
        // empty folder behind.
        EXPECT_FALSE(fs::exists(home.path() + "/Kamvio")) << c.node;
    }
}

}  // namespace
}  // namespace kamvio::test
