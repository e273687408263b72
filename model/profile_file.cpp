#include "model/profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "model/model_text.h"
#include "model/profile.h"

namespace kamvio {

namespace {

FileError Failed(const std::string& path, const char* call, int error) {
    return path + ": " + call + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name in the target's folder, unlikely to be taken and short whatever the
// target's name: ".kamvio-XXXXXXXX.tmp".
std::string TempName() {
    static std::atomic<unsigned> counter{0};
    const auto seed = static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ (::getpid() << 16));
    char name[32];
    std::snprintf(name, sizeof name, ".kamvio-%08x.tmp", seed + 0x9E3779B9u * ++counter);
    return name;
}

// What is at a name that must be a regular file, said of `path`.
FileError NotRegular(const std::string& path, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "%1: is a symbolic link"), {path});
    }
    if (S_ISDIR(st.st_mode)) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "%1: is a directory"), {path});
    }
    return ModelText(QT_TRANSLATE_NOOP("Model", "%1: is not a regular file"), {path});
}

// A descriptor that is closed when it goes out of scope (a read-only one: nothing to check).
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The new file while it is written, in the folder `dir`: closed and, if it has a name,
// removed unless it was renamed over the target.
struct TempFile {
    int dir = -1;
    int fd = -1;
    std::string name;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!name.empty()) ::unlinkat(dir, name.c_str(), 0);
    }
};

// An anonymous file in the folder, so a failure or a kill before the rename leaves nothing
// behind; where the file system has none, a hidden named one.
FileError CreateTemp(const std::string& folder, TempFile& temp) {
    temp.fd = ::openat(temp.dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (temp.fd >= 0) return {};
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return Failed(folder, "create", errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempName();
        temp.fd = ::openat(temp.dir, name.c_str(),
                           O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (temp.fd >= 0) {
            temp.name = std::move(name);
            return {};
        }
        if (errno != EEXIST) return Failed(folder, "create", errno);
    }
    return Failed(folder, "create", EEXIST);
}

// Gives the anonymous file a name in the folder, just before the rename.
FileError LinkTemp(const std::string& path, TempFile& temp) {
    if (!temp.name.empty()) return {};
    const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempName();
        if (::linkat(AT_FDCWD, self.c_str(), temp.dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp.name = std::move(name);
            return {};
        }
        if (errno != EEXIST) return Failed(path, "link", errno);
    }
    return Failed(path, "link", EEXIST);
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

namespace {

// Reads the regular file `name` in folder `dir` (`path` names it in messages). Looked at
// before it is opened, as opening a FIFO or a device can block or act; a symbolic link is
// followed only when `follow`.
FileError ReadRegular(int dir, const char* name, const std::string& path, bool follow,
                      std::string& text) {
    text.clear();
    struct stat st {};
    if (::fstatat(dir, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return path + ": " + std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) return NotRegular(path, st);
    const OpenFile file{::openat(
        dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW))};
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

// Replaces `name` in folder `dir` with `text`: a new file in the same folder, flushed to disk
// and renamed over the old one only when every step succeeded, with the old one's mode.
FileError ReplaceIn(int dir, const std::string& folder, const std::string& name,
                    const std::string& path, const struct stat* old, std::string_view text) {
    TempFile temp;
    temp.dir = dir;
    if (FileError error = CreateTemp(folder, temp); !error.empty()) return error;
    if (old && ::fchmod(temp.fd, old->st_mode & 07777) != 0) return Failed(path, "chmod", errno);
    if (FileError error = WriteAll(path, temp.fd, text); !error.empty()) return error;
    if (::fsync(temp.fd) != 0) return Failed(path, "fsync", errno);
    if (FileError error = LinkTemp(path, temp); !error.empty()) return error;
    const int fd = std::exchange(temp.fd, -1);
    if (::close(fd) != 0) return Failed(path, "close", errno);
    if (::renameat(dir, temp.name.c_str(), dir, name.c_str()) != 0) {
        return Failed(path, "rename", errno);
    }
    temp.name.clear();
    return {};
}

// The folder of kept files, never reached through a link in its last part.
FileError OpenOwnFolder(const std::string& folder, OpenFile& dir) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) {
        return S_ISLNK(st.st_mode)
                   ? ModelText(QT_TRANSLATE_NOOP("Model", "%1: is a symbolic link"), {folder})
                   : ModelText(QT_TRANSLATE_NOOP("Model", "%1: is not a directory"), {folder});
    }
    dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir.fd < 0) return folder + ": " + std::strerror(errno);
    return {};
}

}  // namespace

FileError ReadProfileFile(const std::string& path, std::string& text) {
    return ReadRegular(AT_FDCWD, path.c_str(), path, true, text);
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
    const std::string folder = FolderOf(target);
    const auto slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const OpenFile dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return Failed(folder, "open", errno);
    return ReplaceIn(dir.fd, folder, name, path, exists ? &st : nullptr, text);
}

KeptFileState StateOfKeptFile(const std::string& folder, const std::string& name, FileError& why) {
    why.clear();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) return KeptFileState::None;
    OpenFile dir;
    if (why = OpenOwnFolder(folder, dir); !why.empty()) return KeptFileState::Unusable;
    const std::string path = folder + "/" + name;
    if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return KeptFileState::None;
        why = path + ": " + std::strerror(errno);
        return KeptFileState::Unusable;
    }
    if (!S_ISREG(st.st_mode)) {
        why = NotRegular(path, st);
        return KeptFileState::Unusable;
    }
    return KeptFileState::Kept;
}

