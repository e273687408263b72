// Names the user gives cameras ("Front door"), kept by camera identity (serial number or USB
// port) in one file of the program's folder, CONFIG/kamvio/camera-names, so that the window
// and `kamvio-ctl list` show the same name for the same camera. A line per camera: the
// identity escaped as in kept files' names, a space, the name.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile_file.h"

namespace kamvio {

inline constexpr std::size_t kMaxCameraNameBytes = 64;
inline constexpr char kCameraNamesFile[] = "camera-names";

// Why `name` cannot be a camera's name, or empty: 1 to 64 bytes of UTF-8 with no control
// character or backslash, not blank.
FileError CheckCameraName(std::string_view name);

class CameraNames {
public:
    // An empty `folder` means the user has none: `why` says so when a name is set.
    explicit CameraNames(std::string folder, std::string why = {});

    // Reads the names kept (none when the file is not there). CRLF line endings and a byte
    // order mark are taken; a line that is no identity and name is passed over, so that one
    // bad line costs no other camera its name; a file too large to read whole is refused.
    FileError Load();
    // The camera's name, or empty.
    std::string NameOf(std::string_view identity) const;
    // Gives the camera `name` (an empty one takes its name away) and writes the file at once,
    // with the folder locked; every other line of the file stays as it was.
    FileError SetName(std::string_view identity, std::string_view name);

    static std::map<std::string, std::string> Parse(std::string_view text);
    static std::string Format(const std::map<std::string, std::string>& names);

private:
    FileError Read(std::string& text);

    std::string m_folder;
    std::string m_noFolder;
    std::map<std::string, std::string> m_names;  // by escaped identity
};

}  // namespace kamvio
