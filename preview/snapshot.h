// A snapshot: the newest full-size frame of a camera's picture, saved as a file. An MJPEG
// frame is saved as it came (a .jpg, its bytes unchanged); any other frame is converted at
// full size and saved as a PNG. Without Qt's GUI library: the window and kamvio-ctl both
// save this way.
//
// Where: the user's Pictures folder (XDG_PICTURES_DIR of user-dirs.dirs, else $HOME) in a
// "Kamvio" folder, named by the local time, Kamvio_2026-12-18_10-00-00.jpg, with -2, -3...
// when the name is taken. A name is never taken over: two saves never write one file.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/v4l2_capture.h"
#include "platform/worker_thread.h"

namespace kamvio {

// 32-bit pixels 0xffRRGGBB in the machine's byte order ('XR24'): the simulated camera's.
inline constexpr std::uint32_t kFourccXrgb = 0x34325258;

// A frame as it came from its source.
struct SnapshotFrame {
    VideoFormat format;
    int bytesPerLine = 0;  // YUYV and XR24
    std::vector<std::uint8_t> bytes;
};

// The frame's bytes copied out of the driver's buffer.
SnapshotFrame CopyFrame(const VideoFrame& frame);

// What goes into the file: the bytes and the name's ending, or why there is none.
struct SnapshotFile {
    std::vector<std::uint8_t> bytes;
    std::string extension;  // ".jpg" or ".png"
    std::string error;
};

SnapshotFile EncodeSnapshot(const SnapshotFrame& frame);
// A PNG of 8-bit RGB rows, `width` * 3 bytes each, packed.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, int width, int height);

// The user's Pictures folder as xdg-user-dir finds it: XDG_PICTURES_DIR from user-dirs.dirs
// in `configHome` ("$HOME/..." or an absolute path), else `fromEnvironment` (the variable of
// that name) when it is an absolute path, else `home`.
std::string PicturesFolder(const std::string& home, const std::string& configHome,
                           const std::string& fromEnvironment = {});
// The folder snapshots go to, from the environment ($HOME, $XDG_CONFIG_HOME,
// $XDG_PICTURES_DIR): the Pictures folder's "Kamvio"; empty when the user has no home folder.
std::string SnapshotFolder();
// "Kamvio_2026-12-18_10-00-00" for that local time.
std::string SnapshotBaseName(const std::tm& local);

// The file calls a save makes; tests give their own to fail them.
struct FileCalls {
    std::function<long(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
};
const FileCalls& SystemFileCalls();

// A save's outcome: the file's path, or why nothing was saved (the call and the system's
// words) with the error number.
struct SnapshotResult {
    std::string path;
    std::string error;
    int errorNumber = 0;
    explicit operator bool() const { return error.empty(); }
};

// Writes `bytes` to `path`, which must not exist yet; every write, the fsync and the close
// are checked. The file has its name only once it is whole (where the file system allows),
// and a file that was not written whole is removed.
SnapshotResult WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                            const FileCalls& calls = SystemFileCalls());
// Saves `file` in `folder` (made when missing) under the name for `local`, the first of
// NAME.EXT, NAME-2.EXT, NAME-3.EXT... that does not exist.
SnapshotResult SaveInFolder(const std::string& folder, const std::tm& local,
                            const SnapshotFile& file, const FileCalls& calls = SystemFileCalls());
// Encodes `frame` and saves it: at `path` when given (never over an existing file), else
// in SnapshotFolder() under the current local time.
SnapshotResult SaveSnapshot(const SnapshotFrame& frame, const std::string& path = {});

// The simulated camera's picture at its largest size, as a frame.
SnapshotFrame SimulatedFrame(const std::array<std::uint8_t, 256>& registers, int brightness,
                             int contrast);
// One frame from a camera's video node, at the largest size it offers: the first that is
// whole (a JPEG that starts as one, a YUYV frame of its full length). EBUSY when another
// program streams the camera.
VideoStatus CaptureFrame(const std::string& node, SnapshotFrame& frame);

// Saves frames in the folder rule's place on a thread of its own, one after the other, so
// that the window never waits for the disk. The outcomes wait until taken; `notice` is
// called on the saver's thread when one is ready.
class SnapshotSaver : public StoppableWorker {
public:
    using Notice = std::function<void()>;
    explicit SnapshotSaver(Notice notice);
    // A save still running after a short wait is left to finish on its own.
    ~SnapshotSaver();
    void AskStop() override;
    bool WaitStopped(Deadline deadline) override;
    SnapshotSaver(const SnapshotSaver&) = delete;
    SnapshotSaver& operator=(const SnapshotSaver&) = delete;

    void Save(SnapshotFrame frame);
    std::vector<SnapshotResult> TakeResults();

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> m_shared;
};

}  // namespace kamvio
