#include "model/camera_names.h"

#include <filesystem>

#include "model/device_text.h"
#include "model/kept_files.h"
#include "model/model_text.h"
#include "model/split_text.h"

namespace kamvio {

namespace {

// The identity as it stands in the file: the kept file's name without its suffix.
std::string KeyOf(std::string_view identity) {
    std::string key = KeptFileName(identity);
    const auto dot = key.rfind('.');
    return dot == std::string::npos ? key : key.substr(0, dot);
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
    if (name.size() > kMaxCameraNameBytes) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "a camera's name has at most %1 bytes"),
                         {std::to_string(kMaxCameraNameBytes)});
    }
    if (ShownDeviceText(name) != name) {
        return ModelText(
            QT_TRANSLATE_NOOP("Model", "a camera's name cannot hold '\\' or control characters"));
    }
    return {};
}

CameraNames::CameraNames(std::string folder, std::string why)
    : m_folder(std::move(folder)), m_noFolder(std::move(why)) {}

FileError CameraNames::Load() {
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
    if (FileError error = ReadKeptFile(m_folder, kCameraNamesFile, text); !error.empty()) {
        return error;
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
    // What another program wrote meanwhile stays.
    if (FileError error = Load(); !error.empty()) return error;
    std::map<std::string, std::string> names = m_names;
    if (name.empty()) {
        names.erase(KeyOf(identity));
    } else {
        names[KeyOf(identity)] = std::string(name);
    }
    std::error_code made;
    std::filesystem::create_directories(m_folder, made);
    if (made) return m_folder + ": " + made.message();
    if (FileError error = WriteKeptFile(m_folder, kCameraNamesFile, Format(names));
        !error.empty()) {
        return error;
    }
    m_names = std::move(names);
    return {};
}

std::map<std::string, std::string> CameraNames::Parse(std::string_view text) {
    std::map<std::string, std::string> names;
    for (const std::string_view line : SplitText(text, '\n')) {
        if (line.empty() || line.front() == '#') continue;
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
