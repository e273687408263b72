#include "panel/model/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "panel/model/profile.h"

namespace kamvio {

namespace {

FileError Failed(const std::string& path, const char* call, int error) {
    return path + ": " + call + ": " + std::strerror(error);
}

FileError NotRegular(const std::string& path, const struct stat& st) {
    return path + (S_ISDIR(st.st_mode) ? ": is a directory" : ": is not a regular file");
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside the target, unlikely to be taken: ".NAME.XXXXXXXX".
std::string TempNameFor(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const auto seed = static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 16));
    char suffix[12];
    std::snprintf(suffix, sizeof suffix, "%08x", seed + 0x9E3779B9u * ++counter);
    return folder + "." + base + "." + suffix;
}

// A descriptor that is closed when it goes out of scope (a read-only one: nothing to check).
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The new file while it is written: closed and, if it has a name, removed unless it was
// renamed over the target.
struct TempFile {
    int fd = -1;
    std::string name;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!name.empty()) ::unlink(name.c_str());
    }
};

// An anonymous file in the target's folder, so a failure or a kill before the rename
// leaves nothing behind; where the file system has none, a hidden named one.
FileError CreateTemp(const std::string& target, TempFile& temp) {
    temp.fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (temp.fd >= 0) return {};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return Failed(FolderOf(target), "create", errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempNameFor(target);
        temp.fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (temp.fd >= 0) {
            temp.name = std::move(name);
            return {};
        }
        if (errno != EEXIST) return Failed(FolderOf(target), "create", errno);
    }
    return Failed(FolderOf(target), "create", EEXIST);
}

// Gives the anonymous file a name beside the target, just before the rename.
FileError LinkTemp(const std::string& target, TempFile& temp) {
    if (!temp.name.empty()) return {};
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempNameFor(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp.name = std::move(name);
            return {};
        }
        if (errno != EEXIST) return Failed(target, "link", errno);
    }
    return Failed(target, "link", EEXIST);
}

FileError WriteAll(const std::string& path, int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(fd, text.data(), text.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return Failed(path, "write", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return {};
}

}  // namespace

FileError ReadAllFrom(int fd, std::size_t limit, std::string& text, ReadCall readCall) {
    text.assign(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = readCall(fd, text.data() + got, limit - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            text.clear();
            return std::string("read: ") + std::strerror(error);
        }
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return {};
}

FileError ReadProfileFile(const std::string& path, std::string& text) {
    text.clear();
    struct stat st {};
    // Looked at before it is opened: opening a FIFO or a device can block or act.
    if (::stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return NotRegular(path, st);
    const OpenFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) return path + ": " + std::strerror(errno);
    // The name may have been given to something else in between.
    if (::fstat(file.fd, &st) != 0) return Failed(path, "stat", errno);
    if (!S_ISREG(st.st_mode)) return NotRegular(path, st);
    if (FileError error = ReadAllFrom(file.fd, kMaxProfileBytes + 1, text, ::read);
        !error.empty()) {
        return path + ": " + error;
    }
    return {};
}

FileError LoadProfileFile(const std::string& path, ParsedProfile& profile) {
    profile = {};
    std::string text;
    if (FileError error = ReadProfileFile(path, text); !error.empty()) return error;
    profile = ParseProfile(text);
    if (!profile.error.empty()) return path + ": " + profile.error;
    return {};
}

FileError WriteProfileFile(const std::string& path, std::string_view text) {
    std::string target = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return path + ": " + std::strerror(errno);
    if (exists) {
        if (!S_ISREG(st.st_mode)) return NotRegular(path, st);
        // Through a link, the file it names is replaced and the link stays.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    TempFile temp;
    if (FileError error = CreateTemp(target, temp); !error.empty()) return error;
    if (exists && ::fchmod(temp.fd, st.st_mode & 07777) != 0) return Failed(path, "chmod", errno);
    if (FileError error = WriteAll(path, temp.fd, text); !error.empty()) return error;
    if (::fsync(temp.fd) != 0) return Failed(path, "fsync", errno);
    if (FileError error = LinkTemp(target, temp); !error.empty()) return error;
    const int fd = std::exchange(temp.fd, -1);
    if (::close(fd) != 0) return Failed(path, "close", errno);
    if (::rename(temp.name.c_str(), target.c_str()) != 0) return Failed(path, "rename", errno);
    temp.name.clear();
    return {};
}

}  // namespace kamvio
