/*
 * Turns one camera frame into a picture file and puts it on the disk under a name that was free.
 * SaveSnapshot encodes the frame first, then writes to the given path or lets SaveInFolder find a
 * free name; both ways end in WriteNewFile. A failure comes back as error text with an error
 * number, and that text is what makes a result test as false. SnapshotSaver runs the same
 * SaveSnapshot on a worker thread, sharing frames, outcomes and the notice with its callers under
 * one mutex.
 */
#include "preview/snapshot.h"

#include <fcntl.h>
#include <libyuv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "platform/worker_thread.h"
#include "preview/simulated_frame.h"
#include "res/config_paths.h"

namespace kamvio {

namespace {

// Keeps sizes worked out from a frame within range: 8192 x 8192 at 4 bytes a pixel is 268,435,456
// bytes, which still fits a 32-bit int.
constexpr int kLargestSide = 8192;
// A camera's first frames may be cut short while it starts: this many are looked at.
constexpr int kFramesTried = 10;
constexpr std::chrono::milliseconds kFrameWait{2000};
constexpr int kMostNumbered = 9999;  // Kamvio_..._HH-MM-SS-9999: then the folder is odd
constexpr std::chrono::seconds kEndBound{2};

// The number is kept beside the words because SaveInFolder must tell EEXIST from other errors.
SnapshotResult Failure(const std::string& what, int error) {
    return {{}, what + ": " + std::strerror(error), error};
}

bool IsJpegStart(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// Whether `bytes` hold every line of a packed frame, the last one without its padding.
bool HoldsLines(const VideoFormat& format, int bytesPerLine, int bytesPerPixel, std::size_t size) {
    // These tests come before the arithmetic below: with a positive width, the last one also
    // refuses a negative bytesPerLine, which would turn into a huge number when cast to size_t.
    if (format.width <= 0 || format.height <= 0 || format.width > kLargestSide ||
        format.height > kLargestSide || bytesPerLine < format.width * bytesPerPixel) {
        return false;
    }
    // For 640 x 480 YUYV with 1344 bytes a line this is 1344 * 479 + 1280 = 645,056, not 645,120,
    // since a buffer may end right after the last pixel.
    const std::size_t needed = static_cast<std::size_t>(bytesPerLine) * (format.height - 1) +
                               static_cast<std::size_t>(format.width) * bytesPerPixel;
    return size >= needed;
}

// An MJPEG frame has no length that follows from its size in pixels, so only its first two bytes
// are tested. A format other than these two never counts as whole, and CaptureFrame passes over
// it.
bool IsWhole(const VideoFrame& frame) {
    const std::span<const std::uint8_t> bytes(frame.data, frame.size);
    if (frame.format.fourcc == kFourccMjpeg) return IsJpegStart(bytes);
    return frame.format.fourcc == kFourccYuyv &&
           HoldsLines(frame.format, frame.bytesPerLine, 2, frame.size);
}

// Highest byte first, as PNG wants its numbers: 1280 is 0x00000500 and goes out as 00 00 05 00.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, so `start` is taken after the length is in. `type` must have at least four
// characters.
void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              std::span<const std::uint8_t> data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// A lone "/" stays, as it is the root folder: "/home/a//" becomes "/home/a".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The value of a user-dirs.dirs line `XDG_PICTURES_DIR="$HOME/Pictures"`, with `home` for
// $HOME; empty when the line is another or its value is not a path the rules allow.
std::string PicturesLine(const std::string& line, const std::string& home) {
    std::size_t at = line.find_first_not_of(" \t");
    constexpr std::string_view kKey = "XDG_PICTURES_DIR";
    if (at == std::string::npos || line.compare(at, kKey.size(), kKey) != 0) return {};
    // Only blanks may stand between the key and "=", so a longer name that merely begins with the
    // key is not taken for it.
    at = line.find_first_not_of(" \t", at + kKey.size());
    if (at == std::string::npos || line[at] != '=') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"') return {};
    std::string value;
    bool closed = false;
    for (++at; at < line.size(); ++at) {
        if (line[at] == '"') {
            closed = true;
            break;
        }
        // The character after a backslash is taken as it stands, so an escaped quote does not end
        // the value.
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        value += line[at];
    }
    if (!closed) return {};
    constexpr std::string_view kHome = "$HOME";
    // $HOME counts only as a whole first part: with home "/home/a", "$HOME/Pictures" gives
    // "/home/a/Pictures", while "$HOMEWORK/x" is left alone and then dropped below for not
    // starting with "/".
    if (value.compare(0, kHome.size(), kHome) == 0 &&
        (value.size() == kHome.size() || value[kHome.size()] == '/')) {
        return home + value.substr(kHome.size());
    }
    return value.starts_with('/') ? value : std::string();
}

// Makes `folder`, and the folders above it when they are missing.
SnapshotResult MakeFolder(const std::string& folder) {
    // The mode is cut down by the user's umask. Trying mkdir first means the parents are looked at
    // only when ENOENT says that one is missing.
    if (::mkdir(folder.c_str(), 0777) == 0) return {folder, {}, 0};
    if (errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
        if (error) return {{}, "cannot make " + folder + ": " + error.message(), error.value()};
        // The folder itself is again made by mkdir, so that one which another program made in the
        // meantime ends in the EEXIST case below.
        if (::mkdir(folder.c_str(), 0777) == 0) return {folder, {}, 0};
    }
    // EEXIST says only that the name is taken. The stat below follows links, so a link to a folder
    // is accepted and a plain file is not.
    if (errno != EEXIST) return Failure("cannot make " + folder, errno);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return Failure(folder, errno);
    if (!S_ISDIR(status.st_mode)) return {{}, folder + " is a file, not a folder", ENOTDIR};
    return {folder, {}, 0};
}

}  // namespace

// Copies the padding at the line ends too, so bytesPerLine holds for the copy as well.
SnapshotFrame CopyFrame(const VideoFrame& frame) {
    return {frame.format, frame.bytesPerLine, {frame.data, frame.data + frame.size}};
}

// Puts a filter byte before each row, packs all rows as one zlib stream and wraps it in the
// chunks. An empty result means that zlib failed.
std::vector<std::uint8_t> EncodePng(const std::uint8_t* rgb, int width, int height) {
    const std::size_t line = static_cast<std::size_t>(width) * 3;
    // Each line after its filter byte, 0: none.
    std::vector<std::uint8_t> lines;
    // At 1280 x 720 a row is 3840 bytes plus its filter byte, so 3841 * 720 = 2,765,520 bytes are
    // set aside at once.
    lines.reserve((line + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        lines.push_back(0);
        const std::uint8_t* from = rgb + line * static_cast<std::size_t>(y);
        lines.insert(lines.end(), from, from + line);
    }
    // Room for the worst case. compress2 replaces packedSize with the length it really used, and
    // the resize after it cuts the rest off.
    uLongf packedSize = compressBound(static_cast<uLong>(lines.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, lines.data(), static_cast<uLong>(lines.size()),
                  Z_BEST_SPEED) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

SnapshotFile EncodeSnapshot(const SnapshotFrame& frame) {
    const VideoFormat& format = frame.format;
    if (format.fourcc == kFourccMjpeg) {
        if (!IsJpegStart(frame.bytes)) return {{}, {}, "the frame is no JPEG picture"};
        return {frame.bytes, ".jpg", {}};
    }
    // The 4 holds for XR24 only; the test that follows turns away other formats before it is used.
    const int bytesPerPixel = format.fourcc == kFourccYuyv ? 2 : 4;
    if (format.fourcc != kFourccYuyv && format.fourcc != kFourccXrgb) {
        return {{}, {}, "frames of this format cannot be saved"};
    }
    // Must come before the conversions: libyuv gets pointers and line lengths but not the size of
    // the buffer, so a short frame would be read past its end.
    if (!HoldsLines(format, frame.bytesPerLine, bytesPerPixel, frame.bytes.size())) {
        return {{}, {}, "the frame is shorter than its size"};
    }
    const int width = format.width;
    const int height = format.height;
    std::vector<std::uint8_t> argb;
    const std::uint8_t* from = frame.bytes.data();
    int fromLine = frame.bytesPerLine;
    // YUYV goes through an ARGB copy with no padding. XR24 is read straight from the frame, with
    // the frame's own line length.
    if (format.fourcc == kFourccYuyv) {
        argb.resize(static_cast<std::size_t>(width) * height * 4);
        libyuv::YUY2ToARGB(from, fromLine, argb.data(), width * 4, width, height);
        from = argb.data();
        fromLine = width * 4;
    }
    // libyuv's ARGB is B, G, R, A in memory, its RAW R, G, B: what a PNG holds.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    libyuv::ARGBToRAW(from, fromLine, rgb.data(), width * 3, width, height);
    std::vector<std::uint8_t> png = EncodePng(rgb.data(), width, height);
    if (png.empty()) return {{}, {}, "the picture cannot be compressed"};
    return {std::move(png), ".png", {}};
}

std::string PicturesFolder(const std::string& home, const std::string& configHome,
                           const std::string& fromEnvironment) {
    // A file that cannot be opened gives no lines, and the search goes on with the environment.
    std::ifstream dirs(configHome + "/user-dirs.dirs");
    std::string pictures;
    // As the shell reads the file: the last line that sets it counts.
    for (std::string line; std::getline(dirs, line);) {
        // A line that gives no usable path leaves the value of an earlier one in place.
        if (std::string value = PicturesLine(line, home); !value.empty()) pictures = value;
    }
    if (pictures.empty() && fromEnvironment.starts_with('/')) pictures = fromEnvironment;
    return pictures.empty() ? home : WithoutTrailingSlash(pictures);
}

std::string SnapshotFolder() {
    const std::string home = WithoutTrailingSlash(HomeFolder());
    if (home.empty()) return {};
    const char* variable = std::getenv("XDG_PICTURES_DIR");
    const std::string pictures = PicturesFolder(home, ConfigHome(), variable ? variable : "");
    // The root is turned into an empty string first, so the result is "/Kamvio" and not
    // "//Kamvio".
    return (pictures == "/" ? std::string() : pictures) + "/Kamvio";
}

// The name is 26 characters long and goes down to the second only, so two saves in one second get
// the same one; SaveInFolder then adds the number.
std::string SnapshotBaseName(const std::tm& local) {
    char name[64];
    std::strftime(name, sizeof name, "Kamvio_%Y-%m-%d_%H-%M-%S", &local);
    return name;
}

// Made at the first call and kept until the program ends, so the reference used as a default
// argument stays valid.
const FileCalls& SystemFileCalls() {
    static const FileCalls calls{
        [](int fd, const void* data, std::size_t size) -> long { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
    };
    return calls;
}

SnapshotResult WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                            const FileCalls& calls) {
    // Written first as a file without a name in the folder, which gets its name only once it
    // is whole and synced: a picture cut short (a crash, a kill, a full disk) never shows
    // under a name. Where the file system has no such files (FAT), it is written in place.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    bool unnamed = true;
    // O_TMPFILE takes the folder, not the file; a bare file name has no parent, hence ".".
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Only the errors that can mean "no unnamed files here" lead to the second way. Others, such
    // as a missing folder or no permission, are reported as they are.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        unnamed = false;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return Failure("cannot create " + path, errno);
    SnapshotResult outcome{path, {}, 0};
    std::size_t done = 0;
    // One write may take only a part: if 4096 of 10,000 bytes are taken, the next call starts at
    // 4096 with 5904 left.
    while (done < bytes.size() && outcome) {
        const long wrote = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        // A write that takes nothing would loop for ever: the disk is as good as full.
        if (wrote <= 0) outcome = Failure("cannot write " + path, wrote < 0 ? errno : ENOSPC);
        if (wrote > 0) done += static_cast<std::size_t>(wrote);
    }
    if (outcome && calls.fsync(fd) != 0) outcome = Failure("cannot write " + path, errno);
    // Says whether `path` is a file made by this call. It stays false when linkat is refused, so
    // the clean-up at the end cannot remove somebody else's file of that name.
    bool named = !unnamed;
    if (outcome && unnamed) {
        // Never over a file that is there (EEXIST then, as for O_EXCL).
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // The unnamed file is reached through its /proc link; without AT_SYMLINK_FOLLOW the call
        // would try to link that link itself.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named = true;
        } else {
            outcome = Failure("cannot create " + path, errno);
        }
    }
    // Closed once whatever happened; on a network disk a full disk may show only here.
    const int closed = calls.close(fd);
    // An earlier failure keeps its own words, as it is nearer to the cause.
    if (outcome && closed != 0) outcome = Failure("cannot write " + path, errno);
    // Never a part of a picture: a named file goes when it was not written whole.
    if (!outcome && named) ::unlink(path.c_str());
    return outcome;
}

SnapshotResult SaveInFolder(const std::string& folder, const std::tm& local,
                            const SnapshotFile& file, const FileCalls& calls) {
    if (!file.error.empty()) return {{}, file.error, EINVAL};
    if (SnapshotResult made = MakeFolder(folder); !made) return made;
    const std::string base = folder + "/" + SnapshotBaseName(local);
    for (int n = 1; n <= kMostNumbered; ++n) {
        std::string path = base;
        // The first try has no number, so the second name ends in "-2".
        if (n > 1) path.append(1, '-').append(std::to_string(n));
        path += file.extension;
        // A name that is taken is passed over before its picture is written; one taken
        // meanwhile is refused by the write itself.
        if (::access(path.c_str(), F_OK) == 0) continue;
        SnapshotResult result = WriteNewFile(path, file.bytes, calls);
        // Only a taken name is worth another number. Any other failure, a full disk for one, ends
        // the search at once.
        if (result.errorNumber != EEXIST) return result;
    }
    return Failure("cannot create a new file in " + folder, EEXIST);
}

// Encoding comes first, so a frame that cannot be saved leaves no new folder behind. With a `path`
// no number is tried and no folder is made: a taken name fails with EEXIST.
SnapshotResult SaveSnapshot(const SnapshotFrame& frame, const std::string& path) {
    const SnapshotFile file = EncodeSnapshot(frame);
    if (!file.error.empty()) return {{}, file.error, EINVAL};
    if (!path.empty()) return WriteNewFile(path, file.bytes);
    const std::string folder = SnapshotFolder();
    if (folder.empty()) {
        return {{},
                "no Pictures folder: HOME is no absolute path and the user has no home folder",
                ENOENT};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return SaveInFolder(folder, local, file);
}

// Always draws frame number 0. The buffer holds 5120 bytes a line, 3,686,400 in all, with no
// padding.
SnapshotFrame SimulatedFrame(const std::array<std::uint8_t, 256>& registers, int brightness,
                             int contrast) {
    SnapshotFrame frame;
    frame.format = {kFourccXrgb, kSimulatedWidth, kSimulatedHeight};
    frame.bytesPerLine = kSimulatedWidth * 4;
    frame.bytes.resize(static_cast<std::size_t>(frame.bytesPerLine) * kSimulatedHeight);
    DrawSimulatedPicture(registers, kSimulatedWidth, kSimulatedHeight, 0, {brightness, contrast},
                         reinterpret_cast<std::uint32_t*>(frame.bytes.data()), frame.bytesPerLine);
    return frame;
}

VideoStatus CaptureFrame(const std::string& node, SnapshotFrame& frame) {
    V4l2Capture capture;
    if (VideoStatus opened = capture.Open(node); !opened) return opened;
    const std::vector<VideoFormat> formats = capture.Formats();  // largest first
    if (formats.empty()) {
        return VideoStatus::Failure("the camera offers no picture format that can be saved",
                                    EINVAL);
    }
    // Only the first format is tried; when it does not start, the smaller ones are not.
    if (VideoStatus started = capture.Start(formats.front()); !started) return started;
    bool taken = false;
    for (int tried = 0; tried < kFramesTried && !taken; ++tried) {
        // A frame that is not whole uses up one try and leaves `frame` as it was.
        const VideoStatus status = capture.NextFrame(kFrameWait, [&](const VideoFrame& came) {
            if (!IsWhole(came)) return;
            frame = CopyFrame(came);
            taken = true;
        });
        if (!status) return status;
    }
    if (!taken) return VideoStatus::Failure("the camera sent no whole picture", EBADMSG);
    return VideoStatus::Success();
}

// Held through a shared_ptr by the saver and its worker, so a save that outlasts the saver still
// has its queue and lock.
struct SnapshotSaver::Shared : WorkerShare {
    // Guarded by mutex:
    Notice notice;
    std::deque<SnapshotFrame> frames;
    std::vector<SnapshotResult> results;
};

SnapshotSaver::SnapshotSaver(Notice notice) : m_shared(std::make_shared<Shared>()) {
    // Set before the thread starts, so no lock is needed yet.
    m_shared->notice = std::move(notice);
    StartWorker(m_shared, &SnapshotSaver::Run);
}

SnapshotSaver::~SnapshotSaver() {
    AskStop();
    WaitStopped(std::chrono::steady_clock::now() + kEndBound);
}

void SnapshotSaver::AskStop() {
    {
        const std::lock_guard lock(m_shared->mutex);
        // Run calls the notice with this mutex held. Once it is cleared here, no call is under way
        // and none can follow, so what the notice refers to may go away after AskStop.
        m_shared->notice = nullptr;
    }
    AskToStop(*m_shared);
}

bool SnapshotSaver::WaitStopped(Deadline deadline) {
    // The namespace must be spelled out: a plain WaitStopped would find this member instead of the
    // free function.
    return kamvio::WaitStopped(*m_shared, deadline);
}

void SnapshotSaver::Save(SnapshotFrame frame) {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->frames.push_back(std::move(frame));
    m_shared->changed.notify_all();
}

std::vector<SnapshotResult> SnapshotSaver::TakeResults() {
    const std::lock_guard lock(m_shared->mutex);
    // Leaves an empty list behind, so each outcome is handed out once.
    return std::exchange(m_shared->results, {});
}

void SnapshotSaver::Run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        // Frames asked for before the end are still saved.
        shared->changed.wait(lock, [&] { return shared->quit || !shared->frames.empty(); });
        // The wait ends with an empty queue only when quit is set, so the loop is left only after
        // the queue has been emptied.
        if (shared->frames.empty()) break;
        SnapshotFrame frame = std::move(shared->frames.front());
        shared->frames.pop_front();
        // Encoding and writing run without the lock, so Save and TakeResults need not wait for the
        // disk. The frame was moved out of the queue beforehand for this.
        lock.unlock();
        SnapshotResult result = SaveSnapshot(frame);
        lock.lock();
        shared->results.push_back(std::move(result));
        // The result is in the list before the notice goes out. The lock is still held here, so a
        // notice must not call Save or TakeResults itself; it should only wake another thread.
        if (shared->notice) shared->notice();
    }
    Finished(*shared, lock);
}

}  // namespace kamvio