FileError ReadKeptFile(const std::string& folder, const std::string& name, std::string& text) {
    text.clear();
    OpenFile dir;
    if (FileError error = OpenOwnFolder(folder, dir); !error.empty()) return error;
    return ReadRegular(dir.fd, name.c_str(), folder + "/" + name, false, text);
}

FileError LoadKeptFile(const std::string& folder, const std::string& name, ParsedProfile& profile) {
    profile = {};
    const std::string path = folder + "/" + name;
    std::string text;
    if (FileError error = ReadKeptFile(folder, name, text); !error.empty()) return error;
    profile = ParseProfile(text);
    if (!profile.error.empty()) return path + ": " + profile.error;
    return {};
}

FileError WriteKeptFile(const std::string& folder, const std::string& name, std::string_view text) {
    OpenFile dir;
    if (FileError error = OpenOwnFolder(folder, dir); !error.empty()) return error;
    const std::string path = folder + "/" + name;
    struct stat st {};
    const bool exists = ::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return Failed(path, "stat", errno);
    // A link, folder, FIFO or device in its place is refused, never followed or replaced.
    if (exists && !S_ISREG(st.st_mode)) return NotRegular(path, st);
    return ReplaceIn(dir.fd, folder, name, path, exists ? &st : nullptr, text);
}

FileError RemoveKeptFile(const std::string& folder, const std::string& name) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) return {};
    OpenFile dir;
    if (FileError error = OpenOwnFolder(folder, dir); !error.empty()) return error;
    const std::string path = folder + "/" + name;
    if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? FileError() : path + ": " + std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return NotRegular(path, st);
    // Whatever else is in its place (a link, a FIFO) is only a name in our folder: it goes.
    if (::unlinkat(dir.fd, name.c_str(), 0) != 0 && errno != ENOENT) {
        return Failed(path, "remove", errno);
    }
    return {};
}

FolderLock::FolderLock(const std::string& folder) : m_fd(-1) {
    OpenFile dir;
    if (m_error = OpenOwnFolder(folder, dir); !m_error.empty()) return;
    m_fd = std::exchange(dir.fd, -1);
    if (::flock(m_fd, LOCK_EX) != 0) m_error = folder + ": flock: " + std::strerror(errno);
}

FolderLock::~FolderLock() {
    if (m_fd >= 0) ::close(m_fd);  // lets the lock go
}

}  // namespace kamvio
