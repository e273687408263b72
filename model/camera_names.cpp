/*
 * Keeps the names users give cameras in a text file of one folder and in a map in memory. Load and
 * SetName both reach the file through Read, which fills the map by way of Parse. NameOf answers
 * from the map alone, so names on disk show up only after a Load or SetName. SetName edits the
 * file's text rather than the map, then parses what it wrote so that the two agree. Cameras are
 * matched by the escaped identity that KeyOf makes.
 */
#include "model/camera_names.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "model/device_text.h"
#include "model/kept_files.h"
#include "model/model_text.h"
#include "model/profile.h"
#include "model/split_text.h"

namespace kamvio {

namespace {

// The identity as it stands in the file: the kept file's name without its suffix.
std::string KeyOf(std::string_view identity) {
    std::string key = KeptFileName(identity);
    const auto dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(0, dot);
}

// The file's lines as they stand: a byte order mark and the CR of CRLF endings are not
// part of any line.
std::vector<std::string_view> LinesOf(std::string_view text) {
    // The views returned point into `text`, which must outlive them. A mark left in place would
    // become part of the first line's key, and that line would match no camera.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    for (std::string_view line : SplitText(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
    }
    // Left in, this empty piece would be written back by SetName as one more blank line on each
    // call.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();  // after the last '\n'
    return lines;
}

bool IsKey(std::string_view key) {
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '%';
        if (!plain) return false;
    }
    return !key.empty();
}

}  // namespace

FileError CheckCameraName(std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "a camera's name cannot be blank"));
    }
    // Bytes count, not letters: 32 two-byte letters already fill the 64.
    if (name.size() > kMaxCameraNameBytes) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "a camera's name has at most %1 bytes"),
                         {std::to_string(kMaxCameraNameBytes)});
    }
    // A name runs to the end of its line in the file, so a line feed inside one would cut it in
    // two.
    if (ShownDeviceText(name) != name) {
        return ModelText(
            QT_TRANSLATE_NOOP("Model", "a camera's name cannot hold '\\' or control characters"));
    }
    return {};
}

CameraNames::CameraNames(std::string folder, std::string why)
    : m_folder(std::move(folder)), m_noFolder(std::move(why)) {}

FileError CameraNames::Load() {
    // Cleared first, so that a failed load leaves no names rather than old ones.
    m_names.clear();
    if (m_folder.empty()) return {};
    FileError why;
    switch (StateOfKeptFile(m_folder, kCameraNamesFile, why)) {
        case KeptFileState::None:
            return {};
        case KeptFileState::Unusable:
            return why;
        case KeptFileState::Kept:
            break;
    }
    std::string text;
    return Read(text);
}

FileError CameraNames::Read(std::string& text) {
    text.clear();
    m_names.clear();
    if (FileError error = ReadKeptFile(m_folder, kCameraNamesFile, text); !error.empty()) {
        return error;
    }
    // Cut at the limit, the file would lose the names after it at the next naming.
    if (text.size() > kMaxProfileBytes) {
        text.clear();
        return m_folder + "/" + kCameraNamesFile + ": " +
               ModelText(QT_TRANSLATE_NOOP("Model", "the file is larger than %1 bytes"),
                         {std::to_string(kMaxProfileBytes)});
    }
    m_names = Parse(text);
    return {};
}

std::string CameraNames::NameOf(std::string_view identity) const {
    if (identity.empty()) return {};
    const auto found = m_names.find(KeyOf(identity));
    return found == m_names.end() ? std::string() : found->second;
}

FileError CameraNames::SetName(std::string_view identity, std::string_view name) {
    if (identity.empty()) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "the camera has no identity to name it by"));
    }
    if (!name.empty()) {
        if (FileError error = CheckCameraName(name); !error.empty()) return error;
    }
    if (m_folder.empty()) return m_noFolder;
    std::error_code made;
    std::filesystem::create_directories(m_folder, made);
    if (made) return m_folder + ": " + made.message();
    // Taken before the file is read and kept until the return, so that reading, changing and
    // writing are one step for others that take the same lock.
    const FolderLock lock(m_folder);
    if (!lock.Error().empty()) return lock.Error();
    // What another program wrote meanwhile stays, and so does every line this one cannot
    // read: only the camera's own line changes.
    FileError why;
    std::string text;
    switch (StateOfKeptFile(m_folder, kCameraNamesFile, why)) {
        case KeptFileState::None:
            break;
        case KeptFileState::Unusable:
            return why;
        case KeptFileState::Kept:
            // Read refreshes the map as well, so if the write fails later, the map holds what was
            // read here.
            if (FileError error = Read(text); !error.empty()) return error;
            break;
    }
    const std::string key = KeyOf(identity);
    std::string updated;
    bool placed = false;
    for (const std::string_view line : LinesOf(text)) {
        // The space keeps key `cam1` from matching the line `cam10 Door`.
        const bool mine = line.starts_with(key + " ") && IsKey(key);
        // Parse lets the last line of a key win, so a second line left here would override the new
        // name.
        if (mine && (placed || name.empty())) continue;  // taken away, or a second line of it
        if (mine) {
            updated += key + " " + std::string(name) + "\n";
            placed = true;
            continue;
        }
        updated += std::string(line) + "\n";
    }
    // Nothing is left when the file is new or its sole line was taken away; the heading then goes
    // in ahead of any name.
    if (updated.empty()) updated = Format({});
    if (!placed && !name.empty()) updated += key + " " + std::string(name) + "\n";
    // Checked before writing, because Read would refuse a larger file from then on.
    if (updated.size() > kMaxProfileBytes) {
        return m_folder + "/" + kCameraNamesFile + ": " +
               ModelText(QT_TRANSLATE_NOOP("Model", "the file is larger than %1 bytes"),
                         {std::to_string(kMaxProfileBytes)});
    }
    if (FileError error = WriteKeptFile(m_folder, kCameraNamesFile, updated); !error.empty()) {
        return error;
    }
    m_names = Parse(updated);
    return {};
}

std::map<std::string, std::string> CameraNames::Parse(std::string_view text) {
    std::map<std::string, std::string> names;
    for (const std::string_view line : LinesOf(text)) {
        if (line.empty() || line.front() == '#') continue;
        // The first space parts the two, so a name may hold spaces: `A1 Front door` gives `A1` and
        // `Front door`.
        const auto space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space), name = line.substr(space + 1);
        if (IsKey(key) && CheckCameraName(name).empty()) names[std::string(key)] = name;
    }
    return names;
}

std::string CameraNames::Format(const std::map<std::string, std::string>& names) {
    std::string text = "# Kamvio Cam Control camera names: identity, then the name\n";
    for (const auto& [key, name] : names) text += key + " " + name + "\n";
    return text;
}

}  // namespace kamvio
