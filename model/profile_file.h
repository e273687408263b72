// Profile files on disk: read only from a regular file, never blocking, and every read
// error refuses the whole profile; saved so that a failure never costs the old file.
// The window and the command-line tool both go through here.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kamvio {

// Empty on success, else why, naming the file and the system's reason.
using FileError = std::string;

// Reads at most kMaxProfileBytes + 1 bytes of the regular file at `path` into `text`, so
// that the parser can tell an over-long file. A directory, FIFO, socket or device is refused
// without being read.
FileError ReadProfileFile(const std::string& path, std::string& text);

// The read loop behind ReadProfileFile, with the read call as a parameter so that tests
// can make it fail part-way.
using ReadCall = ssize_t (*)(int fd, void* buf, std::size_t count);
FileError ReadAllFrom(int fd, std::size_t limit, std::string& text, ReadCall readCall);

struct ParsedProfile;

// Reads and parses a profile file: empty on success, else why (naming the file, and the line
// where the text is at fault). Nothing of a refused profile is kept.
FileError LoadProfileFile(const std::string& path, ParsedProfile& profile);

// Replaces the file at `path` with `text`: written to a new file in the same folder,
// flushed to disk and renamed over the old one only when every step succeeded. A target
// that exists and is not a regular file is refused; a symbolic link is followed.
FileError WriteProfileFile(const std::string& path, std::string_view text);

// Kept files (a camera's settings, file `name` in the program's own `folder`): neither the
// folder nor the file is ever reached through a symbolic link, and only a regular file is
// read, replaced or taken as kept; anything else in its place is refused, naming it.
enum class KeptFileState { None, Kept, Unusable };
KeptFileState StateOfKeptFile(const std::string& folder, const std::string& name, FileError& why);
FileError LoadKeptFile(const std::string& folder, const std::string& name, ParsedProfile& profile);
// The text of a kept file, read as LoadKeptFile reads it but not parsed.
FileError ReadKeptFile(const std::string& folder, const std::string& name, std::string& text);
// As WriteProfileFile, in `folder`, without following links.
FileError WriteKeptFile(const std::string& folder, const std::string& name, std::string_view text);
// Removes the kept file; nothing there is no error. A folder in its place is refused.
FileError RemoveKeptFile(const std::string& folder, const std::string& name);

// Holds one of the program's own folders locked (flock, advisory) while one program reads,
// changes and writes a file in it, so that two programs (the window, kamvio-ctl, a hand
// edit through either) changing it at once lose none of each other's changes.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    const FileError& Error() const { return m_error; }

private:
    int m_fd;
    FileError m_error;
};

}  // namespace kamvio
